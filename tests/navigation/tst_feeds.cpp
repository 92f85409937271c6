// Feeds: the page made of a feed file (hostile feeds come out inert), the text decoding, the
// download into a feed file against a local server, and the rules of discovery and detection.

#include "navigation/Feeds.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

QByteArray rss(const QByteArray& channel, const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + channel + items + "</channel></rss>";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

} // namespace

class TestFeeds : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("entity of an entity") << "Fish &amp;amp; Chips" << "Fish & Chips";
        QTest::newRow("quotes become apostrophes") << "say &quot;hi&quot; \u201Cyo\u201D \u2018a\u2019"
                                                   << "say 'hi' 'yo' 'a'";
        QTest::newRow("numeric angle brackets") << "&#60;b&#62;" << "<b>";
        QTest::newRow("dashes, spaces, accents") << QString::fromUtf16(u"caf\u00e9\u00a0\u2014 \u2013 no\u00ebl")
                                                 << "cafe - - noel";
        QTest::newRow("CDATA marks removed") << "<![CDATA[plain]]>" << "plain";
    }

    void decoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(DecodeFeedText(text), decoded);
    }

    void pages_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("title");

        QTest::newRow("channel and two items")
            << rss("<title>News &amp;amp; More</title><link>http://n.test/</link><description>Daily</description>"
                   "<pubDate>Mon</pubDate>",
                   "<item><title>First</title><link>http://n.test/1</link><description>One</description>"
                   "<pubDate>Tue</pubDate></item><item><title>Second</title><link>https://n.test/2?a=1&amp;b=2</link></item>")
            << QStringList{"News &amp; More", "<a href=\"http://n.test/1\" style=\"TEXT-DECORATION: none;\">",
                           "First", "One", "Tue", "<a href=\"https://n.test/2?a=1&amp;b=2\"", "Second", "Mon\r\n<br>"}
            << "News & More";
        QTest::newRow("item without a link still has an anchor")
            << rss("<title>T</title>", "<item><title>Lonely</title></item>")
            << QStringList{"<a style=\"TEXT-DECORATION: none;\">", "Lonely"} << "T";
        QTest::newRow("channel without a title clears the title")
            << rss("<description>no title</description>", "<item><title>x</title></item>") << QStringList{"no title"}
            << "";
        QTest::newRow("channel without items") << rss("<title>Empty</title>", "") << QStringList{"No items to read."}
                                               << "";
        QTest::newRow("not a feed") << QByteArray("<html><body>hello</body></html>")
                                    << QStringList{"Not RSS 2.0 format."} << "";
        QTest::newRow("title with attributes is not matched")
            << rss("<title type=\"html\">Attr</title>", "<item><title>i</title></item>") << QStringList{"i"} << "";
    }

    void pages()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QStringList, present);
        QFETCH(QString, title);
        QString channelTitle = QStringLiteral("previous");
        const QString html = FeedToHtml(feed, &channelTitle);
        for (const QString& part : present)
            QVERIFY2(html.contains(part), qPrintable(part + QStringLiteral(" missing from ") + html));
        QCOMPARE(channelTitle, title);
        QVERIFY(html.contains(QStringLiteral("Content-Security-Policy\" content=\"default-src 'none'")));
    }

    void hostileFeedsComeOutInert_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("script in a title") << QByteArray("<item><title><![CDATA[<script>alert(1)</script>]]></title></item>");
        QTest::newRow("encoded markup in a description")
            << QByteArray("<item><description>&lt;img src=x onerror=alert(1)&gt;&lt;iframe src=javascript:alert(2)&gt;</description></item>");
        QTest::newRow("script address as the link") << QByteArray("<item><link>javascript:alert(1)</link><title>x</title></item>");
        QTest::newRow("data address as the link") << QByteArray("<item><link>data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;</link></item>");
        QTest::newRow("quote breaking out of the address")
            << QByteArray("<item><link>http://evil.test/\" onmouseover=\"alert(1)</link></item>");
        QTest::newRow("encoded quote breaking out") << QByteArray("<item><link>http://evil.test/&quot; onclick=&quot;alert(1)</link></item>");
        QTest::newRow("markup in the channel")
            << QByteArray("<item><title>ok</title></item><title><svg onload=alert(1)></title>");
    }

    void hostileFeedsComeOutInert()
    {
        QFETCH(QByteArray, item);
        const QString html = FeedToHtml(rss("<title><b onclick=alert(1)>t</b></title>", item));
        // Only our own tags appear: every "<" opens one of them.
        static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z!]+)"));
        const QStringList allowed{"!DOCTYPE", "html", "head", "meta", "body", "font", "br", "hr", "a"};
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QVERIFY2(allowed.contains(match.captured(2)), qPrintable(match.captured(0) + QStringLiteral(" in ") + html));
        }
        // No attribute of an event, no script address anywhere in markup.
        static const QRegularExpression eventAttribute(QStringLiteral("<[^>]*\\son[a-z]+\\s*="), QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!eventAttribute.match(html).hasMatch(), qPrintable(html));
        static const QRegularExpression badHref(QStringLiteral("href=\"(?!https?://)"), QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!badHref.match(html).hasMatch(), qPrintable(html));
    }

    void convertWritesThePage()
    {
        QTemporaryDir dir;
        const QString feed = dir.filePath(QStringLiteral("feed"));
        const QString page = dir.filePath(QStringLiteral("rss.html"));
        writeAll(feed, "http://n.test/rss\r\n" + rss("<title>T</title>", "<item><title>A</title></item>"));
        QString title;
        QVERIFY(ConvertFeedToHtml(feed, page, &title));
        QCOMPARE(title, QStringLiteral("T"));
        QVERIFY(readAll(page).contains("<font size=\"4\" face=\"Trebuchet MS\" color=\"#0000dd\">\r\nA\r\n"));
        // A missing feed file writes nothing.
        QVERIFY(!ConvertFeedToHtml(dir.filePath(QStringLiteral("none")), page + QStringLiteral("2")));
        QVERIFY(!QFile::exists(page + QStringLiteral("2")));
    }

    void download_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << "200" << true;
        QTest::newRow("404 leaves the file") << "404" << false;
        QTest::newRow("stalled past the time-out") << "slow" << false;
        QTest::newRow("larger than the cap") << "large" << false;
        QTest::newRow("cut short") << "short" << false;
        QTest::newRow("https is not sent in clear") << "https" << false;
        QTest::newRow("other scheme refused") << "file" << false;
    }

    void download()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        HttpServer server;
        QVERIFY(server.isListening());
        const QByteArray body = rss("<title>T</title>", "<item>\n<title>A</title>\n</item>");
        FeedLimits& limits = FeedDownloadLimits();
        const FeedLimits saved = limits;
        limits.totalTimeoutMs = 1500;
        limits.maxBytes = 4096;
        HttpResponse response = HttpResponse::ok(body, "application/rss+xml");
        if (kind == QLatin1String("404"))
            response = HttpResponse::withStatus(404, "<html>gone</html>");
        else if (kind == QLatin1String("slow"))
            response = HttpResponse::ok(body).stallingAfter(10);
        else if (kind == QLatin1String("large"))
            response = HttpResponse::generated(limits.maxBytes + 1);
        else if (kind == QLatin1String("short"))
            response = HttpResponse::ok(body).cutShortAfter(20);
        server.route(QStringLiteral("/feed"), response);
        QString address = server.url(QStringLiteral("/feed")).toString();
        if (kind == QLatin1String("https"))
            address.replace(QStringLiteral("http://"), QStringLiteral("https://"));
        else if (kind == QLatin1String("file"))
            address = QStringLiteral("file:///etc/hostname");

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("My Feed"));
        writeAll(path, "old content");
        QString error;
        const bool result = DownloadFeedFile(address, path, &error);
        server.releaseStalled();
        limits = saved;
        QCOMPARE(result, ok);
        if (ok) {
            QByteArray converted = body;
            converted.replace("\n<", "\r\n<");
            const QByteArray expected = address.toUtf8() + "\r\n" + converted;
            QCOMPARE(readAll(path), expected);
            QString first;
            QVERIFY(ReadFeedAddress(path, &first));
            QCOMPARE(first, address);
        } else {
            QVERIFY(!error.isEmpty());
            QCOMPARE(readAll(path), QByteArray("old content"));
        }
        if (kind == QLatin1String("https") || kind == QLatin1String("file"))
            QCOMPARE(server.requestCount(), 0);
    }

    void readFeedAddress()
    {
        QTemporaryDir dir;
        QString address = QStringLiteral("unchanged");
        QVERIFY(!ReadFeedAddress(dir.filePath(QStringLiteral("none")), &address));
        writeAll(dir.filePath(QStringLiteral("empty")), "");
        QVERIFY(!ReadFeedAddress(dir.filePath(QStringLiteral("empty")), &address));
        QCOMPARE(address, QStringLiteral("unchanged"));
    }

    void discoveryRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("feed");
        QTest::newRow("exact") << "application/rss+xml" << true;
        QTest::newRow("capitals") << "Application/RSS+XML" << true;
        QTest::newRow("with a parameter") << "application/rss+xml; charset=utf-8" << false;
        QTest::newRow("Atom") << "application/atom+xml" << false;
        QTest::newRow("empty") << "" << false;
    }

    void discoveryRules()
    {
        QFETCH(QString, type);
        QFETCH(bool, feed);
        QCOMPARE(IsFeedLinkType(type), feed);
    }

    void relativeAddresses_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("root relative") << "http://s.test/a/b.html" << "/rss.xml" << "http://s.test/rss.xml";
        QTest::newRow("document relative") << "http://s.test/a/b.html" << "feed.xml" << "http://s.test/a/feed.xml";
        QTest::newRow("absolute") << "http://s.test/a/" << "https://o.test/f" << "https://o.test/f";
    }

    void relativeAddresses()
    {
        QFETCH(QString, page);
        QFETCH(QString, href);
        QFETCH(QString, resolved);
        QCOMPARE(ResolveFeedHref(page, href), resolved);
    }

    void detection_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("feed");
        QTest::newRow("raw feed") << "<pre>&lt;?xml version=\"1.0\"?&gt;&lt;rss version=\"2.0\"&gt;</pre>" << true;
        QTest::newRow("words after 1000 characters") << QString(1000, QLatin1Char('x')) + "rss xml version" << false;
        QTest::newRow("only one word") << "<p>RSS feeds explained</p>" << false;
    }

    void detection()
    {
        QFETCH(QString, body);
        QFETCH(bool, feed);
        QCOMPARE(LooksLikeFeedPage(body), feed);
    }
};

ORV_TEST_MAIN(TestFeeds)
#include "tst_feeds.moc"
