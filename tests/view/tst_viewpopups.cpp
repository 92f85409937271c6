// Windows that pages open, on the real engine: refused without a click, opened as a new tab
// after a real click, or in a window of its own when pop-ups open outside the tabs, let through
// for a listed site.

#include "ViewTestKit.h"

#include "settings/FrameSettings.h"
#include "view/PopupExceptions.h"
#include "view/PopupWindow.h"
#include "view/ViewSettings.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

class TestViewPopups : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    // Recreated in init and reset in cleanup, so each test starts with exactly one tab and no
    // pop-up windows.
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

    int tabCount() const { return int(m_tabs->frame->MDIGetChildren().size()); }

    // Opens the page that calls window.open while it loads (no user action) in a new tab.
    COrvView* openAutoPage()
    {
        // The view comes back at once; the window request may come later, during the page's load.
        COrvView* view = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/auto.html")).toString(), FALSE, FALSE, TRUE);
        if (!view)
            return nullptr;
        // The spy is attached straight after the tab opens so it catches the script's window.open;
        // a null return makes the caller's QVERIFY fail instead of counting tabs before the
        // request came.
        QSignalSpy asked(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NewWindow3);
        return asked.wait(orvtest::kSlowWorkMs) ? view : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The open button and the link are sized so that left and middle clicks land on them; both
        // open /popped.html.
        m_server.addPage(QStringLiteral("/opener.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Opener</title></head><body>"
                         "<button id=\"open\" style=\"width:200px;height:80px\""
                         " onclick=\"window.open('/popped.html')\">open</button>"
                         "<button id=\"auto\" onclick=\"window.open('/popped.html')\">auto</button>"
                         "<a id=\"link\" href=\"/popped.html\" style=\"display:block;width:200px;height:80px\">link</a>"
                         "</body></html>");
        // The inline script calls window.open during the load with no user action, the case the
        // pop-up rule refuses.
        m_server.addPage(QStringLiteral("/auto.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Auto</title></head><body>"
                         "<script>window.open('/popped.html');</script></body></html>");
        m_server.addPage(QStringLiteral("/popped.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Popped</title></head></html>");
    }

    void init()
    {
        // All three globals are reset so that settings and exception lists from one test do not
        // reach the next.
        g_ViewSettings = ViewSettings();
        g_Settings = FrameSettings();
        g_PopupExceptions.clear();
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        QVERIFY(m_tabs->exposed);
    }
    void cleanup()
    {
        m_tabs.reset();
        g_PopupExceptions.clear();
        COrvView::SetTickClock({});
    }

    void windowWithoutClickOpensNoTab()
    {
        // openAutoPage already proves the window was asked for, so a count of one tab means the
        // request was refused.
        QVERIFY(openAutoPage());
        QCOMPARE(tabCount(), 1);
    }

    void windowAfterARealClickOpensATab()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/opener.html"))));
        QSignalSpy asked(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NewWindow3);
        QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, {}, viewtest::centreOf(view, QStringLiteral("open")));
        QVERIFY(asked.wait(orvtest::kSlowWorkMs));
        QCOMPARE(tabCount(), 2);
        auto* popped = dynamic_cast<COrvView*>(m_tabs->frame->MDIGetChildren().last()->GetActiveView());
        QVERIFY(popped);
        // The flag is set while the new tab loads and cleared once its document completes, as the
        // final check shows.
        QVERIFY(popped->m_bOpenedAsPopup);
        QSignalSpy done(popped->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(popped->GetDocument()->GetTitle(), QStringLiteral("Popped"));
        QCOMPARE(popped->GetOrvDoc()->GetUrl(), m_server.url(QStringLiteral("/popped.html")).toString());
        QVERIFY(!popped->m_bOpenedAsPopup);
    }

    // A middle click on a link is the user's own click: the tab it opens passes the pop-up rule
    // with no other click before it.
    void middleClickOnALinkOpensItsTab()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/opener.html"))));
        QSignalSpy asked(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NewWindow3);
        QTest::mouseClick(viewtest::inputWidget(view), Qt::MiddleButton, {}, viewtest::centreOf(view, QStringLiteral("link")));
        // A fixed 20 s wait is used here instead of kSlowWorkMs.
        QVERIFY(asked.wait(20000));
        QCOMPARE(tabCount(), 2);
        auto* opened = dynamic_cast<COrvView*>(m_tabs->frame->MDIGetChildren().last()->GetActiveView());
        QVERIFY(opened);
        QSignalSpy done(opened->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(opened->GetOrvDoc()->GetUrl(), m_server.url(QStringLiteral("/popped.html")).toString());
    }

    void openPopupsChoosesWhereAWindowOpens_data()
    {
        QTest::addColumn<int>("openPopups");
        QTest::addColumn<bool>("click");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("windows");
        // OpenPopups 0 opens windows as tabs and 1 as separate windows; without a click neither a
        // tab nor a window appears, so the rule applies in both modes.
        QTest::newRow("in tabs, after a click") << 0 << true << 2 << 0;
        QTest::newRow("in tabs, without a click") << 0 << false << 1 << 0;
        QTest::newRow("in windows, after a click") << 1 << true << 1 << 1;
        QTest::newRow("in windows, without a click") << 1 << false << 1 << 0;
    }

    void openPopupsChoosesWhereAWindowOpens()
    {
        QFETCH(int, openPopups);
        QFETCH(bool, click);
        QFETCH(int, tabs);
        QFETCH(int, windows);
        // The setting is changed before the page opens so that it holds when the window is
        // requested.
        g_Settings.OpenPopups = openPopups;
        if (click) {
            COrvView* view = nullptr;
            QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/opener.html"))));
            QSignalSpy asked(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NewWindow3);
            QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, {}, viewtest::centreOf(view, QStringLiteral("open")));
            QVERIFY(asked.wait(orvtest::kSlowWorkMs));
        } else {
            QVERIFY(openAutoPage());
        }
        QCOMPARE(tabCount(), tabs);
        // Pop-up windows are found as CPopupWindow children of the frame; in window mode the tab
        // count stays at one.
        const QList<CPopupWindow*> opened = m_tabs->frame->findChildren<CPopupWindow*>();
        QCOMPARE(int(opened.size()), windows);
        if (opened.isEmpty())
            return;
        CPopupWindow* popup = opened.first();
        // isWindow shows the pop-up is a top-level window and not embedded in the frame.
        QVERIFY(popup->isWindow());
        QVERIFY(popup->isVisible());
        QSignalSpy done(popup->browser(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(popup->browser()->LocationURL(), m_server.url(QStringLiteral("/popped.html")).toString());
        QCOMPARE(popup->windowTitle(), QStringLiteral("Popped"));
    }

    void listedSitePassesWithoutClick()
    {
        g_PopupExceptions = {QStringLiteral("127.0.0.1")};
        QVERIFY(openAutoPage());
        QCOMPARE(tabCount(), 2);
    }

    void filterAllOffLetsEveryWindowThrough()
    {
        // With FilterAll at 0 the click rule is not applied, and the window opens as a tab.
        g_ViewSettings.FilterAll = 0;
        QVERIFY(openAutoPage());
        QCOMPARE(tabCount(), 2);
    }

    void clickTooLongAgoIsRefused()
    {
        // The start is 4096 ticks before the 32-bit counter wraps; adding 5000 gives 904, so the 5
        // s gap is only seen with wrapping arithmetic.
        DWORD now = 0xFFFFF000u; // the clock wraps during the test
        COrvView::SetTickClock([&] { return now; });
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/opener.html"))));
        QSignalSpy asked(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NewWindow3);
        // The press counts as the click; the page opens its window at the release, which the
        // clock puts 5 s later.
        const QPoint button = viewtest::centreOf(view, QStringLiteral("open"));
        QTest::mousePress(viewtest::inputWidget(view), Qt::LeftButton, {}, button);
        // The press alone records the click tick, before the page receives the release.
        QCOMPARE(view->m_dwLeftClickTick, DWORD(0xFFFFF000u));
        now += 5000;
        QTest::mouseRelease(viewtest::inputWidget(view), Qt::LeftButton, {}, button);
        QVERIFY(asked.wait(orvtest::kSlowWorkMs));
        // Five seconds after a click on a button, not a link, is past the allowed time, so no tab
        // opens.
        QCOMPARE(tabCount(), 1);
        // After the refusal the view's recorded left-click tick is back to 0.
        QCOMPARE(view->m_dwLeftClickTick, DWORD(0));
    }
};

ORV_TEST_MAIN(TestViewPopups)
#include "tst_viewpopups.moc"
