#include "WebBrowser.h"

#include "UrlHistory.h"

#include "BrowserParts.h"
#include "HtmlDocument.h"
#include "NavigateFailures.h"
#include "PageProperties.h"
#include "WebBrowserHost.h"
#include "WebProfile.h"

#include "platform/os/UnaskedWindows.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QUuid>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <csignal>

namespace orv::webcontrol {

namespace {

const char* const kBrowserProperty = "orvWebBrowser";

// The loads held back of all browsers: whether Navigate holds now, who waits in which order,
// and the round of the release under way (a later release or start makes an earlier one's
// triggers do nothing).
struct LoadHold
{
    bool holding = false;
    QList<QPointer<orv::webcontrol::WebBrowser>> waiting;
    quint64 round = 0;
};

// The controls whose tab or window went while the engine still printed their page to PDF.
std::vector<orv::webcontrol::WebBrowser*>& keptForPrint()
{
    static std::vector<orv::webcontrol::WebBrowser*> kept;
    return kept;
}

LoadHold& loadHold()
{
    static LoadHold hold;
    return hold;
}

// The engine reports no frame's completion; a script of the program's own world in every frame
// says so on the console, with a marker that pages cannot see and so cannot forge.
const QString& frameCompleteMarker()
{
    static const QString marker = QStringLiteral("orv-frame-complete-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':');
    return marker;
}

QWebEngineScript frameCompleteScript()
{
    const QString markerJson = QString::fromUtf8(
        QJsonDocument(QJsonArray{frameCompleteMarker()}).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(QStringLiteral("orv-frame-complete"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::Deferred);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral("if (window !== window.top) console.log(%1[0] + location.href);")
                             .arg(markerJson));
    return script;
}

NavigationKind toKind(int type)
{
    switch (static_cast<QWebEnginePage::NavigationType>(type)) {
    case QWebEnginePage::NavigationTypeLinkClicked: return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped: return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted: return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload: return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect: return NavigationKind::Redirect;
    default: return NavigationKind::Other;
    }
}

// Default font size in pixels for the control's five text sizes.
int fontSizeFor(int textSize)
{
    static const int sizes[] = {11, 13, 16, 19, 24};
    return sizes[qBound(0, textSize, 4)];
}

void applyHeaders(QWebEngineHttpRequest& request, const QString& headers)
{
    const QStringList lines = headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        request.setHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
}

} // namespace

WebBrowser::WebBrowser(WebBrowserHost* host, QWidget* parent)
    : m_host(host), m_alive(std::make_shared<bool>(true))
{
    WebProfile& profile = WebProfile::instance();
    m_widget = new BrowserWidget(*this, parent);
    m_page = profile.takePreparedPage();
    if (m_page)
        m_page->setBrowser(*this);
    else
        m_page = new BrowserPage(profile.engineProfile(), this);
    m_page->setParent(m_widget);
    m_page->setProperty(kBrowserProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    m_widget->setPage(m_page);
    m_page->scripts().insert(frameCompleteScript());
    m_document = std::make_unique<HtmlDocument>(*this);

    connect(m_page, &QWebEnginePage::loadStarted, this, &WebBrowser::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadProgress, this, &WebBrowser::onLoadProgress);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &WebBrowser::onTitleChanged);
    m_titleInterval = new QTimer(this);
    m_titleInterval->setSingleShot(true);
    m_titleInterval->setInterval(kTitleChangeMs);
    connect(m_titleInterval, &QTimer::timeout, this, &WebBrowser::sendHeldTitle);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebBrowser::onUrlChanged);
    connect(m_page, &QWebEnginePage::linkHovered, this, &WebBrowser::StatusTextChange);
    connect(m_page, &QWebEnginePage::iconUrlChanged, this, &WebBrowser::FaviconChange);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &WebBrowser::WindowClosing);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebBrowser::onNewWindowRequested);
    connect(m_page, &QWebEnginePage::selectionChanged, this, &WebBrowser::askSelectionEditable);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                onPageProcessEnded(int(status), exitCode);
            });
    connect(&profile, &WebProfile::audioMutedChanged, this,
            [this](bool) { SetAudioMuted(m_ownMute); });
    // The widget may be deleted by its parent (a closing tab); the browser goes with it. This runs
    // before the widget deletes its children, so a page whose dialog waits can still be let go.
    connect(m_widget, &QObject::destroyed, this, [this] {
        *m_alive = false;
        releaseWaitingPage();
        m_widget = nullptr;
        m_page = nullptr;
    });

    SetAudioMuted(false);
    applyDownloadControl();
    applyTextSize();
}

WebBrowser::~WebBrowser()
{
    *m_alive = false;
    std::erase(keptForPrint(), this);
    if (m_widget) {
        BrowserWidget* widget = m_widget;
        releaseWaitingPage();
        m_widget = nullptr;
        m_page = nullptr;
        delete widget;
    }
}

QWidget* WebBrowser::widget() const { return m_widget; }

void WebBrowser::releaseWaitingPage()
{
    if (!m_page || !m_page->isDialogOpen())
        return;
    m_page->disconnect(this);
    m_page->setProperty(kBrowserProperty, QVariant());
    m_page->outliveBrowser();
}

bool WebBrowser::KeepWhilePrinting()
{
    if (!m_pdfPending || !m_widget)
        return false;
    m_host = nullptr;
    m_widget->hide();
    // Not the window's child: a window closed meanwhile would delete the page with it.
    m_widget->setParent(nullptr);
    setParent(nullptr);
    m_keptForPrint = true;
    keptForPrint().push_back(this);
    return true;
}

bool WebBrowser::FinishKeptPrints(std::chrono::milliseconds limit)
{
    const auto printing = [] {
        return std::any_of(keptForPrint().begin(), keptForPrint().end(),
                           [](const WebBrowser* browser) { return browser->m_pdfPending; });
    };
    // The main loop has ended, so a nested one would return at once: events are processed here,
    // woken at least every 100 ms to look at the time.
    const QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(100);
    while (printing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The engine is done with these pages: they go now, not at a deferred delete that may not come.
    std::vector<WebBrowser*> answered;
    for (WebBrowser* browser : keptForPrint())
        if (!browser->m_pdfPending)
            answered.push_back(browser);
    for (WebBrowser* browser : answered)
        delete browser;
    return keptForPrint().empty();
}

void WebBrowser::SetClosing(bool closing)
{
    m_closing = closing;
    if (closing && m_page)
        m_page->endDialog();
}

bool WebBrowser::HasOpenDialog() const
{
    return m_page && m_page->isDialogOpen();
}
QWebEnginePage* WebBrowser::page() const { return m_page; }

void WebBrowser::setHost(WebBrowserHost* host)
{
    m_host = host;
    applyDownloadControl();
}

WebBrowser* WebBrowser::fromPage(const QWebEnginePage* page)
{
    if (!page)
        return nullptr;
    return qobject_cast<WebBrowser*>(page->property(kBrowserProperty).value<QObject*>());
}

// --- Operations -----------------------------------------------------------------------

void WebBrowser::Navigate(const QString& url, DWORD flags, const QString& targetFrameName,
                          const QByteArray& postData, const QString& headers)
{
    if (!m_page)
        return;
    const QUrl target = QUrl::fromUserInput(url);
    if ((flags & navOpenInNewWindow) || targetFrameName == QLatin1String("_blank")) {
        if (!m_host)
            return;
        NewWindowInfo info;
        info.url = target;
        info.openerUrl = m_page->url();
        info.userInitiated = true;
        if (WebBrowser* other = m_host->CreateNewWindow(*this, info))
            other->Navigate(url, flags & ~navOpenInNewWindow, {}, postData, headers);
        return;
    }
    QWebEngineHttpRequest request(target);
    if (!postData.isEmpty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(postData);
    }
    if (flags & (navNoReadFromCache | navNoWriteToCache)) {
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
    }
    applyHeaders(request, headers);
    // The engine loads the blank page without asking for the navigation, and drops an ftp:
    // address (it has no FTP) without a word: the control reports both as any other, so that
    // the blank page ends with a completion and the host can take the ftp: address.
    const bool blank = target == QUrl(QStringLiteral("about:blank")) && postData.isEmpty();
    if (blank || target.scheme() == QLatin1String("ftp")) {
        const std::shared_ptr<bool> alive = m_alive;
        if (!onAcceptNavigation(target, QWebEnginePage::NavigationTypeTyped, true)) {
            // Refused: nothing was loaded, so no stopped load is to be passed over either.
            if (*alive)
                m_cancelled.removeOne(target);
            return;
        }
    }
    if (m_questionsWaiting > 0) {
        m_loadAfterQuestions = std::make_unique<QWebEngineHttpRequest>(request);
        return;
    }
    if (loadHold().holding) {
        m_heldLoad = std::make_unique<QWebEngineHttpRequest>(request);
        if (!loadHold().waiting.contains(this))
            loadHold().waiting.append(this);
        return;
    }
    // A navigation of its own replaces a load still held.
    m_heldLoad.reset();
    m_loadAsked = true;
    m_page->load(request);
}

void WebBrowser::holdLoads()
{
    loadHold().holding = true;
}

void WebBrowser::releaseHeldLoads(WebBrowser* leader)
{
    LoadHold& hold = loadHold();
    hold.holding = false;
    if (!leader || !leader->m_heldLoad || !leader->m_page) {
        startWaitingLoads();
        return;
    }
    const quint64 round = ++hold.round;
    const auto next = [round] {
        if (loadHold().round == round)
            startWaitingLoads();
    };
    connect(leader->m_page, &QWebEnginePage::loadFinished, QCoreApplication::instance(), next, Qt::SingleShotConnection);
    connect(leader, &QObject::destroyed, QCoreApplication::instance(), next, Qt::SingleShotConnection);
    QTimer::singleShot(kHeldLoadsWaitMs, QCoreApplication::instance(), next);
    leader->startHeldLoad();
}

void WebBrowser::startWaitingLoads()
{
    LoadHold& hold = loadHold();
    ++hold.round;
    const QList<QPointer<WebBrowser>> waiting = std::exchange(hold.waiting, {});
    for (const QPointer<WebBrowser>& browser : waiting) {
        if (browser)
            browser->startHeldLoad();
    }
}

void WebBrowser::startHeldLoadIfShown()
{
    // The user looks at it: it waits no longer.
    if (!loadHold().holding)
        startHeldLoad();
}

void WebBrowser::startHeldLoad()
{
    if (!m_heldLoad || !m_page)
        return;
    const std::unique_ptr<QWebEngineHttpRequest> request = std::move(m_heldLoad);
    m_loadAsked = true;
    m_page->load(*request);
}

void WebBrowser::questionAnswered()
{
    if (m_questionsWaiting > 0 && --m_questionsWaiting > 0)
        return;
    if (!m_loadAfterQuestions || !m_page)
        return;
    const std::unique_ptr<QWebEngineHttpRequest> request = std::move(m_loadAfterQuestions);
    m_loadAsked = true;
    m_page->load(*request);
}

void WebBrowser::Stop()
{
    m_heldLoad.reset();
    m_loadAfterQuestions.reset();
    if (NavigationPending())
        m_stoppedOnItsWay = true;
    // The engine stops hard when a page it prints to PDF is stopped.
    if (m_page && !m_pdfPending)
        m_page->triggerAction(QWebEnginePage::Stop);
}

void WebBrowser::Refresh() { Refresh2(REFRESH_NORMAL); }

void WebBrowser::Refresh2(int level) { refresh(level, false); }

void WebBrowser::RefreshArriving(int level) { refresh(level, true); }

void WebBrowser::refresh(int level, bool arriving)
{
    if (!m_page)
        return;
    if (m_heldLoad && !loadHold().holding) {
        startHeldLoad();
        return;
    }
    // The page shown stands in for one whose process ended: that page is loaded again.
    if (m_endedUrl.isValid()) {
        Navigate(m_endedUrl.toString(), level == REFRESH_COMPLETELY ? DWORD(navNoReadFromCache) : DWORD(0));
        return;
    }
    const DWORD flags = level == REFRESH_COMPLETELY ? DWORD(navNoReadFromCache) : DWORD(0);
    // A page that never came in is asked for anew. A form's post is not sent again unasked.
    const auto askAnew = [this, flags] {
        if (!m_navigatingUrl.isValid() || m_navigatingShown.written
            || m_navigatingShown.kind == NavigationKind::FormSubmitted)
            return false;
        Navigate(m_navigatingUrl.toString(), flags);
        return true;
    };
    // A page on its way, or stopped on it, has not replaced the page shown, and the engine's
    // reload would load that one instead.
    if (arriving && (NavigationPending() || m_stoppedOnItsWay) && askAnew())
        return;
    // The engine reloads the blank page without asking for the navigation, and so without the
    // completion that follows one (Video View's welcome waits for it): it is loaded anew, as
    // Navigate reports it. So is a blank page not yet shown.
    const QUrl shown = m_page->url().isEmpty() && m_navigating ? m_navigatingUrl : m_page->url();
    if (!m_shown.written && shown == QUrl(QStringLiteral("about:blank"))) {
        Navigate(shown.toString());
        return;
    }
    // A first page that never came in is no entry of the engine's, and the engine's reload may
    // then load nothing, leaving the tab blank.
    if (m_page->history()->count() == 0 && askAnew())
        return;
    m_page->triggerAction(level == REFRESH_COMPLETELY ? QWebEnginePage::ReloadAndBypassCache
                                                      : QWebEnginePage::Reload);
}

void WebBrowser::GoBack()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Back);
}

void WebBrowser::GoForward()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Forward);
}

QString WebBrowser::LocationURL() const
{
    return m_page ? shownUrl(m_page->url()).toString() : QString();
}

QString WebBrowser::LocationName() const
{
    return m_page ? m_page->title() : QString();
}

bool WebBrowser::Busy() const
{
    return m_page && m_page->isLoading();
}

bool WebBrowser::CanGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool WebBrowser::CanGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

void WebBrowser::SetOpticalZoom(int percent)
{
    if (m_page)
        m_page->setZoomFactor(qBound(25, percent, 500) / 100.0);
}

int WebBrowser::OpticalZoom() const
{
    return m_page ? qRound(m_page->zoomFactor() * 100.0) : 100;
}

void WebBrowser::SetTextSize(int size)
{
    m_textSize = qBound(0, size, 4);
    applyTextSize();
}

void WebBrowser::SetHtml(const QString& html, const QUrl& shownAs)
{
    if (!m_page)
        return;
    m_writePending = true;
    m_writeAddress = shownAs;
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

QUrl WebBrowser::shownUrl(const QUrl& engineUrl) const
{
    // The engine names a written page after its base, about:blank.
    if (m_shown.address.isValid() && engineUrl == QUrl(QStringLiteral("about:blank")))
        return m_shown.address;
    return engineUrl;
}

void WebBrowser::SetCharset(const QString& charset)
{
    if (m_page)
        m_page->settings()->setDefaultTextEncoding(charset);
}

void WebBrowser::applyTextSize()
{
    if (m_page)
        m_page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, fontSizeFor(m_textSize));
}

static QWebEnginePage::WebAction toAction(EditCommand command)
{
    switch (command) {
    case EditCommand::Cut: return QWebEnginePage::Cut;
    case EditCommand::Copy: return QWebEnginePage::Copy;
    case EditCommand::Paste: return QWebEnginePage::Paste;
    case EditCommand::SelectAll: return QWebEnginePage::SelectAll;
    case EditCommand::CopyImage: return QWebEnginePage::CopyImageToClipboard;
    case EditCommand::SaveImage: return QWebEnginePage::DownloadImageToDisk;
    case EditCommand::Undo: return QWebEnginePage::Undo;
    case EditCommand::OpenLink: return QWebEnginePage::OpenLinkInThisWindow;
    case EditCommand::Delete: break;
    }
    return QWebEnginePage::NoWebAction;
}

void WebBrowser::ExecCommand(EditCommand command)
{
    if (!m_page)
        return;
    // The engine has no action for deleting the selection; its editor has the command.
    if (command == EditCommand::Delete) {
        ExecScript(QStringLiteral("document.execCommand('delete')"));
        return;
    }
    m_page->triggerAction(toAction(command));
}

bool WebBrowser::QueryCommandEnabled(EditCommand command) const
{
    if (!m_page)
        return false;
    // The engine enables Cut for any selection, where the page's own text would stay.
    if (command == EditCommand::Cut && !m_selectionEditable)
        return false;
    if (command == EditCommand::Delete)
        return m_selectionEditable;
    if (QAction* action = m_page->action(toAction(command)))
        return action->isEnabled();
    return false;
}

void WebBrowser::askSelectionEditable()
{
    // The element with the keyboard, inside the frames of the page's own origin; a text field
    // (not a password's) with a part selected, or a selection inside editable elements.
    static const QString script = QStringLiteral(
        "(function() {"
        " var doc = document, e = doc.activeElement;"
        " try { while (e && e.contentDocument && e.contentDocument.activeElement) {"
        "   doc = e.contentDocument; e = doc.activeElement; } } catch (x) {}"
        " if (e && (e.tagName == 'TEXTAREA' || e.tagName == 'INPUT')) {"
        "   if (e.readOnly || e.disabled || e.type == 'password') return false;"
        "   try { return e.selectionStart != e.selectionEnd; } catch (x) { return false; }"
        " }"
        " var s = doc.getSelection();"
        " if (!s || s.isCollapsed) return false;"
        " var ends = [s.anchorNode, s.focusNode];"
        " for (var i = 0; i < 2; ++i) {"
        "   var n = ends[i]; if (n && n.nodeType != 1) n = n.parentElement;"
        "   if (!n || !n.isContentEditable) return false; }"
        " return true; })()");
    m_selectionEditable = false;
    ExecScript(script, [this](const QVariant& result) { m_selectionEditable = result.toBool(); });
}

void WebBrowser::FindText(const QString& text, bool backwards, bool matchCase,
                          std::function<void(bool)> done)
{
    FindTextMatches(text, backwards, matchCase, [done = std::move(done)](int matches, int) {
        if (done)
            done(matches > 0);
    });
}

void WebBrowser::FindTextMatches(const QString& text, bool backwards, bool matchCase,
                                 std::function<void(int, int)> done)
{
    if (!m_page)
        return;
    QWebEnginePage::FindFlags flags;
    if (backwards)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase)
        flags |= QWebEnginePage::FindCaseSensitively;
    std::weak_ptr<bool> alive = m_alive;
    m_page->findText(text, flags, [alive, done = std::move(done)](const QWebEngineFindTextResult& result) {
        const auto flag = alive.lock();
        if (done && flag && *flag)
            done(result.numberOfMatches(), result.activeMatch());
    });
}

void WebBrowser::Print(QPrinter* printer, std::function<void(bool)> done)
{
    if (!m_widget) {
        if (done)
            done(false);
        return;
    }
    // The engine prints one job at a time and ignores another without a word; its caller
    // would wait for an answer that never comes.
    if (m_printing) {
        if (done)
            done(false);
        return;
    }
    m_printing = true;
    m_pdfPending = true;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_widget, &QWebEngineView::printFinished, this,
                          [this, connection, done](bool ok) {
                              disconnect(*connection);
                              m_pdfPending = false;
                              if (m_keptForPrint) {
                                  deleteLater();
                                  return;
                              }
                              printEnded();
                              if (done)
                                  done(ok);
                          });
    m_widget->print(printer);
}

void WebBrowser::PrintToPdfData(const QPageLayout& layout, const QPageRanges& ranges,
                                std::function<void(const QByteArray&)> done)
{
    if (!m_page) {
        if (done)
            done({});
        return;
    }
    // The engine makes one PDF at a time and answers another at once with nothing.
    if (m_printing) {
        m_waitingPrints.push_back([this, layout, ranges, done = std::move(done)]() mutable {
            PrintToPdfData(layout, ranges, std::move(done));
        });
        return;
    }
    m_printing = true;
    m_pdfPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_page->printToPdf(
        [this, alive, done = std::move(done)](const QByteArray& data) {
            const auto flag = alive.lock();
            if (!flag || !*flag)
                return;
            m_pdfPending = false;
            if (m_keptForPrint) {
                // Its tab went meanwhile; the engine is done with the page now.
                deleteLater();
                return;
            }
            printEnded();
            if (done)
                done(data);
        },
        layout, ranges);
}

void WebBrowser::printEnded()
{
    m_printing = false;
    if (m_waitingPrints.empty())
        return;
    // Started from the event loop: the answer being delivered may close this tab.
    QTimer::singleShot(0, this, [this] {
        if (m_printing || m_waitingPrints.empty())
            return;
        auto next = std::move(m_waitingPrints.front());
        m_waitingPrints.erase(m_waitingPrints.begin());
        next();
    });
}

void WebBrowser::PrintToPdf(const QString& filePath, std::function<void(bool)> done)
{
    if (!m_page) {
        if (done)
            done(false);
        return;
    }
    if (done) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                              [connection, filePath, done](const QString& path, bool ok) {
                                  if (path != filePath)
                                      return;
                                  disconnect(*connection);
                                  done(ok);
                              });
    }
    m_page->printToPdf(filePath);
}

void WebBrowser::DownloadLink(const QString& url)
{
    const QUrl address(url);
    if (m_page && address.isValid())
        m_page->download(address);
}

void WebBrowser::SaveAs(const QString& filePath, SaveFormat format, std::function<void(bool)> done)
{
    if (!m_page) {
        if (done)
            done(false);
        return;
    }
    QWebEngineDownloadRequest::SavePageFormat engineFormat = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
    if (format == SaveFormat::CompleteHtml)
        engineFormat = QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    else if (format == SaveFormat::HtmlOnly)
        engineFormat = QWebEngineDownloadRequest::SingleHtmlSaveFormat;
    if (done)
        m_pendingSaves.append({QFileInfo(filePath).absoluteFilePath(), std::move(done)});
    m_page->save(filePath, engineFormat);
}

void WebBrowser::onPageSaveStarted(QWebEngineDownloadRequest* download)
{
    const QString path = QFileInfo(QDir(download->downloadDirectory()).filePath(download->downloadFileName()))
                             .absoluteFilePath();
    for (qsizetype i = 0; i < m_pendingSaves.size(); ++i) {
        if (m_pendingSaves.at(i).first != path)
            continue;
        std::function<void(bool)> done = std::move(m_pendingSaves[i].second);
        m_pendingSaves.removeAt(i);
        auto report = [download, done] {
            if (!download->isFinished())
                return false;
            done(download->state() == QWebEngineDownloadRequest::DownloadCompleted);
            return true;
        };
        if (report())
            return;
        auto reported = std::make_shared<bool>(false);
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [report, reported] {
            if (!*reported)
                *reported = report();
        });
        return;
    }
}

void WebBrowser::ExecScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_page)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive, done = std::move(done)](const QVariant& result) {
                              const auto flag = alive.lock();
                              if (done && flag && *flag)
                                  done(result);
                          });
}

void WebBrowser::ShowProperties()
{
    if (!m_page || !m_widget)
        return;
    const QUrl shown = shownUrl(m_page->url());
    PageFacts facts;
    facts.title = LocationName();
    facts.address = shown.toString(QUrl::RemovePassword);
    QString localFile;
    const QString scheme = shown.scheme().toLower();
    if (m_shown.written) {
        facts.connection = PageFacts::Connection::Written;
    } else if (shown.isLocalFile()) {
        facts.connection = PageFacts::Connection::LocalFile;
        localFile = shown.toLocalFile();
    } else if (scheme == QLatin1String("http")) {
        facts.connection = PageFacts::Connection::Plain;
    } else if (scheme == QLatin1String("https") && IsSecure()) {
        facts.connection = PageFacts::Connection::Secure;
    }
    const QPointer<QWidget> owner = m_widget;
    ExecScript(PageFactsScript(), [facts, localFile, owner](const QVariant& answer) mutable {
        if (!owner)
            return;
        ReadPageFacts(facts, answer, localFile);
        MakePropertiesDialog(owner, facts)->open();
    });
}

void WebBrowser::OnAmbientPropertyChange(LONG dispid)
{
    if (dispid == DISPID_AMBIENT_DLCONTROL)
        applyDownloadControl();
}

void WebBrowser::applyDownloadControl()
{
    if (m_host)
        m_dlControl = m_host->AmbientDownloadControl(*this);
    if (!m_page)
        return;
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, (m_dlControl & DLCTL_DLIMAGES) != 0);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, (m_dlControl & DLCTL_NO_SCRIPTS) == 0);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled,
                           (m_dlControl & (DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_JAVA)) == 0);
}

void WebBrowser::SetAudioMuted(bool muted)
{
    m_ownMute = muted;
    if (m_page)
        m_page->setAudioMuted(muted || WebProfile::instance().isAudioMuted());
}

bool WebBrowser::IsAudioMuted() const
{
    return m_page && m_page->isAudioMuted();
}

void KeptFrame::keep(const QImage& frame)
{
    m_size = QSize();
    m_frame = frame;
    if (frame.isNull() || frame.depth() != 32)
        return;
    const quint32 first = *reinterpret_cast<const quint32*>(frame.constScanLine(0));
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(frame.constScanLine(y));
        if (std::any_of(line, line + frame.width(), [first](quint32 pixel) { return pixel != first; }))
            return;
    }
    m_frame = frame.copy(0, 0, 1, 1);
    m_size = frame.size();
}

QImage KeptFrame::image() const
{
    if (m_frame.isNull() || !m_size.isValid())
        return m_frame;
    QImage frame(m_size, m_frame.format());
    if (frame.isNull())
        return frame;
    frame.setDevicePixelRatio(m_frame.devicePixelRatio());
    frame.setColorSpace(m_frame.colorSpace());
    frame.fill(*reinterpret_cast<const quint32*>(m_frame.constScanLine(0)));
    return frame;
}

void KeptFrame::reduceTo(int width)
{
    if (width <= 0 || m_size.isValid() || m_frame.width() <= width)
        return;
    const double ratio = m_frame.devicePixelRatio() * width / m_frame.width();
    QImage reduced = m_frame.scaledToWidth(width, Qt::SmoothTransformation);
    if (reduced.isNull())
        return;
    reduced.setDevicePixelRatio(ratio);
    m_frame = std::move(reduced);
}

QImage WebBrowser::Thumbnail()
{
    keepLastFrame();
    if (m_lastFrame.isNull() && m_hiddenUnshown)
        keepLastFrame(true);
    return m_lastFrame.image();
}

void WebBrowser::keepLastFrame(bool hiding)
{
    grabFrame(hiding);
    if (hiding)
        m_lastFrame.reduceTo(m_hiddenFrameWidth);
}

void WebBrowser::grabFrame(bool hiding)
{
    // Being hidden, the frame kept after the last paint is current unless the page painted
    // since; a window system may already grab the hidden view as blank then.
    if (hiding && !m_frameDirty && !m_lastFrame.isNull())
        return;
    if (!m_widget || (!hiding && !m_widget->isVisible()) || m_widget->width() <= 0 || m_widget->height() <= 0)
        return;
    m_grabbingFrame = true;
    const QImage frame = m_widget->grab().toImage();
    m_grabbingFrame = false;
    if (frame.isNull())
        return;
    m_lastFrame.keep(frame);
    m_frameDirty = false;
}

// --- Engine callbacks -------------------------------------------------------------------

bool WebBrowser::onAcceptNavigation(const QUrl& url, int type, bool isMainFrame)
{
    if (isMainFrame)
        m_loadAsked = false;
    NavigationInfo info;
    info.url = url;
    info.topLevel = isMainFrame;
    info.kind = toKind(type);
    // A written page loads as a data address: the page SetHtml asked for, or one written before
    // and reloaded or gone back to.
    Shown next;
    next.kind = info.kind;
    const bool writing = isMainFrame && m_writePending && url.scheme() == QLatin1String("data");
    if (isMainFrame && url.scheme() == QLatin1String("data")) {
        for (const auto& [engineUrl, address] : std::as_const(m_writtenPages)) {
            if (engineUrl == url) {
                next.written = true;
                next.address = address;
            }
        }
        if (writing) {
            next.written = true;
            next.address = m_writeAddress;
        }
        if (next.address.isValid())
            info.url = next.address;
    }
    if (writing)
        m_writePending = false;
    info.userInitiated = info.kind == NavigationKind::LinkClicked || info.kind == NavigationKind::Typed;
    info.postsData = info.kind == NavigationKind::FormSubmitted;
    bool cancel = false;
    const std::shared_ptr<bool> alive = m_alive;
    emit BeforeNavigate2(info, &cancel);
    if (!*alive)
        return false;
    if (cancel) {
        if (isMainFrame)
            m_cancelled.append(url);
        return false;
    }
    if (writing && next.address.isValid()) {
        m_writtenPages.removeIf([&url](const auto& page) { return page.first == url; });
        m_writtenPages.append({url, next.address});
        if (m_writtenPages.size() > 16)
            m_writtenPages.removeFirst();
    }
    if (isMainFrame) {
        m_navigating = true;
        m_committed = false;
        m_stoppedOnItsWay = false;
        // The engine names a written page after its base.
        m_navigatingUrl = next.written ? QUrl(QStringLiteral("about:blank")) : url;
        m_navigatingShown = next;
        m_readyState = READYSTATE_LOADING;
        m_secureLock = secureLockIconUnsecure;
        m_pendingFrames.clear();
    } else {
        m_pendingFrames.append(url);
    }
    return true;
}

void WebBrowser::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // A window a script opens by itself (not at the user's click) takes no keys typed elsewhere.
    const orv::os::UnaskedWork unasked(!request.isUserInitiated());
    NewWindowInfo info;
    info.url = request.requestedUrl();
    info.openerUrl = m_page ? m_page->url() : QUrl();
    info.userInitiated = request.isUserInitiated();
    bool cancel = false;
    const std::shared_ptr<bool> alive = m_alive;
    emit NewWindow3(info, &cancel);
    if (cancel || !*alive || !m_host)
        return;
    WebBrowser* target = m_host->CreateNewWindow(*this, info);
    if (target && target->m_page)
        request.openIn(target->m_page);
}

void WebBrowser::onConsoleMessage(int level, const QString& message, int line, const QString& source)
{
    if (message.startsWith(frameCompleteMarker())) {
        onFrameComplete(QUrl(message.mid(frameCompleteMarker().size())));
        return;
    }
    if (level != QWebEnginePage::ErrorMessageLevel || !m_host)
        return;
    m_host->ScriptError(*this, ScriptErrorInfo{message, line, source});
}

void WebBrowser::onFrameComplete(const QUrl& url)
{
    // Frames of a page still loading complete with it (finishNavigation); this reports frames
    // that navigate on their own later. A frame that was redirected no longer has the address
    // it started with: the oldest pending one stands for it.
    if (m_navigating || m_pendingFrames.isEmpty())
        return;
    qsizetype index = m_pendingFrames.indexOf(url);
    if (index < 0)
        index = 0;
    m_pendingFrames.removeAt(index);
    emit DocumentComplete(url, false);
}

void WebBrowser::onContextMenu(const QPoint& clientPos, const QPoint& screenPos)
{
    if (!m_widget)
        return;
    ContextMenuInfo info;
    info.clientPos = clientPos;
    info.screenPos = screenPos;
    if (const QWebEngineContextMenuRequest* request = m_widget->lastContextMenuRequest()) {
        info.linkUrl = request->linkUrl();
        info.linkText = request->linkText();
        info.mediaUrl = request->mediaUrl();
        info.selectedText = request->selectedText();
        info.editable = request->isContentEditable();
        const QWebEngineContextMenuRequest::EditFlags flags = request->editFlags();
        const std::pair<QWebEngineContextMenuRequest::EditFlag, ContextMenuInfo::EditFlag> edits[] = {
            {QWebEngineContextMenuRequest::CanUndo, ContextMenuInfo::CanUndo},
            {QWebEngineContextMenuRequest::CanCut, ContextMenuInfo::CanCut},
            {QWebEngineContextMenuRequest::CanCopy, ContextMenuInfo::CanCopy},
            {QWebEngineContextMenuRequest::CanPaste, ContextMenuInfo::CanPaste},
            {QWebEngineContextMenuRequest::CanDelete, ContextMenuInfo::CanDelete},
            {QWebEngineContextMenuRequest::CanSelectAll, ContextMenuInfo::CanSelectAll}};
        for (const auto& [engine, ours] : edits) {
            if (flags.testFlag(engine))
                info.editFlags |= ours;
        }
        info.image = request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage && info.mediaUrl.isValid();
        if (info.linkUrl.isValid())
            info.kind = ContextMenuInfo::Anchor;
        else if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
            info.kind = ContextMenuInfo::Image;
        else if (info.editable)
            info.kind = ContextMenuInfo::Control;
        else if (!info.selectedText.isEmpty())
            info.kind = ContextMenuInfo::TextSelection;
    }
    if (m_host && m_host->ShowContextMenu(*this, info))
        return;
    if (!m_widget)
        return;
    QMenu* menu = m_widget->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPos);
}

bool WebBrowser::onInput(QEvent* event)
{
    if (m_host && m_host->PreTranslateInput(*this, event))
        return true;
    // The control's own accelerators: the engine leaves history keys to its embedder.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    if (key->key() == Qt::Key_Left) {
        GoBack();
        return true;
    }
    if (key->key() == Qt::Key_Right) {
        GoForward();
        return true;
    }
    return false;
}

void WebBrowser::onLoadStarted()
{
    if (m_readyState == READYSTATE_UNINITIALIZED || m_readyState == READYSTATE_COMPLETE)
        m_readyState = READYSTATE_LOADING;
    emit DownloadBegin();
}

void WebBrowser::onLoadProgress(int progress)
{
    if (m_navigating)
        emit ProgressChange(progress, 100);
}

void WebBrowser::onTitleChanged(const QString& title)
{
    // A title of the new document means it has replaced the old one.
    if (m_navigating && m_page && m_page->url() == m_navigatingUrl) {
        const std::shared_ptr<bool> alive = m_alive;
        commitNavigation();
        if (!*alive)
            return;
    }
    // Until a written page names itself the engine calls it by its base: no title of the page.
    if (m_page && m_shown.written && title == m_page->url().toString())
        return;
    if (m_titleInterval->isActive()) {
        m_heldTitle = title;
        return;
    }
    sendTitle(title);
}

void WebBrowser::sendTitle(const QString& title)
{
    m_titleInterval->start();
    if (m_page && !title.isEmpty())
        UrlHistory::shared().updateTitle(shownUrl(m_page->url()).toString(), title);
    emit TitleChange(title);
}

void WebBrowser::sendHeldTitle()
{
    if (m_heldTitle)
        sendTitle(*std::exchange(m_heldTitle, std::nullopt));
}

void WebBrowser::onUrlChanged(const QUrl& url)
{
    if (!m_navigating) {
        // A move within the document (an anchor, a history entry a script pushed) loads nothing.
        if (m_page && !m_page->isLoading())
            emit NavigateComplete2(shownUrl(url), true);
        return;
    }
    // A redirect moves the navigation to its final address.
    if (m_page && m_page->isLoading())
        m_navigatingUrl = url;
}

void WebBrowser::commitNavigation()
{
    if (m_committed)
        return;
    m_committed = true;
    m_pageCommitted = true;
    m_stoppedOnItsWay = false;
    ++m_documentNumber;
    // The new document's title shows at once; one the old document held back is no longer its.
    m_heldTitle.reset();
    m_titleInterval->stop();
    m_shown = m_navigatingShown;
    if (!m_shown.written)
        m_endedUrl.clear();
    if (m_readyState < READYSTATE_INTERACTIVE)
        m_readyState = READYSTATE_INTERACTIVE;
    emit NavigateComplete2(shownUrl(m_page ? m_page->url() : m_navigatingUrl), true);
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // Whatever ended, the view now shows more than its blank ground.
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        m_pageCommitted = true;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        finishNavigation(false);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A navigation refused in BeforeNavigate2 ends here without a trace.
        if (m_cancelled.removeOne(info.url()))
            return;
        if (m_navigating) {
            NavigateErrorInfo error;
            error.url = info.url();
            error.topLevel = true;
            error.statusCode = info.errorCode();
            error.httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            error.errorText = info.errorString();
            error.failure = navigateFailureOf(error.statusCode, error.httpStatus);
            const std::shared_ptr<bool> alive = m_alive;
            emit NavigateError(error);
            if (!*alive)
                return;
            showHostErrorPage(error);
            if (!*alive)
                return;
        }
        finishNavigation(true);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (m_cancelled.removeOne(info.url()) && m_navigating)
            return;
        m_navigating = false;
        m_pendingFrames.clear();
        if (m_readyState != READYSTATE_COMPLETE)
            m_readyState = m_committed ? READYSTATE_INTERACTIVE : READYSTATE_COMPLETE;
        if (!sendLoadEnded())
            return;
        if (m_widget)
            m_widget->scheduleKeepFrame();
        return;
    }
}

void WebBrowser::showHostErrorPage(const NavigateErrorInfo& error)
{
    if (!m_host || !m_page)
        return;
    const QString html = m_host->NavigateErrorPage(*this, error);
    // The engine's error page is in place by now; the script leaves any other document alone.
    if (!html.isEmpty() && m_page)
        m_page->runJavaScript(replaceErrorPageScript(html), QWebEngineScript::ApplicationWorld);
}

qint64 WebBrowser::PageProcessId() const
{
    return m_page ? m_page->renderProcessPid() : 0;
}

void WebBrowser::onPageProcessEnded(int status, int exitCode)
{
    if (!m_page)
        return;
    // The address of the page that was shown, or of the one loading when it ended.
    const QUrl shown = m_navigating ? m_navigatingUrl : shownUrl(m_page->url());
    if (!m_endedUrl.isValid() || !m_shown.written)
        m_endedUrl = shown;
    m_navigating = false;
    m_pendingFrames.clear();
    m_readyState = READYSTATE_COMPLETE;
    // The engine ends a page process that has no memory left (its script heap, an allocation)
    // on purpose with a trap; a crash ends it with a fault.
    PageEnd how = PageEnd::Crashed;
    if (status == QWebEnginePage::KilledTerminationStatus)
        how = PageEnd::Killed;
    else if (status == QWebEnginePage::CrashedTerminationStatus && exitCode == SIGTRAP)
        how = PageEnd::OutOfMemory;
    emit PageProcessEnded(how);
}

void WebBrowser::finishNavigation(bool failed)
{
    // A handler of any event below may close the tab, and this object goes with it: the flag is
    // held here, never read through the object.
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_navigating) {
        // A load that no navigation of ours started (the engine's own error page, history
        // restored without a request) still ends the busy state.
        m_readyState = READYSTATE_COMPLETE;
        if (sendLoadEnded())
            updateCommandState();
        return;
    }
    // Frames complete before the page that holds them, as the control reports them.
    const QList<QUrl> frames = std::exchange(m_pendingFrames, {});
    for (const QUrl& frame : frames) {
        emit DocumentComplete(frame, false);
        if (!*alive)
            return;
    }
    commitNavigation();
    if (!*alive)
        return;
    // The page's last title is there when it has loaded.
    if (m_heldTitle) {
        m_titleInterval->stop();
        sendHeldTitle();
        if (!*alive)
            return;
    }
    m_navigating = false;
    m_readyState = READYSTATE_COMPLETE;
    if (!updateCommandState())
        return;
    const QUrl url = shownUrl(m_page ? m_page->url() : m_navigatingUrl);
    const LONG lock = (!failed && !m_shown.written && url.scheme() == QLatin1String("https"))
                          ? secureLockIconSecureUnknownBits
                          : secureLockIconUnsecure;
    m_secureLock = lock;
    emit SetSecureLockIcon(lock);
    if (!*alive)
        return;
    if (!failed)
        UrlHistory::shared().record(url.toString(), m_page ? m_page->title() : QString());
    if (!sendLoadEnded())
        return;
    emit DocumentComplete(url, true);
    // The frame painted while it loaded.
    if (*alive && m_widget)
        m_widget->scheduleKeepFrame();
}

bool WebBrowser::sendLoadEnded()
{
    const std::shared_ptr<bool> alive = m_alive;
    emit ProgressChange(-1, 0);
    if (!*alive)
        return false;
    emit DownloadComplete();
    return *alive;
}

bool WebBrowser::updateCommandState()
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool back = CanGoBack();
    const bool forward = CanGoForward();
    if (forward != m_canGoForward) {
        m_canGoForward = forward;
        emit CommandStateChange(CSC_NAVIGATEFORWARD, forward);
        if (!*alive)
            return false;
    }
    if (back != m_canGoBack) {
        m_canGoBack = back;
        emit CommandStateChange(CSC_NAVIGATEBACK, back);
    }
    return *alive;
}

} // namespace orv::webcontrol
