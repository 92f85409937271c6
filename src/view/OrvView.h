#pragma once

// The browser view of one tab: hosts the tab's web browser control, answers its events and host
// callbacks, keeps the tab's own history and its load state. Its icon (TabIcon), the safety state
// of its page (PageSafety), the input to the page (PageInputHandler) and what is read from the
// page's document (PageDocumentReader) are parts of their own, which keep their state in the
// members below that the rest of the program reads.

#include "commands/CommandIds.h"
#include "ContextSearch.h"
#include "PageDialogs.h"
#include "PageDocumentReader.h"
#include "PageInputHandler.h"
#include "PageKeyboard.h"
#include "PageSafety.h"
#include "PopupClickRule.h"
#include "TabHistory.h"
#include "TabIcon.h"
#include "ViewSettings.h"

#include "platform/framework/View.h"
#include "platform/webcontrol/WebBrowserHost.h"
#include "platform/webcontrol/WebControlTypes.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LoadingIconAnimation;
class PagePrintJob;
class COrvDoc;
class CPageThumbnail;
class QMenu;
class CSourceCtrl;
namespace orv::webcontrol { class WebBrowser; }

// The tab workspace asks a tab's view for the icon it shows.
inline constexpr UINT WM_TAB_ICON_QUERY = 10336;
// Posted to a view by its document completion: the Remove Noise notice shows once the engine's
// event is over.
inline constexpr UINT UM_REMOVE_NOISE_NOTICE = WM_APP + 0x102;

// Lower-case part of the addresses of the supported video site's watch pages.
extern const char* const kVideoWatchPagePattern;

// Set while a page capture runs; the status bar shows its progress.
extern BOOL g_bCapturing;

// The fixed search engine start page (also the home page when the system browser's is not used).
extern const char* const kSearchStartPage;

class COrvView : public CView, public orv::webcontrol::WebBrowserHost, private PageSafetyHost, private TabIconHost
{
public:
    COrvView();
    ~COrvView() override;

    // The tab's own web browser control.
    orv::webcontrol::WebBrowser* GetBrowserApp() const { return m_pBrowser; }
    COrvDoc* GetOrvDoc() const;
    // The small picture of the page (tab card, quick tabs, Save Web Thumbnail).
    CPageThumbnail* GetThumbnail() const { return m_pThumbnail.get(); }

    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Navigation operations.
    void Navigate2(const QString& url, DWORD flags = 0);
    // The user chose the page the tab opens next: it takes the keyboard once it opens (PageKeyboard).
    void GiveKeyboardToNextPage() { m_pKeyboard->PageChosen(IsActiveTabView()); }
    void GoHome() override;
    // What the main window's caption names for this tab: the page's title, or Video View's
    // welcome while that shows.
    QString CaptionTitle(const QString& title) const;
    // The further home pages of the system browser, each in a new tab, unless only the first
    // home page is to open.
    static void OpenSecondaryStartPages();
    void ReloadPage();
    void StopLoading();
    void CloseTab();
    // The window around the tab is closing: the page's open dialog ends and no new one opens
    // until the close is cancelled.
    void SetClosing(bool closing);
    void AddToHistory();
    void SetLoadingState(bool loading);

    // The tab's icon (TabIcon).
    static void ShowLoadingIcon(COrvView* view, bool start)
    {
        if (view)
            view->m_pTabIcon->ShowLoadingIcon(start);
    }
    static void LoadFavicon(COrvView* view)
    {
        if (view)
            view->m_pTabIcon->LoadFavicon();
    }

    // Safety state (PageSafety).
    void CheckReportedSite(const QString& url) { m_pSafety->CheckReportedSite(url); }
    void UpdateCertificate(const QString& location) { m_pSafety->UpdateCertificate(location); }

    // The address the status bar's text stands for: the hovered link itself, password included,
    // where the bar shows it without; any other text as it stands.
    QString StatusLink(const QString& shown) const;

    // How the last left drag in the page ended: true when it selected or moved something (see
    // PageInputHandler::AskDragEnd).
    void AskPageDragEnd(std::function<void(bool selectedOrMoved)> done) { m_pInput->AskDragEnd(std::move(done)); }

    // The tick clock of the click-timing rule (milliseconds, 32 bits, wrapping); tests replace it.
    static void SetTickClock(std::function<DWORD()> clock) { PageInputHandler::SetTickClock(std::move(clock)); }
    static DWORD TickCount() { return PageInputHandler::TickCount(); }

    // --- Members other parts of the program read -------------------------------------------
    TabHistory m_history;
    bool m_bTopComplete = false;
    QString m_strNavigatingUrl;
    // Video View state: the embed snippets found on the page, the chosen one (-1 all, -2 none).
    QStringList m_arrPageVideos;
    int m_nVideoSel = -2;
    // The feeds the page announces (title, address), found when its document completed.
    QList<QPair<QString, QString>> m_arrFeeds;
    // Finds the page's feed links again into m_arrFeeds.
    void DiscoverPageFeeds() { m_pDocumentReader->DiscoverPageFeeds(); }
    // Fills the source control with the page body's HTML (later, when the page answers).
    void ShowSource(CSourceCtrl* control) { m_pDocumentReader->ShowSource(control); }
    int m_nVideoCategory = 0;
    int m_nPendingNavigations = 0;
    BOOL m_bCanGoBack = FALSE;
    BOOL m_bCanGoForward = FALSE;
    BOOL m_bActive = FALSE;
    int m_nLoadStage = -1;
    int m_nPercent = 0;
    BOOL m_bOpenedAsPopup = FALSE;
    BOOL m_bLocked = FALSE;
    orv::webcontrol::WebBrowser* m_pFirstDispatch = nullptr;
    int m_nEncodingId = 0;
    // The address whose encoding the user chose from the menu: its loads keep that mark.
    QString m_strEncodingChosenFor;
    DWORD m_dwLeftClickTick = 0;
    DWORD m_dwRightClickTick = 0;
    int m_nClickX = 0;
    int m_nClickY = 0;
    QString m_strClickTag; // tag of the element under the last left click
    QIcon m_hDefaultIcon;
    BOOL m_bNavigationOk = TRUE;
    QIcon m_hPageIcon;
    QIcon m_hSiteIcon;
    QString m_strIconFile;
    int m_nPhishingState = 1;
    QString m_strSecurityLabel;
    QString m_strSecurityText;
    QString m_strCertCache;
    bool m_bVideoView = false;
    bool m_bVideoWelcome = false;
    QString m_strVideoTitle;
    bool m_bNoiseRemoved = false;
    bool m_bVideoPageShown = false;
    // The title the last completion or title change showed.
    QString m_strTitle;

    // Video View: finds the page's video, writes the video page, and the view's commands
    // 57550-57580 (a video, all videos) and 57590-57700 (a catalogue category).
    void ExtractPageVideos();
    QString DownloadPageText(const QString& url);
    QString BuildVideoTable() const;
    void ShowVideoPage(const QString& markup, std::function<void()> done = {});
    void OnVideoSelect(UINT id);
    void OnVideoSiteSelect(UINT id);
    // Replaces the page fetch of the second service's clip pages (tests).
    static void SetPageTextFetcherForTests(std::function<QString(const QString&)> fetch);

    // Context search entries of the last context menu, by command id.
    static QList<ContextSearchEntry> s_contextSearch;
    static QList<ContextSearchEngine> s_contextEngines;
    // Writes a ".url" shortcut of the page, named after its title, into the private temporary
    // folder and starts dragging it, only while the left button is held; the file's path (empty
    // when nothing was dragged).
    virtual QString DragPageShortcut();
    // The shortcut file alone, without the drag.
    QString WritePageShortcut();
    // Puts the page's address on the clipboard; FALSE without a page.
    BOOL CopyUrlToClipboard();
    // Refreshes every view after a content switch changed.
    static void RefreshAllViews();

    // --- Host callbacks of the control ------------------------------------------------------
    bool ShowContextMenu(orv::webcontrol::WebBrowser& browser, const orv::webcontrol::ContextMenuInfo& context) override;
    void ScriptError(orv::webcontrol::WebBrowser&, const orv::webcontrol::ScriptErrorInfo& error) override
    {
        ShowScriptErrorLater(this, error);
    }
    DWORD AmbientDownloadControl(orv::webcontrol::WebBrowser&) override { return DownloadControlFlags(g_ViewSettings); }
    orv::webcontrol::WebBrowser* CreateNewWindow(orv::webcontrol::WebBrowser& opener, const orv::webcontrol::NewWindowInfo& info) override;
    bool PreTranslateInput(orv::webcontrol::WebBrowser&, QEvent* event) override { return m_pInput->PreTranslateInput(event); }
    LoginDialog MakeLoginDialog(orv::webcontrol::WebBrowser&, const orv::webcontrol::LoginRequest& request) override
    {
        return MakePageLoginDialog(this, request);
    }
    QString NavigateErrorPage(orv::webcontrol::WebBrowser& browser, const orv::webcontrol::NavigateErrorInfo& error) override;

protected:
    void OnDestroy() override;

private:
    // Events of the control.
    void OnBeforeNavigate2(const orv::webcontrol::NavigationInfo& info, bool* cancel);
    void OnNewWindow2(const orv::webcontrol::NewWindowInfo& info, bool* cancel);
    // The window a page opens, in a window of its own outside the tabs.
    orv::webcontrol::WebBrowser* OpenPopupWindow();
    void NavigateComplete2(const QUrl& url, bool topLevel);
    void DocumentComplete(const QUrl& url, bool topLevel);
    void OnTitleChange(const QString& text);
    void OnProgressChange(LONG progress, LONG progressMax);
    void OnDownloadComplete();
    void OnCommandStateChange(LONG command, bool enable);
    void OnStatusTextChange(const QString& text);
    void OnNavigateError(const orv::webcontrol::NavigateErrorInfo& info);
    // The page's process ended: the tab says so in a page of its own, standing for the address.
    void OnPageProcessEnded(orv::webcontrol::PageEnd how);

    void MapViewCommands();
    // The page commands of ViewCommands.cpp.
    void MapPageCommands();
    // The Remove Noise notice a watch page's completion posts (OrvViewVideo.cpp).
    void MapVideoMessages();
    void ApplyTextSize();
    // Save As, Print, Print Preview and Print Setup with the platform's dialogs (ViewPrinting.cpp).
    void OnSaveAs();
    void OnPrint();
    void OnPrintPreview();
    void OnPrintSetup();
    // A Print or Print Preview of this view is under way (its dialogs or its pages).
    bool IsPrinting() const;
    void StartPrintJob(bool preview);
    // Save Thumbnail to File: the page's small picture as a PNG file the user names.
    void SaveThumbnailToFile();
    // The document's title as a file name, the address when the page has no title.
    QString PageFileName() const;
    // The page's context menu for the context's element, at the context's point.
    void ShowPageMenu(const orv::webcontrol::ContextMenuInfo& context);
    void RunContextCommand(int id, const orv::webcontrol::ContextMenuInfo& context);
    // The encoding menu of the menu bar as a sub-menu of the page's menu.
    void AddEncodingMenu(QMenu& menu, const QString& text);
    // Save Target As: the link to the Download Manager's queue, or the user is told why not.
    void SaveLinkTarget(const QString& link);
    void RunContextSearch(int id);
    void GoToHistoryUrl(const QString& url);
    // A move within the tab's history (Back, Forward...) to the address, the history as it was
    // before the move given: a move that brings no page leaves the position where it was.
    void GoToHistoryEntry(const TabHistory& before, const QString& url);
    // The page stayed (Stop, no content, a file): a history move on its way is undone.
    void KeepHistoryOfPageShown();
    void ResetSafety();
    bool IsActiveTabView() const override;
    void ClearStatusProgress() override;
    void SetTabIcon(const QIcon& icon) { m_pTabIcon->SetTabIcon(icon); }
    // The user stopped the load: the engine reports no completion for it.
    void EndStoppedLoad();
    void OnNavigationBecameDownload(const QUrl& url);
    void MarkEncoding() { m_pDocumentReader->MarkEncoding(); }

    orv::webcontrol::WebBrowser* m_pBrowser = nullptr;
    QPointer<PagePrintJob> m_pPrintJob; // the print or preview under way
    LoadingIconAnimation* m_pAnimation = nullptr;
    // Top-level navigations started, so that a completion knows when a new page overtook it.
    unsigned m_nNavigationStarts = 0;
    // A top-level navigation started and neither its document nor the end of its load came; the
    // browser's document then, to tell a load that ended without a new one.
    bool m_bAwaitingDocument = false;
    quint64 m_nDocumentAtNavigation = 0;
    // The browser's document at the last NavigateComplete2: one that keeps it moved within the
    // document (an anchor, an entry a script pushed).
    quint64 m_nNavigatedDocument = 0;
    // The load ended without a document of its own (a reply without content): the tab shows its
    // page as before.
    void EndLoadWithoutDocument();
    // An address the tab does not load (an ftp: one) leaves the tab and the box on its page.
    void KeepPageForRefusedAddress(const QString& url);
    // The tab's history as the last top-level navigation found it.
    TabHistory m_historyBeforeNavigation;
    // The tab's history before a move within it whose page has not come yet.
    std::optional<TabHistory> m_historyBeforeMove;
    // The address of the page that failed to load and whose error page the tab shows; it is in
    // no history, yet the tab goes to the closed tabs with it.
    QString m_strFailedUrl;
    // The tab shows the error page of an address that never came, after the page its history
    // stands at.
    bool ShowsErrorPageAfterEntry() const;
    // The last navigation failed with a page of the server's own (an error status): that page is
    // an entry of the tab's history as any other.
    bool m_bServerPageFailed = false;
    std::unique_ptr<CPageThumbnail> m_pThumbnail;
    // The hovered link as the page gives it, when the status bar shows it without its password.
    QString m_strHoveredLink;
    // Last, so that they go before the members they write.
    std::unique_ptr<PageSafety> m_pSafety;
    std::unique_ptr<TabIcon> m_pTabIcon;
    std::unique_ptr<PageInputHandler> m_pInput;
    std::unique_ptr<PageDocumentReader> m_pDocumentReader;
    std::unique_ptr<PageKeyboard> m_pKeyboard;
};
