// Navigation starts a tab refuses or turns elsewhere, on the real engine: a locked tab opens a
// clicked link in a new tab and keeps its page, a video-site catalogue (".seq") never loads.

#include "ViewTestKit.h"

#include "settings/FrameSettings.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

class TestViewNavigation : public QObject
{
    Q_OBJECT

private:
    // One server serves every test in the class, so pages registered in initTestCase remain for
    // every row and every test.
    orvtest::HttpServer m_server;
    // Made in init and destroyed in cleanup, so each test starts with a fresh frame; tabCount
    // dereferences it and is only valid between those two calls.
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

    int tabCount() const { return int(m_tabs->frame->MDIGetChildren().size()); }

    // Title and body are pasted in unescaped, so callers pass raw HTML; the icon link points at an
    // empty data address rather than the server.
    static QByteArray page(const QByteArray& title, const QByteArray& body = {})
    {
        return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
               + "</body></html>";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The link and the submit button are given large sizes so that centreOf lands a mouse
        // click on the element itself.
        m_server.addPage(QStringLiteral("/locked.html"),
                         page("Locked", "<a id=\"link\" href=\"/next.html\" style=\"font-size:40px\">next</a>"
                                        "<form action=\"/next.html\"><input id=\"send\" type=\"submit\" value=\"send\""
                                        " style=\"width:200px;height:60px\"></form>"));
        m_server.addPage(QStringLiteral("/next.html"), page("Next"));
        // Any path not registered, such as /after.html or a .seq address, is answered with a page
        // titled Any; the request log then shows whether such an address was ever fetched.
        m_server.setFallback([](const orvtest::HttpRequest&) { return orvtest::HttpResponse::ok(page("Any")); });
    }

    void init()
    {
        // Global frame settings are reset so that a setting changed by one test does not carry
        // into the next.
        g_Settings = FrameSettings();
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        // The fixture's window must be exposed before synthetic clicks can reach the page.
        QVERIFY(m_tabs->exposed);
    }
    void cleanup()
    {
        m_tabs.reset();
        // An empty function goes to SetTickClock after the tabs are gone, so a clock that
        // lockedTab froze does not carry into later tests.
        COrvView::SetTickClock({});
    }

    void lockedTab_data()
    {
        // Each row names the element to click; only the link is expected to move into a new tab,
        // while the form's submission stays in the locked tab.
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("newTab");
        QTest::newRow("a link opens in a new tab") << QStringLiteral("link") << true;
        QTest::newRow("a form stays in the tab") << QStringLiteral("send") << false;
    }

    void lockedTab()
    {
        QFETCH(QString, element);
        QFETCH(bool, newTab);
        const QString locked = m_server.url(QStringLiteral("/locked.html")).toString();
        const QString next = m_server.url(QStringLiteral("/next.html")).toString();
        // The clock stands still: the navigation comes within 600 ms of the click however busy the
        // machine is.
        COrvView::SetTickClock([] { return DWORD(5000); });
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, QUrl(locked)));
        // The lock is set only after the page has finished loading, so it governs the click's
        // navigation and not the first load.
        view->m_bLocked = TRUE;
        // Both spies are attached before the click so that no signal raised during the click is
        // missed.
        QSignalSpy starts(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::BeforeNavigate2);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, {}, viewtest::centreOf(view, element));
        if (!newTab) {
            QVERIFY(browsertest::waitForTopLevel(done));
            QCOMPARE(tabCount(), 1);
            // startsWith rather than equality: a GET form with no named field may add an empty
            // query, as in next.html?.
            QVERIFY(view->GetOrvDoc()->GetUrl().startsWith(next));
            return;
        }
        // The signal may already have fired while mouseClick processed events, in which case wait
        // times out although the spy holds it; the second check covers that.
        QVERIFY(starts.wait(orvtest::kSlowWorkMs) || !starts.isEmpty());
        QCOMPARE(tabCount(), 2);
        // The newest MDI child is the tab that the click opened.
        auto* opened = dynamic_cast<COrvView*>(m_tabs->frame->MDIGetChildren().last()->GetActiveView());
        QVERIFY(opened && opened != view);
        // The new tab carries the target address before its load has finished.
        QCOMPARE(opened->GetOrvDoc()->GetUrl(), next);
        QSignalSpy openedDone(opened->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(openedDone));
        QCOMPARE(opened->GetDocument()->GetTitle(), QStringLiteral("Next"));
        // The locked tab kept its page and never started to leave it.
        QCOMPARE(view->GetBrowserApp()->LocationURL(), locked);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), locked);
        QCOMPARE(view->m_history.m_arrHistory, QStringList{locked});
        // The locked tab still holds 3, the stage of a finished page, with no navigation pending
        // and no DocumentComplete raised.
        QCOMPARE(view->m_nLoadStage, 3);
        QCOMPARE(view->m_nPendingNavigations, 0);
        QVERIFY(done.isEmpty());
    }

    void lockedTabWithoutARecentClickNavigates()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/locked.html"))));
        view->m_bLocked = TRUE;
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The script runs with no click beforehand and with the real clock, so the lock lets the
        // navigation happen in place and no tab is added.
        viewtest::call(view, QStringLiteral("location.href = '/next.html'; return 1;"));
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(tabCount(), 1);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), m_server.url(QStringLiteral("/next.html")).toString());
    }

    void catalogueAddressesAreCancelled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancelled");
        // The rows show that the match ignores case, can sit anywhere after the first character,
        // and can fall in the query; sequel.html contains seq but not .seq, so it loads.
        QTest::newRow("a catalogue") << QStringLiteral("/VideoSearch.seq") << true;
        QTest::newRow("in capitals") << QStringLiteral("/LIST.SEQ") << true;
        QTest::newRow("anywhere after the first character") << QStringLiteral("/a.seq.html") << true;
        QTest::newRow("in the query") << QStringLiteral("/page.html?file=x.seq") << true;
        QTest::newRow("an ordinary page") << QStringLiteral("/sequel.html") << false;
    }

    void catalogueAddressesAreCancelled()
    {
        QFETCH(QString, path);
        QFETCH(bool, cancelled);
        const QString first = m_server.url(QStringLiteral("/next.html")).toString();
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, QUrl(first)));
        // The log is cleared so that it holds only the requests made after the first page.
        m_server.clearRequests();
        QSignalSpy starts(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::BeforeNavigate2);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        const QUrl target = m_server.url(path);
        // Navigate2 on the view, not on the engine, sends the address through the view's own
        // refusal check.
        view->Navigate2(target.toString());
        if (!cancelled) {
            QVERIFY(browsertest::waitForTopLevel(done));
            QCOMPARE(view->GetOrvDoc()->GetUrl(), target.toString());
            return;
        }
        // A refused address still raises BeforeNavigate2, which is what the test waits for.
        QVERIFY(starts.wait(orvtest::kSlowWorkMs) || !starts.isEmpty());
        // Refused before anything of a load began: the tab is on its page and not loading.
        QCOMPARE(view->m_nLoadStage, 3);
        QCOMPARE(view->m_strNavigatingUrl, first);
        QCOMPARE(view->m_nPendingNavigations, 0);

        // The next page loads as usual, and the catalogue was never asked for.
        const QUrl after = m_server.url(QStringLiteral("/after.html"));
        // /after.html comes from the fallback page; this load proves the tab still navigates
        // normally after a refusal.
        QVERIFY(browsertest::loadAndWait(*view->GetBrowserApp(), after));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), after.toString());
        // History holds only the two loaded pages; the refused address never entered it.
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{first, after.toString()}));
        for (const orvtest::HttpRequest& request : m_server.requests())
            QVERIFY2(!request.target.toLower().contains(".seq"), request.target.constData());
    }
};

ORV_TEST_MAIN(TestViewNavigation)
#include "tst_viewnavigation.moc"
