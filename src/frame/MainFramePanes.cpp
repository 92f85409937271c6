/*
 * Saves, restores and toggles the main frame's docking panes, and handles the tab bar's buttons
 * and mouse input. PaneStateNow reads the pane manager into a PaneState. SavePaneState copies that
 * state into the frame's members and g_Settings, then writes it through WriteChangedPaneValue,
 * which skips values unchanged since m_storedPaneValues last recorded them. LoadPaneState reads
 * the profile, seeds that cache and calls ApplyPaneState, which opens the panes that ExplorerBars
 * names; showEvent brings the selected pane forward later for a frame that was still hidden. The
 * panes button switches between ApplyPaneState and SavePaneState followed by CloseAllPanes, while
 * OnTabBarMouse turns clicks on tabs and on the free stretch into commands or menus.
 */
#include "settings/FrameSettings.h"
#include "MainFrame.h"

#include "BarResources.h"

#include "options/MouseClicks.h"
#include "tabs/ChildFrame.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WinApp.h"
#include "platform/registry/AppProfile.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <QPointer>
#include <QClipboard>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

namespace {

// The profile section that every pane value below is read from and written to.
const QString kSection = QStringLiteral("MainFrame");

// A pane id and its bit in ExplorerBars.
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
    // On ties the first pane found is kept, since only a strictly wider dock replaces it.
    const QDockWidget* widest = nullptr;
    for (const orv::toolkit::DockingPane* pane : manager.panes()) {
        const QDockWidget* dock = pane->dockWidget();
        if (dock && dock->isFloating() && (!widest || dock->width() > widest->width()))
            widest = dock;
    }
    return widest;
}

} // namespace

CMainFrame::PaneState CMainFrame::PaneStateNow() const
{
    // m_paneManager must exist, because it is dereferenced without a check.
    const orv::toolkit::DockingPaneManager* manager = m_paneManager;
    // paneHidden keeps the stored flag when no pane is selected. floatingPane keeps it only when a
    // pane is selected but none floats, and is forced FALSE when nothing is selected.
    PaneState state;
    state.selectedPane = 0;
    state.floatingPane = m_bFloatingPane;
    state.paneHidden = m_bIsPaneHidden;
    // The first selected pane in kPaneBits order wins, and 0 means none is selected.
    for (const PaneBit& pane : kPaneBits) {
        if (manager->isPaneSelected(pane.id)) {
            state.selectedPane = pane.id;
            break;
        }
    }
    if (state.selectedPane) {
        const orv::toolkit::DockingPane* pane = manager->findPane(state.selectedPane);
        state.paneHidden = pane && pane->isAutoHidden();
        if (const QDockWidget* container = floatingContainer(*manager))
            state.floatingPane = container->width() > 50;
    } else {
        state.floatingPane = FALSE;
    }
    state.explorerBars = 0;
    // Each open pane adds its bit. History and search open give 1 + 16 = 17, and all seven open
    // give 127.
    for (const PaneBit& pane : kPaneBits) {
        if (manager->findPane(pane.id) && !manager->isPaneClosed(pane.id))
            state.explorerBars += pane.bit;
    }
    state.theme = g_Settings.Theme;
    return state;
}

bool CMainFrame::WriteChangedPaneValue(const QString& name, int value)
{
    // Only what changed since this window read or wrote it, and what the store does not hold: a
    // window that did not touch its panes leaves the values another copy stored.
    const CAppProfile& profile = AppProfile();
    const auto stored = m_storedPaneValues.constFind(name);
    // A skipped write returns true. The HasProfileValue check means a value missing from the store
    // is written even when it matches the cache.
    if (stored != m_storedPaneValues.constEnd() && *stored == value && profile.HasProfileValue(kSection, name))
        return true;
    // On failure the cache is left alone, so the next call tries the write again.
    if (!profile.WriteProfileInt(kSection, name, value))
        return false;
    m_storedPaneValues.insert(name, value);
    return true;
}

bool CMainFrame::WritePaneState(const PaneState& state)
{
    // Each write is attempted even after an earlier failure, because the call comes before &&
    // written. The result is true only when all five succeed, and ExplorerBars is not among them.
    bool written = WriteChangedPaneValue(QStringLiteral("iSelectedPane"), state.selectedPane);
    written = WriteChangedPaneValue(QStringLiteral("bSelectedPane"), state.selectedPane ? 1 : 0) && written;
    written = WriteChangedPaneValue(QStringLiteral("bFloatingPane"), state.floatingPane) && written;
    written = WriteChangedPaneValue(QStringLiteral("iTheme"), state.theme) && written;
    written = WriteChangedPaneValue(QStringLiteral("bIsPaneHidden"), state.paneHidden) && written;
    return written;
}

void CMainFrame::SavePaneState()
{
    GetDockingPaneManager()->recalcLayout();
    const PaneState state = PaneStateNow();
    // The frame's members and g_Settings.ExplorerBars take the read state before it is written, so
    // a later ApplyPaneState restores exactly this state.
    m_iSelectedPane = state.selectedPane;
    m_bSelectedPane = state.selectedPane ? TRUE : FALSE;
    m_bFloatingPane = state.floatingPane;
    m_bIsPaneHidden = state.paneHidden;
    g_Settings.ExplorerBars = state.explorerBars;
    WritePaneState(state);
}

QByteArray CMainFrame::PaneLayoutNow() const
{
    // The layout a close would store now: the panes' places, and the values that say which
    // are open and which is in front.
    const PaneState state = PaneStateNow();
    QByteArray layout = m_paneManager->layout();
    // Five 32-bit values are appended after the manager's layout bytes in this order, 20 bytes in
    // all. A reader must take them in the same order.
    QDataStream out(&layout, QIODevice::Append);
    out << qint32(state.selectedPane) << qint32(state.floatingPane) << qint32(state.paneHidden)
        << qint32(state.explorerBars) << qint32(state.theme);
    return layout;
}

bool CMainFrame::KeepPaneLayout()
{
    // What the close stores, without the close's changes to the frame's own values: the panes
    // button, switched off, still brings back the panes it closed. Like the close, it writes
    // only what this window changed.
    const PaneState state = PaneStateNow();
    // Writes the manager's layout under kPaneLayoutName, then the pane values. Every write is
    // tried, false means at least one failed, and the frame's members and g_Settings are left
    // unchanged.
    orv::toolkit::AppProfileStore store(AppProfile());
    bool written = m_paneManager->saveState(store, kPaneLayoutName);
    written = WritePaneState(state) && written;
    // The open panes are a frame setting, written with the others at the close.
    written = WriteChangedPaneValue(QStringLiteral("ExplorerBars"), state.explorerBars) && written;
    return written;
}

namespace {

constexpr UINT ID_TABBAR_CLIPBOARD = 45280;
constexpr UINT ID_TABBAR_CLOSE_ALL = 45281;
constexpr UINT ID_NEW_BLANK_TAB = 129;
constexpr UINT ID_NEW_HOME_TAB = 135;
// kNeverSaved is the ExplorerBars value for which the panes button also opens the search pane
// auto-hidden. kTabMenu is the resource for a tab's right-click menu.
constexpr int kNeverSaved = 4095;
constexpr UINT kTabMenu = 191;

struct PaneCommand
{
    // A View menu command and the pane it toggles.
    UINT command;
    int paneId;
};
constexpr PaneCommand kPaneCommands[] = {
    {ID_VIEW_SEARCH, IDR_PANE_SEARCH},   {ID_VIEW_HISTORY, IDR_PANE_HISTORY},     {ID_VIEW_FOLDERS, IDR_PANE_FOLDERS},
    {ID_VIEW_SOURCE, IDR_PANE_SOURCE},   {ID_VIEW_NOTEPAD, IDR_PANE_NOTEPAD},     {ID_VIEW_FAVORITES, IDR_PANE_FAVORITES},
    {ID_VIEW_RSS, IDR_PANE_RSS},
};

// The order the saved panes are shown in, the selected one last.
constexpr PaneBit kShowOrder[] = {
    {IDR_PANE_FAVORITES, 32}, {IDR_PANE_HISTORY, 1}, {IDR_PANE_SEARCH, 16}, {IDR_PANE_RSS, 64},
    {IDR_PANE_SOURCE, 2},     {IDR_PANE_FOLDERS, 4}, {IDR_PANE_NOTEPAD, 8},
};

} // namespace

void CMainFrame::LoadPaneState()
{
    const CAppProfile& profile = AppProfile();
    // Every value defaults to 0 when absent, except iTheme, which defaults to the current
    // g_Settings.Theme.
    m_iSelectedPane = int(profile.GetProfileInt(kSection, QStringLiteral("iSelectedPane"), 0));
    m_bSelectedPane = int(profile.GetProfileInt(kSection, QStringLiteral("bSelectedPane"), 0));
    m_bFloatingPane = int(profile.GetProfileInt(kSection, QStringLiteral("bFloatingPane"), 0));
    // "iTheme" is written at the close only; the frame settings' theme, kept within a second
    // of a change, decides, so a run that did not close still starts in the theme last chosen.
    m_bIsPaneHidden = int(profile.GetProfileInt(kSection, QStringLiteral("bIsPaneHidden"), 0));
    const int theme = int(profile.GetProfileInt(kSection, QStringLiteral("iTheme"), g_Settings.Theme));
    // The cache starts as the values just read, so WriteChangedPaneValue skips values this window
    // never changed.
    m_storedPaneValues = {{QStringLiteral("iSelectedPane"), m_iSelectedPane},
                          {QStringLiteral("bSelectedPane"), m_bSelectedPane},
                          {QStringLiteral("bFloatingPane"), m_bFloatingPane},
                          {QStringLiteral("iTheme"), theme},
                          {QStringLiteral("bIsPaneHidden"), m_bIsPaneHidden},
                          {QStringLiteral("ExplorerBars"), g_Settings.ExplorerBars}};
    ApplyPaneState();
}

void CMainFrame::ApplyPaneState()
{
    orv::toolkit::DockingPaneManager* manager = GetDockingPaneManager();
    // Updates stay locked while panes are shown and are unlocked before a single recalcLayout.
    manager->lockUpdates(true);
    m_bPanesShown = FALSE;
    // Panes open only when a selection was saved. Otherwise m_bPanesShown stays FALSE and nothing
    // opens.
    if (m_bSelectedPane && m_iSelectedPane >= 0) {
        m_bPanesShown = TRUE;
        if (m_pTabBarButtons[0])
            m_pTabBarButtons[0]->setChecked(true);
        const int bars = g_Settings.ExplorerBars;
        for (const PaneBit& pane : kShowOrder) {
            // With no selected pane, or no bits set, every pane opens; otherwise only panes whose
            // bit is set. For example, ExplorerBars 17 with search selected opens history and
            // search, and search is shown once more, last.
            if (m_iSelectedPane == 0 || bars == 0 || (bars & pane.bit))
                manager->showPane(pane.id);
        }
        if (m_iSelectedPane > 0) {
            manager->showPane(m_iSelectedPane);
            // A hidden frame has no pane tabs yet: bring it to the front again when shown.
            if (!isVisible())
                m_iFrontPaneOnShow = m_iSelectedPane;
        }
        // Only themes 0 to 6 are applied; any other value leaves the theme as it is.
        if (g_Settings.Theme >= 0 && g_Settings.Theme <= 6)
            SetTheme(g_Settings.Theme);
        if (m_bIsPaneHidden)
            manager->setAutoHide(m_iSelectedPane, true);
    }
    manager->lockUpdates(false);
    manager->recalcLayout();
}

void CMainFrame::TogglePane(int paneId)
{
    orv::toolkit::DockingPaneManager* manager = GetDockingPaneManager();
    // A pane the manager does not know is ignored.
    if (!manager->findPane(paneId))
        return;
    if (manager->isPaneClosed(paneId))
        manager->showPane(paneId);
    else
        manager->closePane(paneId);
}

void CMainFrame::MapPaneCommands()
{
    for (const PaneCommand& row : kPaneCommands) {
        const int paneId = row.paneId;
        // paneId is captured by value, so each command keeps its own pane.
        MapCommand(row.command, [this, paneId] { TogglePane(paneId); });
        MapUpdateCommandUI(row.command, [this, paneId](CCmdUI* ui) {
            // Checked while the pane exists and is not closed.
            ui->SetCheck(m_paneManager->findPane(paneId) && !m_paneManager->isPaneClosed(paneId) ? 1 : 0);
        });
    }
    for (UINT id : {ID_TABBAR_PANES, ID_TABBAR_CLOSE, ID_TABBAR_NEW, ID_TABBAR_CLIPBOARD, ID_TABBAR_CLOSE_ALL})
        MapCommand(id, [this, id] { OnTabBarButton(id); });
    for (UINT id : {ID_TABBAR_PANES, ID_TABBAR_CLOSE, ID_TABBAR_FREE_WINDOWS})
        MapUpdateCommandUI(id, [this](CCmdUI* ui) { OnUpdateTabBarButton(ui); });
    // The rest of the range (44827-45427) does nothing here; the quick-tabs button has its own
    // handler.
}

void CMainFrame::OnTabBarButton(UINT nID)
{
    switch (nID) {
    case ID_TABBAR_PANES:
        // Turning the panes on marks a selection, so ApplyPaneState shows the saved panes. Turning
        // them off saves first, so the panes closed now come back the next time.
        m_bPanesShown = !m_bPanesShown;
        if (m_bPanesShown) {
            m_bSelectedPane = TRUE;
            ApplyPaneState();
            // When ExplorerBars holds kNeverSaved, the search pane is also opened, selected and
            // set to auto-hide.
            if (g_Settings.ExplorerBars == kNeverSaved) {
                m_paneManager->showPane(IDR_PANE_SEARCH);
                m_iSelectedPane = IDR_PANE_SEARCH;
                m_paneManager->setAutoHide(IDR_PANE_SEARCH, true);
            }
        } else {
            SavePaneState();
            CloseAllPanes();
        }
        break;
    case ID_TABBAR_CLOSE:
        // Closes the active tab's frame; nothing happens when there are no tabs.
        if (GetTabCount() > 0) {
            if (CMDIChildWnd* child = MDIGetActive())
                child->DestroyWindow();
        }
        break;
    case ID_TABBAR_NEW:
        // The new tab opens the home page or a blank page, following OpenHomePageInstead.
        SendMessage(WM_COMMAND, g_Settings.OpenHomePageInstead ? ID_NEW_HOME_TAB : ID_NEW_BLANK_TAB);
        break;
    case ID_TABBAR_CLIPBOARD:
        OpenClipboardInTab();
        break;
    case ID_TABBAR_CLOSE_ALL:
        if (CWinApp* app = AfxGetApp())
            app->CloseAllDocuments(FALSE);
        break;
    default:
        break;
    }
}

void CMainFrame::OnUpdateTabBarButton(CCmdUI* pCmdUI)
{
    switch (pCmdUI->m_nID) {
    case ID_TABBAR_PANES: {
        // Checked while any of the seven panes is open, and always enabled.
        bool anyOpen = false;
        for (const PaneBit& pane : kPaneBits)
            anyOpen = anyOpen || (m_paneManager->findPane(pane.id) && !m_paneManager->isPaneClosed(pane.id));
        pCmdUI->SetCheck(anyOpen ? 1 : 0);
        pCmdUI->Enable(TRUE);
        break;
    }
    case ID_TABBAR_CLOSE:
        pCmdUI->SetVisible(GetTabCount() > 0);
        break;
    case ID_TABBAR_FREE_WINDOWS:
        // Visible only with two or more tabs, and checked when the workspace is not tabbed.
        pCmdUI->SetVisible(GetTabCount() > 1);
        pCmdUI->SetCheck(g_bTabbedWorkspace ? 0 : 1);
        break;
    default:
        break;
    }
}

void CMainFrame::OpenClipboardInTab()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Only text on the clipboard is used; it is trimmed and opened as an address in a new tab.
    if (!data || !data->hasText())
        return;
    ::OpenUrlInTab(FALSE, data->text().trimmed(), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
}

void CMainFrame::OnDropAddresses(const QList<QUrl>& addresses)
{
    activateWindow();
    // Every dropped address opens in its own tab, with TRUE passed where the other calls pass
    // AlwaysSwitch2NewTab.
    for (const QUrl& address : addresses)
        ::OpenUrlInTab(FALSE, address.toString(), FALSE, FALSE, TRUE);
}

LRESULT CMainFrame::OnTabBarMouse(UINT message, const QPoint& point, int tabIndex)
{
    // Returns 1 when the event was handled and 0 otherwise. Without a workspace, nothing is
    // handled.
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace)
        return 0;
    if (tabIndex >= 0) {
        QWidget* child = workspace->childAt(tabIndex);
        // The tab that was active before the click; a middle click closes only the one clicked.
        QPointer<CMDIChildWnd> previous = MDIGetActive();
        // A click on a tab first makes that tab active, so everything that follows acts on the
        // clicked tab.
        if (child && child != workspace->activeChild()) {
            if (auto* frame = dynamic_cast<CMDIChildWnd*>(child))
                MDIActivate(frame);
            else
                workspace->activate(child);
            RedrawTabBar();
        }
        // A user-assigned mouse command for tabs takes precedence over the defaults below;
        // FindMouseCommand gives -1 when none is set. The command is posted, so it runs after this
        // event.
        const int command = FindMouseCommand(kMouseAreaTab, message);
        if (command != -1) {
            PostMessage(WM_COMMAND, WPARAM(UINT(command) & 0xFFFF), 0);
            return 1;
        }
        switch (message) {
        case WM_RBUTTONDOWN: {
            orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Tab"), int(kTabMenu));
            if (LoadMenuResource(&menu, kTabMenu)) {
                if (const int chosen = TrackMenuCommand(&menu, point))
                    SendMessage(WM_COMMAND, WPARAM(UINT(chosen) & 0xFFFF), 0);
            }
            RedrawTabBar();
            return 1;
        }
        case WM_LBUTTONDBLCLK:
            SendMessage(WM_COMMAND, WPARAM(ID_DUPLICATE_TAB), 0);
            return 1;
        case WM_MBUTTONDOWN:
            if (workspace->count() > 0) {
                if (CMDIChildWnd* active = MDIGetActive()) {
                    // If the clicked tab was already active, the earlier tab is the one being
                    // closed and nothing is reactivated. Otherwise, for example with A active and
                    // B middle-clicked, B is closed and A comes back.
                    const bool wasActive = active == previous.data();
                    active->DestroyWindow();
                    if (!wasActive && previous && MDIGetActive() != previous.data()) {
                        MDIActivate(previous.data());
                        RedrawTabBar();
                    }
                }
            }
            return 1;
        default:
            return 0;
        }
    }

    // The free stretch: right of the New Tab button, ending 32 pixels before Close Tab.
    bool inFreeStretch = false;
    {
        QWidget* newTab = m_pTabBarButtons[3] ? m_pTabBarButtons[3]->widget() : nullptr;
        QWidget* closeTab = m_pTabBarButtons[4] ? m_pTabBarButtons[4]->widget() : nullptr;
        if (newTab && closeTab) {
            // For example, New Tab's right edge at x 300 and Close Tab's left edge at 800 give a
            // stretch from 301 to 767.
            const int left = newTab->mapToGlobal(QPoint(newTab->width(), 0)).x();
            const int right = closeTab->mapToGlobal(QPoint(0, 0)).x() - 32;
            inFreeStretch = point.x() > left && point.x() < right;
        }
    }
    // A double click in the stretch opens a new tab before any mouse setting is consulted.
    if (message == WM_LBUTTONDBLCLK && inFreeStretch) {
        SendMessage(WM_COMMAND, WPARAM(ID_NEW_TAB), 0);
        return 1;
    }
    const int command = FindMouseCommand(kMouseAreaTabBar, message);
    if (command != -1) {
        PostMessage(WM_COMMAND, WPARAM(UINT(command) & 0xFFFF), 0);
        return 1;
    }
    // A right click anywhere off the tabs is consumed, but the menu appears only inside the
    // stretch.
    if (message == WM_RBUTTONDOWN) {
        if (inFreeStretch) {
            orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Tab Bar"), 0);
            CBarResources::AddMenuEntries(&menu, QJsonDocument::fromJson(R"([{"text": "Tab Bar", "items": [
                {"id": 34019, "text": "New &Tab\tCtrl+T"}, {"separator": true},
                {"id": 150, "text": "&Close All"}, {"separator": true},
                {"id": 56814, "text": "T&oggle Docking"},
                {"id": 34014, "text": "Tab &Browser\tCTRL+B"},
                {"id": 145, "text": "Toggle &Full Screen\tF11"}]}])").array());
            if (const int chosen = TrackMenuCommand(&menu, point))
                SendMessage(WM_COMMAND, WPARAM(UINT(chosen) & 0xFFFF), 0);
        }
        RedrawTabBar();
        return 1;
    }
    return 0;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    CMDIFrameWnd::showEvent(event);
    // The value is cleared before use, so only the first show after ApplyPaneState brings the pane
    // forward; the layout is recalculated before the pane is shown.
    if (const int pane = m_iFrontPaneOnShow) {
        m_iFrontPaneOnShow = 0;
        GetDockingPaneManager()->recalcLayout();
        GetDockingPaneManager()->showPane(pane);
    }
}
