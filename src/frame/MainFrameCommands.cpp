/*
 * Registers a set of small frame commands and runs their handlers: the window close, the
 * Compatibility View toggle, Alt+Enter, reopening a closed tab, the Favorites pane, the tab list
 * of the tab context menu and the entry that removes all add-ons. The compatibility handlers read
 * the active tab's document address. The tab list is rebuilt by its update handler each time the
 * menu updates. An entry command then activates the tab at the same index in the workspace, so the
 * list and the activation share the workspace's tab order. Reopening draws on the shared
 * g_ClosedTabUrls list.
 */
#include "MainFrame.h"

#include "commands/CommandIds.h"

#include "tabs/ClosedTabs.h"
#include "settings/CompatViewList.h"
#include "view/OrvDoc.h"
#include "tabs/Tabs.h"
#include "tabs/TabOpening.h"

#include "platform/framework/CmdUI.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"
#include "addons/NewAddons.h"
#include "view/OrvView.h"

using orv::toolkit::CommandBar;
using orv::toolkit::Control;

namespace {

// Entries beyond this many would leave the handled range: the list shows the first 99 tabs.
constexpr int kMaxTabListEntries = int(ID_TAB_LIST_LAST) - ID_TAB_LIST_ENTRY + 1;

// An empty string when there is no view or the view's document is not a COrvDoc.
QString DocumentUrl(CView* view)
{
    auto* doc = view ? dynamic_cast<COrvDoc*>(view->GetDocument()) : nullptr;
    return doc ? doc->GetUrl() : QString();
}

// A new active tab showing the address (a blank page without one). OpenUrlInTab sets the
// document's address, navigates and fills the address boxes on the tab it made itself, so a tab
// that becomes active meanwhile is never the one changed.
void OpenInNewTab(const QString& address)
{
    // The fourth flag is TRUE only for an empty address, the blank-page case.
    OpenUrlInTab(FALSE, address, FALSE, address.isEmpty() ? TRUE : FALSE, TRUE);
}

} // namespace

void CMainFrame::MapSmallFrameCommands()
{
    // The pending reload-restore is applied before the close handler runs. Returning 0 skips
    // default processing, so the window closes only through OnClose.
    MapMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        ApplyPendingReloadRestore();
        OnClose();
        return LRESULT(0);
    });
    MapCommand(ID_COMPAT_VIEW, [this] { OnToggleCompatView(); });
    MapUpdateCommandUI(ID_COMPAT_VIEW, [this](CCmdUI* ui) { OnUpdateToggleCompatView(ui); });
    MapCommand(ID_ALT_ENTER, [this] { OnAltEnter(); });
    MapCommand(ID_REOPEN_TAB, [this] { OnReopenTab(); });
    MapCommand(ID_OPEN_FAVORITES, [this] { OnOpenFavorites(); });
    // The update handler for this range rebuilds the whole list; the command range below then maps
    // each entry to a tab.
    MapUpdateCommandUIRange(ID_TAB_LIST_UPDATE_FIRST, ID_TAB_LIST_UPDATE_LAST, [this](CCmdUI* ui) { OnUpdateTabList(ui); });
    MapCommandRange(ID_TAB_LIST_FIRST, ID_TAB_LIST_LAST, [this](UINT id) { OnTabListEntry(id); });
    MapUpdateCommandUI(ID_REMOVE_ALL_ADDONS, [this](CCmdUI* ui) { OnUpdateRemoveAllAddons(ui); });
}

// Compatibility View

void CMainFrame::OnToggleCompatView()
{
    CView* view = GetActiveTabView();
    if (!view)
        return;
    const QString url = DocumentUrl(view);
    // An address already in the list is removed, any other is added, so the command flips the
    // site's state. RestartInReloadMode follows every flip.
    if (IsCompatViewSite(url))
        RemoveCompatViewSite(url);
    else
        AddCompatViewSite(url);
    RestartInReloadMode();
}

void CMainFrame::OnUpdateToggleCompatView(CCmdUI* pCmdUI)
{
    CView* view = GetActiveTabView();
    // Without an active tab the entry is disabled and its check is left untouched.
    pCmdUI->Enable(view != nullptr);
    if (view)
        pCmdUI->SetCheck(IsCompatViewSite(DocumentUrl(view)) ? 1 : 0);
}

// Keyboard commands

void CMainFrame::OnAltEnter()
{
    auto* view = dynamic_cast<COrvView*>(GetActiveTabView());
    // The address comes from the web control's current location rather than the document. A
    // missing view or browser gives an empty address, and so a blank tab.
    const QString address = view && view->GetBrowserApp() ? view->GetBrowserApp()->LocationURL() : QString();
    OpenInNewTab(address);
}

void CMainFrame::OnReopenTab()
{
    if (g_ClosedTabUrls.isEmpty())
        return;
    // takeLast removes the newest closed address, so repeated commands walk back through closed
    // tabs and each one reopens once.
    OpenInNewTab(g_ClosedTabUrls.takeLast());
}

void CMainFrame::OnOpenFavorites()
{
    // The same command shows a closed pane and closes an open one.
    if (m_paneManager->isPaneClosed(IDR_PANE_FAVORITES))
        m_paneManager->showPane(IDR_PANE_FAVORITES);
    else
        m_paneManager->closePane(IDR_PANE_FAVORITES);
}

// Tab list of the tab context menu

void CMainFrame::OnUpdateTabList(CCmdUI*)
{
    if (!m_pCommandBars)
        return;
    CommandBar* menu = nullptr;
    // The menu to fill is the bar holding the first visible Duplicate Tab button, that is, the tab
    // context menu now being shown.
    for (Control* control : m_pCommandBars->controls(ID_DUPLICATE_TAB)) {
        if (control->type() == orv::toolkit::ControlType::Button && control->isVisible()) {
            menu = control->parentBar();
            break;
        }
    }
    if (!menu)
        return;
    // Every earlier tab-list entry goes first. The index advances only when nothing was removed,
    // because a removal shifts the later controls down.
    for (int i = 0; i < menu->controlCount();) {
        const int id = menu->controlAt(i)->id();
        if (id >= int(ID_TAB_LIST_FIRST) && id <= ID_TAB_LIST_REMOVE_LAST)
            menu->removeAt(i);
        else
            ++i;
    }
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    if (!workspace)
        return;
    // With more tabs than kMaxTabListEntries, only the first kMaxTabListEntries get entries.
    const int count = qMin(workspace->count(), kMaxTabListEntries);
    for (int i = 0; i < count; ++i) {
        Control* entry = menu->addControl(orv::toolkit::ControlType::Button, ID_TAB_LIST_ENTRY + i, QString());
        // Numbering is one-based: the tab at index 2 shows as "3: " followed by its title.
        entry->setLiteralCaption(QStringLiteral("%1: %2").arg(i + 1).arg(workspace->tabText(i)));
        if (i == 0)
            entry->setBeginGroup(true);
        if (workspace->childAt(i) == workspace->activeChild())
            entry->setChecked(true);
    }
}

void CMainFrame::OnTabListEntry(UINT nID)
{
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    // An entry's id minus ID_TAB_LIST_ENTRY is its tab index, so ID_TAB_LIST_ENTRY + 2 activates
    // the third tab. An index at or past the current count, such as one for a tab closed since the
    // menu was built, is ignored.
    const int index = int(nID) - ID_TAB_LIST_ENTRY;
    if (!workspace || index < 0 || index >= workspace->count())
        return;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(workspace->childAt(index)))
        MDIActivate(child);
}

// Add-ons

void CMainFrame::OnUpdateRemoveAllAddons(CCmdUI* pCmdUI)
{
    // The command state and every control with this id are set to the same enabled state.
    pCmdUI->Enable(bAddonsEnabled);
    if (!m_pCommandBars)
        return;
    for (Control* control : m_pCommandBars->controls(int(ID_REMOVE_ALL_ADDONS)))
        control->setEnabled(bAddonsEnabled);
}
