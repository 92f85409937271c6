#include "OrvView.h"

#include "PageEndedPage.h"

#include "FtpAddress.h"

#include "BrowserViewHost.h"
#include "LoadingIconAnimation.h"
#include "PopupExceptions.h"
#include "VideoPage.h"
#include "ViewSettings.h"

#include "commands/CommandIds.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/os/UnaskedWindows.h"
#include "settings/BrowserSettingsHelpers.h"
#include "FlashHiding.h"
#include "settings/FrameSettings.h"
#include "OrvDoc.h"
#include "PageThumbnail.h"
#include "PopupWindow.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// The start page of the choice the Startup dialog and the Options call "Google search engine".
const char* const kSearchStartPage = "https://www.google.com/";
const char* const kVideoWatchPagePattern = "youtube.com/watch";
BOOL g_bCapturing = FALSE;

namespace {

// True when the document, a frame or the application handles the command itself (each asked
// for its own handlers only, so the question does not come back to the view).
bool HandledBeyondView(const CView* view, UINT id)
{
    AFX_CMDHANDLERINFO info;
    if (CDocument* doc = view->GetDocument(); doc && doc->OnCmdMsg(id, CN_COMMAND, nullptr, &info))
        return true;
    if (CFrameWnd* child = view->GetParentFrame(); child && child->CCmdTarget::OnCmdMsg(id, CN_COMMAND, nullptr, &info))
        return true;
    if (CWnd* main = AfxGetMainWnd(); main && main->CCmdTarget::OnCmdMsg(id, CN_COMMAND, nullptr, &info))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->CCmdTarget::OnCmdMsg(id, CN_COMMAND, nullptr, &info);
}

// The window around the view, when there is one (a view made alone in a test has none).
COrvView* openUrlInTab(const QString& address, BOOL bActivate)
{
    CBrowserViewHost* host = BrowserViewHost();
    return host ? host->OpenUrlInTab(FALSE, address, FALSE, FALSE, bActivate) : nullptr;
}

// The tab's address as its page brought it: an address the user is typing stays.
void setAddressBarText(const QString& address)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->SetAddressBarText(address);
}

// The user's own choice (the tab chosen, Home): it replaces what was typed and not entered.
void showChosenAddress(const QString& address)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->ShowChosenAddress(address);
}

void setMainCaption(const QString& title)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->SetMainCaption(title);
}

CMDIFrameWnd* mainFrame()
{
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

orv::toolkit::StatusBar* statusBar()
{
    CMDIFrameWnd* frame = mainFrame();
    return frame ? frame->findChild<orv::toolkit::StatusBar*>() : nullptr;
}

void setStatusProgress(int percent)
{
    // The frame's status bar keeps the percent and shows the progress pane by its rules.
    if (CBrowserViewHost* host = BrowserViewHost()) {
        host->SetStatusProgress(percent);
        return;
    }
    orv::toolkit::StatusBar* bar = statusBar();
    if (!bar)
        return;
    for (int i = 0; i < bar->paneCount(); ++i) {
        if (auto* pane = dynamic_cast<orv::toolkit::ProgressPane*>(bar->paneAt(i)))
            pane->setPos(percent);
    }
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

COrvView::COrvView()
{
    m_pThumbnail = std::make_unique<CPageThumbnail>(this);
    m_hDefaultIcon = TabIcon::DefaultPageIcon();
    m_hPageIcon = m_hDefaultIcon;
    m_hSiteIcon = m_hDefaultIcon;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pBrowser = new orv::webcontrol::WebBrowser(this, this);
    m_pBrowser->setParent(this);
    m_pBrowser->setHiddenFrameWidth(CPageThumbnail::kKeptFrameWidth);
    layout->addWidget(m_pBrowser->widget());
    setFocusProxy(m_pBrowser->widget());

    using orv::webcontrol::WebBrowser;
    connect(m_pBrowser, &WebBrowser::BeforeNavigate2, this,
            [this](const orv::webcontrol::NavigationInfo& info, bool* cancel) { OnBeforeNavigate2(info, cancel); });
    connect(m_pBrowser, &WebBrowser::NewWindow3, this,
            [this](const orv::webcontrol::NewWindowInfo& info, bool* cancel) { OnNewWindow2(info, cancel); });
    connect(m_pBrowser, &WebBrowser::NavigateComplete2, this,
            [this](const QUrl& url, bool topLevel) { NavigateComplete2(url, topLevel); });
    connect(m_pBrowser, &WebBrowser::DocumentComplete, this,
            [this](const QUrl& url, bool topLevel) { DocumentComplete(url, topLevel); });
    connect(m_pBrowser, &WebBrowser::TitleChange, this, [this](const QString& text) { OnTitleChange(text); });
    connect(m_pBrowser, &WebBrowser::ProgressChange, this,
            [this](LONG progress, LONG progressMax) { OnProgressChange(progress, progressMax); });
    connect(m_pBrowser, &WebBrowser::CommandStateChange, this,
            [this](LONG command, bool enable) { OnCommandStateChange(command, enable); });
    connect(m_pBrowser, &WebBrowser::StatusTextChange, this,
            [this](const QString& text) { OnStatusTextChange(text); });
    connect(m_pBrowser, &WebBrowser::DownloadComplete, this, [this] { OnDownloadComplete(); });
    connect(m_pBrowser, &WebBrowser::NavigateError, this,
            [this](const orv::webcontrol::NavigateErrorInfo& info) { OnNavigateError(info); });
    connect(m_pBrowser, &WebBrowser::PageProcessEnded, this,
            [this](orv::webcontrol::PageEnd how) { OnPageProcessEnded(how); });
    // Downloads a page starts are let through to the download hook.
    connect(m_pBrowser, &WebBrowser::FileDownload, this,
            [this](const orv::webcontrol::DownloadInfo& info, bool* cancel) {
                *cancel = false;
                OnNavigationBecameDownload(info.url);
            });
    connect(m_pBrowser, &WebBrowser::WindowClosing, this, [this] {
        if (CFrameWnd* frame = GetParentFrame())
            frame->PostMessage(WM_CLOSE);
    });

    m_pAnimation = new LoadingIconAnimation(
        [this] { return m_pBrowser && m_pBrowser->ReadyState() == READYSTATE_COMPLETE; }, this);
    m_pTabIcon = std::make_unique<TabIcon>(*this, *m_pBrowser, *m_pAnimation, static_cast<TabIconHost&>(*this),
                                           TabIcon::State{m_hPageIcon, m_hSiteIcon, m_strIconFile, m_hDefaultIcon, m_bNavigationOk});
    m_pSafety = std::make_unique<PageSafety>(*this, *m_pBrowser, static_cast<PageSafetyHost&>(*this),
                                             PageSafety::State{m_nPhishingState, m_strSecurityLabel, m_strSecurityText, m_strCertCache});
    m_pInput = std::make_unique<PageInputHandler>(
        *m_pBrowser, PageInputHandler::Clicks{m_dwLeftClickTick, m_dwRightClickTick, m_nClickX, m_nClickY, m_strClickTag});
    m_pDocumentReader = std::make_unique<PageDocumentReader>(
        *m_pBrowser, PageDocumentReader::State{m_arrFeeds, m_nEncodingId, m_strEncodingChosenFor});
    m_pKeyboard = std::make_unique<PageKeyboard>(m_pBrowser->widget());

    MapViewCommands();
    MapVideoMessages();
}

COrvView::~COrvView()
{
    if (CBrowserViewHost* host = BrowserViewHost()) {
        QStringList urls = m_history.m_arrHistory;
        if (!m_strFailedUrl.isEmpty())
            urls.append(m_strFailedUrl);
        host->AppendClosedTabUrls(urls);
    }
}

void COrvView::OnDestroy()
{
    if (m_pAnimation)
        m_pAnimation->Stop();
    if (m_pBrowser) {
        m_pBrowser->Stop();
        m_pBrowser->KeepWhilePrinting();
    }
    // The closing tab's Video layout goes with it. A background tab's close leaves the layout of
    // the active tab alone; the tab activated next applies its own.
    CBrowserViewHost* host = BrowserViewHost();
    CMDIFrameWnd* frame = mainFrame();
    if (host && (IsActiveTabView() || (frame && !frame->MDIGetActive()))) {
        host->ApplyVideoViewLayout(false);
        if (m_bVideoView)
            host->EnableRemoveNoise(!m_arrPageVideos.isEmpty());
    }
    CView::OnDestroy();
}

COrvDoc* COrvView::GetOrvDoc() const
{
    return dynamic_cast<COrvDoc*>(GetDocument());
}

// ---- First display and activation ------------------------------------------------------

void COrvView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    m_pBrowser->SetTextSize(g_ViewSettings.FontSize);
    COrvDoc* doc = GetOrvDoc();
    if (!doc || !doc->GetUrl().isEmpty() || g_bOpeningTab)
        return;
    // A tab that the framework's own new-document path made.
    ResetSafety();
    switch (g_Settings.Startup) {
    case 1: {
        GoHome();
        OpenSecondaryStartPages();
        break;
    }
    case 4:
        Navigate2(QString::fromLatin1(kSearchStartPage));
        break;
    case 0:
        Navigate2(QStringLiteral("about:blank"));
        break;
    default:
        break;
    }
    if (g_Settings.Startup != 2 && g_Settings.Startup != 3
        && ReadViewProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastOpenedActive"), 0) == 1)
        m_bVideoView = true;
}

void COrvView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (!bActivate) {
        m_bActive = FALSE;
    } else if (!m_bActive) {
        // A tab that becomes active by itself (a page's, a hand-over's) leaves the typing.
        if (COrvDoc* doc = GetOrvDoc(); doc && orv::os::isUnaskedNow())
            setAddressBarText(doc->GetUrl());
        else if (doc)
            showChosenAddress(doc->GetUrl());
        CBrowserViewHost* host = BrowserViewHost();
        if (host) {
            host->RefreshStatusPanes();
            host->RefreshSourcePane(this);
            host->RefreshLayout();
            host->RepaintAddressBox();
        }
        m_pDocumentReader->TabShown(*this);
        m_bActive = TRUE;
        // The page takes the focus directly; no synthetic click. In a window that is not active
        // yet (start-up) this makes the page the one its activation gives the focus to. A tab a
        // page opens by itself leaves the keyboard where the user is typing.
        if (m_pBrowser->widget() && (isVisible() || !window()->isActiveWindow())
            && !(orv::os::isUnaskedNow() && QApplication::focusWidget()))
            m_pBrowser->widget()->setFocus(Qt::OtherFocusReason);
        // The Navigate toolbar's layout belongs to the tab: a tab never in Video View gets its
        // address box back when it becomes active.
        if (host) {
            host->ApplyVideoViewLayout(m_bVideoView);
            if (m_bVideoView)
                host->EnableRemoveNoise(!m_arrPageVideos.isEmpty());
            host->ShowStopOrRefresh(m_nLoadStage < 3);
        }
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

LRESULT COrvView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TAB_ICON_QUERY)
        return LRESULT(&m_hPageIcon);
    return CView::WindowProc(message, wParam, lParam);
}

bool COrvView::IsActiveTabView() const
{
    CMDIFrameWnd* frame = mainFrame();
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    return child && child->GetActiveView() == this;
}

void COrvView::ClearStatusProgress()
{
    setStatusProgress(0);
}

// ---- Commands ----------------------------------------------------------------------------

void COrvView::MapViewCommands()
{
    MapCommand(ID_GO_BACK, [this] {
        ResetSafety();
        const TabHistory before = m_history;
        if (ShowsErrorPageAfterEntry()) {
            GoToHistoryEntry(before, m_history.m_arrHistory.value(m_history.m_nHistoryPos));
            return;
        }
        GoToHistoryEntry(before, m_history.Back());
    });
    MapUpdateCommandUI(ID_GO_BACK,
                       [this](CCmdUI* ui) { ui->Enable(m_history.CanGoBack() || ShowsErrorPageAfterEntry()); });
    MapCommand(ID_GO_FORWARD, [this] {
        ResetSafety();
        const TabHistory before = m_history;
        GoToHistoryEntry(before, m_history.Forward());
    });
    MapUpdateCommandUI(ID_GO_FORWARD, [this](CCmdUI* ui) { ui->Enable(m_history.CanGoForward()); });
    MapCommand(ID_GO_REWIND, [this] {
        const TabHistory before = m_history;
        GoToHistoryEntry(before, m_history.Rewind());
    });
    MapUpdateCommandUI(ID_GO_REWIND, [this](CCmdUI* ui) { ui->Enable(m_history.CanRewind()); });
    MapCommand(ID_GO_FAST_FORWARD, [this] {
        const TabHistory before = m_history;
        GoToHistoryEntry(before, m_history.FastForward());
    });
    MapUpdateCommandUI(ID_GO_FAST_FORWARD, [this](CCmdUI* ui) { ui->Enable(m_history.CanFastForward()); });
    MapCommandRange(ID_TAB_HISTORY_FIRST, ID_TAB_HISTORY_LAST, [this](UINT id) {
        const TabHistory before = m_history;
        GoToHistoryEntry(before, m_history.GoTo(int(id - ID_TAB_HISTORY_FIRST)));
    });
    MapCommandRange(57550, 57580, [this](UINT id) { OnVideoSelect(id); });
    // In a menu 57580 is only the "No videos available to view" placeholder: never chosen.
    MapUpdateCommandUI(57580, [](CCmdUI* ui) { ui->Enable(FALSE); });
    MapCommand(ID_VIEW_STOP, [this] {
        m_pBrowser->Stop();
        KeepHistoryOfPageShown();
        EndStoppedLoad();
    });
    MapCommand(ID_VIEW_REFRESH, [this] { m_pBrowser->Refresh(); });
    MapCommand(ID_GO_HOME, [this] {
        // A command's page replaces what the user typed and did not enter, as the box's own does.
        const QString home = SystemHomePage();
        Navigate2(home);
        if (IsActiveTabView())
            showChosenAddress(home);
    });
    MapUpdateCommandUIRange(ID_ENCODING_FIRST, ID_ENCODING_LAST, [this](CCmdUI* ui) {
        ui->SetCheck(int(ui->m_nID) == m_nEncodingId ? 1 : 0);
    });
    MapPageCommands();
    // The video-site range holds the framework's commands (Close, Open, Save As, printing, the
    // recent files, Copy, Paste, the window arrangements...): the view's own are matched above,
    // the others go on to whoever handles them; only the rest are categories.
    MapCommandRangeEx(57590, 57700, [this](UINT id) {
        if (HandledBeyondView(this, id))
            return FALSE;
        OnVideoSiteSelect(id);
        return TRUE;
    });
    MapCommand(ID_REFRESH_ALL, [this] {
        ResetSafety();
        SetLoadingState(true);
        if (COrvDoc* doc = GetOrvDoc())
            Navigate2(doc->GetUrl(), navNoReadFromCache);
    });
}

bool COrvView::ShowsErrorPageAfterEntry() const
{
    // The error page of an address that never came is no entry of the history, which still
    // stands at the page shown before it: Back returns there.
    return !m_strFailedUrl.isEmpty() && m_history.count() > 0
           && m_history.m_arrHistory.value(m_history.m_nHistoryPos) != m_strFailedUrl;
}

void COrvView::GoToHistoryUrl(const QString& url)
{
    SetLoadingState(true);
    if (COrvDoc* doc = GetOrvDoc())
        doc->SetUrl(url);
    m_pBrowser->Navigate(url);
}

void COrvView::GoToHistoryEntry(const TabHistory& before, const QString& url)
{
    if (url.isEmpty())
        return;
    // A move made while an earlier one is still on its way: a Stop goes back to where the
    // first began, the page the tab still shows.
    if (!m_historyBeforeMove)
        m_historyBeforeMove = before;
    GoToHistoryUrl(url);
}

void COrvView::KeepHistoryOfPageShown()
{
    if (!m_historyBeforeMove)
        return;
    m_history = *std::exchange(m_historyBeforeMove, std::nullopt);
    // The move had named its page as the tab's address: the tab's own page is again.
    const QString location = m_pBrowser->LocationURL();
    if (COrvDoc* doc = GetOrvDoc(); doc && !location.isEmpty())
        doc->SetUrl(location);
}

void COrvView::ResetSafety()
{
    m_nPhishingState = -1;
    m_strSecurityLabel.clear();
}

// ---- Navigation operations ---------------------------------------------------------------

void COrvView::Navigate2(const QString& url, DWORD flags)
{
    m_pBrowser->Navigate(url, flags);
}

QString COrvView::CaptionTitle(const QString& title) const
{
    return m_bVideoView && m_bVideoWelcome ? VideoWelcomeCaption() : title;
}

void COrvView::GoHome()
{
    ResetSafety();
    if (g_Settings.Startup == 1)
        Navigate2(SystemHomePage());
    else
        Navigate2(QString::fromLatin1(kSearchStartPage));
}

void COrvView::OpenSecondaryStartPages()
{
    if (g_Settings.OpenOnlyFirstHomePage != 0)
        return;
    // Several addresses stand in one text, a blank before each further one beginning with "http".
    QString pages = GetIESecondaryStartPages();
    for (;;) {
        const qsizetype next = pages.indexOf(QLatin1String(" http"));
        if (next < 0)
            break;
        openUrlInTab(pages.left(next), g_Settings.AlwaysSwitch2NewTab);
        pages = pages.mid(next + 1);
    }
    if (!pages.isEmpty())
        openUrlInTab(pages, g_Settings.AlwaysSwitch2NewTab);
}

void COrvView::ReloadPage()
{
    m_nPhishingState = -1;
    if (COrvDoc* doc = GetOrvDoc())
        GoToHistoryUrl(doc->GetUrl());
}

void COrvView::StopLoading()
{
    const READYSTATE state = m_pBrowser->ReadyState();
    if (state == READYSTATE_LOADED || state == READYSTATE_COMPLETE)
        return;
    ResetSafety();
    // The load the engine stops now is ours to end, not one that ended without a document.
    m_bAwaitingDocument = false;
    m_pBrowser->Stop();
    m_pAnimation->Stop();
    // The tab may close in the pump.
    const QPointer<COrvView> alive(this);
    PumpPendingMessages();
    if (!alive || IsDestroyed())
        return;
    m_hPageIcon = m_hDefaultIcon;
    SetTabIcon(m_hPageIcon);
    if (IsActiveTabView())
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, m_hDefaultIcon, 16);
    EndStoppedLoad();
}

void COrvView::EndStoppedLoad()
{
    // A stopped load ends without a document completion: the tab leaves the loading state here,
    // so that Refresh comes back now and when the tab is activated again. No page of the
    // user's choice opens.
    m_bAwaitingDocument = false;
    m_pKeyboard->Forget();
    SetLoadingState(false);
    CBrowserViewHost* host = BrowserViewHost();
    if (!host)
        return;
    if (IsActiveTabView())
        host->ShowStopOrRefresh(FALSE);
    host->RedrawNavigateBar();
    host->RedrawTabBar();
}

void COrvView::OnNavigationBecameDownload(const QUrl& url)
{
    // The engine ends such a navigation without a page: the tab keeps its page and the load is
    // over, as after Stop.
    if (url.toString() == m_strNavigatingUrl) {
        KeepHistoryOfPageShown();
        EndStoppedLoad();
    }
}

void COrvView::CloseTab()
{
    if (CDocument* doc = GetDocument())
        doc->OnCloseDocument();
}

void COrvView::SetClosing(bool closing)
{
    if (m_pBrowser)
        m_pBrowser->SetClosing(closing);
}

void COrvView::SetLoadingState(bool loading)
{
    const int stage = loading ? -1 : 3;
    if (stage == m_nLoadStage)
        return;
    m_nLoadStage = stage;
    // Of the main window only the status bar draws the load state (its progress pane); the
    // bars and the page above it stay as they are.
    if (CMDIFrameWnd* frame = mainFrame()) {
        // Looked up, not asked of the window: asking would make one where there is none.
        if (auto* bar = frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); bar && bar->isVisible())
            bar->update();
    }
}

void COrvView::AddToHistory()
{
    // The error page of a navigation whose page never came is no page of the tab's history
    // either; a page the server sent with an error status is.
    if (m_nLoadStage == -1 || (!m_bNavigationOk && !m_bServerPageFailed))
        return;
    m_bTopComplete = false;
    m_nPendingNavigations = 0;
    const QString location = m_pBrowser->LocationURL();
    m_history.Add(location);
    COrvDoc* doc = GetOrvDoc();
    if (doc && !location.isEmpty() && location != doc->GetUrl()) {
        doc->SetUrl(location);
        if (IsActiveTabView())
            setAddressBarText(location);
    }
}

// ---- Events of the control ---------------------------------------------------------------

void COrvView::OnBeforeNavigate2(const orv::webcontrol::NavigationInfo& info, bool* cancel)
{
    const QString url = info.url.toString();
    const QString lower = url.toLower();
    // The engine's cache is not emptied on the way to a watch page: a load that starts while the
    // engine empties its cache can stall for good, and the engine does not tell when it is done.
    // A video-site catalogue is imported through the document path, never shown.
    if (lower.indexOf(QLatin1String(".seq"), 1) > 0) {
        *cancel = true;
        return;
    }
    // The engine has no FTP: left to it, a clicked ftp: link goes to another program with its
    // login on the command line, and a typed one goes nowhere. Either, as the user's own, takes
    // the way of Save Target As, which fetches ftp: files; a page's script gets nothing.
    if (info.url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
        *cancel = true;
        if (info.userInitiated || info.topLevel) {
            // Nothing modal inside the engine's event; the opener of a typed address shows it
            // once the navigation returns, so the tab's page is shown again after that.
            QPointer<COrvView> self(this);
            const bool save = info.userInitiated;
            const bool topLevel = info.topLevel;
            QTimer::singleShot(0, this, [self, url, save, topLevel] {
                if (self && topLevel)
                    self->KeepPageForRefusedAddress(url);
                if (self && save)
                    self->SaveLinkTarget(url);
            });
        }
        return;
    }
    const bool scriptOrMail = url.contains(QLatin1String("mailto:")) || url.contains(QLatin1String("javascript:"));

    // A locked tab keeps its page: a link followed just after a click opens in another tab. Tested
    // before anything changes, since the tab stays on its page.
    if (m_bLocked && info.topLevel && !info.postsData && !scriptOrMail && m_dwLeftClickTick != 0
        && DWORD(TickCount() - m_dwLeftClickTick) < 600) {
        openUrlInTab(url, g_Settings.AlwaysSwitch2NewTab);
        *cancel = true;
        return;
    }

    m_bVideoPageShown = false;
    m_bNavigationOk = TRUE;
    m_bServerPageFailed = false;
    CBrowserViewHost* host = BrowserViewHost();
    if (!scriptOrMail) {
        m_strSecurityText.clear();
        m_strCertCache.clear();
        m_strIconFile.clear();
        SetLoadingState(true);
        ShowLoadingIcon(this, true);
        COrvDoc* doc = GetOrvDoc();
        if (g_Settings.m_bEnableSafetyFilter && g_Settings.m_bCheckWebSites && m_nPhishingState != 2
            && g_Settings.m_bPrefferedActions != 1 && url != QLatin1String("about:blank")
            && url != QLatin1String("http://localhost") && doc
            && doc->GetUrl().trimmed().compare(url.trimmed(), Qt::CaseInsensitive) == 0)
            CheckReportedSite(url);
        m_hSiteIcon = m_hDefaultIcon;
        m_hPageIcon = m_hDefaultIcon;
        // While the animation runs its frames stand on the tab.
        if (!m_pAnimation->IsRunning())
            SetTabIcon(m_hPageIcon);
        if (host) {
            host->RepaintAddressBox();
            host->RedrawTabBar();
        }
    }
    // Stop stands for the page's own navigation in the tab the user sees; the frames of a page
    // and the tabs behind it leave the toolbar alone.
    if (host && info.topLevel && IsActiveTabView())
        host->ShowStopOrRefresh(TRUE);
    if (info.topLevel) {
        m_pThumbnail->Reset();
        ++m_nNavigationStarts;
        m_bAwaitingDocument = true;
        m_nDocumentAtNavigation = m_pBrowser->DocumentNumber();
        m_historyBeforeNavigation = m_history;
        m_strFailedUrl.clear();
    }
    m_strNavigatingUrl = url;
    // A redirect continues the navigation that started it.
    if (url != QLatin1String("about:blank") && info.kind != orv::webcontrol::NavigationKind::Redirect)
        ++m_nPendingNavigations;
    // The pop-up site list holds allowed sites: it is applied where a page opens a window.
}

void COrvView::OnNewWindow2(const orv::webcontrol::NewWindowInfo& info, bool* cancel)
{
    const bool listed = g_ViewSettings.FilterList
                        && (IsPopupListed(info.openerUrl.toString()) || IsPopupListed(info.url.toString()));
    if (g_ViewSettings.FilterAll && !listed) {
        PopupClickState state;
        state.leftClickTick = m_dwLeftClickTick;
        state.rightClickTick = m_dwRightClickTick;
        state.loadStage = m_nLoadStage;
        state.clickedTag = m_strClickTag;
        if (!PopupAllowedByClicks(TickCount(), state)) {
            *cancel = true;
            m_dwLeftClickTick = 0;
            m_dwRightClickTick = 0;
            return;
        }
    }
    // No tab or window can show an ftp: address (a new one would stay blank and loading): the
    // user's click takes the way of a click on a link to it, after the engine's event.
    if (IsFtpAddress(info.url.toString())) {
        *cancel = true;
        if (info.userInitiated) {
            QPointer<COrvView> self(this);
            const QString url = info.url.toString();
            QTimer::singleShot(0, this, [self, url] {
                if (self)
                    TakeFtpAddress(self, url);
            });
        }
        return;
    }
    // Allowed: the control asks CreateNewWindow for the tab, or for a window of its own when
    // pop-ups open in new windows.
}

orv::webcontrol::WebBrowser* COrvView::OpenPopupWindow()
{
    // Nothing is started in the program folder: the window alone is what the choice asks for.
    auto* popup = new CPopupWindow(window());
    popup->show();
    return popup->browser();
}

orv::webcontrol::WebBrowser* COrvView::CreateNewWindow(orv::webcontrol::WebBrowser&, const orv::webcontrol::NewWindowInfo&)
{
    if (g_Settings.OpenPopups)
        return OpenPopupWindow();
    CWinApp* app = AfxGetApp();
    if (!app || app->GetDocTemplates().isEmpty())
        return nullptr;
    CMultiDocTemplate* docTemplate = app->GetDocTemplates().first();
    auto* doc = dynamic_cast<COrvDoc*>(docTemplate->CreateNewDocument());
    if (!doc)
        return nullptr;
    if (COrvDoc* own = GetOrvDoc())
        doc->SetUrl(own->GetUrl());
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CMDIChildWnd* child = docTemplate->CreateNewFrame(doc, mainFrame());
    doc->m_bAutoDelete = autoDelete;
    if (!child) {
        delete doc;
        return nullptr;
    }
    if (m_bLocked) {
        if (CBrowserViewHost* host = BrowserViewHost())
            host->KeepTabInBackground(child);
    }
    // The opener's address stands in the new document only until the window's own page loads;
    // the view's first update must not take the tab for one the framework made.
    const BYTE opening = g_bOpeningTab;
    g_bOpeningTab = 1;
    docTemplate->InitialUpdateFrame(child, doc, TRUE);
    g_bOpeningTab = opening;
    auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
    if (!view)
        return nullptr;
    view->m_bOpenedAsPopup = TRUE;
    return view->GetBrowserApp();
}

void COrvView::NavigateComplete2(const QUrl&, bool topLevel)
{
    // A move within the document brings no completion: the tab's address, history and boxes
    // follow it here.
    const quint64 document = m_pBrowser->DocumentNumber();
    const bool withinDocument = topLevel && document == m_nNavigatedDocument;
    if (topLevel) {
        m_nNavigatedDocument = document;
        // The tab shows the page it moved to: a Stop now leaves it there.
        m_historyBeforeMove.reset();
        const CBrowserViewHost* host = BrowserViewHost();
        m_pKeyboard->PageOpened(IsActiveTabView(), host && host->IsTypingInAddressBox());
    }
    if (withinDocument) {
        AddToHistory();
        return;
    }
    if (!m_pFirstDispatch)
        m_pFirstDispatch = m_pBrowser;
    // Script errors of the page never show a dialog: the control reports them to ScriptError.
}

void COrvView::OnTitleChange(const QString& text)
{
    if (COrvDoc* doc = GetOrvDoc()) {
        if (!g_ViewSettings.EnableFlashAnimations)
            m_pBrowser->ExecScript(HideFlashScript());
        doc->SetTitle(text);
    }
    m_strTitle = text;
    if (IsActiveTabView())
        setMainCaption(CaptionTitle(text));
    AddToHistory();
}

void COrvView::OnDownloadComplete()
{
    if (m_bAwaitingDocument && !m_pBrowser->NavigationPending() && !m_pBrowser->LoadAsked()
        && m_pBrowser->DocumentNumber() == m_nDocumentAtNavigation) {
        const QPointer<COrvView> alive(this);
        EndLoadWithoutDocument();
        if (!alive || IsDestroyed())
            return;
    }
    if (CBrowserViewHost* host = BrowserViewHost())
        host->RefreshTabThumbnail(this);
}

void COrvView::KeepPageForRefusedAddress(const QString& url)
{
    // The tab stays on its page: the tab and the box name it again, never the address with the
    // password it may hold.
    QString location = m_pBrowser->LocationURL();
    if (location.isEmpty())
        location = QUrl(url).toString(QUrl::RemovePassword);
    if (COrvDoc* doc = GetOrvDoc())
        doc->SetUrl(location);
    if (IsActiveTabView())
        setAddressBarText(location);
    m_pKeyboard->Forget();
}

void COrvView::EndLoadWithoutDocument()
{
    // No document completion comes for it, and the tab's page stays.
    if (m_nPendingNavigations > 0)
        --m_nPendingNavigations;
    ShowLoadingIcon(this, false);
    KeepHistoryOfPageShown();
    EndStoppedLoad();
    const QString location = m_pBrowser->LocationURL();
    // A later load is on its way: the box and the tab name that one.
    if (location.isEmpty() || m_nPendingNavigations > 0)
        return;
    if (COrvDoc* doc = GetOrvDoc())
        doc->SetUrl(location);
    if (CBrowserViewHost* host = BrowserViewHost(); host && IsActiveTabView())
        host->ShowAddressAgain(location);
}

void COrvView::OnProgressChange(LONG progress, LONG progressMax)
{
    if (progressMax == 0) {
        ShowLoadingIcon(this, false);
        m_nPercent = 0;
        return;
    }
    // The address box's page icon redraws itself when it changes; the rest of the Navigate bar
    // does not change with the progress, and redrawing it at each step made every progress
    // repaint span the window from the bars to the status bar.
    CBrowserViewHost* host = BrowserViewHost();
    if (IsActiveTabView())
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, m_hDefaultIcon, 16);
    if (progress < 0) {
        m_nPercent = 0;
        return;
    }
    const int stage = qMin(int(qint64(progress) * 4 / progressMax), 3);
    m_nPercent = int(qint64(progress) * 100 / progressMax);
    if (stage != m_nLoadStage) {
        m_nLoadStage = stage;
        if (host)
            host->InvalidateTabWorkspace();
    }
    if (!m_bTopComplete && IsActiveTabView())
        setStatusProgress(m_nLoadStage == -1 || m_nLoadStage == 3 ? 0 : m_nPercent);
}

void COrvView::OnCommandStateChange(LONG command, bool enable)
{
    if (command == CSC_NAVIGATEFORWARD)
        m_bCanGoForward = enable;
    else if (command == CSC_NAVIGATEBACK)
        m_bCanGoBack = enable;
}

void COrvView::OnStatusTextChange(const QString& text)
{
    // A password written into a link is not shown; the link's commands still take it whole.
    const QUrl link(text, QUrl::StrictMode);
    const bool secret = link.isValid() && !link.password().isEmpty();
    m_strHoveredLink = secret ? text : QString();
    if (!IsActiveTabView())
        return;
    if (orv::toolkit::StatusBar* bar = statusBar(); bar && bar->paneCount() > 0)
        bar->setPaneText(0, secret ? link.toString(QUrl::RemovePassword) : text);
}

QString COrvView::StatusLink(const QString& shown) const
{
    if (!m_strHoveredLink.isEmpty() && QUrl(m_strHoveredLink).toString(QUrl::RemovePassword) == shown)
        return m_strHoveredLink;
    return shown;
}

void COrvView::OnNavigateError(const orv::webcontrol::NavigateErrorInfo& info)
{
    m_bNavigationOk = FALSE;
    if (!info.topLevel)
        return;
    // A page the server sent, whatever its status, is where the tab went: it stays in the tab's
    // history, so that Back returns to the page before it.
    if (info.failure == orv::webcontrol::NavigateFailure::HttpStatus) {
        m_bServerPageFailed = true;
        return;
    }
    // The engine shows its error page, and names it, before it reports the failure: the failed
    // address, of a page that never came, leaves the tab's history again.
    m_history = m_historyBeforeNavigation;
    m_historyBeforeMove.reset();
    m_strFailedUrl = info.url.toString();
}

void COrvView::OnPageProcessEnded(orv::webcontrol::PageEnd how)
{
    // Written after the engine's signal has returned; the tab keeps the page's address and title.
    const QPointer<COrvView> alive(this);
    QTimer::singleShot(0, this, [alive, how] {
        if (!alive || alive->IsDestroyed() || !alive->m_pBrowser)
            return;
        const QUrl address = alive->m_pBrowser->EndedPageUrl();
        if (!address.isValid())
            return;
        const COrvDoc* doc = alive->GetOrvDoc();
        const QString title = doc && !doc->GetTitle().isEmpty() ? doc->GetTitle() : address.toString();
        alive->m_pBrowser->SetHtml(PageEndedPage(how, address.toString(), title), address);
    });
}

void COrvView::DocumentComplete(const QUrl&, bool topLevel)
{
    if (topLevel) {
        m_bAwaitingDocument = false;
        m_historyBeforeMove.reset();
        // Keys that waited for the page reach it once it shows: the engine drops those given it
        // before.
        PageKeyboard* keyboard = m_pKeyboard.get();
        m_pBrowser->WhenDocumentDrawn(keyboard, [keyboard] { keyboard->PageLoaded(); });
    }
    QString location = m_pBrowser->LocationURL();
    CBrowserViewHost* host = BrowserViewHost();
    if (!m_bNavigationOk) {
        ShowLoadingIcon(this, false);
        // The failed navigation is over all the same: Refresh offers to try again.
        if (host && topLevel && IsActiveTabView())
            host->ShowStopOrRefresh(FALSE);
        // The server's own page of the failure has come: it takes its place in the history,
        // as a title of it may already have given it.
        if (topLevel && m_bServerPageFailed) {
            SetLoadingState(false);
            AddToHistory();
            // The boxes name the page shown, also one gone back or forward to.
            if (IsActiveTabView())
                setAddressBarText(location);
        }
        return;
    }
    if (host && topLevel && IsActiveTabView())
        host->ShowStopOrRefresh(FALSE);
    QString title = QStringLiteral("about:blank");
    // The pump may close the tab or start its next page; the rest of this completion then no
    // longer applies.
    const QPointer<COrvView> alive(this);
    const unsigned starts = m_nNavigationStarts;
    const auto interrupted = [&] { return !alive || IsDestroyed() || m_nNavigationStarts != starts; };
    PumpPendingMessages();
    if (interrupted()) {
        if (alive)
            --m_nPendingNavigations;
        return;
    }
    ShowLoadingIcon(this, false);

    COrvDoc* doc = GetOrvDoc();
    const QString docUrl = doc ? doc->GetUrl() : QString();
    if (!docUrl.isEmpty() && docUrl != QLatin1String("about:blank")) {
        title = doc->GetTitle().isEmpty() ? docUrl : doc->GetTitle();
        // Neither the generated page a print runs through nor a page that became a download is
        // a place the user visited.
        if (host && !host->IsPrintingPage() && !g_bDownloadHandedOff)
            host->AddAddressHistory(docUrl, title, m_hSiteIcon, m_strIconFile);
    }

    m_pBrowser->SetOpticalZoom(100);

    --m_nPendingNavigations;
    if (m_nPendingNavigations <= 1) {
        if (!topLevel) {
            ShowLoadingIcon(this, false);
        } else {
            m_bTopComplete = true;
            if (m_pFirstDispatch) {
                m_pFirstDispatch = nullptr;
                SetLoadingState(false);
                if (host)
                    host->RefreshSourcePane(this);
                AddToHistory();
                m_pDocumentReader->PageCompleted(*this, IsActiveTabView());
                m_bOpenedAsPopup = FALSE;
                m_dwLeftClickTick = 0;
                m_dwRightClickTick = 0;
            }

            PumpPendingMessages();
            if (interrupted())
                return;
            // The bars show the active tab: a tab completing behind it changes only its own
            // tab, which redraws itself.
            if (host && IsActiveTabView()) {
                host->RedrawNavigateBar();
                host->RedrawTabBar();
            }
            location = m_pBrowser->LocationURL();
            if (g_Settings.PromptVideoView2 && location.toLower().contains(QLatin1String(kVideoWatchPagePattern)))
                PostMessage(UM_REMOVE_NOISE_NOTICE);
            const QString finalUrl = doc ? doc->GetUrl() : QString();
            if (g_Settings.m_bEnableSafetyFilter && m_nPhishingState != 2 && g_Settings.m_bPrefferedActions != 1
                && finalUrl != QLatin1String("about:blank") && finalUrl != QLatin1String("http://localhost"))
                CheckReportedSite(finalUrl);
            UpdateCertificate(location);
            // The address boxes show the active tab: a tab loading behind it leaves them alone.
            if (IsActiveTabView())
                setAddressBarText(location);
            if (!m_strSecurityLabel.isEmpty() && host) {
                host->RefreshLayout();
                host->RefreshStatusPanes();
                host->RedrawTabBar();
            }
        }
    }

    // The status panes and the address box show the active tab only.
    if (host && IsActiveTabView()) {
        host->RefreshStatusPanes();
        host->RepaintAddressBox();
    }
    g_bDownloadHandedOff = 0;
    m_nLoadStage = 3;
    if (IsActiveTabView())
        setStatusProgress(0);

    ExtractPageVideos();

    if (IsActiveTabView()) {
        m_strTitle = title;
        setMainCaption(CaptionTitle(title));
    }

    // Video View: the boxes and Remove Noise follow the active tab only.
    if (m_bVideoView && host && IsActiveTabView()) {
        host->SetVideoAddressText(location);
        // A blank tab in Video View shows the welcome page, which says what to do first.
        if (m_bVideoWelcome && location.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
            ShowVideoPage(QString());
        // A video site's results page lists videos elsewhere; any other page is a video page.
        if (!host->IsVideoResultsPage(location)) {
            ExtractPageVideos();
            host->EnableRemoveNoise(!m_arrPageVideos.isEmpty());
        }
    }
}
