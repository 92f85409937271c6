// Document access: the typed helpers, arguments that try to break out of the script, and
// the isolated world the program's scripts run in.

#include "BrowserTestKit.h"
#include "platform/webcontrol/HtmlDocument.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace orv::webcontrol;
using browsertest::answer;
using browsertest::call;
using browsertest::loadAndWait;

namespace {
// Text that ends a string, a script block or a line in one language or another.
const QString kHostile = QStringLiteral("</script>\"'\\`${x}); alert(1); //\u2028\u2029\n<b>&amp;</b>%1%2");
}

// Each test builds its own WebBrowser and loads pages from the shared local server, so no browser
// state carries from one test to the next.
class TestWebDocument : public QObject
{
    Q_OBJECT

private:
    // One local server for every test; initTestCase adds the fixed pages, and
    // summaryOfWhatTheEngineBuilt adds one more page per data row.
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        // The title mixes entities, quotes, a backslash and a non-ASCII character to check title
        // decoding. The two head links and two anchors give the four entries checked in
        // titleAndLinks. The inline script sets a page global and replaces JSON.stringify, and
        // scriptsRunApartFromThePage expects to see neither.
        m_server.addPage(QStringLiteral("/links.html"),
                         "<html><head><title>T &lt;/script&gt; &quot;q&quot; 'a' \\ \xe2\x80\xa8 end</title>"
                         "<link rel='alternate' type='application/rss+xml' title='News feed' href='/feed.xml'>"
                         "<link rel='stylesheet' href='/style.css'>"
                         "</head><body><a href='/one.html'>One &amp; only</a>"
                         "<a href='two.html' rel='next'>Two</a>"
                         "<input id='field' autofocus>"
                         "<div id='box' style='position:absolute;left:0;top:0;width:200px;height:200px'></div>"
                         "<script>window.secret = 42; JSON.stringify = function() { return 'spoiled'; };</script>"
                         "</body></html>");
        // The charset comes only from the response header, so the single non-ASCII title byte must
        // be read as windows-1252 to give the name compared in outerHtmlCharsetAndElements.
        m_server.route(QStringLiteral("/latin.html"),
                       orvtest::HttpResponse::ok("<html><head><title>Caf\xe9</title></head><body>x</body></html>",
                                                 "text/html; charset=windows-1252"));
    }

    // How the engine took a response: the same feed served in the types the engine shows
    // differently, and an HTML page that names an element as the engine's XML tree does.
    void summaryOfWhatTheEngineBuilt_data()
    {
        // type is the Content-Type served; contentType must be contained in the summary's;
        // sourceRoot must match exactly; bodyHas must be contained in the body start. The rss+xml
        // and text/plain rows are shown as text, so the XML prolog comes back escaped and
        // sourceRoot stays empty.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("sourceRoot");
        QTest::addColumn<QString>("bodyHas");
        QTest::newRow("application/xml") << QByteArray("application/xml") << "xml" << "rss" << "<rss";
        QTest::newRow("text/xml") << QByteArray("text/xml") << "xml" << "rss" << "<rss";
        QTest::newRow("application/rss+xml") << QByteArray("application/rss+xml") << "text/plain" << ""
                                             << "&lt;?xml version";
        QTest::newRow("text/plain") << QByteArray("text/plain") << "text/plain" << "" << "&lt;?xml version";
        // The div carries the id the engine's XML viewer uses, yet an empty sourceRoot is
        // expected, so a text/html response is never reported as an XML tree.
        QTest::newRow("HTML claiming a tree") << QByteArray("text/html")
                                              << "text/html" << "" << "webkit-xml-viewer-source-xml";
    }

    void summaryOfWhatTheEngineBuilt()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, contentType);
        QFETCH(QString, sourceRoot);
        QFETCH(QString, bodyHas);
        const QByteArray body = type == "text/html"
            ? QByteArray("<html><body><div id=\"webkit-xml-viewer-source-xml\"><rss></rss></div></body></html>")
            : QByteArray("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title></channel></rss>");
        // Each row gets its own path from its data tag, with slashes replaced, e.g.
        // "application/rss+xml" becomes "/summary-application-rss+xml". This keeps rows from
        // replacing one another's page.
        const QString path = QStringLiteral("/summary-") + QString::fromLatin1(QTest::currentDataTag()).replace(u'/', u'-');
        m_server.addPage(path, body, type);
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(path)));
        // answer blocks until the callback runs; 1000 is the limit on the body start, checked two
        // lines below.
        const DocumentSummary summary = answer<DocumentSummary>([&](auto done) { browser.Document().GetSummary(1000, done); });
        QVERIFY2(summary.contentType.contains(contentType), qPrintable(summary.contentType));
        QCOMPARE(summary.sourceRoot, sourceRoot);
        QVERIFY2(summary.bodyStart.contains(bodyHas), qPrintable(summary.bodyStart));
        QVERIFY(summary.bodyStart.size() <= 1000);
    }

    void titleAndLinks()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/links.html"))));
        const QString title = answer<QString>([&](auto done) { browser.Document().GetTitle(done); });
        // Entities come back decoded, while quotes, the backslash and the separator character stay
        // as written.
        QCOMPARE(title, QString::fromUtf8("T </script> \"q\" 'a' \\ \u2028 end"));

        const auto links = answer<QList<DocumentLink>>([&](auto done) { browser.Document().GetLinks(done); });
        // Results are in document order: the two head LINK elements (0 and 1), then the two A
        // elements (2 and 3).
        QCOMPARE(links.size(), 4);
        QCOMPARE(links.at(0).tagName, QStringLiteral("LINK"));
        QCOMPARE(links.at(0).rel, QStringLiteral("alternate"));
        QCOMPARE(links.at(0).type, QStringLiteral("application/rss+xml"));
        QCOMPARE(links.at(0).title, QStringLiteral("News feed"));
        // hrefs come back absolute, resolved against the page's server URL; the relative
        // 'two.html' at index 3 likewise becomes /two.html.
        QCOMPARE(links.at(0).href, m_server.url(QStringLiteral("/feed.xml")).toString());
        QCOMPARE(links.at(2).tagName, QStringLiteral("A"));
        QCOMPARE(links.at(2).text, QStringLiteral("One & only"));
        QCOMPARE(links.at(3).href, m_server.url(QStringLiteral("/two.html")).toString());
        QCOMPARE(links.at(3).rel, QStringLiteral("next"));
    }

    void hostileArgumentsArriveUnchanged()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/links.html"))));
        // Arguments reach the script through the arguments array. One string is passed at the top
        // level and one inside an object, so both routes must carry the text unchanged.
        const QJsonValue echoed = call(browser, QStringLiteral("return [arguments[0], arguments[1].k];"),
                                       {kHostile, QJsonObject{{QStringLiteral("k"), kHostile}}});
        QCOMPARE(echoed.toArray().at(0).toString(), kHostile);
        QCOMPARE(echoed.toArray().at(1).toString(), kHostile);
        // Text with the placeholders of the script template in the function itself.
        QCOMPARE(call(browser, QStringLiteral("return '%1%2' + arguments[0];"), {QStringLiteral("x")}),
                 QJsonValue(QStringLiteral("%1%2x")));
        // A failing script answers null, not an exception in the program.
        QVERIFY(call(browser, QStringLiteral("throw new Error('no');")).isNull());
    }

    void scriptsRunApartFromThePage()
    {
        WebBrowser browser;
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/links.html"))));
        // The page's own variables and its replaced JSON functions are not seen.
        QCOMPARE(call(browser, QStringLiteral("return typeof window.secret;")), QJsonValue(QStringLiteral("undefined")));
        // Returning an object works even though the page replaced JSON.stringify with a function
        // returning 'spoiled'.
        QCOMPARE(call(browser, QStringLiteral("return {a: 1};")).toObject().value(QStringLiteral("a")), QJsonValue(1));
        // The document itself is shared.
        QCOMPARE(call(browser, QStringLiteral("return document.querySelectorAll('a').length;")), QJsonValue(2));
    }

    void outerHtmlCharsetAndElements()
    {
        WebBrowser browser;
        // The browser is shown before loading, so the focus check and the widget-coordinate lookup
        // below run against a visible widget.
        QVERIFY(browsertest::show(browser));
        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/links.html"))));
        const QString html = answer<QString>([&](auto done) { browser.Document().GetOuterHtml(done); });
        // The served page has no doctype, so the outer HTML starts directly with the html element.
        QVERIFY(html.startsWith(QStringLiteral("<html>")));
        QVERIFY(html.contains(QStringLiteral("One &amp; only")));
        const QString body = answer<QString>([&](auto done) { browser.Document().GetBodyOuterHtml(done); });
        QVERIFY(body.startsWith(QStringLiteral("<body>")));
        // Compared with latin.html further down, where the header names windows-1252.
        QCOMPARE(answer<QString>([&](auto done) { browser.Document().GetCharset(done); }), QStringLiteral("UTF-8"));

        // Autofocus may take effect after loading completes, so the test waits for it instead of
        // checking once.
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement.id === 'field';")));
        const ElementInfo active = answer<ElementInfo>([&](auto done) { browser.Document().GetActiveElement(done); });
        QVERIFY(active.valid);
        QCOMPARE(active.tagName, QStringLiteral("INPUT"));
        QCOMPARE(active.id, QStringLiteral("field"));

        // At 200 % the box (200 CSS pixels) covers 400 pixels of the widget.
        browser.SetOpticalZoom(200);
        // Zoom takes effect asynchronously; waiting for the ratio keeps the point lookup from
        // running at the old scale.
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return window.devicePixelRatio === 2;")));
        QCOMPARE(call(browser, QStringLiteral("return window.devicePixelRatio;")), QJsonValue(2));
        // At 200 %, widget point (300, 300) is CSS point (150, 150), inside the 200×200 box at the
        // origin; at 100 % it would lie outside the box.
        const ElementInfo atPoint = answer<ElementInfo>(
            [&](auto done) { browser.Document().GetElementFromPoint(QPoint(300, 300), done); });
        QCOMPARE(atPoint.tagName, QStringLiteral("DIV"));
        QCOMPARE(atPoint.id, QStringLiteral("box"));

        QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/latin.html"))));
        QCOMPARE(answer<QString>([&](auto done) { browser.Document().GetCharset(done); }),
                 QStringLiteral("windows-1252"));
        // LocationName is the page title, here decoded through the header's windows-1252 charset.
        QCOMPARE(browser.LocationName(), QString::fromUtf8("Caf\u00e9"));
    }

    void callbackDoesNotOutliveTheBrowser()
    {
        // Captured by reference and outlives the browser, so any late callback would be recorded
        // here.
        bool called = false;
        {
            WebBrowser browser;
            QVERIFY(loadAndWait(browser, m_server.url(QStringLiteral("/links.html"))));
            // The request is issued and the browser is destroyed at the end of this scope, before
            // any answer can be handled.
            browser.Document().GetTitle([&called](const QString&) { called = true; });
        }
        // Let whatever the engine still delivers arrive.
        WebBrowser other;
        // Loading another page runs the event loop long enough for any answer still queued for the
        // destroyed browser to arrive.
        QVERIFY(loadAndWait(other, m_server.url(QStringLiteral("/links.html"))));
        QVERIFY(!called);
    }
};

ORV_TEST_MAIN(TestWebDocument)
#include "tst_webdocument.moc"
