#include "OrvView.h"

#include "PageEndedPage.h"

#include "SourceCtrl.h"

#include "FindInPage.h"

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
#include "platform/framework/LoginDlg.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/MessagePump.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/WinApp.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/os/UnaskedWindows.h"
#include "safety/PhishingLookup.h"
#include "safety/SafetyDialogs.h"
#include "updates/UpdateFlags.h"
#include "settings/BrowserSettingsHelpers.h"
#include "FlashHiding.h"
#include "settings/FrameSettings.h"
#include "system/UrlParts.h"
#include "OrvDoc.h"
#include "PageThumbnail.h"
#include "PopupWindow.h"
#include "SiteIcon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

const char* const kSearchStartPage = "https://duckduckgo.com/";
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

void setAddressBarText(const QString& address)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->SetAddressBarText(address);
}

// The tab's own navigation: an address the user is typing stays.
void showNavigatedAddress(const QString& address)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->ShowNavigatedAddress(address);
}

void setMainCaption(const QString& title)
{
    if (CBrowserViewHost* host = BrowserViewHost())
        host->SetMainCaption(title);
}

std::function<DWORD()>& tickClock()
{
    static std::function<DWORD()> clock;
    return clock;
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

// The system browser's home page ("Start Page" of its main key), "about:blank" when unset.
QString systemHomePage()
{
    HKEY key = nullptr;
    QString page;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
        orv::registry::values::readString(key, QStringLiteral("Start Page"), &page);
        RegCloseKey(key);
    }
    return page.trimmed().isEmpty() ? QStringLiteral("about:blank") : page;
}

QIcon defaultPageIcon()
{
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("text-html"));
        return themed.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : themed;
    }();
    return icon;
}

int readViewInt(const QString& section, const QString& entry, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(section, entry, defaultValue)) : defaultValue;
}

bool writeViewInt(const QString& section, const QString& entry, int value)
{
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileInt(section, entry, value);
}

} // namespace

bool IsPopupListed(const QString& url)
{
    for (const QString& entry : std::as_const(g_PopupExceptions)) {
        if (!entry.isEmpty() && url.contains(entry))
            return true;
    }
    return false;
}

// ---- Construction and settings -----------------------------------------------------------

int g_nScriptErrorDialog = 0;

COrvView::COrvView()
{
    m_pThumbnail = std::make_unique<CPageThumbnail>(this);
    m_hDefaultIcon = defaultPageIcon();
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
    connect(m_pAnimation, &LoadingIconAnimation::frameShown, this, [this](const QIcon& icon, int) {
        m_hPageIcon = icon;
        SetTabIcon(icon);
    });
    connect(&SiteIconFetcher::instance(), &SiteIconFetcher::fetched, this,
            [this](const QString& iconFile, bool) { OnSiteIconFetched(iconFile); });

    MapViewCommands();
    MapMessage(UM_REMOVE_NOISE_NOTICE, [](WPARAM, LPARAM) {
        // Two watch pages in a row post twice; the first answer may have turned the notice off.
        if (!g_Settings.PromptVideoView2)
            return LRESULT(0);
        if (CBrowserViewHost* host = BrowserViewHost())
            g_Settings.PromptVideoView2 = host->ShowRemoveNoiseNotice(TRUE) ? 1 : 0;
        return LRESULT(0);
    });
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

void COrvView::ReadViewSettings()
{
    const QString view = QStringLiteral("View");
    ViewSettings& s = g_ViewSettings;
    s.FontSize = readViewInt(view, QStringLiteral("FontSize"), 2);
    s.EnableImages = readViewInt(view, QStringLiteral("EnableImages"), 1);
    s.EnableFlashAnimations = readViewInt(view, QStringLiteral("EnableFlashAnimations"), 1);
    s.EnableAnimations = readViewInt(view, QStringLiteral("EnableAnimations"), 1);
    s.EnableSounds = readViewInt(view, QStringLiteral("EnableSounds"), 1);
    s.EnableActiveX = readViewInt(view, QStringLiteral("EnableActiveX"), 1);
    s.EnableScripts = readViewInt(view, QStringLiteral("EnableScripts"), 1);
    s.EnableJava = readViewInt(view, QStringLiteral("EnableJava"), 1);
    s.FilterAll = readViewInt(QStringLiteral("OrvView"), QStringLiteral("FilterAll"), 1);
    s.FilterList = readViewInt(view, QStringLiteral("FilterList"), 1);
}

bool COrvView::WriteViewSettings()
{
    const QString view = QStringLiteral("View");
    const ViewSettings& s = g_ViewSettings;
    bool written = writeViewInt(view, QStringLiteral("FontSize"), s.FontSize);
    written = writeViewInt(view, QStringLiteral("EnableImages"), s.EnableImages) && written;
    written = writeViewInt(view, QStringLiteral("EnableFlashAnimations"), s.EnableFlashAnimations) && written;
    written = writeViewInt(view, QStringLiteral("EnableAnimations"), s.EnableAnimations) && written;
    written = writeViewInt(view, QStringLiteral("EnableSounds"), s.EnableSounds) && written;
    written = writeViewInt(view, QStringLiteral("EnableActiveX"), s.EnableActiveX) && written;
    written = writeViewInt(view, QStringLiteral("EnableScripts"), s.EnableScripts) && written;
    written = writeViewInt(view, QStringLiteral("EnableJava"), s.EnableJava) && written;
    written = writeViewInt(QStringLiteral("OrvView"), QStringLiteral("FilterAll"), s.FilterAll) && written;
    return writeViewInt(view, QStringLiteral("FilterList"), s.FilterList) && written;
}

COrvDoc* COrvView::GetOrvDoc() const
{
    return dynamic_cast<COrvDoc*>(GetDocument());
}

void COrvView::SetTickClock(std::function<DWORD()> clock)
{
    tickClock() = std::move(clock);
}

DWORD COrvView::TickCount()
{
    if (tickClock())
        return tickClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, which means "no click".
    return DWORD(timer.elapsed() + 1);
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
        && readViewInt(QStringLiteral("MainFrame"), QStringLiteral("LastOpenedActive"), 0) == 1)
        m_bVideoView = true;
}

void COrvView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (!bActivate) {
        m_bActive = FALSE;
    } else if (!m_bActive) {
        if (COrvDoc* doc = GetOrvDoc())
            setAddressBarText(doc->GetUrl());
        CBrowserViewHost* host = BrowserViewHost();
        if (host) {
            host->RefreshStatusPanes();
            host->RefreshSourcePane(this);
            host->RefreshLayout();
            host->RepaintAddressBox();
        }
        m_bActive = TRUE;
        // The page takes the focus directly; no synthetic click. In a window that is not active
        // yet (start-up) this makes the page the one its activation gives the focus to. A tab a
        // page opens by itself leaves the keyboard where the user is typing.
        if (m_pBrowser->widget() && (isVisible() || !window()->isActiveWindow()) && !orv::os::isUnaskedNow())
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

// ---- Commands ----------------------------------------------------------------------------

void COrvView::MapViewCommands()
{
    MapCommand(ID_GO_BACK, [this] {
        ResetSafety();
        const QString url = m_history.Back();
        if (!url.isEmpty())
            GoToHistoryUrl(url);
    });
    MapUpdateCommandUI(ID_GO_BACK, [this](CCmdUI* ui) { ui->Enable(m_history.CanGoBack()); });
    MapCommand(ID_GO_FORWARD, [this] {
        ResetSafety();
        const QString url = m_history.Forward();
        if (!url.isEmpty())
            GoToHistoryUrl(url);
    });
    MapUpdateCommandUI(ID_GO_FORWARD, [this](CCmdUI* ui) { ui->Enable(m_history.CanGoForward()); });
    MapCommand(ID_GO_REWIND, [this] {
        const QString url = m_history.Rewind();
        if (!url.isEmpty())
            GoToHistoryUrl(url);
    });
    MapUpdateCommandUI(ID_GO_REWIND, [this](CCmdUI* ui) { ui->Enable(m_history.CanRewind()); });
    MapCommand(ID_GO_FAST_FORWARD, [this] {
        const QString url = m_history.FastForward();
        if (!url.isEmpty())
            GoToHistoryUrl(url);
    });
    MapUpdateCommandUI(ID_GO_FAST_FORWARD, [this](CCmdUI* ui) { ui->Enable(m_history.CanFastForward()); });
    MapCommandRange(ID_TAB_HISTORY_FIRST, ID_TAB_HISTORY_LAST, [this](UINT id) {
        const QString url = m_history.GoTo(int(id - ID_TAB_HISTORY_FIRST));
        if (!url.isEmpty())
            GoToHistoryUrl(url);
    });
    MapCommandRange(57550, 57580, [this](UINT id) { OnVideoSelect(id); });
    // In a menu 57580 is only the "No videos available to view" placeholder: never chosen.
    MapUpdateCommandUI(57580, [](CCmdUI* ui) { ui->Enable(FALSE); });
    MapCommand(ID_VIEW_STOP, [this] {
        m_pBrowser->Stop();
        EndStoppedLoad();
    });
    MapCommand(ID_VIEW_REFRESH, [this] { m_pBrowser->Refresh(); });
    MapCommand(ID_GO_HOME, [this] {
        // A command's page replaces what the user typed and did not enter, as the box's own does.
        const QString home = systemHomePage();
        Navigate2(home);
        if (m_bActive)
            setAddressBarText(home);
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

void COrvView::GoToHistoryUrl(const QString& url)
{
    SetLoadingState(true);
    if (COrvDoc* doc = GetOrvDoc())
        doc->SetUrl(url);
    m_pBrowser->Navigate(url);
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
        Navigate2(systemHomePage());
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
    // so that Refresh comes back now and when the tab is activated again.
    m_bAwaitingDocument = false;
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
    if (url.toString() == m_strNavigatingUrl)
        EndStoppedLoad();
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
    // The engine's error page of a failed navigation is no page of the tab's history either.
    if (m_nLoadStage == -1 || !m_bNavigationOk)
        return;
    m_bTopComplete = false;
    m_nPendingNavigations = 0;
    const QString location = m_pBrowser->LocationURL();
    m_history.Add(location);
    COrvDoc* doc = GetOrvDoc();
    if (doc && !location.isEmpty() && location != doc->GetUrl()) {
        doc->SetUrl(location);
        if (m_bActive)
            showNavigatedAddress(location);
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

void COrvView::NavigateComplete2(const QUrl&, bool)
{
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
    if (m_bActive)
        setAddressBarText(location);
}

void COrvView::EndLoadWithoutDocument()
{
    // No document completion comes for it, and the tab's page stays.
    if (m_nPendingNavigations > 0)
        --m_nPendingNavigations;
    ShowLoadingIcon(this, false);
    EndStoppedLoad();
    const QString location = m_pBrowser->LocationURL();
    if (location.isEmpty())
        return;
    if (COrvDoc* doc = GetOrvDoc())
        doc->SetUrl(location);
    if (m_bActive)
        setAddressBarText(location);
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
    // The engine shows its error page, and names it, before it reports the failure: the failed
    // address leaves the tab's history again.
    if (info.topLevel) {
        m_history = m_historyBeforeNavigation;
        m_strFailedUrl = info.url.toString();
    }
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
    if (topLevel)
        m_bAwaitingDocument = false;
    QString location = m_pBrowser->LocationURL();
    CBrowserViewHost* host = BrowserViewHost();
    if (!m_bNavigationOk) {
        ShowLoadingIcon(this, false);
        // The failed navigation is over all the same: Refresh offers to try again.
        if (host && topLevel && IsActiveTabView())
            host->ShowStopOrRefresh(FALSE);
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
                MarkEncoding();
                DiscoverPageFeeds();
                if (host)
                    host->DetectFeedPage(this);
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
            if (m_bActive)
                showNavigatedAddress(location);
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
        host->ShowNavigatedVideoAddress(location);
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

void COrvView::ShowSource(CSourceCtrl* control)
{
    if (!control || !m_pBrowser)
        return;
    const QPointer<CSourceCtrl> target(control);
    m_pBrowser->Document().GetBodyOuterHtml([target](const QString& html) {
        // A page without a body leaves the control as it was.
        if (target && !html.isEmpty())
            target->SetSource(html);
    });
}

void COrvView::DiscoverPageFeeds()
{
    m_arrFeeds.clear();
    const QPointer<COrvView> alive(this);
    m_pBrowser->Document().GetLinks([alive](const QList<orv::webcontrol::DocumentLink>& links) {
        if (!alive)
            return;
        alive->m_arrFeeds.clear();
        for (const orv::webcontrol::DocumentLink& link : links) {
            // Exactly this type in any case: no parameters, no Atom.
            if (link.tagName.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0
                && link.type.toUpper() == QLatin1String("APPLICATION/RSS+XML"))
                alive->m_arrFeeds.append({link.title, link.href});
        }
    });
}

void COrvView::MarkEncoding()
{
    // The engine names character sets as the standard does ("UTF-8"); the encoding list and the
    // system browser's control use lower case ("utf-8"). No match leaves the mark where it was.
    // A page whose encoding the user chose keeps that mark: the engine names its own guess for
    // text that reads the same either way (plain ASCII), not what the user picked.
    const QString address = m_pBrowser->LocationURL();
    if (address != m_strEncodingChosenFor)
        m_strEncodingChosenFor.clear();
    m_pBrowser->Document().GetCharset([this, address](const QString& charset) {
        // Chosen before or while the engine answered.
        if (!m_strEncodingChosenFor.isEmpty() && address == m_strEncodingChosenFor)
            return;
        CBrowserViewHost* host = BrowserViewHost();
        const int index = host && !charset.isEmpty() ? host->FindEncoding(charset.toLower()) : -1;
        if (index >= 0)
            m_nEncodingId = int(ID_ENCODING_FIRST) + index;
    });
}

// ---- Host callbacks ------------------------------------------------------------------------

bool COrvView::ShowContextMenu(orv::webcontrol::WebBrowser&, const orv::webcontrol::ContextMenuInfo& context)
{
    // No menu at all over the generated Video View page; elsewhere the menu of ours, shown once
    // the engine's event is over.
    if (m_bVideoView && m_bVideoPageShown)
        return true;
    const QString link = StatusLink(statusBar() && statusBar()->paneCount() > 0 ? statusBar()->paneText(0) : QString());
    QPointer<COrvView> self(this);
    QTimer::singleShot(0, this, [self, context, link] {
        if (self)
            self->ShowPageMenu(context, link);
    });
    return true;
}

void COrvView::ScriptError(orv::webcontrol::WebBrowser&, const orv::webcontrol::ScriptErrorInfo& error)
{
    if (g_nScriptErrorDialog != 1)
        return;
    // Nothing modal inside the engine's signal: the dialog comes after it.
    const QString text = QStringLiteral("An error has occurred in the script on this page.\n\nLine: %1\nError: %2\nURL: %3")
                             .arg(error.line)
                             .arg(error.message, error.source);
    QTimer::singleShot(0, this, [text] {
        const orv::os::UnaskedWork unasked;
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    });
}

DWORD COrvView::AmbientDownloadControl(orv::webcontrol::WebBrowser&)
{
    return DownloadControlFlags(g_ViewSettings);
}

orv::webcontrol::WebBrowserHost::LoginDialog COrvView::MakeLoginDialog(orv::webcontrol::WebBrowser&,
                                                                        const orv::webcontrol::LoginRequest& request)
{
    // The system's login window, as the downloads ask; owned by the window no other window of
    // the program covers (the Download Manager stays above the frame).
    CBrowserViewHost* host = BrowserViewHost();
    QWidget* owner = host ? host->QuestionOwner() : nullptr;
    auto* dialog = new CLoginDlg(owner ? owner : window());
    dialog->m_strWho = request.who;
    dialog->m_strRealm = request.realm;
    dialog->m_bProxy = request.proxy;
    dialog->m_bRefused = request.refused;
    dialog->m_strUser = request.user;
    dialog->Create();
    return {dialog, [dialog](QString& user, QString& password) {
                user = dialog->m_strUser;
                password = dialog->m_strPassword;
            }};
}

bool COrvView::PreTranslateInput(orv::webcontrol::WebBrowser&, QEvent* event)
{
    UINT mouseMessage = 0;
    Qt::KeyboardModifiers modifiers;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        modifiers = mouse->modifiers();
        if (mouse->button() == Qt::LeftButton) {
            RememberClick(mouse->position().toPoint(), true);
            mouseMessage = 513; // WM_LBUTTONDOWN
        } else if (mouse->button() == Qt::RightButton) {
            RememberClick(mouse->position().toPoint(), false);
            mouseMessage = 516; // WM_RBUTTONDOWN
        } else if (mouse->button() == Qt::MiddleButton) {
            // The user's own click, as a left one: the tab a link opens with it passes the pop-up rule.
            RememberClick(mouse->position().toPoint(), true);
            mouseMessage = 519; // WM_MBUTTONDOWN
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        modifiers = mouse->modifiers();
        if (mouse->button() == Qt::LeftButton)
            mouseMessage = 515; // WM_LBUTTONDBLCLK
        else if (mouse->button() == Qt::RightButton)
            mouseMessage = 518; // WM_RBUTTONDBLCLK
        break;
    }
    case QEvent::Wheel:
        modifiers = static_cast<QWheelEvent*>(event)->modifiers();
        mouseMessage = 522; // WM_MOUSEWHEEL
        break;
    case QEvent::KeyRelease:
        // The page may have zoomed itself with the key.
        if (CBrowserViewHost* host = BrowserViewHost(); host && m_pBrowser)
            host->UpdateZoomIndicator();
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter counts as a left click at the previous click position.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            RememberClick(QPoint(m_nClickX, m_nClickY), true);
        // A typed character (not a shortcut) may start find-as-you-type; the page gets it too.
        const QString text = key->text();
        if (g_Settings.TypingSearch && text.size() == 1 && text[0].isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            TypeToFind(text);
        return false;
    }
    default:
        return false;
    }
    if (mouseMessage == 0)
        return false;
    CBrowserViewHost* host = BrowserViewHost();
    const int command = host ? host->FindPageMouseCommand(mouseMessage, modifiers) : -1;
    if (command < 0)
        return false;
    // The command goes to the main window and the page never sees the press.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(command));
    return true;
}

void COrvView::TypeToFind(const QString& text)
{
    QPointer<COrvView> guard(this);
    CanTypeToFind(this, [guard, text](bool typeToFind) {
        if (!guard || !typeToFind)
            return;
        if (CBrowserViewHost* host = BrowserViewHost())
            host->StartTypeToFind(text);
    });
}

void COrvView::RememberClick(const QPoint& pos, bool left)
{
    if (!left) {
        m_dwRightClickTick = TickCount();
        m_dwLeftClickTick = 0;
        return;
    }
    m_dwLeftClickTick = TickCount();
    m_dwRightClickTick = 0;
    m_nClickX = pos.x();
    m_nClickY = pos.y();
    // The element under the click is looked up now, while the page is as the user saw it; the
    // click-timing rule needs its tag when a window opens later.
    m_strClickTag.clear();
    const DWORD tick = m_dwLeftClickTick;
    m_pBrowser->Document().GetElementFromPoint(pos, [this, tick](const orv::webcontrol::ElementInfo& element) {
        if (m_dwLeftClickTick == tick)
            m_strClickTag = element.valid ? element.tagName : QString();
    });
}

// ---- Safety ---------------------------------------------------------------------------------

void COrvView::CheckReportedSite(const QString& url)
{
    // The page the user has just been sent away from may still complete: it is not warned of again.
    if (!m_strLeftReportedUrl.isEmpty()) {
        if (m_strLeftReportedUrl == url) {
            m_nPhishingState = 1;
            return;
        }
        m_strLeftReportedUrl.clear();
    }
    // The completion's check of an address whose online answer is still on the way waits for it.
    if (!m_strPendingSafetyUrl.isEmpty() && m_strPendingSafetyUrl == url) {
        m_nPhishingState = 0;
        return;
    }
    m_strPendingSafetyUrl.clear();
    m_nPhishingState = LookupPhishingCache(url);
    if (m_nPhishingState == 0) {
        // The lookup runs on a worker; the navigation goes on and the verdict is acted on when it
        // arrives, as long as the tab still shows that address and nothing reset its state.
        QPointer<COrvView> self(this);
        m_nPhishingState = StartUrlCheckOnline(url, this, [self, url](int verdict) {
            if (!self || self->m_strPendingSafetyUrl != url)
                return;
            self->m_strPendingSafetyUrl.clear();
            if (self->m_nPhishingState != 0)
                return;
            COrvDoc* doc = self->GetOrvDoc();
            if (!doc || doc->GetUrl().trimmed().compare(url.trimmed(), Qt::CaseInsensitive) != 0)
                return;
            // A navigation started while the reported page is still on its way can be overtaken
            // by it; the page's completion acts on the verdict instead (it is in the cache now).
            if (verdict == 2 && self->m_pBrowser->ReadyState() != READYSTATE_COMPLETE
                && g_Settings.m_bEnableCaching)
                return;
            self->m_nPhishingState = verdict;
            if (CBrowserViewHost* host = BrowserViewHost())
                host->RefreshStatusPanes();
            if (verdict == 2)
                self->ActOnReportedSite(url);
        });
        if (m_nPhishingState == 0)
            m_strPendingSafetyUrl = url;
    }
    if (m_nPhishingState != 2)
        return;
    // Called from the engine's navigation events: the warning is modal, so it runs after them.
    QPointer<COrvView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            // The engine's navigation events come when the page gets to them.
            const orv::os::UnaskedWork unasked;
            if (self && self->m_nPhishingState == 2)
                self->ActOnReportedSite(url);
        },
        Qt::QueuedConnection);
}

void COrvView::ActOnReportedSite(const QString& url)
{
    CBrowserViewHost* host = BrowserViewHost();
    switch (g_Settings.m_bPrefferedActions) {
    case 2:
        m_nPhishingState = 1;
        if (host)
            host->RemoveAddressHistory(url);
        GoHome();
        m_strLeftReportedUrl = url;
        break;
    case 3: {
        m_strSecurityLabel = ResString(57068) + QStringLiteral("  ");
        if (host) {
            host->RefreshLayout();
            host->RedrawNavigateBar();
            host->RepaintAddressBox();
            host->RefreshStatusPanes();
        }
        const QPointer<COrvView> alive(this);
        PumpPendingMessages();
        if (!alive || IsDestroyed())
            return;
        CPT_PhishingFound warning(window());
        warning.m_strUrl = url;
        warning.m_nChoice = 0;
        const bool leave = warning.DoModal() == IDOK && warning.m_nChoice == 0;
        if (leave && alive && !IsDestroyed()) {
            m_nPhishingState = 1;
            if (CBrowserViewHost* after = BrowserViewHost())
                after->RemoveAddressHistory(url);
            GoHome();
            m_strLeftReportedUrl = url;
        }
        break;
    }
    default:
        break;
    }
}

QString COrvView::CertificateOwner(const QString& url) const
{
    if (url.isEmpty() || url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0
        || url.compare(QLatin1String("http://localhost"), Qt::CaseInsensitive) == 0)
        return {};
    if (!g_bInternetConnected.load())
        return {};
    if (!m_strSecurityText.isEmpty())
        return m_strCertCache;
    return SecureServerOwner(url, m_pBrowser->IsSecure());
}

QString COrvView::SecureServerOwner(const QString& url, bool shownSecure)
{
    const UrlParts parts(url);
    if (parts.m_strHost.isEmpty() || parts.m_nPort != 443)
        return {};
    // Port 443 alone is no secure connection: only a page the engine shows over https with a
    // certificate it accepted.
    if (parts.m_strScheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || !shownSecure)
        return {};
    QString owner = parts.m_strHost;
    owner.remove(QStringLiteral("www."));
    if (!owner.isEmpty())
        owner[0] = owner[0].toUpper();
    return owner.left(25);
}

QString COrvView::SecurityTextOf(const QString& owner)
{
    if (owner.isEmpty())
        return {};
    QString text = QStringLiteral("Secure connection to ") + owner;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QStringLiteral("(null)"), ResString(57069));
    return text;
}

void COrvView::UpdateCertificate(const QString& location)
{
    const QString owner = CertificateOwner(location);
    m_strCertCache = owner;
    m_strSecurityLabel = owner;
    m_strSecurityText = owner.isEmpty() ? owner : SecurityTextOf(owner);
}
// ---- Tab icon -------------------------------------------------------------------------------

void COrvView::SetTabIcon(const QIcon& icon)
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->GetSafeHwnd()->setWindowIcon(icon);
}

void COrvView::ShowLoadingIcon(COrvView* view, bool start)
{
    if (!view)
        return;
    if (start) {
        if (g_Settings.ShowTabAnimation)
            view->m_pAnimation->Start();
        return;
    }
    if (g_Settings.ShowTabAnimation)
        view->m_pAnimation->Stop();
    LoadFavicon(view);
}

void COrvView::LoadFavicon(COrvView* view)
{
    if (!view || view->IsDestroyed())
        return;
    view->m_hPageIcon = view->m_hDefaultIcon;
    view->m_strIconFile.clear();
    const QString location = view->m_pBrowser->LocationURL();
    if (view->m_bNavigationOk) {
        const QString iconAddress = SiteIconAddress(location);
        if (!iconAddress.isEmpty()) {
            view->m_strIconFile = SiteIconCacheFolder() + SiteIconCacheFileName(iconAddress);
            if (QFile::exists(view->m_strIconFile)) {
                const QIcon icon = LoadIconFile16(view->m_strIconFile);
                if (!icon.isNull())
                    view->m_hPageIcon = icon;
            } else if (!location.startsWith(QLatin1String("file://"))) {
                SiteIconFetcher::instance().Fetch(view->m_strIconFile, iconAddress);
            }
        }
    }
    view->m_hSiteIcon = view->m_hPageIcon;
    if (view->m_hPageIcon.isNull() || view->m_hPageIcon.cacheKey() == view->m_hDefaultIcon.cacheKey()) {
        if (!SiteIconFetcher::instance().IsFetching(view->m_strIconFile))
            view->m_strIconFile.clear();
        view->m_hPageIcon = view->m_hDefaultIcon;
        view->m_hSiteIcon = view->m_hDefaultIcon;
    }
    view->SetTabIcon(view->m_hPageIcon);
    if (view->IsActiveTabView()) {
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, view->m_hPageIcon, 16);
        setStatusProgress(0);
    }
    if (CBrowserViewHost* host = BrowserViewHost()) {
        if (!view->m_bNavigationOk)
            host->ReloadTypedAddresses();
        host->RepaintVideoAddressBox();
    }
}

void COrvView::OnSiteIconFetched(const QString& iconFile)
{
    if (iconFile.isEmpty() || iconFile != m_strIconFile || IsDestroyed())
        return;
    const QIcon icon = LoadIconFile16(iconFile);
    // The page went into the address lists while its icon was still on its way.
    const COrvDoc* doc = GetOrvDoc();
    const QString address = doc ? doc->GetUrl() : QString();
    CBrowserViewHost* host = BrowserViewHost();
    if (icon.isNull()) {
        // No icon (the site has none, or sent an error page as a success): nothing is kept and
        // the lists name no file.
        QFile::remove(iconFile);
        m_strIconFile.clear();
        if (host && !address.isEmpty())
            host->SetAddressHistoryIcon(address, QIcon(), QString());
        return;
    }
    m_hPageIcon = icon;
    m_hSiteIcon = icon;
    SetTabIcon(icon);
    if (IsActiveTabView())
        orv::toolkit::ImageManager::shared().setIcon(ID_ADDRESS_ICON, icon, 16);
    if (host && !address.isEmpty())
        host->SetAddressHistoryIcon(address, icon, iconFile);
}
