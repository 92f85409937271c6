// Browsing in tabs on the real engine: an address opened in a tab loads and names the tab and
// the main window, links, back and forward through the tab's own history and the error pages in
// it, frames, the zoom reset and the site icon cache.

#include "ViewTestKit.h"

#include "view/SiteIcon.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QFile>
#include <QTcpServer>

// One server for the whole class holds linked pages, a framed page, a red PNG favicon and 404
// pages of three lengths. Each slot gets a fresh tabs fixture.
class TestViewBrowsing : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

    // Wraps a title and an optional body into a minimal HTML page.
    static QByteArray page(const QByteArray& title, const QByteArray& body = {})
    {
        // The data icon keeps the engine from asking for /favicon.ico itself.
        return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body>" + body
               + "</body></html>";
    }

    // Because every page carries a data: icon, requests for /favicon.ico here come from the
    // program's own icon fetch and not from the engine.
    int iconFetches() const { return int(m_server.requestsFor(QStringLiteral("/favicon.ico")).size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"),
                         page("Page A", "<a id=\"link\" href=\"/b.html\" style=\"font-size:40px\">to B</a>"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
        m_server.addPage(QStringLiteral("/framed.html"),
                         page("Framed", "<iframe id=\"f\" src=\"/inner1.html\"></iframe>"));
        m_server.addPage(QStringLiteral("/inner1.html"), page("Inner 1"));
        m_server.addPage(QStringLiteral("/inner2.html"), page("Inner 2"));
        m_server.route(QStringLiteral("/favicon.ico"), orvtest::HttpResponse::ok(orvtest::redPng(16, 16), "image/png"));
        // A site's pages with links to missing pages: its server answers with its own page of
        // the error, long, short or empty.
        m_server.addPage(QStringLiteral("/guide.html"),
                         page("Guide", "<a id=\"long\" href=\"/gone-long.html\" style=\"font-size:40px\">long</a> "
                                       "<a id=\"short\" href=\"/gone-short.html\" style=\"font-size:40px\">short</a> "
                                       "<a id=\"empty\" href=\"/gone-empty.html\" style=\"font-size:40px\">empty</a>"));
        // The long 404 body repeats a sentence 40 times, the short one has a title and two words,
        // and the empty one has no body at all.
        m_server.route(QStringLiteral("/gone-long.html"),
                       orvtest::HttpResponse::withStatus(
                           404, page("Not Found", QByteArray("The page you asked for is not here. ").repeated(40)),
                           "text/html"));
        m_server.route(QStringLiteral("/gone-short.html"),
                       orvtest::HttpResponse::withStatus(404, page("Nope", "Not found"), "text/html"));
        m_server.route(QStringLiteral("/gone-empty.html"), orvtest::HttpResponse::withStatus(404, {}, "text/html"));
    }

    void init()
    {
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        QVERIFY(m_tabs->exposed);
    }
    void cleanup() { m_tabs.reset(); }

    void openedAddressLoadsAndNamesTabAndCaption()
    {
        COrvView* view = nullptr;
        const QUrl url = m_server.url(QStringLiteral("/a.html"));
        QVERIFY(viewtest::openAndWait(view, TRUE, url));
        QCOMPARE(m_tabs->frame->MDIGetChildren().size(), 1);
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page A"));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), url.toString());
        QCOMPARE(m_tabs->frame->GetWindowText(), QStringLiteral("Page A - Orvella"));
        QCOMPARE(view->m_nLoadStage, 3);
        // One load gives exactly one history entry, the address as opened.
        QCOMPARE(view->m_history.m_arrHistory, QStringList{url.toString()});

        // Reuse opens in the same tab.
        QVERIFY(viewtest::openAndWait(view, TRUE, m_server.url(QStringLiteral("/c.html"))));
        // The second address replaces the page in the existing tab, so the count stays at one.
        QCOMPARE(m_tabs->frame->MDIGetChildren().size(), 1);
        QCOMPARE(m_tabs->frame->GetWindowText(), QStringLiteral("Page C - Orvella"));
    }

    void typedAddressLoadsInTheActiveTab()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/c.html"))));
        QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        const QUrl a = m_server.url(QStringLiteral("/a.html"));
        // The typed address is padded with spaces, which must be trimmed before it is opened.
        QVERIFY(OpenTypedAddress(QStringLiteral("  ") + a.toString() + QStringLiteral(" "), {}, nullptr));
        // The wait ends at a top-level DocumentComplete, so frame loads do not end it early.
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(m_tabs->frame->MDIGetChildren().size(), 1);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), a.toString());
        QCOMPARE(m_tabs->frame->GetWindowText(), QStringLiteral("Page A - Orvella"));
    }

    void typedLocalPathOpensTheFile()
    {
        // The file name contains a space, so it must survive conversion to a file URL; toLocalFile
        // turns the URL back into a path for the comparison.
        const QString path = orvtest::TestEnvironment::instance()->home() + QStringLiteral("/local page.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page("Local"));
        file.close();
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/c.html"))));
        QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(OpenTypedAddress(path, {}, nullptr));
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Local"));
        QCOMPARE(QUrl(view->GetBrowserApp()->LocationURL()).toLocalFile(), path);
    }

    void linkIsFollowedAndBackForwardUseTheTabHistory()
    {
        COrvView* view = nullptr;
        const QUrl a = m_server.url(QStringLiteral("/a.html"));
        const QUrl b = m_server.url(QStringLiteral("/b.html"));
        QVERIFY(viewtest::openAndWait(view, FALSE, a));
        QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The link is set in 40px type so its centre is an easy target; the click is sent to the
        // view's input widget at that point.
        QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, {}, viewtest::centreOf(view, QStringLiteral("link")));
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), b.toString());
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Page B"));
        QCOMPARE(view->m_history.m_arrHistory, (QStringList{a.toString(), b.toString()}));

        // Clearing the spy means the next wait sees only the Back navigation.
        pages.clear();
        view->SendMessage(WM_COMMAND, ID_GO_BACK);
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), a.toString());
        QCOMPARE(m_tabs->frame->GetWindowText(), QStringLiteral("Page A - Orvella"));
        // Back moves the position to 0 but keeps both entries, which is what lets Forward return
        // to b.
        QCOMPARE(view->m_history.m_nHistoryPos, 0);
        QCOMPARE(view->m_history.count(), 2);

        pages.clear();
        view->SendMessage(WM_COMMAND, ID_GO_FORWARD);
        QVERIFY(browsertest::waitForTopLevel(pages));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), b.toString());
        QCOMPARE(view->m_history.m_nHistoryPos, 1);
    }

    // A page the server sent with an error status is where the tab went: Back returns to the
    // page with the link, Forward to the server's page again. The error page of a page that never
    // came is no entry: Back returns to the page shown before it.
    void errorPagesInTheTabHistory_data()
    {
        // Each of the server's error pages is reached both by link and by typing. Only the row
        // where nothing listens expects no history entry.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("isEntry");
        for (const char* kind : {"long", "short", "empty"}) {
            QTest::addRow("server's %s page, link", kind) << QString::fromLatin1(kind) << false << true;
            QTest::addRow("server's %s page, typed", kind) << QString::fromLatin1(kind) << true << true;
        }
        QTest::newRow("nothing listens, typed") << QString() << true << false;
    }
    void errorPagesInTheTabHistory()
    {
        QFETCH(QString, missing);
        QFETCH(bool, typed);
        QFETCH(bool, isEntry);
        // Listening on port 0 and then closing gives a local port that this test no longer listens
        // on, for the row where no server answers.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl gone = missing.isEmpty() ? QUrl(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(closed.serverPort()))
                                            : m_server.url(QStringLiteral("/gone-%1.html").arg(missing));
        closed.close();
        const QUrl a = m_server.url(QStringLiteral("/a.html"));
        const QUrl guide = m_server.url(QStringLiteral("/guide.html"));
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, a));
        QVERIFY(viewtest::openAndWait(view, TRUE, guide));
        QSignalSpy pages(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        if (typed)
            QVERIFY(OpenTypedAddress(gone.toString(), {}, nullptr));
        else
            QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, {}, viewtest::centreOf(view, missing));
        // The wait ends only at a top-level completion for the given address.
        QVERIFY(browsertest::waitForTopLevel(pages, gone));
        const QStringList walked{a.toString(), guide.toString()};
        // An answered request adds gone as a third entry; a refused connection leaves only a and
        // guide.
        QCOMPARE(view->m_history.m_arrHistory, isEntry ? walked + QStringList{gone.toString()} : walked);

        pages.clear();
        view->SendMessage(WM_COMMAND, ID_GO_BACK);
        QVERIFY(browsertest::waitForTopLevel(pages, guide));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), guide.toString());
        // In both cases Back lands on guide, at position 1.
        QCOMPARE(view->m_history.m_nHistoryPos, 1);
        if (!isEntry)
            return;
        pages.clear();
        view->SendMessage(WM_COMMAND, ID_GO_FORWARD);
        QVERIFY(browsertest::waitForTopLevel(pages, gone));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), gone.toString());
        QCOMPARE(view->m_history.m_nHistoryPos, 2);
    }

    void frameNavigationIsNotTopLevel()
    {
        COrvView* view = nullptr;
        const QUrl framed = m_server.url(QStringLiteral("/framed.html"));
        QVERIFY(viewtest::openAndWait(view, FALSE, framed));
        QSignalSpy starts(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::BeforeNavigate2);
        QSignalSpy completions(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The script only changes the iframe's src; the top-level page stays loaded.
        viewtest::call(view, QStringLiteral("document.getElementById('f').src = '/inner2.html'; return 1;"));
        QVERIFY(m_server.waitForRequests(4));
        // The frame's completion can arrive after the requests are seen, so the wait repeats until
        // one is recorded.
        while (completions.isEmpty())
            QVERIFY(completions.wait(orvtest::kSlowWorkMs));
        QVERIFY(!starts.isEmpty());
        // The first argument of BeforeNavigate2 carries NavigationInfo, whose topLevel flag must
        // be false for a frame.
        QVERIFY(!starts.first().at(0).value<orv::webcontrol::NavigationInfo>().topLevel);
        // DocumentComplete's second argument must be false for a frame load.
        QVERIFY(!completions.first().at(1).toBool());
        // The tab stays on its page.
        QCOMPARE(view->GetOrvDoc()->GetUrl(), framed.toString());
        QCOMPARE(view->m_history.count(), 1);
        QCOMPARE(view->GetDocument()->GetTitle(), QStringLiteral("Framed"));
        QCOMPARE(view->m_nLoadStage, 3);
    }

    void zoomReturnsTo100AtDocumentComplete()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/a.html"))));
        // A zoom of 150 set on page A must be back at 100 once page B completes.
        view->GetBrowserApp()->SetOpticalZoom(150);
        QCOMPARE(view->GetBrowserApp()->OpticalZoom(), 150);
        QVERIFY(viewtest::openAndWait(view, TRUE, m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(view->GetBrowserApp()->OpticalZoom(), 100);
    }

    void siteIconIsFetchedOnceThenServedFromTheCache()
    {
        // Earlier tests of this process may have filled the cache already.
        const QString cached = SiteIconCacheFolder()
                               + SiteIconCacheFileName(SiteIconAddress(m_server.url(QStringLiteral("/a.html")).toString()));
        // Removing the cached file and clearing the request log makes this test observe a first
        // fetch.
        QFile::remove(cached);
        m_server.clearRequests();
        // The fetched signal carries the file path first and a success flag second.
        QSignalSpy fetched(&SiteIconFetcher::instance(), &SiteIconFetcher::fetched);
        COrvView* first = nullptr;
        QVERIFY(viewtest::openAndWait(first, FALSE, m_server.url(QStringLiteral("/a.html"))));
        // The default icon is kept so that a changed cacheKey proves the page icon became the
        // fetched one.
        const QIcon defaultIcon = first->m_hDefaultIcon;
        while (fetched.isEmpty())
            QVERIFY(fetched.wait(orvtest::kSlowWorkMs));
        QVERIFY(fetched.first().at(1).toBool());
        const QString file = fetched.first().at(0).toString();
        QCOMPARE(file, cached);
        QCOMPARE(first->m_strIconFile, file);
        QVERIFY(QFile::exists(file));
        QVERIFY(first->m_hPageIcon.cacheKey() != defaultIcon.cacheKey());
        QCOMPARE(iconFetches(), 1);

        // Another page of the site, in another tab, takes the icon from the cache.
        COrvView* second = nullptr;
        QVERIFY(viewtest::openAndWait(second, FALSE, m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(second->m_strIconFile, file);
        QVERIFY(second->m_hPageIcon.cacheKey() != defaultIcon.cacheKey());
        // 300 ms with no new signal shows that the second tab took the file from the cache without
        // fetching again.
        QVERIFY(!fetched.wait(300));
        QCOMPARE(iconFetches(), 1);
    }
};

ORV_TEST_MAIN(TestViewBrowsing)
#include "tst_viewbrowsing.moc"
