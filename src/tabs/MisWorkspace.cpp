#include "MisWorkspace.h"

#include "platform/toolkit/TabWorkspace.h"

#include <QTabBar>

CMisWorkspace::CMisWorkspace(int id) : Control(orv::toolkit::ControlType::Custom, id) {}

CMisWorkspace::~CMisWorkspace() = default;

void CMisWorkspace::SetWorkspace(orv::toolkit::TabWorkspace* workspace)
{
    m_workspace = workspace;
    if (workspace)
        setControlWidget(workspace->tabBar());
    m_bForceLayout = true;
}

void CMisWorkspace::SetRect(const QRect& rect)
{
    if (rect == m_rect && !m_bForceLayout)
        return;
    m_rect = rect;
    m_bForceLayout = false;
    if (m_workspace)
        RepositionTabs(rect);
}

void CMisWorkspace::RepositionTabs(const QRect&)
{
    // The tab strip lays its tabs out from the left itself; the control's rectangle ends at
    // the last tab, so only a repaint is due.
    if (QTabBar* tabs = m_workspace->tabBar())
        tabs->update();
}
