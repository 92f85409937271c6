#include "Tabs.h"

#include "platform/toolkit/TabWorkspace.h"

CTabs::CTabs(CMDIFrameWnd* frame) : m_frame(frame), m_workspace(new orv::toolkit::TabWorkspace)
{
    // A tab the user picks becomes the frame's active child.
    QObject::connect(m_workspace.data(), &orv::toolkit::TabWorkspace::activated, m_workspace.data(), [this](QWidget* child) {
        if (auto* mdiChild = dynamic_cast<CMDIChildWnd*>(child); mdiChild && m_frame)
            m_frame->MDIActivate(mdiChild);
    });
}

CTabs::~CTabs() = default;

QWidget* CTabs::widget()
{
    return m_workspace;
}

void CTabs::addChild(CMDIChildWnd* child)
{
    if (m_workspace)
        m_workspace->addChild(child, false);
}

void CTabs::removeChild(CMDIChildWnd* child)
{
    if (m_workspace)
        m_workspace->removeChild(child);
}

void CTabs::activateChild(CMDIChildWnd* child)
{
    if (m_workspace && m_workspace->activeChild() != child)
        m_workspace->activate(child);
}

int CTabs::GetItemCount() const
{
    return m_workspace ? m_workspace->count() : 0;
}

void CTabs::SetFlags(int flags)
{
    if (m_workspace)
        m_workspace->setFlags(flags);
}

int CTabs::GetFlags() const
{
    return m_workspace ? m_workspace->flags() : 0;
}

void InstallTabToolTip()
{
}
