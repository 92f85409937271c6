// The main frame's commands on its tab windows as a whole: new tabs and windows, Refresh All,
// tabbed or free windows and their arrangement, the closed-tab list, full screen, and the
// frame's message pre-translation.

#include "MainFrame.h"

#include "FrameCommandRules.h"
#include "PT_StatusBar.h"

#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/ChildFrame.h"
#include "tabs/ClosedTabs.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/WinApp.h"
#include "platform/os/Launcher.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/ShortcutManager.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

namespace {

// Command ids bound in MapWindowCommands; the closed-tab entries use every id from
// ID_CLOSED_TAB_FIRST through ID_CLOSED_TAB_LAST as one range.
constexpr UINT ID_NEW_WINDOW = 32848;
constexpr UINT ID_REFRESH_ALL_TABS = 32840;
constexpr UINT ID_TABBED_WORKSPACE = 32837;
constexpr UINT ID_CASCADE = 57906;
constexpr UINT ID_STACKED = 57907;
constexpr UINT ID_SIDE_BY_SIDE = 57908;
constexpr UINT ID_CLOSED_TABS_CLEAR = 33101;
constexpr UINT ID_CLOSED_TAB_FIRST = 33102;
constexpr UINT ID_CLOSED_TAB_LAST = 33200;
constexpr UINT ID_SET_HOME_PAGE = 32851;
constexpr UINT ID_QUICK_TABS = 34014;
constexpr UINT ID_TAB_BAR_TAB_BROWSER = 45283;
// Defined here because PreTranslateMessage compares it against MSG::message, alongside the other
// press messages that close the quick-tabs window.
constexpr UINT WM_HOTKEY = 0x0312;
// EnterFullScreen writes this into status-bar pane 1 when the bar was already hidden.
// LeaveFullScreen reads it back to keep the bar hidden, then clears the pane.
const QString kHiddenMark = QStringLiteral("HIDDEN");

} // namespace

// Binds each window command and its update handler. The update handlers read the globals and frame
// members at the moment they run, so enabled and checked states follow the current mode, tab count
// and closed-tab list.
void CMainFrame::MapWindowCommands()
{
    MapCommand(ID_NEW_WINDOW, [this] { OnNewWindow(); });
    // New Window starts another program process, so it is offered only while the single-instance
    // setting is 0.
    MapUpdateCommandUI(ID_NEW_WINDOW, [](CCmdUI* ui) { ui->Enable(g_Settings.OneInstance == 0); });
    // Refresh All reloads every COrvView of every document of every template. Views of other types
    // are skipped, and without an application object nothing happens.
    MapCommand(ID_REFRESH_ALL_TABS, [] {
        CWinApp* app = AfxGetApp();
        if (!app)
            return;
        for (CMultiDocTemplate* docTemplate : app->GetDocTemplates()) {
            for (CDocument* doc : docTemplate->GetDocuments()) {
                for (CView* view : doc->GetViews()) {
                    if (auto* orvView = dynamic_cast<COrvView*>(view))
                        orvView->ReloadPage();
                }
            }
        }
    });
    MapCommand(ID_TABBED_WORKSPACE, [this] { OnToggleTabbedWorkspace(); });
    // The tab bar's button does the same, with the free windows side by side.
    MapCommand(ID_TABBAR_FREE_WINDOWS, [this] { OnToggleTabbedWorkspace(ArrangeSideBySide); });
    // Enabled and checked only while the workspace is tabbed.
    MapUpdateCommandUI(ID_TABBED_WORKSPACE, [](CCmdUI* ui) {
        ui->Enable(g_bTabbedWorkspace != 0);
        ui->SetCheck(g_bTabbedWorkspace ? 1 : 0);
    });
    MapCommand(ID_CASCADE, [this] { ArrangeWindows(ArrangeCascade); });
    MapCommand(ID_STACKED, [this] { ArrangeWindows(ArrangeStacked); });
    MapCommand(ID_SIDE_BY_SIDE, [this] { ArrangeWindows(ArrangeSideBySide); });
    // The three arrange commands work on free windows, so they are disabled while tabbed;
    // ArrangeWindows also returns early in that mode.
    for (UINT id : {ID_CASCADE, ID_STACKED, ID_SIDE_BY_SIDE})
        MapUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(g_bTabbedWorkspace == 0); });
    MapCommand(ID_CLOSED_TABS_CLEAR, [] { g_ClosedTabUrls.clear(); });
    MapUpdateCommandUI(ID_CLOSED_TABS_CLEAR, [](CCmdUI* ui) { ui->Enable(!g_ClosedTabUrls.isEmpty()); });
    // Each id in the range maps through ClosedTabIndex to an entry of g_ClosedTabUrls. A negative
    // index (no entry for that id) opens nothing; otherwise the URL reopens in a new tab, which is
    // switched to only per AlwaysSwitch2NewTab.
    MapCommandRange(ID_CLOSED_TAB_FIRST, ID_CLOSED_TAB_LAST, [](UINT id) {
        const int index = ClosedTabIndex(id, int(g_ClosedTabUrls.size()));
        if (index >= 0)
            ::OpenUrlInTab(FALSE, g_ClosedTabUrls.at(index), FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    });
    MapCommand(ID_VIEW_FULLSCREEN, [this] { OnToggleFullScreen(); });
    MapUpdateCommandUI(ID_VIEW_FULLSCREEN, [this](CCmdUI* ui) { ui->SetCheck(m_bFullScreen ? 1 : 0); });
    // Set Home Page needs at least one tab.
    MapUpdateCommandUI(ID_SET_HOME_PAGE, [this](CCmdUI* ui) { ui->Enable(GetTabCount() > 0); });
    // Reached only without a tab: the active view handles the Tab Browser itself.
    MapCommand(ID_QUICK_TABS, [] {});
    // Quick tabs is offered only with the setting equal to 1 and two or more tabs. It is checked
    // while its window exists and is shown.
    MapUpdateCommandUI(ID_QUICK_TABS, [this](CCmdUI* ui) {
        ui->Enable(g_Settings.EnableQuickTabs == 1 && GetTabCount() > 1);
        ui->SetCheck(m_pQuickTabs && m_pQuickTabs->isVisible() ? 1 : 0);
    });
}

// New Window

void CMainFrame::OnNewWindow()
{
    // Stays empty when there is no active COrvView or it has no document; the new window then
    // starts without an address.
    QString address;
    if (auto* view = dynamic_cast<COrvView*>(GetActiveTabView())) {
        if (COrvDoc* doc = view->GetOrvDoc())
            address = doc->GetUrl();
    }
    OpenInNewWindow(address);
}

// Starts a separate program process. An empty address adds no argument at all rather than an empty
// one.
void CMainFrame::OpenInNewWindow(const QString& address)
{
    // The fixed executable name; the address is one argument, never part of a command string.
    const QString program = GetProgramFolder() + QStringLiteral("Ondrell");
    QStringList arguments;
    if (!address.isEmpty())
        arguments << address;
    orv::os::startProgram(program, arguments);
}

// Tabbed workspace and free windows

void CMainFrame::OnToggleTabbedWorkspace(int freeArrangement)
{
    g_bTabbedWorkspace = g_bTabbedWorkspace ? FALSE : TRUE;
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace)
        return;
    // Tabbed mode resets the arrangement mode so resizeEvent stops rearranging, and every child is
    // maximized to fill its tab.
    if (g_bTabbedWorkspace) {
        m_nArrangeMode = ArrangeNone;
        workspace->setTabbed(true);
        for (CMDIChildWnd* child : MDIGetChildren())
            child->showMaximized();
        return;
    }
    // In free mode each sub-window leaves the maximized state so that ArrangeWindows can give it a
    // geometry.
    workspace->setTabbed(false);
    for (QMdiSubWindow* sub : workspace->freeArea()->subWindowList())
        sub->showNormal();
    // Arranged once the free windows have their area.
    QPointer<CMainFrame> self(this);
    QTimer::singleShot(0, this, [self, freeArrangement] {
        if (self && !g_bTabbedWorkspace)
            self->ArrangeWindows(freeArrangement);
    });
}

void CMainFrame::changeEvent(QEvent* event)
{
    // Base handling runs first, so the theme or font change is already applied when the frame lays
    // itself out again.
    CMDIFrameWnd::changeEvent(event);
    // The desktop's settings changed: lay the frame out again and redraw it at once.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::FontChange) {
        RefreshFrame();
        repaint();
    }
}

// Collects the sub-window of each workspace child in the workspace's own order. Children without a
// sub-window are left out, and no workspace gives an empty list.
QList<QWidget*> CMainFrame::FreeWindows() const
{
    QList<QWidget*> windows;
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace)
        return windows;
    for (int i = 0; i < workspace->count(); ++i) {
        if (QMdiSubWindow* sub = workspace->subWindowOf(workspace->childAt(i)))
            windows << sub;
    }
    return windows;
}

// Lays the free windows out over the free area's viewport, with the helpers given the window count
// and viewport size. Stacked and side by side are chosen by mode, and any other mode falls back to
// cascade.
void CMainFrame::ArrangeWindows(int mode)
{
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace || g_bTabbedWorkspace)
        return;
    const QList<QWidget*> windows = FreeWindows();
    const QSize area = workspace->freeArea()->viewport()->size();
    QList<QRect> rects;
    if (mode == ArrangeStacked)
        rects = StackedRects(int(windows.size()), area.width(), area.height());
    else if (mode == ArrangeSideBySide)
        rects = SideBySideRects(int(windows.size()), area.width(), area.height());
    else
        rects = CascadeRects(int(windows.size()), area.width(), area.height());
    // Stops at the shorter of the two lists, so extra windows keep their geometry. Each window is
    // restored to normal before setGeometry, so a maximized one takes the new rect.
    for (int i = 0; i < windows.size() && i < rects.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
        windows[i]->show();
    }
    // Remembered for resizeEvent; it is also set for cascade, which resizeEvent does not redo.
    m_nArrangeMode = mode;
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    // An open quick-tabs window closes on any frame resize rather than being moved.
    if (m_pQuickTabs && m_pQuickTabs->isVisible())
        m_pQuickTabs->close();
    CMDIFrameWnd::resizeEvent(event);
    // Stacked and side by side depend on the area size, so they are redone for the new size;
    // cascade and no arrangement keep their positions.
    if (m_nArrangeMode == ArrangeStacked || m_nArrangeMode == ArrangeSideBySide)
        ArrangeWindows(m_nArrangeMode);
}

// Full screen

void CMainFrame::OnToggleFullScreen()
{
    // Enter and Leave run while m_bFullScreen still holds the old state; the flag flips only
    // afterwards.
    if (!m_bFullScreen)
        EnterFullScreen();
    else
        LeaveFullScreen();
    m_bFullScreen = !m_bFullScreen;
}

void CMainFrame::EnterFullScreen()
{
    // Only what the user typed is kept: the tab may move on while the box is hidden.
    if (CComboBoxURL* box = GetAddressCombo())
        m_strFullScreenAddress = box->UnenteredText();
    // The bar layout is saved under CommandBarsv2 before any bar is hidden, so the saved state
    // still has the visible toolbars.
    if (m_pCommandBars) {
        orv::toolkit::AppProfileStore store(AfxGetApp() ? AfxGetApp()->GetAppProfile() : CAppProfile());
        m_pCommandBars->saveState(store, QStringLiteral("CommandBarsv2"));
    }
    if (m_wndStatusBar) {
        // Remembers a status bar that was already hidden. The mark in pane 1 records the same
        // thing in the bar itself, which needs at least two panes.
        m_bStatusBarHiddenBeforeFullScreen = !m_wndStatusBar->isVisible();
        if (m_bStatusBarHiddenBeforeFullScreen && m_wndStatusBar->paneCount() > 1)
            m_wndStatusBar->setPaneText(1, kHiddenMark);
        m_wndStatusBar->hide();
    }
    // Only visible toolbars other than the menu bar and tab bar are hidden; bars of other kinds
    // stay as they are. Their indices are kept so that LeaveFullScreen shows exactly those again.
    m_arrFullScreenHidden.clear();
    if (m_pCommandBars) {
        for (int i = 0; i < m_pCommandBars->count(); ++i) {
            orv::toolkit::CommandBar* bar = m_pCommandBars->bar(i);
            if (!bar || bar == m_pMenuBar || bar == m_pTabBar || bar->kind() != orv::toolkit::BarKind::ToolBar
                || !bar->isVisible())
                continue;
            bar->setVisible(false);
            m_arrFullScreenHidden << i;
        }
    }
    // The menu bar stays visible, so a temporary Toggle Full Screen button added there lets full
    // screen be left by mouse.
    if (m_pMenuBar) {
        m_pFullScreenButton = m_pMenuBar->addControl(orv::toolkit::ControlType::Button, int(ID_VIEW_FULLSCREEN),
                                                     QStringLiteral("Toggle Full Screen"));
        m_pFullScreenButton->setTemporary(true);
    }
    // Normal geometry and state are saved for LeaveFullScreen. Minimized is cleared from the new
    // state so the full-screen window is actually shown.
    m_rcFullScreenSaved = normalGeometry();
    m_fullScreenSavedState = windowState();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    update();
}

void CMainFrame::LeaveFullScreen()
{
    if (m_wndStatusBar) {
        // The status bar comes back only if neither the pane mark nor the saved flag says it was
        // hidden before.
        const bool wasHidden = m_wndStatusBar->paneCount() > 1 && m_wndStatusBar->paneText(1) == kHiddenMark;
        if (!wasHidden && !m_bStatusBarHiddenBeforeFullScreen)
            m_wndStatusBar->show();
        if (m_wndStatusBar->paneCount() > 1)
            m_wndStatusBar->setPaneText(1, QString());
    }
    if (m_pMenuBar && m_pFullScreenButton) {
        m_pMenuBar->removeControl(m_pFullScreenButton);
        m_pFullScreenButton = nullptr;
    }
    // Bars are looked up by the indices saved on entry; an index with no bar is skipped.
    if (m_pCommandBars) {
        for (int index : std::as_const(m_arrFullScreenHidden)) {
            if (orv::toolkit::CommandBar* bar = m_pCommandBars->bar(index))
                bar->setVisible(true);
        }
    }
    m_arrFullScreenHidden.clear();
    // The navigation bar is shown whatever its state was before full screen.
    if (m_pNavigateBar)
        m_pNavigateBar->setVisible(true);
    // Text typed before entering full screen goes back into the address box.
    if (CComboBoxURL* box = GetAddressCombo())
        box->RestoreTyping(m_strFullScreenAddress);
    RefreshFrame();
    // The saved state comes back first. The saved normal geometry is applied only when that state
    // was neither maximized nor full screen and the rect is valid.
    setWindowState(m_fullScreenSavedState);
    if (!(m_fullScreenSavedState & (Qt::WindowMaximized | Qt::WindowFullScreen)) && m_rcFullScreenSaved.isValid())
        setGeometry(m_rcFullScreenSaved);
    update();
}

// Pre-translation

bool CMainFrame::IsQuickTabsInput(const MSG& msg) const
{
    // Checks whether a message is the Tab Browser's own input. That is a key down matching a
    // shortcut of ID_QUICK_TABS or ID_TAB_BAR_TAB_BROWSER, or a left press whose point lies in a
    // visible control of either command. Any other message gives false.
    if (!m_pCommandBars)
        return false;
    for (const int id : {int(ID_QUICK_TABS), int(ID_TAB_BAR_TAB_BROWSER)}) {
        if (msg.message == WM_KEYDOWN) {
            const auto* key = dynamic_cast<const QKeyEvent*>(msg.event);
            const QAction* action = m_pCommandBars->shortcuts() ? m_pCommandBars->shortcuts()->actionFor(id) : nullptr;
            if (key && action && action->shortcuts().contains(QKeySequence(key->keyCombination())))
                return true;
        } else if (msg.message == WM_LBUTTONDOWN) {
            for (orv::toolkit::Control* control : m_pCommandBars->controls(id)) {
                const QWidget* widget = control->widget();
                // The control's rect is built in global coordinates so it can be compared with
                // msg.pt.
                if (widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(msg.pt))
                    return true;
            }
        }
    }
    return false;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg)
        return FALSE;
    const UINT message = pMsg->message;
    // The web engine hands a page's unused keys back later with the time of their press: a key
    // pressed before the quick-tabs window opened (the Ctrl of Ctrl+Q) is not a key for it.
    bool earlierKey = false;
    // Example: quick tabs opened by a key at time 5000. A key handed back with timestamp 4990 is
    // earlier and leaves the window open. A timestamp of 0 never counts as earlier, and
    // m_nLastKeyTime keeps the latest time seen.
    if (const auto* key = dynamic_cast<const QInputEvent*>(pMsg->event);
        key && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        const ulong time = key->timestamp();
        earlierKey = time != 0 && time < m_nQuickTabsKeyTime;
        m_nLastKeyTime = qMax(m_nLastKeyTime, time);
    }
    // A modifier pressed alone begins a key combination: the combination's key is the one that
    // closes the window (closed at the Ctrl of Ctrl+Q, its Q would open a new one).
    bool modifierAlone = false;
    if (const auto* key = dynamic_cast<const QKeyEvent*>(pMsg->event); key && message == WM_KEYDOWN) {
        switch (key->key()) {
        case Qt::Key_Control: case Qt::Key_Shift: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
        case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
            modifierAlone = true;
            break;
        default:
            break;
        }
    }
    // Left presses, key downs, hot keys and characters close a visible quick-tabs window, except
    // keys pressed before it opened and lone modifiers.
    if ((message == WM_LBUTTONDOWN || message == WM_KEYDOWN || message == WM_HOTKEY || message == WM_CHAR)
        && !earlierKey && !modifierAlone && m_pQuickTabs && m_pQuickTabs->isVisible()) {
        // A press inside the window is the window's own (a card, its close button).
        CloseQuickTabs(message);
        // The Tab Browser's own key or button closes the window and no more: run, it would
        // open a new one in its place.
        if (IsQuickTabsInput(*pMsg))
            return TRUE;
    }
    // The link text starts as the status bar's first pane and is replaced by StatusLink when the
    // active view is a COrvView.
    if (message == WM_MBUTTONDOWN) {
        // The address under the pointer at the press; the tab strip handles its own clicks.
        QString text = m_wndStatusBar && m_wndStatusBar->paneCount() > 0 ? m_wndStatusBar->paneText(0) : QString();
        if (const auto* view = dynamic_cast<const COrvView*>(GetActiveTabView()))
            text = view->StatusLink(text);
        orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
        auto* target = qobject_cast<QWidget*>(pMsg->hwnd);
        // On the tab strip, returning FALSE also skips the base pre-translation.
        if (workspace && target && (target == workspace->tabBar() || workspace->tabBar()->isAncestorOf(target)))
            return FALSE;
        // A link opens in a new tab without switching to it, and the press is consumed.
        if (IsMiddleClickLink(text)) {
            ::OpenUrlInTab(FALSE, text, FALSE, FALSE, FALSE);
            return TRUE;
        }
    }
    // Every message not consumed above goes through the base frame's pre-translation.
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}
