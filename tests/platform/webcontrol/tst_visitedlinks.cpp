// A link to a visited page is drawn as visited until the browsing history is deleted. Scripts
// cannot see a link's visited state, so it is read from the screen.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "platform/webcontrol/UrlHistory.h"
#include "platform/webcontrol/WebBrowser.h"

#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include <QtTest>

#include <QScreen>
#include <QTimer>
#include <QWindow>

using orv::webcontrol::UrlHistory;
using orv::webcontrol::WebBrowser;

class TestVisitedLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/target.html"), "<html><body>target</body></html>");
        // The link fills the page: blue while unvisited, red once visited.
        m_server.addPage(QStringLiteral("/links.html"),
                         "<html><head><style>body{margin:0}"
                         "a{display:block;width:100vw;height:100vh}"
                         "a:link{background-color:#0000c0}a:visited{background-color:#c00000}"
                         "</style></head><body><a href=\"/target.html\"></a></body></html>");
    }

    void deletedHistoryLeavesNoLinkVisited()
    {
        browsertest::BrowserInWindow shown;
        QVERIFY(shown.show());
        QVERIFY(browsertest::loadAndWait(shown.browser, m_server.url(QStringLiteral("/target.html"))));
        QVERIFY(browsertest::loadAndWait(shown.browser, m_server.url(QStringLiteral("/links.html"))));
        QVERIFY2(waitForMiddle(shown.window, isRed), "the visited link was never drawn as visited");

        UrlHistory::shared().clear();
        QVERIFY(browsertest::loadAndWait(shown.browser, m_server.url(QStringLiteral("/links.html"))));
        QVERIFY2(waitForMiddle(shown.window, isBlue), "the link still shows as visited");
    }

private:
    static bool isRed(QRgb pixel) { return qRed(pixel) >= 0xb0 && qGreen(pixel) < 0x20 && qBlue(pixel) < 0x20; }
    static bool isBlue(QRgb pixel) { return qRed(pixel) < 0x20 && qGreen(pixel) < 0x20 && qBlue(pixel) >= 0xb0; }

    // The engine marks links visited on its own time: the screen is read until it shows the colour.
    static bool waitForMiddle(QWidget& window, bool (*wanted)(QRgb))
    {
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(50);
        for (int i = 0; i < 600; ++i) {
            if (!ticks.wait(1000))
                return false;
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            if (wanted(shot.pixel(shot.width() / 2, shot.height() / 2)))
                return true;
        }
        return false;
    }

    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN_X11(TestVisitedLinks)
#include "tst_visitedlinks.moc"
