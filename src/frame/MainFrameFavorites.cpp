/*
 * Serves the frame's data to the list controls, folder trees, favorites controls and video lists:
 * CMainFrameFavorites, a QObject child of the frame, registers itself as the host of each when it
 * is made and withdraws when it is destroyed. Its queries read the active tab's COrvView and
 * answer false when no such view is active, while its actions forward to the frame or open pages.
 * MapFavoritesHandlers makes the helper once, reusing an existing child, and wires the favorites
 * commands to it. CMainFrame::AddFavorite finds that child and does nothing before it exists.
 */
#include "MainFrameFavorites.h"

#include "MainFrame.h"
#include "MainFrameIds.h"
#include "SidePaneSet.h"

#include "commands/CommandIds.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FavoriteDialogs.h"
#include "settings/FrameSettings.h"
#include "tabs/ClosedTabs.h"
#include "tabs/TabOpening.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/CmdUI.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"

namespace {
constexpr UINT ID_EXPORT_IMPORT_FAVORITES = 49062;
} // namespace

CMainFrameFavorites::CMainFrameFavorites(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    SetListControlHost(this);
    CFileTreeCtrl::SetDefaultHost(this);
    SetFavoritesHost(this);
    SetVideoListHost(this);
}

CMainFrameFavorites::~CMainFrameFavorites()
{
    // The list-control and favorites hosts are cleared only if this object still holds them; the
    // tree and video hosts are cleared whatever they hold.
    if (GetListControlHost() == this)
        SetListControlHost(nullptr);
    CFileTreeCtrl::SetDefaultHost(nullptr);
    if (GetFavoritesHost() == this)
        SetFavoritesHost(nullptr);
    SetVideoListHost(nullptr);
}

COrvView* CMainFrameFavorites::activeView() const
{
    return dynamic_cast<COrvView*>(m_frame->GetActiveTabView());
}

QStringList CMainFrameFavorites::ClosedTabUrls() const
{
    return g_ClosedTabUrls;
}

bool CMainFrameFavorites::ActiveTabHistory(QStringList* urls, int* current) const
{
    COrvView* view = activeView();
    if (!view)
        return false;
    *urls = view->m_history.m_arrHistory;
    *current = view->m_history.m_nHistoryPos;
    return true;
}

bool CMainFrameFavorites::ActiveTabFeeds(QList<QPair<QString, QString>>* feeds)
{
    // Cleared before the view check, so with no page view the caller gets an empty list, unlike
    // ActiveTabHistory, which leaves its outputs as they were.
    feeds->clear();
    COrvView* view = activeView();
    if (!view)
        return false;
    *feeds = view->m_arrFeeds;
    return true;
}

void CMainFrameFavorites::OpenUrlInTab(bool reuseActiveTab, const QString& url)
{
    OpenChosenPage(reuseActiveTab ? TRUE : FALSE, url, g_Settings.AlwaysSwitch2NewTab);
}

void CMainFrameFavorites::RenderFeedFile(const QString& path, bool newTab)
{
    // A feed the user picked in the shown tab: its page takes the keyboard, as a favorite's does.
    COrvView* shown = newTab ? nullptr : activeView();
    // shown is null for a new tab, so the keyboard moves only after a successful render into the
    // tab that was active before and is still active after it.
    if (m_frame->RenderFeedFile(path, newTab ? TRUE : FALSE) && shown && shown == activeView())
        shown->GiveKeyboardToNextPage();
}

void CMainFrameFavorites::UpdateFeed(const QString& path)
{
    m_frame->UpdateFeedFile(path, TRUE);
}

bool CMainFrameFavorites::ActiveTabVideos(QString* title, int* count, int* current) const
{
    COrvView* view = activeView();
    if (!view)
        return false;
    *title = view->m_strTitle;
    *count = int(view->m_arrPageVideos.size());
    *current = view->m_nVideoSel;
    return true;
}

bool CMainFrameFavorites::ActiveTabVideoCategory(int* category) const
{
    COrvView* view = activeView();
    if (!view)
        return false;
    *category = view->m_nVideoCategory;
    return true;
}

void CMainFrameFavorites::SetVideoAddressText(const QString& text)
{
    m_frame->SetVideoAddressText(text);
}

void CMainFrameFavorites::NavigateActiveTab(const QString& address)
{
    // Enter in the Video View search box: the results page takes the keyboard, as after Enter
    // in the other boxes.
    if (COrvView* view = activeView()) {
        view->Navigate2(address);
        view->GiveKeyboardToNextPage();
    } else {
        // With no page view active, the address opens as OpenUrlInTab opens it with reuseActiveTab
        // false.
        OpenChosenPage(FALSE, address, g_Settings.AlwaysSwitch2NewTab);
    }
}

bool CMainFrameFavorites::GetActiveTabPage(QString* url, QString* title) const
{
    COrvView* view = activeView();
    if (!view)
        return false;
    orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
    *url = browser ? browser->LocationURL() : QString();
    if (url->isEmpty()) {
        if (auto* doc = dynamic_cast<COrvDoc*>(view->GetDocument()))
            *url = doc->GetUrl();
    }
    *title = view->m_strTitle;
    if (title->isEmpty())
        *title = *url;
    return true;
}

void CMainFrameFavorites::RefreshFavorites()
{
    m_frame->RefreshFavorites();
}

void CMainFrameFavorites::AddActivePageToFavorites()
{
    QString url;
    QString title;
    if (!GetActiveTabPage(&url, &title))
        return;
    AddToFavorites(url, title);
}

void CMainFrameFavorites::AddToFavorites(const QString& url, const QString& title)
{
    CDlgAddFavorite dialog(title, url, m_frame);
    // The favorites are refreshed only when the dialog ends with OK.
    if (dialog.DoModal() == IDOK)
        RefreshFavorites();
}

// ---- The frame's members -----------------------------------------------------------------------

void CMainFrame::MapFavoritesHandlers()
{
    // Reused so that mapping the handlers again does not register a second host.
    auto* favorites = findChild<CMainFrameFavorites*>();
    if (!favorites)
        favorites = new CMainFrameFavorites(this);
    // The address box's star and Add to Favorites of the menus.
    MapCommand(ID_ADD_TO_FAVORITES, [favorites] { favorites->AddActivePageToFavorites(); });
    MapCommand(ID_FAVORITE_BOOKMARK, [favorites] { favorites->AddActivePageToFavorites(); });
    // Entries of the favorites lists that go to notification handlers are enabled.
    for (UINT id : {UINT(ID_FAVORITE_LINK), UINT(ID_FAVORITE_OPEN_ALL), UINT(ID_FAVORITE_ADD_HERE)})
        MapUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
    // Refreshes whatever the dialog's result.
    MapCommand(ID_EXPORT_IMPORT_FAVORITES, [this] {
        CDlgExpImpFav dialog(this);
        dialog.DoModal();
        RefreshFavorites();
    });
    // "Add &Page Here..." of a favorites folder list: the folder is the entry's parameter.
    MapNotify(orv::toolkit::NotifyExecute, ID_FAVORITE_ADD_HERE, [this, favorites](NMHDR* header, LRESULT* result) {
        // With no header, or a sender that is not a Control, no favorite is added, yet the
        // notification is still marked handled with 1.
        auto* entry = header ? qobject_cast<orv::toolkit::Control*>(header->hwndFrom) : nullptr;
        QString url;
        QString title;
        if (entry && favorites->GetActiveTabPage(&url, &title) && AddFavoriteHere(this, entry->parameter(), title, url))
            RefreshFavorites();
        if (result)
            *result = 1;
    });
}

void CMainFrame::AddFavorite(const QString& address, const QString& title)
{
    if (auto* favorites = findChild<CMainFrameFavorites*>())
        favorites->AddToFavorites(address, title);
}

void CMainFrame::RefreshFavorites()
{
    // Only a favorites pane that m_sidePanes already has is refreshed, and the favorites toolbar
    // only while it is visible.
    if (auto* pane = qobject_cast<CFavoritesView*>(m_sidePanes.Existing(IDR_PANE_FAVORITES))) {
        if (pane->Tree())
            pane->Tree()->Refresh();
    }
    if (auto* bar = qobject_cast<CFavoritesToolBar*>(m_pFavoritesBar); bar && bar->isVisible())
        bar->FillFavorites();
}
