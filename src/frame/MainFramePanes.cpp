#include "settings/FrameSettings.h"
#include "MainFrame.h"

#include "platform/registry/AppProfile.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <QDockWidget>

namespace {

const QString kSection = QStringLiteral("MainFrame");

struct PaneBit
{
    int id;
    int bit;
};
// The panes in the order the selected one is looked for, with their "ExplorerBars" bits.
constexpr PaneBit kPaneBits[] = {
    {IDR_PANE_HISTORY, 1}, {IDR_PANE_SOURCE, 2},     {IDR_PANE_FOLDERS, 4}, {IDR_PANE_NOTEPAD, 8},
    {IDR_PANE_SEARCH, 16}, {IDR_PANE_FAVORITES, 32}, {IDR_PANE_RSS, 64},
};

// The widest floating pane window stands for the manager's top-level pane container; null
// when every pane is docked.
const QDockWidget* floatingContainer(const orv::toolkit::DockingPaneManager& manager)
{
    const QDockWidget* widest = nullptr;
    for (const orv::toolkit::DockingPane* pane : manager.panes()) {
        const QDockWidget* dock = pane->dockWidget();
        if (dock && dock->isFloating() && (!widest || dock->width() > widest->width()))
            widest = dock;
    }
    return widest;
}

} // namespace

void CMainFrame::SavePaneState()
{
    orv::toolkit::DockingPaneManager* manager = GetDockingPaneManager();
    manager->recalcLayout();

    int selected = 0;
    for (const PaneBit& pane : kPaneBits) {
        if (manager->isPaneSelected(pane.id)) {
            selected = pane.id;
            break;
        }
    }
    if (selected) {
        m_iSelectedPane = selected;
        m_bSelectedPane = TRUE;
        const orv::toolkit::DockingPane* pane = manager->findPane(selected);
        m_bIsPaneHidden = pane && pane->isAutoHidden();
        if (const QDockWidget* container = floatingContainer(*manager))
            m_bFloatingPane = container->width() > 50;
    } else {
        m_iSelectedPane = 0;
        m_bSelectedPane = FALSE;
        m_bFloatingPane = FALSE;
    }

    int bars = 0;
    for (const PaneBit& pane : kPaneBits) {
        if (manager->findPane(pane.id) && !manager->isPaneClosed(pane.id))
            bars += pane.bit;
    }
    g_Settings.ExplorerBars = bars;

    const CAppProfile& profile = AppProfile();
    profile.WriteProfileInt(kSection, QStringLiteral("iSelectedPane"), m_iSelectedPane);
    profile.WriteProfileInt(kSection, QStringLiteral("bSelectedPane"), m_bSelectedPane);
    profile.WriteProfileInt(kSection, QStringLiteral("bFloatingPane"), m_bFloatingPane);
    profile.WriteProfileInt(kSection, QStringLiteral("iTheme"), g_Settings.Theme);
    profile.WriteProfileInt(kSection, QStringLiteral("bIsPaneHidden"), m_bIsPaneHidden);
}
