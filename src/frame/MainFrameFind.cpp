// The main frame's search box Enter, the find bar with its options, type-to-find, the Mouse
// Gesture Test command and recognised gestures.

#include "MainFrame.h"

#include "commands/CommandIds.h"
#include "navigation/AddressEntry.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FavoriteDialogs.h"
#include "navigation/FavoritesPane.h"
#include "navigation/FileTreeProperties.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/SearchEngines.h"
#include "options/GesturetestDlg.h"
#include "options/MouseClicks.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Messages.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"
#include "settings/BrowserSettingsHelpers.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/FindInPage.h"
#include "view/OrvView.h"

#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

namespace {
constexpr UINT ID_FIND_SHOW = 49147;
constexpr UINT ID_FIND_NEXT = 49139;
constexpr UINT ID_FIND_PREVIOUS = 49140;
constexpr UINT ID_FIND_HIGHLIGHT_ALL = 49141;
constexpr UINT ID_FIND_MATCH_CASE = 49142;
constexpr UINT ID_FIND_WHOLE_WORD = 49143;
constexpr UINT ID_FIND_INSTANT = 49144;
constexpr UINT ID_FIND_CLEAR = 49145;
constexpr UINT ID_FIND_CLOSE = 49146;
constexpr UINT ID_GESTURE_TEST = 49064;
constexpr UINT ID_EXPORT_IMPORT_FAVORITES = 49062;
constexpr int kPhraseNotFoundId = 56003;
constexpr UINT IDR_MENU_FAVORITE_LINK = 193;
constexpr int ID_LINK_OPEN_CURRENT = 730;
constexpr int ID_LINK_OPEN_NEW = 729;
constexpr int ID_LINK_PROPERTIES = 32821;
constexpr int ID_LINK_DELETE = 724;

// The category rows' search pages of the maker's site, in row order.
const char* const kCategorySearchPages[7] = {
    "https://www.example.com/orvella/search/music/?q=%s",
    "https://www.example.com/orvella/search/entertainment/?q=%s",
    "https://www.example.com/orvella/search/games/?q=%s",
    "https://www.example.com/orvella/search/gadgets/?q=%s",
    "https://www.example.com/orvella/search/sport/?q=%s",
    "https://www.example.com/orvella/search/fashion/?q=%s",
    "https://www.example.com/orvella/search/news/?q=%s",
};

// Toggles a 0/1 setting: any nonzero value becomes 0, so a stored 5 turns into 0 and then 1.
void flip(int& value)
{
    value = value ? 0 : 1;
}
} // namespace

void CMainFrame::MapFindHandlers()
{
    MapNotify(orv::toolkit::NotifyExecute, UINT(CComboBoxSearch::kCommandId),
              [this](NMHDR* header, LRESULT* result) { OnSearchEnter(header, result); });
    MapCommand(ID_FIND_SHOW, [this] { OnShowFindBar(); });
    MapCommand(ID_FIND_NEXT, [this] { OnFindStep(false); });
    // Previous and next share one handler, and the flag asks for a backwards step.
    MapCommand(ID_FIND_PREVIOUS, [this] { OnFindStep(true); });
    MapCommand(ID_FIND_HIGHLIGHT_ALL, [this] { OnHighlightAll(); });
    // The three option toggles only flip the global settings; nothing is searched again here.
    MapCommand(ID_FIND_MATCH_CASE, [] { flip(g_Settings.MatchCase); });
    MapCommand(ID_FIND_WHOLE_WORD, [] { flip(g_Settings.WholeWord); });
    MapCommand(ID_FIND_INSTANT, [] { flip(g_Settings.InstantSearch); });
    MapCommand(ID_FIND_CLEAR, [this] { OnClearFindSelection(); });
    MapCommand(ID_FIND_CLOSE, [this] { OnCloseFindBar(); });
    MapUpdateCommandUI(ID_FIND_HIGHLIGHT_ALL, [](CCmdUI* pCmdUI) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(g_Settings.HighlightAll ? 1 : 0);
    });
    MapUpdateCommandUI(ID_FIND_MATCH_CASE, [](CCmdUI* pCmdUI) {
        // Match case and whole word are greyed while Highlight All is on and come back when it is
        // turned off.
        pCmdUI->Enable(g_Settings.HighlightAll == 0);
        pCmdUI->SetCheck(g_Settings.MatchCase ? 1 : 0);
    });
    MapUpdateCommandUI(ID_FIND_WHOLE_WORD, [](CCmdUI* pCmdUI) {
        pCmdUI->Enable(g_Settings.HighlightAll == 0);
        pCmdUI->SetCheck(g_Settings.WholeWord ? 1 : 0);
    });
    MapUpdateCommandUI(ID_FIND_INSTANT, [](CCmdUI* pCmdUI) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(g_Settings.InstantSearch ? 1 : 0);
    });
    MapCommand(ID_EXPORT_IMPORT_FAVORITES, [this] {
        CDlgExpImpFav dialog(this);
        dialog.DoModal();
    });
    MapCommand(ID_GESTURE_TEST, [this] {
        CGesturetestDlg dialog(this);
        dialog.DoModal();
    });
    // Gestures arrive as a message whose wParam carries both the command and the area, split up in
    // OnGestureMessage.
    MapMessage(g_uGestureMessage, [this](WPARAM wParam, LPARAM lParam) { return OnGestureMessage(wParam, lParam); });
}

// Search box

void CMainFrame::OnSearchEnter(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The result is set before any check, so every early return below still reports 1.
    if (pResult)
        *pResult = 1;
    auto* box = pNMHDR ? qobject_cast<CComboBoxSearch*>(pNMHDR->hwndFrom) : nullptr;
    if (!box)
        return;
    const QString text = box->editText();
    if (text.isEmpty())
        return;
    // currentEngine indexes g_SearchEngines first; past the engines come one separator row and
    // then the category rows.
    const int index = box->currentEngine;
    const int engines = int(g_SearchEngines.size());
    if (index >= 0 && index < engines) {
        // The new tab is requested synchronously before the title check, so text equal to the
        // engine's title still opens an empty new tab.
        if (box->openInNewTab)
            SendMessage(WM_COMMAND, ID_NEW_TAB);
        const ENGINE& engine = g_SearchEngines[index];
        if (text == engine.title)
            return;
        const QString address = FillSearchAddress(engine.url, text);
        OpenChosenPage(TRUE, address, g_Settings.AlwaysSwitch2NewTab);
        // Only engine searches write the address into the address bar; category searches leave it
        // as it was.
        SetAddressBarText(address);
        return;
    }
    // The separator row or rows past the categories have no search page: an empty address
    // would be opened, so nothing is.
    const int category = index - engines - 1;
    // With 5 engines, index 5 is the separator and returns, 6 gives category 0, 12 gives category
    // 6, and 13 or more returns; a negative index returns here too.
    if (index <= engines || category > 6)
        return;
    const QString address = FillSearchAddress(QString::fromLatin1(kCategorySearchPages[category]), text);
    OpenChosenPage(TRUE, address, g_Settings.AlwaysSwitch2NewTab);
}

// Find bar

CComboBoxFind* CMainFrame::FindFindBox() const
{
    if (!m_pCommandBars)
        return nullptr;
    // Several bars can hold a find box with this command id; the first visible one, on a visible
    // bar or on no bar, is used.
    for (orv::toolkit::Control* control : m_pCommandBars->controls(int(CComboBoxFind::kCommandId))) {
        auto* box = qobject_cast<CComboBoxFind*>(control);
        if (box && box->isVisible() && (!box->parentBar() || box->parentBar()->isVisible()))
            return box;
    }
    return nullptr;
}

void CMainFrame::OnShowFindBar()
{
    orv::toolkit::CommandBar* bar = m_pCommandBars ? m_pCommandBars->findBarById(int(IDR_TOOLBAR_FIND)) : nullptr;
    if (!bar)
        return;
    bar->setVisible(true);
    bar->setButtonSize(QSize(16, 16));
    // The box is looked up only after the bar is made visible, because FindFindBox skips boxes on
    // a hidden bar.
    if (CComboBoxFind* box = FindFindBox())
        box->FocusFindBox();
}

void CMainFrame::OnFindStep(bool backwards)
{
    if (CComboBoxFind* box = FindFindBox())
        box->RunSearch(backwards, true);
}

void CMainFrame::OnHighlightAll()
{
    CComboBoxFind* box = FindFindBox();
    if (!box)
        return;
    // The old state is read before flipping: turning the option off clears the page's highlight
    // spans, turning it on runs the box's search forwards with the second flag false, unlike the
    // find-step commands.
    const bool wasOn = g_Settings.HighlightAll != 0;
    flip(g_Settings.HighlightAll);
    if (wasOn)
        ClearPageHighlights(QString::fromLatin1(kHighlightSpanId), {});
    else
        box->RunSearch(false, false);
}

void CMainFrame::OnClearFindSelection()
{
    // Highlights are cleared even when no find box is visible.
    ClearPageHighlights(QString::fromLatin1(kHighlightSpanId), {});
    CComboBoxFind* box = FindFindBox();
    if (!box)
        return;
    if (QLineEdit* edit = box->lineEdit())
        edit->clear();
    // Without the not-found label the reset stops here: the edit is empty, but the box's text, its
    // notFound flag, the palette and the focus are left as they were.
    orv::toolkit::Control* label = m_pFindBar ? m_pFindBar->findControl(kPhraseNotFoundId) : nullptr;
    if (!label)
        return;
    label->setVisible(false);
    box->setEditText(QString());
    box->notFound = FALSE;
    if (QLineEdit* edit = box->lineEdit()) {
        // A default palette drops any colours set on the edit before the focus returns to it.
        edit->setPalette(QPalette());
        edit->setFocus(Qt::OtherFocusReason);
    }
}

void CMainFrame::OnCloseFindBar()
{
    // Clearing runs while the bar is still visible, since FindFindBox finds no box on a hidden
    // bar.
    OnClearFindSelection();
    if (orv::toolkit::CommandBar* bar = m_pCommandBars ? m_pCommandBars->findBarById(int(IDR_TOOLBAR_FIND)) : nullptr)
        bar->setVisible(false);
}

void CMainFrame::StartTypeToFind(const QString& text)
{
    orv::toolkit::CommandBar* bar = m_pCommandBars ? m_pCommandBars->findBarById(int(IDR_TOOLBAR_FIND)) : nullptr;
    if (!bar)
        return;
    bar->setVisible(true);
    if (CComboBoxFind* box = FindFindBox()) {
        // The text only seeds the box; this method starts no search itself.
        box->setEditText(text);
        box->FocusFindBox();
    }
}

// These three hand the active tab's view to the free functions of the same name; it is null when
// that view is not a COrvView.
void CMainFrame::FindTextInPage(const QString& text, int flags, std::function<void(bool)> done)
{
    ::FindTextInPage(dynamic_cast<COrvView*>(GetActiveTabView()), text, flags, std::move(done));
}

void CMainFrame::HighlightAllInPage(const QString& text, bool on, std::function<void(bool)> done)
{
    ::HighlightAllInPage(dynamic_cast<COrvView*>(GetActiveTabView()), text, on, std::move(done));
}

void CMainFrame::ClearPageHighlights(const QString& spanId, std::function<void(bool)> done)
{
    ::ClearPageHighlights(dynamic_cast<COrvView*>(GetActiveTabView()), spanId, std::move(done));
}

void CMainFrame::FocusPage()
{
    // The view hands the focus on to its page.
    if (CView* view = GetActiveTabView())
        view->setFocus(Qt::OtherFocusReason);
}

// Gestures

LRESULT CMainFrame::OnGestureMessage(WPARAM wParam, LPARAM)
{
    // wParam packs the command and the area; a negative command means the gesture maps to nothing,
    // and only then is 0 returned.
    const int command = GestureCommand(UINT(wParam));
    if (command < 0)
        return 0;
    const int area = GestureArea(UINT(wParam));
    // Without an active child frame, or when the press began outside the gesture's area, the
    // gesture is consumed without running.
    if (!MDIGetActive() || !GestureMadeIn(area))
        return 1;
    // Posted once to the frame, whose routing offers it to the active view first: a command the
    // view handles runs once, not twice.
    if (area != kMouseAreaWebBrowser) {
        PostMessage(WM_COMMAND, WPARAM(command));
        return 1;
    }
    // A left drag in the page that selected text, dragged something out or scrolled is the
    // page's, not a gesture: the page tells once it has seen the drag end.
    auto* view = dynamic_cast<COrvView*>(GetActiveTabView());
    if (!view)
        return 1;
    // The guards cover the frame or the view being destroyed before the page answers; the command
    // is also dropped if another tab has become active meanwhile.
    const QPointer<CMainFrame> self(this);
    const QPointer<COrvView> target(view);
    view->AskPageDragEnd([self, target, command](bool selectedOrMoved) {
        if (!selectedOrMoved && self && target && self->GetActiveTabView() == target.data())
            self->PostMessage(WM_COMMAND, WPARAM(command));
    });
    return 1;
}

// Tells whether the press that began the gesture fell in the given area: the active page widget or
// a descendant for page gestures, otherwise the tab bar, told apart by whether the press hit a
// tab.
bool CMainFrame::GestureMadeIn(int area) const
{
    QWidget* pressed = m_MouseGesture.PressWindow();
    if (!pressed)
        return false;
    if (area == kMouseAreaWebBrowser) {
        auto* view = dynamic_cast<COrvView*>(GetActiveTabView());
        QWidget* page = view && view->GetBrowserApp() ? view->GetBrowserApp()->widget() : nullptr;
        return page && (pressed == page || page->isAncestorOf(pressed));
    }
    orv::toolkit::TabWorkspace* workspace = m_pTabClient ? m_pTabClient->GetWorkspace() : nullptr;
    QTabBar* bar = workspace ? workspace->tabBar() : nullptr;
    if (!bar || (pressed != bar && !bar->isAncestorOf(pressed)))
        return false;
    // The press point is global and is mapped into bar coordinates; tabAt gives -1 on empty bar
    // space.
    const int tab = bar->tabAt(bar->mapFromGlobal(m_MouseGesture.PressPoint()));
    if (area == kMouseAreaTabBar)
        return tab < 0;
    // A tab gesture also needs the workspace's child frames to equal m_tabsAtPress, so a change in
    // the open tabs during the drag cancels it.
    return area == kMouseAreaTab && tab >= 0 && workspace->childFrames() == m_tabsAtPress;
}

// Favorite link menu

int CMainFrame::TrackMenuCommand(orv::toolkit::CommandBar* menu, const QPoint& screenPos)
{
    // Shown as one of the bars' menus, so the frame's command update reaches its entries.
    orv::toolkit::Control* control = m_pCommandBars ? m_pCommandBars->trackPopup(menu, screenPos) : nullptr;
    // 0 stands for a menu dismissed without a choice, which no case in OnControlRButton matches.
    return control ? control->id() : 0;
}

LRESULT CMainFrame::OnControlRButton(orv::toolkit::Control* control)
{
    // Right-clicking the tab bar's close button closes every document without the Close All
    // prompt, with pane updates locked for the duration.
    if (control && control->id() == int(ID_TABBAR_CLOSE)) {
        m_paneManager->lockUpdates(true);
        if (CWinApp* app = AfxGetApp())
            app->CloseAllDocuments(FALSE);
        m_paneManager->lockUpdates(false);
        return 0;
    }
    if (control && control->id() == int(ID_TABBAR_NEW)) {
        // Right-clicking the new-tab button opens the clipboard's content in a tab instead.
        OpenClipboardInTab();
        return 0;
    }
    auto* link = qobject_cast<CControlFavoriteLink*>(control);
    // Controls that are not favorite links return 0; every path past here returns 1, even when the
    // menu resource fails to load.
    if (!link || link->id() != ID_FAVORITE_LINK)
        return 0;
    const QString path = link->m_strPath;
    orv::toolkit::CommandBar menu(orv::toolkit::BarKind::Popup, QStringLiteral("Favorite Link"), int(IDR_MENU_FAVORITE_LINK));
    if (!LoadMenuResource(&menu, IDR_MENU_FAVORITE_LINK))
        return 1;
    const int command = TrackMenuCommand(&menu, QCursor::pos());
    switch (command) {
    case ID_LINK_DELETE:
        // A file that cannot be deleted stays; nothing is shown.
        QFile::remove(path);
        // The favorites toolbar is refilled only when it is visible.
        if (auto* bar = qobject_cast<CFavoritesToolBar*>(m_pFavoritesBar); bar && bar->isVisible())
            bar->FillFavorites();
        break;
    case ID_LINK_OPEN_NEW: {
        const QString url = GetShortcutUrl(path);
        // A shortcut with no URL opens nothing.
        if (!url.isEmpty())
            ::OpenUrlInTab(FALSE, url, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
        break;
    }
    case ID_LINK_OPEN_CURRENT:
        // Open here executes the link control itself rather than reading its URL as Open in New
        // does.
        link->execute();
        break;
    case ID_LINK_PROPERTIES: {
        // The program's own Properties, as the Favorites pane shows them.
        CFileProperties properties(path, this);
        properties.DoModal();
        break;
    }
    default:
        break;
    }
    return 1;
}
