#pragma once

// What a tab's view asks of the window around it: opening addresses in tabs, the address boxes,
// the main caption, the closed-tab list, the bars that follow the active tab's page and the
// notices a page brings up. The frame implements it; the view finds it through the main window,
// or through SetBrowserViewHost where a test or another owner sets one.

#include "platform/Win32Types.h"

#include "ContextSearch.h"

#include <QIcon>
#include <QString>
#include <QStringList>

class COrvView;
class QWidget;
class CMDIChildWnd;

// One entry of the encoding menu: its command, its text, and whether a separator comes before it.
struct EncodingMenuEntry
{
    int id = 0;
    QString text;
    bool beginGroup = false;
};

// 1 while a tab is being opened: the new view's first update leaves the tab to its opener.
extern BYTE g_bOpeningTab;
// 1 once the download hook took over a download from a page: the page that turned into a
// download is not remembered by the address boxes. The next document completion clears it.
extern BYTE g_bDownloadHandedOff;

class CBrowserViewHost
{
public:
    virtual ~CBrowserViewHost() = default;

    // Opens the address in the active tab (reuse) or a new tab, or goes home, or shows a blank
    // page. The view of the tab, or null when no tab could be made.
    virtual COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank,
                                   BOOL bActivate) = 0;
    // Writes the address into both address boxes and the active page's icon onto the address
    // icon. A box the user is typing in keeps the typing.
    virtual void SetAddressBarText(const QString& address) = 0;
    // The same for the user's own choice of a page or a tab: it replaces the typing.
    virtual void ShowChosenAddress(const QString& address) { SetAddressBarText(address); }
    // The tab's address again after the user's choice brought no page: what the user types next
    // replaces it.
    virtual void ShowAddressAgain(const QString& address) { SetAddressBarText(address); }
    // The user is typing in an address box: text changed there and not entered.
    virtual bool IsTypingInAddressBox() const { return false; }
    // A loaded page goes into the last-visited stores of both address boxes.
    virtual void AddAddressHistory(const QString& address, const QString& title, const QIcon& icon,
                                   const QString& iconFile) = 0;
    // The site icon of a page already in the last-visited stores arrived, or none will: the
    // stores take the icon and its file (empty for none).
    virtual void SetAddressHistoryIcon(const QString& address, const QIcon& icon, const QString& iconFile)
    {
        (void)address;
        (void)icon;
        (void)iconFile;
    }
    // A site found reported leaves the main address box's last-visited list.
    virtual void RemoveAddressHistory(const QString& address) = 0;
    // A failed navigation: the address box lists the typed addresses again.
    virtual void ReloadTypedAddresses() = 0;
    // The Video View address box redraws its edit field (the page icon changed).
    virtual void RepaintVideoAddressBox() = 0;
    // Video View: the Video View address box's text and page icon; the Navigate toolbar's layout
    // (true: Video View); the Remove Noise control's enabled state; the Video View search box
    // refilled for a catalogue category.
    // A Video View address box the user is typing in keeps the typing.
    virtual void SetVideoAddressText(const QString& text) { (void)text; }
    virtual void ApplyVideoViewLayout(bool videoView) { (void)videoView; }
    virtual void EnableRemoveNoise(bool enable) { (void)enable; }
    virtual void FillVideoSiteCombo(int category) { (void)category; }
    // The address is a results page of a video site of the catalogue.
    virtual bool IsVideoResultsPage(const QString& address) const
    {
        (void)address;
        return false;
    }
    // A video-site catalogue file is offered for import (the import dialog, modal); true when
    // categories were taken.
    virtual bool ImportVideoCatalogue(const QString& path)
    {
        (void)path;
        return false;
    }
    // The main window's caption for the active tab's title.
    virtual void SetMainCaption(const QString& title) = 0;
    // The addresses of a closing tab join the closed-tab list.
    virtual void AppendClosedTabUrls(const QStringList& urls) = 0;
    // A tab opened by a page stays in the background when it first shows.
    virtual void KeepTabInBackground(CMDIChildWnd* child) = 0;
    // A video-site catalogue was opened: the last session's tabs open.
    virtual void RestoreSession() = 0;

    // The Navigate toolbar shows Stop and hides Refresh while the active tab loads, else the
    // reverse.
    virtual void ShowStopOrRefresh(BOOL bLoading) = 0;
    // The Navigate toolbar draws again (the address box's page icon changed).
    virtual void RedrawNavigateBar() = 0;
    // The Tab Bar draws again (a tab's icon changed).
    virtual void RedrawTabBar() = 0;
    // The tab workspace draws again, without erasing (a tab's load stage changed).
    virtual void InvalidateTabWorkspace() = 0;
    // The address box draws its site icon, star and security label again.
    virtual void RepaintAddressBox() = 0;
    // The status bar's icon panes follow the active tab.
    virtual void RefreshStatusPanes() = 0;
    // The bars are laid out again after a page change (the address box's width follows its label).
    virtual void RefreshLayout() = 0;
    // The Source pane, when it shows page source, shows this view's page.
    virtual void RefreshSourcePane(COrvView* view) = 0;
    // The character-set name of the encoding menu's entry, empty beyond the list.
    virtual QString EncodingName(int index) const
    {
        (void)index;
        return QString();
    }
    // The encoding menu's entries as the menu bar shows them (Auto Select first), for the page's
    // context menu; empty without an encoding list.
    virtual QList<EncodingMenuEntry> EncodingMenuEntries() const { return {}; }
    // The search engines the context menu offers, in list order.
    virtual QList<ContextSearchEngine> ContextSearchEngines() const { return {}; }
    // The load progress of the active tab for the status bar.
    virtual void SetStatusProgress(int percent) { (void)percent; }
    // The window a page's question (its login) opens above, so that no window of the program
    // covers it; null: the view's own window.
    virtual QWidget* QuestionOwner() { return nullptr; }
    // A link the context menu saves goes to the download queue.
    virtual void QueueDownload(const QString& address, const QString& fileName)
    {
        (void)address;
        (void)fileName;
    }
    // The address in a new program window, as File > New Window opens the page's.
    virtual void OpenInNewWindow(const QString& address) { (void)address; }
    // Add to Favorites for an address other than the page's (a link): the user names and places
    // it in the Add a Favorite dialog; the favorites pane and bar show it.
    virtual void AddFavorite(const QString& address, const QString& title)
    {
        (void)address;
        (void)title;
    }
    // Position of a character-set name in the encoding menu (exact, case included), or -1.
    virtual int FindEncoding(const QString& charset) const = 0;
    // TRUE while the frame prints a generated page through a temporary tab.
    virtual BOOL IsPrintingPage() const = 0;
    // The Remove Noise notice, modal. Its check box starts as bShowAgain; the answer is the box's
    // state when the notice closed (bShowAgain when no notice could be shown).
    virtual BOOL ShowRemoveNoiseNotice(BOOL bShowAgain) = 0;

    // The mouse command table's command for a press in the page ("WebBrowser" area) under the
    // held keys; -1 when it has none.
    virtual int FindPageMouseCommand(UINT event, Qt::KeyboardModifiers modifiers)
    {
        (void)event; (void)modifiers;
        return -1;
    }
    // Mouse gestures are on and some gesture row names the page: how a left drag in the page
    // ends is watched, so that one that selected or moved something runs no gesture.
    virtual bool PageHasGestures() { return false; }
    // A character typed in the page outside a text field: the find bar shows with it.
    virtual void StartTypeToFind(const QString& text) { (void)text; }
    // A page of the view completed: the host checks whether it shows a raw feed.
    virtual void DetectFeedPage(COrvView* view) { (void)view; }
    // The view's page picture may have changed: an open quick-tabs window draws its tab again.
    virtual void RefreshTabThumbnail(COrvView* view) { (void)view; }
    // A key was released in the active page: the status bar shows the page's zoom again.
    virtual void UpdateZoomIndicator() {}
    // Tab Browser: the window of every tab's picture opens over the active tab, or closes.
    virtual void ShowQuickTabs() {}
};

// The host set here, else the main window when it implements the interface; null without either.
CBrowserViewHost* BrowserViewHost();
void SetBrowserViewHost(CBrowserViewHost* host);
