// The process that runs a page ends under it (killed, crashed, out of memory): the control says
// how, and a Refresh brings the page back and draws it.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <signal.h>

using namespace orv::webcontrol;

Q_DECLARE_METATYPE(orv::webcontrol::PageEnd)

class TestPageProcess : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kRed =
        "<html><head><title>Red</title></head><body style='background:#ff0000'></body></html>";
    orvtest::HttpServer m_server;
    QAtomicInt m_hungryServed;

    // The page on screen, read back from the X server: red in the middle of the window. Until
    // the engine draws, the view shows white.
    static bool drawsRed(QWidget& window)
    {
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(50);
        for (const QDeadlineTimer deadline(orvtest::kSlowWorkMs); !deadline.hasExpired();) {
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 2);
            if (qRed(middle) >= 0xb0 && qGreen(middle) < 0x20 && qBlue(middle) < 0x20)
                return true;
            ticks.wait(orvtest::kSlowWorkMs);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        qRegisterMetaType<PageEnd>();
        // A page's script gets little memory, so that a page eating memory runs out soon (before
        // the engine starts, with the first page).
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --js-flags=--max-old-space-size=64");
        m_server.addPage(QStringLiteral("/red.html"), kRed);
        // Eats memory at its first load, red at the next.
        m_server.route(QStringLiteral("/hungry.html"), [this](const orvtest::HttpRequest&) {
            if (m_hungryServed.fetchAndAddRelaxed(1) > 0)
                return orvtest::HttpResponse::ok(kRed);
            return orvtest::HttpResponse::ok("<html><head><title>Hungry</title></head><body style='background:#ff0000'>"
                                             "<script>var kept = []; function eat() {"
                                             " for (var i = 0; i < 50; ++i) kept.push(new Array(100000).fill(i));"
                                             " setTimeout(eat, 0); } eat();</script></body></html>");
        });
    }

    void endedProcessIsToldAndRefreshDraws_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("signalNumber"); // sent to the page's process; 0: the page ends it
        QTest::addColumn<PageEnd>("how");
        QTest::newRow("killed") << "/red.html" << int(SIGKILL) << PageEnd::Killed;
        QTest::newRow("crashed") << "/red.html" << int(SIGSEGV) << PageEnd::Crashed;
        QTest::newRow("out of memory") << "/hungry.html" << 0 << PageEnd::OutOfMemory;
    }

    void endedProcessIsToldAndRefreshDraws()
    {
        QFETCH(QString, path);
        QFETCH(int, signalNumber);
        QFETCH(PageEnd, how);
        // As in a tab: the page's view inside a window of the program.
        browsertest::BrowserInWindow shown;
        QVERIFY(shown.show());
        QWidget& window = shown.window;
        WebBrowser& browser = shown.browser;
        const QUrl page = m_server.url(path);
        QSignalSpy ended(&browser, &WebBrowser::PageProcessEnded);
        browser.Navigate(page);
        QVERIFY(QTest::qWaitFor([&] { return browser.PageProcessId() > 0; }, orvtest::kSlowWorkMs));
        const qint64 pid = browser.PageProcessId();
        if (signalNumber != 0) {
            QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(complete, page));
            QVERIFY(drawsRed(window));
            QCOMPARE(::kill(pid_t(pid), signalNumber), 0);
        }
        // A page that ends its process itself may do so while the waits above run.
        QVERIFY(!ended.isEmpty() || ended.wait(60000));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).value<PageEnd>(), how);
        QCOMPARE(browser.EndedPageUrl(), page);

        // Refresh loads the page again in a new process, and it shows.
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        const int asked = m_server.requestsFor(path).size();
        browser.Refresh();
        QVERIFY(browsertest::waitForTopLevel(complete, page));
        QCOMPARE(m_server.requestsFor(path).size(), asked + 1);
        QVERIFY(browser.PageProcessId() > 0 && browser.PageProcessId() != pid);
        QVERIFY(drawsRed(window));
        QVERIFY(!browser.EndedPageUrl().isValid());
    }
};

ORV_TEST_MAIN_X11(TestPageProcess)
#include "tst_pageprocess.moc"
