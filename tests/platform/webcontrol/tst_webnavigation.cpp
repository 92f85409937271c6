// Navigation events of the browser object against pages of a local server.

#include "EventLog.h"
#include "BrowserTestKit.h"
#include "RecordingHost.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/webcontrol/WebProfile.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace orv::webcontrol;
using browsertest::loadAndWait;

namespace {

// A host whose own page takes the place of the engine's for a page that never came.
class ErrorPageHost : public browsertest::RecordingHost
{
public:
    // An empty string for an HTTP status failure lets the server's own error page show, as the
    // Gone row in failureRightAfterTheBlankPageIsTold expects. Every other failure gets this
    // host's page, found by its 'own' element.
    QString NavigateErrorPage(WebBrowser&, const NavigateErrorInfo& error) override
    {
        if (error.failure == NavigateFailure::HttpStatus)
            return {};
        return QStringLiteral("<html><head><title>Own</title></head><body><p id='own'>own page</p></body></html>");
    }
};

} // namespace

// Each test builds a fresh WebBrowser, mostly with an EventLog whose lines read "<event> top|frame
// <path>", and checks the order of events by index.
class TestWebNavigation : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        // a.html links to b.html, and the pair serves as first and second history entries in
        // backAndForwardFollowTheCommandState.
        m_server.addPage(QStringLiteral("/a.html"), "<html><head><title>Page A</title></head><body>A "
                                "<a id='b' href='/b.html'>b</a></body></html>");
        m_server.addPage(QStringLiteral("/b.html"), "<html><head><title>Page B</title></head><body>B</body></html>");
        m_server.addPage(QStringLiteral("/blocked.html"), "<html><head><title>Blocked</title></head><body>no</body></html>");
        m_server.addPage(QStringLiteral("/frames.html"), "<html><head><title>Frames</title></head><body>"
                                     "<iframe src='/inner.html'></iframe></body></html>");
        m_server.addPage(QStringLiteral("/inner.html"), "<html><body>inner</body></html>");
        // late.html has a frame that can be pointed elsewhere after completion, and a fragment
        // target for samePageNavigationCompletes.
        m_server.addPage(QStringLiteral("/late.html"), "<html><head><title>Late</title></head><body>"
                                     "<iframe id='f' src='/inner.html'></iframe>"
                                     "<a id='jump' href='#part'>jump</a><div id='part'>part</div></body></html>");
        m_server.addPage(QStringLiteral("/inner2.html"), "<html><body>inner two</body></html>");
        // Answers with status 404 and a full HTML body, so the failure carries a page of the
        // server's own.
        m_server.route(QStringLiteral("/gone.html"),
                       orvtest::HttpResponse::withStatus(
                           404, "<html><head><title>Gone</title></head><body>This page was taken away.</body></html>",
                           "text/html"));
        // The script asks the window to close while the page loads, which raises WindowClosing.
        m_server.addPage(QStringLiteral("/close.html"), "<html><head><title>Closer</title></head><body>"
                                    "<script>window.close();</script></body></html>");
    }

    void navigateReportsEventsInOrder()
    {
        WebBrowser browser;
        EventLog log(browser);
        // Before any navigation the ready state is uninitialized; it must reach complete after
        // loadAndWait.
        QCOMPARE(browser.ReadyState(), READYSTATE_UNINITIALIZED);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));

        // indexOf gives -1 for a missing line, so the checks below require before >= 0 and then
        // strict order for each later event.
        const int before = log.indexOf(QStringLiteral("BeforeNavigate2 top /a.html"));
        const int navigated = log.indexOf(QStringLiteral("NavigateComplete2 top /a.html"));
        const int title = log.indexOf(QStringLiteral("TitleChange Page A"));
        const int complete = log.indexOf(QStringLiteral("DocumentComplete top /a.html"));
        QVERIFY2(before >= 0 && navigated > before && complete > navigated, qPrintable(log.lines.join('\n')));
        // The title change must only follow BeforeNavigate2; its position relative to completion
        // is left open.
        QVERIFY2(title > before, qPrintable(log.lines.join('\n')));
        QCOMPARE(browser.LocationURL(), m_server.url(QStringLiteral("/a.html")).toString());
        QCOMPARE(browser.LocationName(), QStringLiteral("Page A"));
        QCOMPARE(browser.ReadyState(), READYSTATE_COMPLETE);
        QVERIFY(!browser.Busy());
        QVERIFY(!browser.IsSecure());
    }

    // The page prepared with the engine's start is the next browser's, and behaves as any
    // other: its navigation is asked for and reported, a refusal sends nothing, and the browser
    // after it has a page of its own.
    void preparedPageServesTheNextBrowser_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("followed") << false;
        QTest::newRow("refused") << true;
    }
    void preparedPageServesTheNextBrowser()
    {
        QFETCH(bool, refuse);
        // The refused row uses blocked.html, the only path the handler below cancels.
        const QString path = refuse ? QStringLiteral("/blocked.html") : QStringLiteral("/a.html");
        // Counted before navigating, so the later comparison holds whatever earlier tests
        // requested.
        const qsizetype requestsBefore = m_server.requestsFor(path).size();
        // Prepared before the browser is constructed, so this browser is the one that takes the
        // prepared page.
        WebProfile::instance().prepareFirstPage();
        WebBrowser browser;
        connect(&browser, &WebBrowser::BeforeNavigate2, &browser, [](const NavigationInfo& info, bool* cancel) {
            *cancel = info.url.path() == QLatin1String("/blocked.html");
        });
        EventLog log(browser);
        if (refuse) {
            QSignalSpy asked(&browser, &WebBrowser::BeforeNavigate2);
            browser.Navigate(m_server.url(path));
            // Waiting for the question proves the cancel handler ran; loading b.html afterwards
            // gives a refused load time to leave traces.
            QVERIFY(asked.wait(orvtest::kSlowWorkMs));
            QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/b.html"))));
            QVERIFY2(!log.contains(QStringLiteral("NavigateComplete2 top /blocked.html")), qPrintable(log.lines.join('\n')));
            QCOMPARE(m_server.requestsFor(path).size(), requestsBefore);
            QCOMPARE(browser.LocationName(), QStringLiteral("Page B"));
        } else {
            QVERIFY(loadAndWait(browser, m_server.url(path)));
            const int before = log.indexOf(QStringLiteral("BeforeNavigate2 top /a.html"));
            const int complete = log.indexOf(QStringLiteral("DocumentComplete top /a.html"));
            QVERIFY2(before >= 0 && complete > before, qPrintable(log.lines.join('\n')));
            QCOMPARE(browser.LocationName(), QStringLiteral("Page A"));
        }
        // The engine's set-up of the page is no navigation of the browser's.
        QVERIFY2(!log.contains(QStringLiteral("BeforeNavigate2 top blank")) && !log.contains(QStringLiteral("DocumentComplete top blank")),
                 qPrintable(log.lines.join('\n')));
        // A positive process id shows the browser has a page process, whether its first navigation
        // was followed or refused.
        QVERIFY(browser.PageProcessId() > 0);

        // Created after the prepared page was taken, so it must get a page of its own without
        // disturbing the first browser.
        WebBrowser next;
        QVERIFY(loadAndWait(next, m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(next.LocationName(), QStringLiteral("Page B"));
        // Still its own page, not the next browser's.
        QCOMPARE(browser.LocationName(), refuse ? QStringLiteral("Page B") : QStringLiteral("Page A"));
    }

    // Refresh of a first page that never came in, stopped on its way or still on it, asks for
    // that page again and shows it; so on the page prepared with the engine's start too.
    void refreshOfAFirstPageThatNeverCame_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stopped") << false << true;
        QTest::newRow("stopped, prepared page") << true << true;
        QTest::newRow("on its way") << false << false;
        QTest::newRow("on its way, prepared page") << true << false;
    }
    void refreshOfAFirstPageThatNeverCame()
    {
        QFETCH(bool, prepared);
        QFETCH(bool, stopped);
        const QString path = QStringLiteral("/held.html");
        // Responses are held until releaseStalled, so requests are counted while no page ever
        // arrives. The route stays in place across rows, hence the per-row request count below.
        m_server.route(path, orvtest::HttpResponse::ok("<html><head><title>Held</title></head><body>held</body></html>")
                                 .answeringOnRelease());
        const QUrl held = m_server.url(path);
        if (prepared) {
            // Waiting for the signal ensures the browser built next takes a page that is already
            // prepared.
            QSignalSpy ready(&WebProfile::instance(), &WebProfile::firstPagePrepared);
            WebProfile::instance().prepareFirstPage();
            QVERIFY(ready.wait(orvtest::kSlowWorkMs));
        }
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        const int before = int(m_server.requestsFor(path).size());
        browser.Navigate(held.toString());
        // before + 1 is the first navigation's request; the refresh must add a second, before + 2.
        QVERIFY(m_server.waitForRequestsFor(path, before + 1));
        // Stop ends the held load; DownloadComplete confirms it ended before Refresh2 is called.
        if (stopped) {
            QSignalSpy ended(&browser, &WebBrowser::DownloadComplete);
            browser.Stop();
            QVERIFY(ended.wait(orvtest::kSlowWorkMs));
        }

        QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
        // No page ever committed, yet the refresh must request the held address again rather than
        // do nothing.
        browser.Refresh2(REFRESH_COMPLETELY);
        QVERIFY(m_server.waitForRequestsFor(path, before + 2));
        // Releasing answers the held requests, which lets the refreshed load complete.
        m_server.releaseStalled();
        // Waits for a top-level completion of the held address specifically, so no other
        // completion is taken for it.
        QVERIFY(browsertest::waitForTopLevel(done, held));
        QCOMPARE(browser.LocationURL(), held.toString());
        QCOMPARE(browser.LocationName(), QStringLiteral("Held"));
    }

    void cancelInBeforeNavigateStopsTheLoad()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));
        // Connected after the first load, so a.html is never refused; only blocked.html is.
        connect(&browser, &WebBrowser::BeforeNavigate2, &browser, [](const NavigationInfo& info, bool* cancel) {
            if (info.url.path() == QLatin1String("/blocked.html"))
                *cancel = true;
        });
        EventLog log(browser);
        QSignalSpy asked(&browser, &WebBrowser::BeforeNavigate2);
        browser.Navigate(m_server.url(QStringLiteral("/blocked.html")));
        // Waiting for BeforeNavigate2 ensures the refusal happened before the next navigation
        // starts.
        QVERIFY(asked.wait(orvtest::kSlowWorkMs));
        // A later navigation completes; the refused one left no trace on the way.
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(log.contains(QStringLiteral("BeforeNavigate2 top /blocked.html")));
        QVERIFY2(!log.contains(QStringLiteral("NavigateComplete2 top /blocked.html")), qPrintable(log.lines.join('\n')));
        QVERIFY(!log.contains(QStringLiteral("DocumentComplete top /blocked.html")));
        QVERIFY(!log.contains(QStringLiteral("NavigateError")));
        // The refusal happened before any request, so the server never saw one.
        QVERIFY(m_server.requestsFor(QStringLiteral("/blocked.html")).isEmpty());
        QCOMPARE(browser.LocationName(), QStringLiteral("Page B"));
    }

    // The engine asks nothing for the blank page; the control still reports its navigation.
    void blankPageIsReportedLikeAnyOther_data()
    {
        // fromPage loads a.html first; refuse cancels the blank navigation, which is then followed
        // by b.html.
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("new browser") << false << false;
        QTest::newRow("after a page") << true << false;
        QTest::newRow("refused") << true << true;
    }
    void blankPageIsReportedLikeAnyOther()
    {
        QFETCH(bool, fromPage);
        QFETCH(bool, refuse);
        WebBrowser browser;
        if (fromPage)
            QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));
        // Only about: addresses are cancelled, and only in the refuse row.
        connect(&browser, &WebBrowser::BeforeNavigate2, &browser, [refuse](const NavigationInfo& info, bool* cancel) {
            *cancel = refuse && info.url.scheme() == QLatin1String("about");
        });
        EventLog log(browser);
        QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
        browser.Navigate(QStringLiteral("about:blank"));
        // Checked at once, with no waiting, so the blank page's BeforeNavigate2 is raised within
        // Navigate itself.
        QVERIFY(log.contains(QStringLiteral("BeforeNavigate2 top blank")));
        if (refuse) {
            // A later page completes; the blank page came in between neither.
            QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/b.html"))));
            QVERIFY2(!log.contains(QStringLiteral("DocumentComplete top blank")), qPrintable(log.lines.join('\n')));
            QCOMPARE(browser.LocationName(), QStringLiteral("Page B"));
            return;
        }
        QVERIFY(browsertest::waitForTopLevel(done));
        const int navigated = log.indexOf(QStringLiteral("NavigateComplete2 top blank"));
        const int complete = log.indexOf(QStringLiteral("DocumentComplete top blank"));
        // BeforeNavigate2 is logged first, so NavigateComplete2 cannot be at index 0.
        QVERIFY2(navigated > 0 && complete > navigated, qPrintable(log.lines.join('\n')));
        QCOMPARE(browser.LocationURL(), QStringLiteral("about:blank"));
        QCOMPARE(browser.ReadyState(), READYSTATE_COMPLETE);
    }

    // A page the program writes stands for the address it is given, through its events, a
    // reload and a move back to it, until another page is loaded; its origin stays opaque.
    void writtenPageStandsForItsAddress()
    {
        WebBrowser browser;
        EventLog log(browser);
        QVERIFY(browsertest::show(browser));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));
        // Although the address is https, IsSecure stays false below because the content was
        // written, not fetched.
        const QUrl address(QStringLiteral("https://feeds.test/news.xml"));
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        // Cleared so that lines from a.html cannot satisfy the checks for the written page.
        log.lines.clear();
        browser.SetHtml(QStringLiteral("<html><head><title>Written</title></head><body>written</body></html>"), address);
        QVERIFY(browsertest::waitForTopLevel(pages));
        // The events carry the path of the given address, not about:blank.
        QVERIFY2(log.indexOf(QStringLiteral("BeforeNavigate2 top /news.xml")) >= 0, qPrintable(log.lines.join('\n')));
        QVERIFY2(log.indexOf(QStringLiteral("DocumentComplete top /news.xml")) >= 0, qPrintable(log.lines.join('\n')));
        // The first argument of DocumentComplete is the given address.
        QCOMPARE(pages.last().at(0).toUrl(), address);
        // The engine's stand-in title of a page without one never shows.
        QVERIFY2(!log.contains(QStringLiteral("TitleChange about:blank")), qPrintable(log.lines.join('\n')));
        QVERIFY(log.contains(QStringLiteral("TitleChange Written")));
        QVERIFY(browser.ShowsWrittenPage());
        QCOMPARE(browser.LocationURL(), address.toString());
        QCOMPARE(browser.LocationName(), QStringLiteral("Written"));
        QVERIFY(!browser.IsSecure());
        // The written page's origin is opaque, which String() renders as "null".
        QCOMPARE(browsertest::call(browser, QStringLiteral("return String(window.origin);")).toString(), QStringLiteral("null"));

        pages.clear();
        // Reloading rebuilds the written content rather than fetching the address; the body text
        // proves it.
        browser.Refresh();
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(pages.last().at(0).toUrl(), address);
        QCOMPARE(browser.LocationURL(), address.toString());
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.body.textContent;")).toString(),
                 QStringLiteral("written"));

        pages.clear();
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(!browser.ShowsWrittenPage());
        QCOMPARE(browser.LocationURL(), m_server.url(QStringLiteral("/b.html")).toString());
        // A page opened by loadAndWait counts as typed, while the GoBack below is reported as
        // BackForward.
        QCOMPARE(browser.CurrentNavigationKind(), NavigationKind::Typed);

        pages.clear();
        // Going back restores the written page and its address, not about:blank.
        browser.GoBack();
        QVERIFY(browsertest::waitForTopLevel(pages));
        QVERIFY(browser.ShowsWrittenPage());
        QCOMPARE(browser.LocationURL(), address.toString());
        QCOMPARE(browser.CurrentNavigationKind(), NavigationKind::BackForward);
    }

    void frameNavigationIsNotTopLevel()
    {
        WebBrowser browser;
        EventLog log(browser);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/frames.html"))));
        // Frame events are tagged "frame"; the frame must complete before the top-level document
        // does.
        const int frameStart = log.indexOf(QStringLiteral("BeforeNavigate2 frame /inner.html"));
        const int frameDone = log.indexOf(QStringLiteral("DocumentComplete frame /inner.html"));
        const int topDone = log.indexOf(QStringLiteral("DocumentComplete top /frames.html"));
        QVERIFY2(frameStart >= 0 && frameDone > frameStart && topDone > frameDone,
                 qPrintable(log.lines.join('\n')));
        // The frame's navigation is never reported as a top-level one.
        QVERIFY(!log.contains(QStringLiteral("BeforeNavigate2 top /inner.html")));
    }

    void frameNavigatingAfterThePageCompletes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("script");
        QTest::newRow("a frame of the page") << QStringLiteral("/late.html")
                                             << QStringLiteral("document.getElementById('f').src = '/inner2.html'; return 1;");
        // The page had no frame: its first one is told of all the same.
        QTest::newRow("a frame the page adds") << QStringLiteral("/a.html")
                                               << QStringLiteral("var f = document.createElement('iframe');"
                                                                 " f.src = '/inner2.html'; document.body.appendChild(f); return 1;");
    }

    void frameNavigatingAfterThePageCompletes()
    {
        QFETCH(QString, page);
        QFETCH(QString, script);
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(page)));
        EventLog log(browser);
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        // The script's answer is awaited, but the frame load it starts is not.
        browsertest::call(browser, script);
        // The call waits for the page's answer: the frame may complete meanwhile.
        QVERIFY2(!complete.isEmpty() || complete.wait(orvtest::kSlowWorkMs), qPrintable(log.lines.join('\n')));
        QVERIFY2(log.indexOf(QStringLiteral("BeforeNavigate2 frame /inner2.html")) >= 0, qPrintable(log.lines.join('\n')));
        // The first completion is the frame's, and its second argument is false, unlike a
        // top-level page.
        QCOMPARE(complete.first().at(0).toUrl(), m_server.url(QStringLiteral("/inner2.html")));
        QCOMPARE(complete.first().at(1).toBool(), false);
        // A frame loading after completion does not take the page's ready state back from
        // complete.
        QCOMPARE(browser.ReadyState(), READYSTATE_COMPLETE);
    }

    void samePageNavigationCompletes()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/late.html"))));
        EventLog log(browser);
        // Same document with only a fragment added, so no new document is loaded.
        QUrl part = m_server.url(QStringLiteral("/late.html"));
        part.setFragment(QStringLiteral("part"));
        QSignalSpy navigated(&browser, &WebBrowser::NavigateComplete2);
        browser.Navigate(part);
        // Only NavigateComplete2 is awaited; afterwards the browser must be idle and complete.
        QVERIFY2(navigated.wait(orvtest::kSlowWorkMs), qPrintable(log.lines.join('\n')));
        QCOMPARE(navigated.first().at(0).toUrl(), part);
        QCOMPARE(browser.LocationURL(), part.toString());
        QVERIFY(!browser.Busy());
        QCOMPARE(browser.ReadyState(), READYSTATE_COMPLETE);
    }

    void backAndForwardFollowTheCommandState()
    {
        WebBrowser browser;
        EventLog log(browser);
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));
        // There is no earlier entry after the first page, so going back is not yet possible.
        QVERIFY(!browser.CanGoBack());
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(browser.CanGoBack());
        QVERIFY(log.contains(QStringLiteral("CommandStateChange 2 1")));

        QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
        browser.GoBack();
        // GoBack completes asynchronously; the document completion marks arrival at Page A.
        QVERIFY(done.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browser.LocationName(), QStringLiteral("Page A"));
        // After going back, a forward entry exists.
        QVERIFY(browser.CanGoForward());
        QVERIFY(log.contains(QStringLiteral("CommandStateChange 1 1")));
    }

    void navigateErrorPrecedesCompletion()
    {
        WebBrowser browser;
        EventLog log(browser);
        // Nothing listens on the port of a server that was closed.
        QTcpServer closed;
        // Port 0 lets the system pick a free port; closing it leaves a port that refuses
        // connections.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        // loadAndWait still succeeds, because a completion follows the failed navigation.
        QVERIFY(loadAndWait(browser, QUrl(QStringLiteral("http://127.0.0.1:%1/x.html").arg(port))));
        QCOMPARE(errors.count(), 1);
        // The error is logged before the top-level DocumentComplete.
        QVERIFY(log.indexOf(QStringLiteral("NavigateError")) < log.indexOf(QStringLiteral("DocumentComplete top")));
    }

    // An address given while the engine still loads the blank page a new view starts with: the
    // blank page's end is not taken for the address's, whose failure is told and whose page the
    // host's takes the place of; a page the server sent is shown and told as its status.
    void failureRightAfterTheBlankPageIsTold_data()
    {
        // status is the NavigateFailure expected, stored as int for the data table.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("nothing listens") << true << int(NavigateFailure::ConnectionRefused);
        QTest::newRow("server's own page") << false << int(NavigateFailure::HttpStatus);
    }
    void failureRightAfterTheBlankPageIsTold()
    {
        QFETCH(bool, refused);
        QFETCH(int, status);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // The closed port is used only in the refused row; the other row uses the 404 page.
        const QUrl next = refused ? QUrl(QStringLiteral("http://127.0.0.1:%1/x.html").arg(closed.serverPort()))
                                  : m_server.url(QStringLiteral("/gone.html"));
        closed.close();
        ErrorPageHost host;
        // The browser uses ErrorPageHost, which decides which page replaces the failed one.
        WebBrowser browser(&host);
        QVERIFY(browsertest::show(browser));
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        // The user's address comes as soon as the blank page has begun loading.
        connect(&browser, &WebBrowser::DownloadBegin, &browser, [&browser, next] { browser.Navigate(next.toString()); },
                Qt::SingleShotConnection);
        // The blank page's DownloadBegin fires the single-shot handler above, which navigates to
        // next. The single-shot connection keeps next's own DownloadBegin from navigating again.
        browser.Navigate(QStringLiteral("about:blank"));
        // Waiting for completion of next specifically keeps the blank page's completion from
        // satisfying the wait.
        QVERIFY(browsertest::waitForTopLevel(pages, next));
        QCOMPARE(errors.count(), 1);
        const auto info = errors.at(0).at(0).value<NavigateErrorInfo>();
        QCOMPARE(info.url, next);
        QCOMPARE(int(info.failure), status);
        // The failed address stays the location even though the page shown comes from elsewhere.
        QCOMPARE(browser.LocationURL(), next.toString());
        // A refused connection shows the host's page; an HTTP status keeps the server's page
        // titled Gone.
        if (refused)
            QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return !!document.getElementById('own');")));
        else
            QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.title === 'Gone';")));
    }

    void httpErrorStatusIsReported()
    {
        WebBrowser browser;
        QSignalSpy errors(&browser, &WebBrowser::NavigateError);
        // missing.html was never added, so the server answers 404 and loadAndWait still sees a
        // completion.
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/missing.html"))));
        QCOMPARE(errors.count(), 1);
        const auto info = errors.at(0).at(0).value<NavigateErrorInfo>();
        QVERIFY(info.httpStatus);
        QCOMPARE(info.statusCode, 404);
    }

    void windowCloseRequestIsReported()
    {
        WebBrowser browser;
        // The page's script calls window.close() while loading, which must raise WindowClosing.
        QSignalSpy closing(&browser, &WebBrowser::WindowClosing);
        browser.Navigate(m_server.url(QStringLiteral("/close.html")));
        QVERIFY(closing.wait(orvtest::kSlowWorkMs));
    }

    void zoomIsAppliedToThePage()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/a.html"))));
        // At 150 % the page's devicePixelRatio becomes 1.5, which the script writes into the
        // title.
        browser.SetOpticalZoom(150);
        QCOMPARE(browser.OpticalZoom(), 150);
        QVariant ratio;
        QSignalSpy ready(&browser, &WebBrowser::TitleChange);
        browser.ExecScript(QStringLiteral("document.title = String(window.devicePixelRatio); document.title"),
                           [&ratio](const QVariant& value) { ratio = value; });
        // The title change is awaited instead of the script's callback, and LocationName then
        // reads the title.
        QVERIFY(ready.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browser.LocationName(), QStringLiteral("1.5"));
        // A zoom of 1000 is kept at 500.
        browser.SetOpticalZoom(1000);
        QCOMPARE(browser.OpticalZoom(), 500);
    }
};

ORV_TEST_MAIN(TestWebNavigation)
#include "tst_webnavigation.moc"
