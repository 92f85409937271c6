#pragma once

#include "platform/toolkit/Control.h"

#include <QRect>

namespace orv::toolkit { class TabWorkspace; }

// The command-bar control that shows the tabbed workspace's tabs inside the tab bar. Placing it
// at the rectangle it already has lays nothing out again unless a forced layout is pending.
class CMisWorkspace : public orv::toolkit::Control
{
    Q_OBJECT
public:
    explicit CMisWorkspace(int id = 0);
    ~CMisWorkspace() override;

    // Shows the workspace's tabs in this control.
    void SetWorkspace(orv::toolkit::TabWorkspace* workspace);
    orv::toolkit::TabWorkspace* GetWorkspace() const { return m_workspace; }

    // Places the control (the toolkit's set-rectangle operation).
    void SetRect(const QRect& rect);
    QRect GetRect() const { return m_rect; }
    // The next SetRect lays the tabs out even at the same rectangle.
    void DelayLayout() { m_bForceLayout = true; }
    bool IsLayoutPending() const { return m_bForceLayout; }

protected:
    // Lays the tabs out in the rectangle.
    virtual void RepositionTabs(const QRect& rect);

private:
    orv::toolkit::TabWorkspace* m_workspace = nullptr;
    QRect m_rect;
    bool m_bForceLayout = false;
};
