// Navigation of the control: Navigate and the loads held back while many tabs open at once or
// while a question of the page waits, Stop, Refresh, Back and Forward, and the pages the
// program writes with the address each stands for.

#include "WebBrowser.h"

#include "BrowserParts.h"
#include "WebBrowserHost.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>

namespace orv::webcontrol {

namespace {

// The loads held back of all browsers: whether Navigate holds now, who waits in which order,
// and the round of the release under way (a later release or start makes an earlier one's
// triggers do nothing).
struct LoadHold
{
    bool holding = false;
    QList<QPointer<orv::webcontrol::WebBrowser>> waiting;
    quint64 round = 0;
};

LoadHold& loadHold()
{
    static LoadHold hold;
    return hold;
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
    const bool ftp = target.scheme() == QLatin1String("ftp");
    if (!ftp && m_questionsWaiting == 0 && !loadHold().holding) {
        const auto again = [this, url, flags, targetFrameName, postData, headers] {
            Navigate(url, flags, targetFrameName, postData, headers);
        };
        if (!endEarlierLoad(again))
            return;
    }
    if (blank || ftp) {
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
    loadRequest(request);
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
    startKeptLoad(m_heldLoad);
}

void WebBrowser::questionAnswered()
{
    if (m_questionsWaiting > 0 && --m_questionsWaiting > 0)
        return;
    startKeptLoad(m_loadAfterQuestions);
}

void WebBrowser::startKeptLoad(std::unique_ptr<QWebEngineHttpRequest>& kept)
{
    if (!kept || !m_page)
        return;
    std::shared_ptr<QWebEngineHttpRequest> request(std::move(kept));
    if (!endEarlierLoad([this, request] {
            m_loadAsked = true;
            m_page->load(*request);
        }))
        return;
    m_loadAsked = true;
    loadRequest(*request);
}

void WebBrowser::loadRequest(const QWebEngineHttpRequest& request)
{
    // The engine may make the page's new process and frame before it asks for the navigation:
    // the frames' script leaves the new top document out from the start.
    leaveFrameScriptOutOf(request.url());
    m_page->load(request);
}

bool WebBrowser::endEarlierLoad(std::function<void()> next)
{
    // The engine tells one load at a time: an earlier load that ends after the next one began
    // takes that one's end along, and the next one's end is never told (a failed page keeps the
    // engine's error page, and the tab its last address). Stopped, it ends before the next one
    // begins; one the engine does not stop (the first blank page of a new view) is waited for,
    // as it ends at once. A page printed to PDF is not stopped: the engine would stop hard.
    m_afterEarlierLoad = {};
    if (!m_engineLoading || !m_page || m_pdfPending)
        return true;
    const std::shared_ptr<bool> alive = m_alive;
    m_page->triggerAction(QWebEnginePage::Stop);
    if (!*alive || !m_page)
        return false;
    if (!m_engineLoading)
        return true;
    m_afterEarlierLoad = std::move(next);
    // Should its end never be told, the next load waits no longer than held loads do.
    const quint64 round = ++m_afterEarlierLoadRound;
    QTimer::singleShot(kHeldLoadsWaitMs, this, [this, round] {
        if (round == m_afterEarlierLoadRound)
            startAfterEarlierLoad(true);
    });
    return false;
}

void WebBrowser::startAfterEarlierLoad(bool waitedInVain)
{
    if (!m_afterEarlierLoad)
        return;
    ++m_afterEarlierLoadRound;
    if (waitedInVain)
        m_engineLoading = false;
    // After the engine's event that ended the earlier load has returned.
    QTimer::singleShot(0, this, [this, next = std::exchange(m_afterEarlierLoad, {})] {
        if (m_page)
            next();
    });
}

void WebBrowser::Stop()
{
    m_heldLoad.reset();
    m_loadAfterQuestions.reset();
    m_afterEarlierLoad = {};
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

} // namespace orv::webcontrol
