// A tab whose page process ends under it (killed, crashed, out of memory) on a real X display:
// the tab says how the page stopped, the window and the other tab live on, and F5 brings the page
// back on screen.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include "frame/MainFrame.h"
#include "view/OrvView.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QDeadlineTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <signal.h>

namespace {

constexpr const char* kRed = "<html><head><title>Red</title></head><body style='background:#ff0000'></body></html>";

// The middle of the view as the X server shows it is red.
bool viewShowsRed(QWidget* view)
{
    QTimer tick;
    QSignalSpy ticks(&tick, &QTimer::timeout);
    tick.start(50);
    for (const QDeadlineTimer deadline(orvtest::kSlowWorkMs); !deadline.hasExpired();) {
        const QPoint middle = view->mapTo(view->window(), view->rect().center());
        const QImage shot = view->screen()->grabWindow(view->window()->winId(), middle.x(), middle.y(), 1, 1).toImage();
        const QRgb pixel = shot.isNull() ? 0 : shot.pixel(0, 0);
        if (qRed(pixel) >= 0xb0 && qGreen(pixel) < 0x20 && qBlue(pixel) < 0x20)
            return true;
        ticks.wait(orvtest::kSlowWorkMs);
    }
    return false;
}

} // namespace

class TestPageProcessWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    QAtomicInt m_hungryServed;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        // A page's script gets little memory, so that a page eating memory runs out soon.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --js-flags=--max-old-space-size=64");
        m_server.addPage(QStringLiteral("/red.html"), kRed);
        m_server.addPage(QStringLiteral("/other.html"), "<html><head><title>Other</title></head><body>other</body></html>");
        // Eats memory at its first load, red at the next.
        m_server.route(QStringLiteral("/hungry.html"), [this](const orvtest::HttpRequest&) {
            if (m_hungryServed.fetchAndAddRelaxed(1) > 0)
                return orvtest::HttpResponse::ok(kRed);
            return orvtest::HttpResponse::ok("<html><head><title>Red</title></head><body style='background:#ff0000'>"
                                             "<script>var kept = []; function eat() {"
                                             " for (var i = 0; i < 50; ++i) kept.push(new Array(100000).fill(i));"
                                             " setTimeout(eat, 0); } eat();</script></body></html>");
        });
        mainframe_test::appWithTabs();
    }

    void endedPageSaysSoAndReloadsWithF5_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("signalNumber"); // sent to the page's process; 0: the page ends it
        QTest::addColumn<QString>("message");
        QTest::newRow("killed") << "/red.html" << int(SIGKILL) << "This page has stopped: its process was killed.";
        QTest::newRow("crashed") << "/red.html" << int(SIGSEGV) << "This page has stopped: it crashed.";
        QTest::newRow("out of memory") << "/hungry.html" << 0 << "This page has stopped: it ran out of memory.";
    }

    void endedPageSaysSoAndReloadsWithF5()
    {
        QFETCH(QString, path);
        QFETCH(int, signalNumber);
        QFETCH(QString, message);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // The other tab's page is of another site, so it runs in a process of its own.
        QUrl other = m_server.url(QStringLiteral("/other.html"));
        other.setHost(QStringLiteral("localhost"));
        COrvView* otherView = mainframe_test::openTab(other);
        QVERIFY(otherView);
        const QUrl page = m_server.url(path);
        COrvView* view = nullptr;
        if (signalNumber != 0) {
            view = mainframe_test::openTab(page);
            QVERIFY(view);
            QVERIFY(viewShowsRed(view));
        } else {
            view = OpenUrlInTab(FALSE, page.toString(), FALSE, FALSE, TRUE);
            QVERIFY(view);
        }
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        // The completions seen when the process ended: the tab's own page comes after them.
        QSignalSpy complete(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        int completeAtEnd = -1;
        connect(&browser, &orv::webcontrol::WebBrowser::PageProcessEnded, this,
                [&] { completeAtEnd = int(complete.size()); });
        QVERIFY(QTest::qWaitFor([&] { return browser.PageProcessId() > 0; }, orvtest::kSlowWorkMs));
        const qint64 pid = browser.PageProcessId();
        const qint64 otherPid = otherView->GetBrowserApp()->PageProcessId();
        QVERIFY(otherPid > 0 && otherPid != pid);
        if (signalNumber != 0)
            QCOMPARE(::kill(pid_t(pid), signalNumber), 0);

        // The tab shows what happened, under the page's address.
        while (completeAtEnd < 0 || complete.size() <= completeAtEnd)
            QVERIFY(complete.wait(60000));
        QCOMPARE(complete.last().at(0).toUrl(), page);
        QVERIFY(browser.ShowsWrittenPage());
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.getElementById('ended').textContent;"))
                     .toString(),
                 message);
        QCOMPARE(browser.LocationURL(), page.toString());
        // The window and the other tab live on.
        QCOMPARE(run.frame->GetTabCount(), 2);
        QCOMPARE(otherView->GetBrowserApp()->PageProcessId(), otherPid);
        QCOMPARE(browsertest::call(*otherView->GetBrowserApp(), QStringLiteral("return document.title;")).toString(),
                 QStringLiteral("Other"));

        // F5 loads the page again, and it shows.
        complete.clear();
        const int asked = m_server.requestsFor(path).size();
        QVERIFY(QTest::qWaitFor([&] { return run.frame->isActiveWindow(); }, orvtest::kSlowWorkMs));
        QTest::keyClick(run.frame->windowHandle(), Qt::Key_F5);
        QVERIFY(browsertest::waitForTopLevel(complete, page));
        QCOMPARE(m_server.requestsFor(path).size(), asked + 1);
        QVERIFY(!browser.ShowsWrittenPage());
        QVERIFY(viewShowsRed(view));
    }
};

ORV_TEST_MAIN_X11(TestPageProcessWeb)
#include "tst_pageprocess_web.moc"
