// Find More Add-ons on real tabs: the gallery page opens in the active tab, or in a new tab when
// there is none.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "settings/ServiceAddresses.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mainframe_test;

class TestMainFrameAddonsWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        const QByteArray page = "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>page</body></html>";
        m_server.addPage(QStringLiteral("/start.html"), page);
        m_server.addPage(QStringLiteral("/addons/default.aspx"), page);
        QVERIFY(SetServiceAddress(ServiceAddress::AddonGallery,
                                  m_server.url(QStringLiteral("/addons/default.aspx")).toString()));
    }

    void findMoreAddons_data()
    {
        QTest::addColumn<bool>("tabBefore");
        QTest::newRow("no tab: a new one") << false;
        QTest::newRow("the active tab") << true;
    }

    void findMoreAddons()
    {
        QFETCH(bool, tabBefore);
        ShownFrame shown;
        QVERIFY(shown.created);
        if (tabBefore)
            QVERIFY(openTab(m_server.url(QStringLiteral("/start.html"))));
        COrvView* before = shown.activeView();

        shown.frame->SendMessage(WM_COMMAND, 42828);
        COrvView* view = shown.activeView();
        QVERIFY(view);
        QCOMPARE(int(shown.frame->MDIGetChildren().size()), 1);
        if (tabBefore)
            QCOMPARE(view, before);
        const QString gallery = m_server.url(QStringLiteral("/addons/default.aspx")).toString();
        if (view->GetOrvDoc()->GetUrl() != gallery) {
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(gallery)));
        }
        QCOMPARE(view->GetOrvDoc()->GetUrl(), gallery);
    }
};

ORV_TEST_MAIN(TestMainFrameAddonsWeb)
#include "tst_mainframe_addons_web.moc"
