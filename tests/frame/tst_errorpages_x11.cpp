// The program's own error page on a real X display, driven as a person drives it: a server that
// refused the connection listens again, and the page's advice, F5 or the Refresh button, loads the
// page at once, with the keyboard where typing the address and Enter left it.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "QuestionKeys.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "view/OrvView.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;

QString shownText(COrvView* view, const QString& id)
{
    return browsertest::call(*view->GetBrowserApp(),
                             QStringLiteral("var e = document.getElementById('%1'); return e ? e.textContent : '';").arg(id))
        .toString();
}

} // namespace

class TestErrorPagesX11 : public QObject
{
    Q_OBJECT

    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        mainframe_test::appWithTabs();
        mainframe_test::appWithTabs().AttachToEventLoop();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/one.html"), "<html><head><title>One</title></head><body>one</body></html>");
    }

    void refusedPageLoadsWhenReloadedAsItSays_data()
    {
        QTest::addColumn<bool>("typed");    // typed into the address box after another page, or the tab's first page
        QTest::addColumn<QString>("how");   // "F5" or "button"
        QTest::addColumn<int>("delayMs");   // between the keys typed
        QTest::newRow("typed, F5, a person's speed") << true << "F5" << 120;
        QTest::newRow("typed, F5, 20 ms a key") << true << "F5" << 20;
        QTest::newRow("typed, Refresh button") << true << "button" << 120;
        QTest::newRow("first page, F5") << false << "F5" << 0;
    }
    void refusedPageLoadsWhenReloadedAsItSays()
    {
        QFETCH(bool, typed);
        QFETCH(QString, how);
        QFETCH(int, delayMs);
        orvtest::HttpServer later;
        later.addPage(QStringLiteral("/later.html"), "<html><head><title>Later</title></head><body>later</body></html>");
        later.refuseConnections();
        const QUrl address = later.url(QStringLiteral("/later.html"));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        COrvView* view = nullptr;
        if (typed) {
            // Another page of the same host first: typing the address opens the list of matches.
            view = mainframe_test::openTab(m_server.url(QStringLiteral("/one.html")));
            QVERIFY(view);
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(orvtest::clickOnScreen(GetAddressCombo()->lineEdit()));
            // Typed while the program goes on reading its keys, so that it gets them at the
            // speed they are typed.
            QVERIFY(questionkeys::typeWhileRunning(questionkeys::Keys{{QStringLiteral("key"), QStringLiteral("ctrl+a")}}
                                                   + questionkeys::typing(address.toString() + u'\n', delayMs)));
            QVERIFY(browsertest::waitForTopLevel(done, address));
        } else {
            view = OpenUrlInTab(FALSE, address.toString(), FALSE, FALSE, TRUE);
            QVERIFY(view);
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(done, address));
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownText(view, QStringLiteral("headline")),
                                  QStringLiteral("The server at 127.0.0.1 refused the connection."), kWaitMs);
        QCOMPARE(shownText(view, QStringLiteral("retry")), QStringLiteral("Press F5 or reload the page to try again."));

        QVERIFY(later.acceptConnections());
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy done(&browser, &orv::webcontrol::WebBrowser::DocumentComplete);
        if (how == QLatin1String("F5")) {
            QVERIFY(orvtest::pressKey(QStringLiteral("F5")));
        } else {
            orv::toolkit::Control* refresh = run.frame->m_pNavigateBar->findControl(ID_VIEW_REFRESH);
            QVERIFY(refresh && refresh->widget());
            QTRY_VERIFY(refresh->widget()->isVisible());
            QVERIFY(orvtest::clickOnScreen(refresh->widget()));
        }
        QVERIFY(later.waitForRequestsFor(QStringLiteral("/later.html"), 1));
        QVERIFY(browsertest::waitForTopLevel(done, address));
        QTRY_COMPARE(browser.LocationName(), QStringLiteral("Later"));
    }
};

ORV_TEST_MAIN_X11(TestErrorPagesX11)
#include "tst_errorpages_x11.moc"
