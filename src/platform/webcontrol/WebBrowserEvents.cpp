// The engine's events, told as the control's: navigation requests, new windows, frames that
// complete, script errors, load start and progress, the title, address changes, the commit of
// a navigation, its completion or error, and the end of the page's process.

#include "WebBrowser.h"

#include "BrowserParts.h"
#include "NavigateFailures.h"
#include "PageKeyTurns.h"
#include "UrlHistory.h"
#include "WebBrowserHost.h"
#include "WebBrowserInternal.h"

#include "platform/os/UnaskedWindows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <csignal>

namespace orv::webcontrol {

namespace {

// Longer addresses are not left out of the frames' script: it would carry them to every frame.
constexpr qsizetype kMaxLeftOutAddress = 4096;

// The engine reports no frame's completion; a script of the program's own world in every frame
// says so on the console, with a marker that pages cannot see and so cannot forge.
const QString& frameCompleteMarker()
{
    static const QString marker = QStringLiteral("orv-frame-complete-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':');
    return marker;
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

} // namespace

QWebEngineScript frameCompleteScript(const QUrl& topDocument)
{
    const QString markerJson = QString::fromUtf8(
        QJsonDocument(QJsonArray{frameCompleteMarker()}).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(QStringLiteral("orv-frame-complete"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::Deferred);
    script.setRunsOnSubFrames(true);
    // The engine runs a page's scripts in its top document too, where this one has nothing to
    // tell: entering the program's own world there would cost every page a script context of
    // its own. The top document's address is left out as a user script's metadata leaves
    // addresses out (its '*' and '?' match themselves too). The encoded address is one word of
    // printable characters, so a page's address cannot end the metadata line, and it starts with
    // its scheme, so it is never taken for a pattern between slashes; a written page's data
    // address is no pattern to give.
    QString header;
    const QByteArray address = topDocument.toEncoded();
    const bool oneWord = std::all_of(address.cbegin(), address.cend(), [](char c) { return c > ' ' && c < 0x7f; });
    if (topDocument.isValid() && !topDocument.isRelative() && topDocument.scheme() != QLatin1String("data")
        && !address.isEmpty() && address.size() <= kMaxLeftOutAddress && oneWord)
        header = QStringLiteral("// ==UserScript==\n// @exclude %1\n// ==/UserScript==\n").arg(QString::fromLatin1(address));
    script.setSourceCode(header
                         + QStringLiteral("if (window !== window.top) console.log(%1[0] + location.href);").arg(markerJson));
    return script;
}

void WebBrowser::leaveFrameScriptOutOf(const QUrl& topDocument)
{
    if (!m_page || (m_frameScriptAdded && topDocument == m_frameScriptTop))
        return;
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("orv-frame-complete")))
        scripts.remove(old);
    m_frameScriptAdded = true;
    m_frameScriptTop = topDocument;
    scripts.insert(frameCompleteScript(topDocument));
}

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
        // Frames the new document holds take the script as they are made.
        leaveFrameScriptOutOf(url);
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
    if (message == PageKeyTurns::marker()) {
        m_keyTurns->pageDone();
        return;
    }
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

void WebBrowser::onLoadStarted()
{
    // Told before the load's own start event.
    m_engineLoading = true;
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
    m_documentDrawn = false;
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
    m_engineLoading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    // A load that waited for this one's end starts once this event is through.
    if (!m_engineLoading)
        startAfterEarlierLoad(false);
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

void WebBrowser::onPageProcessEnded(int status, int exitCode)
{
    if (!m_page)
        return;
    // The address of the page that was shown, or of the one loading when it ended.
    const QUrl shown = m_navigating ? m_navigatingUrl : shownUrl(m_page->url());
    if (!m_endedUrl.isValid() || !m_shown.written)
        m_endedUrl = shown;
    m_navigating = false;
    m_engineLoading = false;
    startAfterEarlierLoad(false);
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
