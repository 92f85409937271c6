#pragma once

#include "platform/framework/FrameWnd.h"

#include <QPointer>

namespace orv::toolkit { class TabWorkspace; }

// The main frame's client of the tabbed workspace: the child frames (tabs) shown by the
// toolkit's workspace, whose tab strip the tab bar hosts.
//
// Stand-in for the tab client: still missing are its own left-button handling (a double click
// acting as a single press) and the snapshot tooltip card of the tabs (InstallTabToolTip keeps
// the workspace's ordinary tooltips).
class CTabs : public CMDIClient
{
public:
    explicit CTabs(CMDIFrameWnd* frame);
    ~CTabs() override;

    QWidget* widget() override;
    void addChild(CMDIChildWnd* child) override;
    void removeChild(CMDIChildWnd* child) override;
    void activateChild(CMDIChildWnd* child) override;

    orv::toolkit::TabWorkspace* GetWorkspace() const { return m_workspace; }
    int GetItemCount() const;
    // Toolkit flags of the client, kept as a value.
    void SetFlags(int flags);
    int GetFlags() const;

private:
    CMDIFrameWnd* m_frame;
    QPointer<orv::toolkit::TabWorkspace> m_workspace;
};

// Puts the tab tooltip in place on the tab bar. The workspace's ordinary tooltips stay until
// the snapshot tooltip exists.
void InstallTabToolTip();
