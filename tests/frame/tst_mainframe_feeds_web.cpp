// Feeds in tabs on the real engine: a raw feed, served in each type the engine shows in its own
// way, is found when its page completes (behind the shown tab: once its tab comes up), fetched
// again into "rss.xml" and shown rendered in its tab, which keeps the channel's title and the
// feed's address, also after Refresh and the feeds pane's update; a stored feed opens in a new
// tab; a hostile feed comes out inert and makes the server see no request.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/ChildFrame.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/framework/WindowMessages.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;
using orv::webcontrol::WebBrowser;

namespace {

// Builds an RSS 2.0 document around the given channel title and items, pasting both in unescaped,
// so callers write entities themselves: "Chan &amp;amp; Tales" parses as XML to "Chan &amp;
// Tales", and the tests expect the tab and window to show "Chan & Tales".
QByteArray feed(const QByteArray& channelTitle, const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" + channelTitle
           + "</title>\n<link>http://news.test/</link>\n<description>All the news</description>\n" + items
           + "</channel>\n</rss>\n";
}

// Two items: the first has a link and a description whose escaped markup decodes to "<b>bold</b>
// and <i>plain</i> text"; the second has only a title, so rendering must also cope with an item
// that has no link or description.
const QByteArray kItems = "<item>\n<title>First item</title>\n<link>http://news.test/1</link>\n"
                          "<description>&lt;b&gt;bold&lt;/b&gt; and &lt;i&gt;plain&lt;/i&gt; text</description>\n"
                          "</item>\n<item>\n<title>Second item</title>\n</item>\n";

// Returns an empty array when the file cannot be opened, so a missing rss.xml or rss.html makes
// the later startsWith or contains checks fail instead of stopping the test here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the text the page shows, not its markup; a page with no body yields an empty string rather
// than a script error.
QString bodyText(WebBrowser& browser)
{
    return browsertest::call(browser, QStringLiteral("return document.body ? document.body.innerText : '';")).toString();
}

// Waits until the browser completes a page the program wrote (the rendered feed).
bool waitForRendered(QSignalSpy& pages, WebBrowser& browser)
{
    // The seen counter outlives each wait, so every recorded completion is checked once; the loop
    // returns false only when a whole kSlowWorkMs passes with no new DocumentComplete. Only
    // signals after the spy was made are recorded.
    for (qsizetype seen = 0;;) {
        for (; seen < pages.count(); ++seen) {
            // The signal's second argument must be true and the browser must be showing the
            // program's written page; a completion of the raw feed itself does not count.
            if (pages.at(seen).at(1).toBool() && browser.ShowsWrittenPage())
                return true;
        }
        if (!pages.wait(orvtest::kSlowWorkMs))
            return false;
    }
}

// Looks up the tab by the window handle of the view's parent frame; with no tab workspace the
// result is an empty string, which fails the title comparisons.
QString tabText(CMainFrame* frame, COrvView* view)
{
    auto* workspace = frame->findChild<orv::toolkit::TabWorkspace*>();
    return workspace ? workspace->tabText(workspace->indexOf(view->GetParentFrame()->GetSafeHwnd())) : QString();
}

// Sends the command as WM_COMMAND with a zero lParam, the same route a menu choice takes.
void command(CMainFrame* frame, UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

} // namespace

// The tests share one HTTP server; init resets settings, the rendered files and the request log
// before each test, so counts and file checks see only that test's work.
class TestMainFrameFeedsWeb : public QObject
{
    Q_OBJECT

private slots:
    // The support files are placed before any frame is shown, so the Config folder exists when
    // feeds are rendered into it.
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        // The Config folder as setup leaves it.
        QVERIFY(orvtest::PlaceSupportFiles());
        // The checks on rss.xml and rss.html all read from this folder.
        QVERIFY(QFileInfo(GetConfigFolder()).isDir());
        QVERIFY(m_server.isListening());
        // A plain page with no feed, opened by later tests as the other tab.
        m_server.addPage(QStringLiteral("/page.html"), "<html><head><title>Plain</title></head><body>"
                                                       "<p>No feed</p></body></html>");
    }

    void init()
    {
        // Settings go back to their defaults so one test's changes do not steer the next.
        g_Settings = FrameSettings();
        // Removing both files means a later read finds only what this test wrote.
        QFile::remove(GetConfigFolder() + QStringLiteral("rss.xml"));
        QFile::remove(GetConfigFolder() + QStringLiteral("rss.html"));
        // Clears the request log so each test's request counts start at zero.
        m_server.clearRequests();
    }

    // Each row runs the rendering test once with the feed served under that content type.
    void rawFeedIsShownRenderedInItsTab_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("application/rss+xml") << QByteArray("application/rss+xml");
        QTest::newRow("application/xml") << QByteArray("application/xml");
        QTest::newRow("text/xml") << QByteArray("text/xml; charset=utf-8");
        QTest::newRow("text/plain") << QByteArray("text/plain");
    }

    void rawFeedIsShownRenderedInItsTab()
    {
        QFETCH(QByteArray, type);
        // The type column becomes the feed's content type header; the body is the same in every
        // row.
        m_server.addPage(QStringLiteral("/feed.xml"), feed("Chan &amp;amp; Tales", kItems), type);
        const QString address = m_server.url(QStringLiteral("/feed.xml")).toString();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = mainframe_test::openTab(QUrl(address));
        QVERIFY(view);
        WebBrowser& browser = *view->GetBrowserApp();
        // The spy is made after openTab, so waitForRendered must find a completion recorded from
        // here on.
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        // On failure the message names the content type of the row.
        QVERIFY2(waitForRendered(pages, browser), type.constData());

        // The tab stands for the feed, titled by its channel.
        const QString title = QStringLiteral("Chan & Tales");
        // The location stays the feed's own address, not the rendered file's.
        QCOMPARE(browser.LocationURL(), address);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
        QCOMPARE(view->GetOrvDoc()->GetTitle(), title);
        QCOMPARE(tabText(run.frame, view), title);
        QCOMPARE(run.frame->GetWindowText(), title + QStringLiteral(" - Orvella"));
        QCOMPARE(GetAddressCombo()->editText(), address);
        // The items with the markup of their descriptions.
        const QString text = bodyText(browser);
        QVERIFY2(text.contains(QStringLiteral("First item")) && text.contains(QStringLiteral("Second item")), qPrintable(text));
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.querySelector('b').textContent;")).toString(),
                 QStringLiteral("bold"));
        QVERIFY(!text.contains(QStringLiteral("<b>")));
        // The raw feed was fetched again into the Config folder, and the page written beside it.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/feed.xml")).size(), 2);
        // The raw copy starts with the feed's address, a CRLF, then the XML, the same layout the
        // stored feed files below use.
        QVERIFY(readAll(GetConfigFolder() + QStringLiteral("rss.xml")).startsWith(address.toUtf8() + "\r\n<?xml"));
        // The written page holds the description's markup decoded, not escaped.
        QVERIFY(readAll(GetConfigFolder() + QStringLiteral("rss.html")).contains("<b>bold</b>"));
    }

    // A raw feed that completed behind the shown tab is fetched again and shown rendered once its
    // tab comes up.
    void rawFeedOpenedBehindIsShownRenderedWhenBroughtUp()
    {
        m_server.addPage(QStringLiteral("/behind.xml"), feed("Behind", kItems), "application/rss+xml");
        const QString address = m_server.url(QStringLiteral("/behind.xml")).toString();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* shown = mainframe_test::openTab(m_server.url(QStringLiteral("/page.html")));
        QVERIFY(shown);
        // FALSE opens the feed behind the shown tab; the next check confirms the first tab stays
        // active.
        COrvView* behind = mainframe_test::openTab(QUrl(address), FALSE);
        QVERIFY(behind);
        QCOMPARE(run.activeView(), shown);
        WebBrowser& browser = *behind->GetBrowserApp();
        // The spy is made before the tab is activated so its rendering is not missed.
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(behind->GetParentFrame()));
        // Either the written page is already shown or it arrives while waiting.
        QVERIFY(browser.ShowsWrittenPage() || waitForRendered(pages, browser));
        QCOMPARE(browser.LocationURL(), address);
        // QTRY because the title may change after the page completes.
        QTRY_COMPARE(behind->GetOrvDoc()->GetTitle(), QStringLiteral("Behind"));
        QCOMPARE(run.frame->GetWindowText(), QStringLiteral("Behind - Orvella"));
        QVERIFY(bodyText(browser).contains(QStringLiteral("First item")));
        // Two requests: the engine's own load, then the fetch again once the tab came up.
        QCOMPARE(m_server.requestsFor(QStringLiteral("/behind.xml")).size(), 2);
    }

    void renderedTabKeepsItsFeedOnRefreshAndUpdate()
    {
        m_server.addPage(QStringLiteral("/kept.xml"), feed("Kept", kItems), "application/xml");
        const QString address = m_server.url(QStringLiteral("/kept.xml")).toString();
        mainframe_test::ShownFrame run;
        COrvView* view = mainframe_test::openTab(QUrl(address));
        QVERIFY(view);
        WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        QVERIFY(waitForRendered(pages, browser));

        // Clearing the spy leaves only Refresh's completions for the wait below.
        pages.clear();
        command(run.frame, ID_VIEW_REFRESH);
        QVERIFY(browsertest::waitForTopLevel(pages));
        // After Refresh the tab still shows the rendered page, not the raw XML.
        QVERIFY(browser.ShowsWrittenPage());
        QCOMPARE(browser.LocationURL(), address);
        QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
        QCOMPARE(view->GetOrvDoc()->GetTitle(), QStringLiteral("Kept"));
        QCOMPARE(run.frame->GetWindowText(), QStringLiteral("Kept - Orvella"));
        QCOMPARE(GetAddressCombo()->editText(), address);
        QVERIFY(bodyText(browser).contains(QStringLiteral("First item")));

        // The feeds pane's update of a stored feed that the tab shows draws the tab again.
        const QString stored = GetConfigFolder() + QStringLiteral("RSS/Kept");
        QVERIFY(QDir().mkpath(GetConfigFolder() + QStringLiteral("RSS")));
        {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A stored feed file is the feed's address, a CRLF, then the feed, matching the tab's
            // address so the update concerns this tab.
            file.write(address.toUtf8() + "\r\n" + feed("Kept", kItems));
        }
        // The server now serves a newer feed at the same path while the stored file keeps the old
        // one, so "Newer item" and "Kept anew" can come only from a new fetch.
        m_server.addPage(QStringLiteral("/kept.xml"), feed("Kept anew", "<item><title>Newer item</title></item>"),
                         "application/xml");
        pages.clear();
        // Updating the stored feed is expected to redraw the open tab that shows it.
        run.frame->UpdateFeedFile(stored, TRUE);
        QVERIFY(waitForRendered(pages, browser));
        QVERIFY(bodyText(browser).contains(QStringLiteral("Newer item")));
        QCOMPARE(view->GetOrvDoc()->GetTitle(), QStringLiteral("Kept anew"));
        QCOMPARE(view->GetOrvDoc()->GetUrl(), address);
        // Still one child frame: the tab was redrawn in place, not opened anew.
        QCOMPARE(run.frame->MDIGetChildren().size(), 1);
    }

    void storedFeedOpensInNewTab()
    {
        // Nothing is served at this address; the feed comes only from the stored file.
        const QString address = QStringLiteral("http://feeds.test/stored");
        const QString stored = GetConfigFolder() + QStringLiteral("RSS/Stored");
        QVERIFY(QDir().mkpath(GetConfigFolder() + QStringLiteral("RSS")));
        {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(address.toUtf8() + "\r\n" + feed("Stored news", kItems));
        }
        mainframe_test::ShownFrame run;
        QVERIFY(mainframe_test::openTab(m_server.url(QStringLiteral("/page.html"))));
        // Rendering a stored feed is expected to add a tab beside the plain page, giving two child
        // frames.
        QVERIFY(run.frame->RenderFeedFile(stored, TRUE));
        QCOMPARE(run.frame->MDIGetChildren().size(), 2);
        COrvView* view = run.activeView();
        QVERIFY(view);
        WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        // The page may already be rendered and idle by now, in which case waiting would miss its
        // completion.
        if (!(browser.ShowsWrittenPage() && !browser.Busy()))
            QVERIFY(waitForRendered(pages, browser));
        QVERIFY(bodyText(browser).contains(QStringLiteral("First item")));
        // The tab takes the address from the stored file's first line even though that address was
        // never fetched.
        QCOMPARE(browser.LocationURL(), address);
        QCOMPARE(view->GetOrvDoc()->GetTitle(), QStringLiteral("Stored news"));
        QCOMPARE(tabText(run.frame, view), QStringLiteral("Stored news"));
        QCOMPARE(GetAddressCombo()->editText(), address);
    }

    void hostileFeedIsInertAndRequestsNothing()
    {
        // The server's host and port, substituted for HOST so any leaked fetch would reach this
        // server and show in its log.
        const QByteArray host = m_server.authority().toUtf8();
        // Every forbidden target has a path starting with /h/, so one search of the request log
        // covers them all; the third item's picture is the only resource the page may load.
        QByteArray hostile =
            "<item><title>Hostile &lt;script src=\"http://HOST/h/title-script\"&gt;&lt;/script&gt;</title>"
            "<link>javascript:fetch('http://HOST/h/link')</link>"
            "<description>&lt;img src=\"/h/relative\" onerror=\"fetch('http://HOST/h/onerror')\"&gt;"
            "&lt;iframe src=\"http://HOST/h/iframe\"&gt;&lt;/iframe&gt;"
            "&lt;a href=\"javascript:fetch('http://HOST/h/js')\"&gt;script link&lt;/a&gt;"
            "&lt;a href=\"data:text/html,&amp;lt;script&amp;gt;fetch('http://HOST/h/data')&amp;lt;/script&amp;gt;\"&gt;data link&lt;/a&gt;"
            "&lt;div style=\"background:url(http://HOST/h/style)\"&gt;styled&lt;/div&gt;"
            "&lt;link rel=\"stylesheet\" href=\"http://HOST/h/sheet\"&gt;"
            "&lt;object data=\"http://HOST/h/object\"&gt;&lt;/object&gt;&lt;embed src=\"http://HOST/h/embed\"&gt;"
            "&lt;svg&gt;&lt;image href=\"http://HOST/h/svg\"/&gt;&lt;/svg&gt;"
            "&lt;video poster=\"http://HOST/h/poster\" src=\"http://HOST/h/video\"&gt;&lt;/video&gt;"
            "&lt;meta http-equiv=\"refresh\" content=\"0;url=http://HOST/h/refresh\"&gt;"
            "&lt;base href=\"http://HOST/h/\"&gt;&lt;img src=\"based\"&gt;"
            "&lt;body onload=\"fetch('http://HOST/h/onload')\"&gt;"
            "</description></item>\n"
            "<item><title><![CDATA[CDATA <script>fetch('http://HOST/h/cdata-script')</script>]]></title>"
            "<description><![CDATA[<img src=x onerror=\"fetch('http://HOST/h/cdata-onerror')\">"
            "<iframe src=\"http://HOST/h/cdata-iframe\"></iframe>"
            "<a href=\"javascript:fetch('http://HOST/h/cdata-js')\">cdata link</a> <b>kept bold</b>]]></description></item>\n"
            "<item><title>Benign</title><description>&lt;img src=\"http://HOST/ok.png\" alt=\"ok\"&gt;</description></item>\n";
        hostile.replace("HOST", host);
        m_server.addPage(QStringLiteral("/hostile.xml"), feed("Hostile", hostile), "application/xml");
        // The bytes served as the benign item's picture.
        m_server.addPage(QStringLiteral("/ok.png"), QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), "image/png");
        const QString address = m_server.url(QStringLiteral("/hostile.xml")).toString();

        mainframe_test::ShownFrame run;
        COrvView* view = mainframe_test::openTab(QUrl(address));
        QVERIFY(view);
        WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy dialogs(&browser, &WebBrowser::PageDialogOpened);
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        QVERIFY(waitForRendered(pages, browser));
        // The harmless picture is fetched: the page did ask for what it was allowed.
        const auto okRequested = [this] { return !m_server.requestsFor(QStringLiteral("/ok.png")).isEmpty(); };
        QSignalSpy requests(&m_server, &HttpServer::requestReceived);
        while (!okRequested())
            QVERIFY(requests.wait(orvtest::kSlowWorkMs));
        // The single image must also be fully loaded before the resource list is read.
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.images.length === 1 && document.images[0].complete;")));

        QStringList seen;
        for (const orvtest::HttpRequest& request : m_server.requests())
            seen << request.path;
        // On failure the message lists every requested path.
        QVERIFY2(!seen.join(QLatin1Char(' ')).contains(QStringLiteral("/h/")), qPrintable(seen.join(QLatin1Char(' '))));
        // The page's own resource list must hold just one entry, ok.png, which also catches
        // anything fetched from another host.
        const QJsonArray resources = browsertest::call(browser, QStringLiteral(
            "return performance.getEntriesByType('resource').map(function(e) { return e.name; });")).toArray();
        QCOMPARE(resources.size(), 1);
        QVERIFY(resources.at(0).toString().endsWith(QStringLiteral("/ok.png")));
        // No alert or other page dialog opened.
        QCOMPARE(dialogs.count(), 0);
        // Nothing active is left in the page; the harmless markup is.
        QCOMPARE(browsertest::call(browser, QStringLiteral(
            "return document.querySelectorAll('script, iframe, object, embed, svg, video, link, base, style, form, "
            "meta[http-equiv=refresh], [onerror], [onload], [onclick]').length"
            "  + Array.prototype.filter.call(document.querySelectorAll('[style]'), function(e) {"
            "      return /url/i.test(e.getAttribute('style')); }).length;")).toInt(-1), 0);
        // Every link left must use http or https; javascript: and data: links must be gone.
        QCOMPARE(browsertest::call(browser, QStringLiteral(
            "return Array.prototype.filter.call(document.querySelectorAll('a[href]'), function(a) {"
            "  return !/^https?:/.test(a.getAttribute('href')); }).length;")).toInt(-1), 0);
        // The CDATA description's bold text survives the cleaning.
        QVERIFY(bodyText(browser).contains(QStringLiteral("kept bold")));

        // The written file on disk is checked too, not just the live page.
        const QByteArray page = readAll(GetConfigFolder() + QStringLiteral("rss.html"));
        QVERIFY(page.contains("<b>kept bold</b>"));
        QVERIFY(!page.contains("<script"));
        QVERIFY(!page.contains("<iframe"));
        QVERIFY(!page.contains("javascript:"));
        // Matches any tag with an attribute starting with "on" followed by letters and an equals
        // sign; made static so it is compiled once.
        static const QRegularExpression eventAttribute(QStringLiteral("<[^>]*\\son[a-z]+\\s*="),
                                                       QRegularExpression::CaseInsensitiveOption);
        QVERIFY(!eventAttribute.match(QString::fromUtf8(page)).hasMatch());
    }

    // Titles are text: a channel's and an item's title made of markup show that markup as
    // written, with no large font and no picture fetched from the host it names.
    void titlesShowAsText()
    {
        const QByteArray host = m_server.authority().toUtf8();
        // The item title is CDATA markup with a picture on the server, and its date is escaped
        // markup; both should show as literal text.
        QByteArray items = "<item><title><![CDATA[<b>Bold</b> <img src=\"http://HOST/t/item.png\">]]></title>"
                           "<link>http://news.test/1</link><pubDate>&lt;i&gt;Today&lt;/i&gt;</pubDate>"
                           "<description>&lt;b&gt;kept bold&lt;/b&gt;</description></item>\n";
        items.replace("HOST", host);
        // After XML parsing the channel title is "<font ...>Expired</font><img ...> &amp; more",
        // which is expected to show with "& more" and the tags as text.
        QByteArray channel = "&lt;font size=\"7\" color=\"red\"&gt;Expired&lt;/font&gt;"
                             "&lt;img src=\"http://HOST/t/channel.png\"&gt; &amp;amp; more";
        channel.replace("HOST", host);
        m_server.addPage(QStringLiteral("/titles.xml"), feed(channel, items), "application/xml");
        const QString address = m_server.url(QStringLiteral("/titles.xml")).toString();

        mainframe_test::ShownFrame run;
        COrvView* view = mainframe_test::openTab(QUrl(address));
        QVERIFY(view);
        WebBrowser& browser = *view->GetBrowserApp();
        QSignalSpy pages(&browser, &WebBrowser::DocumentComplete);
        QVERIFY(waitForRendered(pages, browser));

        const QString text = bodyText(browser);
        // The channel's markup shown character for character, with the server's authority put back
        // in.
        const QString channelShown = QStringLiteral("<font size=\"7\" color=\"red\">Expired</font><img src=\"http://%1/t/"
                                                    "channel.png\"> & more").arg(m_server.authority());
        QVERIFY2(text.contains(channelShown), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<b>Bold</b> <img src=\"http://%1/t/item.png\">").arg(m_server.authority())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<i>Today</i>")), qPrintable(text));
        // No image element exists: neither title's picture became an element, and the description
        // has none.
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.images.length;")).toInt(-1), 0);
        // Neither the large font nor the date's italics became elements.
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.querySelectorAll('font[size=\"7\"], i').length;"))
                     .toInt(-1), 0);
        // The description keeps its markup.
        QCOMPARE(browsertest::call(browser, QStringLiteral("return document.querySelector('b').textContent;")).toString(),
                 QStringLiteral("kept bold"));
        // No request reached the /t/ paths the titles name.
        for (const orvtest::HttpRequest& request : m_server.requests())
            QVERIFY2(!request.path.startsWith(QStringLiteral("/t/")), qPrintable(request.path));
    }

private:
    // Pages added to it stay registered across tests; only its request log is cleared in init.
    HttpServer m_server;
};

ORV_TEST_MAIN(TestMainFrameFeedsWeb)
#include "tst_mainframe_feeds_web.moc"
