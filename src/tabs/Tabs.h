#pragma once

#include "platform/framework/FrameWnd.h"

#include <QPointer>

namespace orv::toolkit { class TabWorkspace; }

// The main frame's client of the tabbed workspace: the child frames (tabs) shown by the
// toolkit's workspace, whose tab strip the tab bar hosts. A left double click that the frame does
// not take acts as a single press.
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

class CUrlToolTip;

// Puts the tab card in place on the tab bar of the main frame's tab client (or of the given
// one): the card while ShowWebpageSnapshotTooltip is on, the ordinary tooltips otherwise.
void InstallTabToolTip();
CUrlToolTip* InstallTabToolTip(CTabs* tabs);
