// The Search pane in a real frame: a link of the search page that asks for a new window opens a
// tab whose address reads "Search Result" until its page arrives.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/ChildFrame.h"
#include "view/ExplorerBar.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

class TestSearchPaneWeb : public QObject
{
    Q_OBJECT

private:
    // Serves the result page. Its bodyStalled signal and releaseStalled let the test hold that
    // page back.
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The result page arrives only when the test lets it.
        m_server.route(QStringLiteral("/result.html"),
                       orvtest::HttpResponse::ok("<html><head><link rel=\"icon\" href=\"data:,\"><title>Found</title>"
                                                 "</head><body>" + QByteArray(100000, ' ') + "found</body></html>",
                                                 "text/html")
                           .stallingAfter(1000));
        // Search.htm is written into the config folder before appWithTabs. It holds one
        // block-sized link with target _blank, so a click at its centre asks for a new window.
        const QString config = GetConfigFolder();
        QVERIFY(QDir().mkpath(config));
        QFile page(config + QStringLiteral("Search.htm"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Search</title></head><body style=\"margin:0\"><a id=\"go\" target=\"_blank\" href=\""
                   + m_server.url(QStringLiteral("/result.html")).toEncoded()
                   + "\" style=\"display:block;width:80px;height:40px\">results</a></body></html>");
        page.close();
        mainframe_test::appWithTabs();
    }

    void newWindowOfTheSearchPageIsASearchResultTab()
    {
        g_Settings = FrameSettings();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        run.frame->SendMessage(WM_COMMAND, ID_VIEW_SEARCH);
        auto* bar = run.frame->findChild<CExplorerBar*>();
        QVERIFY(bar);
        QVERIFY(bar->Browser());
        orv::webcontrol::WebBrowser& search = *bar->Browser();
        // The test waits for DocumentComplete only when the page has not finished yet, because a
        // spy made after completion would never fire.
        if (search.ReadyState() != READYSTATE_COMPLETE) {
            QSignalSpy loaded(&search, &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(loaded.wait(orvtest::kSlowWorkMs));
        }
        QVERIFY(QTest::qWaitForWindowExposed(search.widget()));
        // The child count taken before the click lets the wait below detect exactly one new tab,
        // which is then taken as the last child.
        const int tabs = run.frame->MDIGetChildren().size();
        // The spy is made before the click, so a stall that happens while the new tab is still
        // opening is counted.
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);

        QTest::mouseClick(browsertest::inputWidget(search), Qt::LeftButton, {}, browsertest::centreOf(search, QStringLiteral("go")));
        QVERIFY(QTest::qWaitFor([&] { return run.frame->MDIGetChildren().size() == tabs + 1; }, orvtest::kSlowWorkMs));
        auto* child = dynamic_cast<CChildFrame*>(run.frame->MDIGetChildren().constLast());
        QVERIFY(child);
        auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
        QVERIFY(view);
        // While the response is held back, the new tab's document address reads as the placeholder
        // text.
        QCOMPARE(view->GetOrvDoc()->GetUrl(), QStringLiteral("Search Result"));

        // Once the page is there the tab follows its own navigation.
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The spy on done is set first, then the server is confirmed stalled and released, so the
        // DocumentComplete of the real page cannot be missed.
        QVERIFY(stalled.count() > 0 || stalled.wait(orvtest::kSlowWorkMs));
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done, m_server.url(QStringLiteral("/result.html"))));
        // After the page finishes, the document's address is the real URL.
        QCOMPARE(view->GetOrvDoc()->GetUrl(), m_server.url(QStringLiteral("/result.html")).toString());
    }
};

ORV_TEST_MAIN(TestSearchPaneWeb)
#include "tst_searchpane_web.moc"
