// Feeds: the page made of a feed file (hostile feeds come out inert), the text decoding, the
// download into a feed file against a local server, and the rules of discovery and detection.

#include "navigation/FeedMarkup.h"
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

// Wraps the channel's own elements and then its items in a minimal RSS 2.0 document with an XML
// declaration. Items follow the channel elements directly, so a row controls exactly what sits
// inside channel and in what order.
QByteArray rss(const QByteArray& channel, const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + channel + items + "</channel></rss>";
}

// Returns the whole file, or the marker "<missing>" when it cannot be opened. A comparison against
// expected content then fails visibly instead of matching an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncate replaces any earlier fixture. QVERIFY returns only from this helper, so a failed open
// is recorded as a failure while the calling test goes on.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

} // namespace

// Each *_data slot declares columns and adds rows. QtTest then runs the slot of the same name once
// per row, and that slot reads the row's columns by name with QFETCH.
class TestFeeds : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        // Decoding repeats until nothing is left to replace, so "&amp;amp;" becomes "&amp;" and
        // then "&".
        QTest::newRow("entity of an entity") << "Fish &amp;amp; Chips" << "Fish & Chips";
        QTest::newRow("quotes become apostrophes") << "say &quot;hi&quot; \u201Cyo\u201D \u2018a\u2019"
                                                   << "say 'hi' 'yo' 'a'";
        QTest::newRow("numeric angle brackets") << "&#60;b&#62;" << "<b>";
        // Accented letters lose their accent, the non-breaking space becomes a plain space, and
        // both dashes become "-".
        QTest::newRow("dashes, spaces, accents") << QString::fromUtf16(u"caf\u00e9\u00a0\u2014 \u2013 no\u00ebl")
                                                 << "cafe - - noel";
        QTest::newRow("CDATA marks removed") << "<![CDATA[plain]]>" << "plain";
        // "&amp;lt;" becomes "&lt;" only through the amp step, which runs after the lt step, and
        // the earlier step is not revisited.
        QTest::newRow("an entity made by a later step stays") << "&amp;lt;b&amp;gt;" << "&lt;b&gt;";
        // Removing the inner "<![CDATA[" joins "<![CDA" and "TA[" into a new opening mark, which
        // goes too. The tail "]]]]>>" loses "]]>" from its middle, leaving "]]>", which is removed
        // in turn.
        QTest::newRow("CDATA marks made by removing one") << "<![CDA<![CDATA[TA[x]]]]>>" << "x";
        // Inputs that took minutes when each nesting level cost a pass over the text.
        QTest::newRow("entity nested 160,000 times") << QStringLiteral("&") + QStringLiteral("amp;").repeated(160000)
                                                     << "&";
        // Made in one go: prepending level by level copies gigabytes, which took the sanitizer
        // build past the test's time limit.
        const QString cdata = QStringLiteral("<![CDA").repeated(70000) + QStringLiteral("<![CDATA[");
        // The end mark nests the same way. Removing the innermost "]]>" lets one "]" before it and
        // one "]>" after it form a new "]]>", so "text]]]>]>" comes down to "text".
        const QString marks = QStringLiteral("]").repeated(70000) + QStringLiteral("]]>");
        // Each "TA[" completes one "<![CDA" from the front half once the mark inside it has gone,
        // so 70,000 levels unwind to "text".
        QString cdataEnd = QStringLiteral("TA[").repeated(70000);
        QString marksEnd = QStringLiteral("]>").repeated(70000);
        QTest::newRow("CDATA opening nested 70,000 times") << cdata + cdataEnd + QStringLiteral("text") << "text";
        QTest::newRow("CDATA end nested 70,000 times") << QStringLiteral("text") + marks + marksEnd << "text";
    }

    void decoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        // The expected outputs assume every replacement keeps going until the text no longer holds
        // its pattern.
        QCOMPARE(DecodeFeedText(text), decoded);
    }

    // The decoding keeps the result of repeating each replacement over the whole text until its
    // pattern is gone, step by step: compared with that on texts made of the patterns' pieces.
    void decodingMatchesRepeatedReplacement()
    {
        // Ordered replacements form the reference model. Each pattern is replaced until gone
        // before the next one starts, so a pattern produced by a later step stays, as in
        // "&amp;lt;" giving "&lt;".
        const QList<std::pair<QString, QString>> steps{
            {"&lt;", "<"}, {"&#60;", "<"}, {"&gt;", ">"}, {"&#62;", ">"}, {"&amp;", "&"}, {"&apos;", "'"},
            {"&quot;", "'"}, {"\u201C", "'"}, {"\u201D", "'"}, {"\u2018", "'"}, {"\u2019", "'"},
            {"\u00A0", " "}, {"\u00E9", "e"}, {"\u00EB", "e"}, {"\u2014", "-"}, {"\u2013", "-"},
            {"\u0096", "-"}, {"<![CDATA[", ""}, {"]]>", ""}};
        const auto repeated = [&steps](QString text) {
            for (const auto& [pattern, by] : steps) {
                while (text.contains(pattern))
                    text.replace(pattern, by);
            }
            return text;
        };
        // Fragments of the patterns, such as "&#6" with "0;" or "<![CDA" with "TA[", so random
        // joins form patterns across piece boundaries and through earlier removals.
        const QStringList pieces{"&", "amp;", "lt;", "gt;", "&#6", "0;", "2;", "quot;", "apos;", "<![CDA", "TA[",
                                 "<![CDATA[", "]", "]>", ">", "<", "a", "\u201C", "\u00A0", "\u00E9", "#"};
        // A fixed-seed linear congruential generator: the multiply wraps modulo 2^32 in unsigned
        // arithmetic, and bits from 16 upward are reduced modulo the bound. Every run therefore
        // checks the same 20,000 texts.
        quint32 seed = 12345;
        const auto next = [&seed](int bound) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(bound));
        };
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // next(12) yields 0 to 11, so each text has 1 to 12 pieces.
            const int length = 1 + next(12);
            for (int i = 0; i < length; ++i)
                text += pieces.at(next(int(pieces.size())));
            QCOMPARE(DecodeFeedText(text), repeated(text));
        }
    }

    void markup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        // Tag names come out in lower case and a self-closing br loses its slash.
        QTest::newRow("formatting kept") << "<b>bold</b> <I>it</I> <p>para<br/>line</p>"
                                         << "<b>bold</b> <i>it</i> <p>para<br>line</p>";
        // An li is not closed by the next li. Both stay open and are closed in reverse order
        // before the ul closes.
        QTest::newRow("lists kept") << "<ul><li>one<li>two</ul>" << "<ul><li>one<li>two</li></li></ul>";
        // Values are re-quoted with double quotes, and target is dropped. The output also lists
        // href before title, whatever the source order, as the quoted-brackets row shows.
        QTest::newRow("web and mail links kept")
            << "<a href=\"http://n.test/a?b=1&amp;c=2\" title='T' target=_blank>x</a><a href=mailto:me@n.test>m</a>"
            << "<a href=\"http://n.test/a?b=1&amp;c=2\" title=\"T\">x</a><a href=\"mailto:me@n.test\">m</a>";
        // Only src, alt and the plain width survive. style and the height written as "40px" are
        // gone, and the escaped quotes in alt stay escaped.
        QTest::newRow("picture from the web kept")
            << "<img src=\"https://n.test/p.png\" alt=\"a &quot;b&quot;\" width=\"40\" height=\"40px\" style=\"x\">"
            << "<img src=\"https://n.test/p.png\" alt=\"a &quot;b&quot;\" width=\"40\">";
        QTest::newRow("script dropped with its content") << "a<script>alert(1)</script>b<SCRIPT src=x></SCRIPT>c"
                                                         << "abc";
        QTest::newRow("event attributes dropped") << "<b onclick=\"alert(1)\" style=\"color:red\">x</b>" << "<b>x</b>";
        QTest::newRow("picture with a script on error dropped") << "<img src=x onerror=alert(1)>" << "";
        QTest::newRow("picture from a data address dropped") << "<img src=\"data:image/png;base64,AAAA\">" << "";
        QTest::newRow("frames, objects, styles, forms dropped")
            << "<iframe src=\"http://n.test/\">f</iframe><object data=x>o</object><style>*{}</style>"
               "<form action=x><input value=v>t</form><svg onload=alert(1)><circle/></svg>"
            << "t";
        // These rows expect the scheme to be recognised through mixed case, a leading space, a
        // character reference and a tab entity. Each link keeps its text but loses its href.
        QTest::newRow("script addresses give no link")
            << "<a href=\"javascript:alert(1)\">a</a><a href=\" JaVaScRiPt:alert(1)\">b</a>"
               "<a href=\"jav&#97;script:alert(1)\">c</a><a href=\"java&Tab;script:alert(1)\">d</a>"
               "<a href=\"data:text/html,x\">e</a><a href=\"vbscript:x\">f</a>"
            << "<a>a</a><a>b</a><a>c</a><a>d</a><a>e</a><a>f</a>";
        // Stray closings that match nothing open are dropped. Elements still open are closed
        // innermost first.
        QTest::newRow("open elements closed, stray closings dropped") << "</p><b><i>x</b>y</div>"
                                                                      << "<b><i>x</i></b>y";
        // Bare "<", ">" and "&" are escaped. References that are already well formed pass through
        // unchanged.
        QTest::newRow("text and references") << "1 < 2 > 0 & AT&T &eacute; &#8217; &lt;b&gt;"
                                             << "1 &lt; 2 &gt; 0 &amp; AT&amp;T &eacute; &#8217; &lt;b&gt;";
        QTest::newRow("unknown elements leave their text") << "<font color=red><blink>x</blink></font>" << "x";
        QTest::newRow("comments dropped") << "a<!-- <script>x</script> -->b<!DOCTYPE html><?xml x?>c" << "abc";
        // An attribute quote left open to the end swallows the rest of the tag, and the unfinished
        // tag is dropped.
        QTest::newRow("a tag the text ends in goes") << "ok<b title=\"x>y" << "ok";
        QTest::newRow("quoted brackets stay in the attribute") << "<a title=\"<b>\" href=\"http://n.test/\">x</a>"
                                                               << "<a href=\"http://n.test/\" title=\"&lt;b&gt;\">x</a>";
        // Of 100 nested b elements only the first 64 are kept, and all 64 are closed at the end.
        QTest::newRow("nesting beyond the limit dropped")
            << QStringLiteral("<b>").repeated(100) + "x" << QStringLiteral("<b>").repeated(64) + "x" + QStringLiteral("</b>").repeated(64);
        // Texts that would cost a pass per character if a tag were looked for again from each "<".
        QTest::newRow("many brackets") << QStringLiteral("<").repeated(200000) << QStringLiteral("&lt;").repeated(200000);
        // The many-quote, stray-closing, script and comment rows each take hundreds of thousands
        // of characters. Unterminated constructs drop everything after them, while the 50 open i
        // elements are still closed.
        QTest::newRow("many open quotes") << QStringLiteral("<a x='").repeated(100000) << "";
        QTest::newRow("many unmatched closings") << QStringLiteral("<i>").repeated(50) + QStringLiteral("</b>").repeated(200000)
                                                 << QStringLiteral("<i>").repeated(50) + QStringLiteral("</i>").repeated(50);
        QTest::newRow("many scripts never closed") << QStringLiteral("<script>").repeated(100000) << "";
        QTest::newRow("many comments never closed") << QStringLiteral("<!x").repeated(100000) + "" << "";
    }

    void markup()
    {
        QFETCH(QString, text);
        QFETCH(QString, page);
        QCOMPARE(InertFeedMarkup(text), page);
    }

    void pages_data()
    {
        QTest::addColumn<QByteArray>("feed");
        // present lists fragments the page must contain, and title is the channel title expected
        // through the out-parameter.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("title");

        // The channel title is decoded to "News & More" for the out-parameter, but the page
        // escapes it again as "News &amp; More". The channel's pubDate is followed by CRLF and a
        // br.
        QTest::newRow("channel and two items")
            << rss("<title>News &amp;amp; More</title><link>http://n.test/</link><description>Daily</description>"
                   "<pubDate>Mon</pubDate>",
                   "<item><title>First</title><link>http://n.test/1</link><description>One</description>"
                   "<pubDate>Tue</pubDate></item><item><title>Second</title><link>https://n.test/2?a=1&amp;b=2</link></item>")
            << QStringList{"News &amp; More", "<a href=\"http://n.test/1\" style=\"TEXT-DECORATION: none;\">",
                           "First", "One", "Tue", "<a href=\"https://n.test/2?a=1&amp;b=2\"", "Second", "Mon\r\n<br>"}
            << "News & More";
        // An item without a link still gets an anchor with the style but no href.
        QTest::newRow("item without a link still has an anchor")
            << rss("<title>T</title>", "<item><title>Lonely</title></item>")
            << QStringList{"<a style=\"TEXT-DECORATION: none;\">", "Lonely"} << "T";
        QTest::newRow("channel without a title clears the title")
            << rss("<description>no title</description>", "<item><title>x</title></item>") << QStringList{"no title"}
            << "";
        // A title alone is not enough: with no items the page shows a message and the
        // out-parameter is left empty.
        QTest::newRow("channel without items") << rss("<title>Empty</title>", "") << QStringList{"No items to read."}
                                               << "";
        QTest::newRow("not a feed") << QByteArray("<html><body>hello</body></html>")
                                    << QStringList{"Not RSS 2.0 format."} << "";
        // Only a bare title element counts, so a title with attributes leaves the channel title
        // empty while the item title is still shown.
        QTest::newRow("title with attributes is not matched")
            << rss("<title type=\"html\">Attr</title>", "<item><title>i</title></item>") << QStringList{"i"} << "";
    }

    void pages()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QStringList, present);
        QFETCH(QString, title);
        // Starting from "previous" shows that the out-parameter is overwritten on every row,
        // including with an empty string.
        QString channelTitle = QStringLiteral("previous");
        const QString html = FeedToHtml(feed, &channelTitle);
        for (const QString& part : present)
            QVERIFY2(html.contains(part), qPrintable(part + QStringLiteral(" missing from ") + html));
        QCOMPARE(channelTitle, title);
        // Every page, including the error pages, must carry a content security policy of
        // default-src 'none'.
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
        // The channel title adds a bold element with an event attribute to every row. Its b is
        // allowed, but its onclick must not reach the page.
        const QString html = FeedToHtml(rss("<title><b onclick=alert(1)>t</b></title>", item));
        // Only our own tags and the harmless ones of the feed appear: every "<" opens one of them.
        static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z!]+)"));
        // Since text "<" is expected to come out as "&lt;", each literal "<" left in the page must
        // open one of these names. "!DOCTYPE" is reachable because the pattern admits "!" in a
        // name.
        const QStringList allowed{"!DOCTYPE", "html", "head", "title", "meta", "body", "font", "br", "hr", "a", "b"};
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QVERIFY2(allowed.contains(match.captured(2)), qPrintable(match.captured(0) + QStringLiteral(" in ") + html));
        }
        // No attribute of an event, no script address anywhere in markup.
        static const QRegularExpression eventAttribute(QStringLiteral("<[^>]*\\son[a-z]+\\s*="), QRegularExpression::CaseInsensitiveOption);
        // The pattern looks for whitespace, then on followed by letters and "=", inside an
        // unclosed tag.
        QVERIFY2(!eventAttribute.match(html).hasMatch(), qPrintable(html));
        static const QRegularExpression badHref(QStringLiteral("href=\"(?!https?://)"), QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!badHref.match(html).hasMatch(), qPrintable(html));
    }

    void convertWritesThePage()
    {
        QTemporaryDir dir;
        const QString feed = dir.filePath(QStringLiteral("feed"));
        const QString page = dir.filePath(QStringLiteral("rss.html"));
        // A feed file holds the feed's address on its first line, ended by CRLF, and then the feed
        // itself.
        writeAll(feed, "http://n.test/rss\r\n" + rss("<title>T</title>", "<item><title>A</title></item>"));
        QString title;
        QVERIFY(ConvertFeedToHtml(feed, page, &title));
        QCOMPARE(title, QStringLiteral("T"));
        // Item titles are written inside a font element with CRLF around the text.
        QVERIFY(readAll(page).contains("<font size=\"4\" face=\"Trebuchet MS\" color=\"#0000dd\">\r\nA\r\n"));
        // A missing feed file writes nothing.
        QVERIFY(!ConvertFeedToHtml(dir.filePath(QStringLiteral("none")), page + QStringLiteral("2")));
        QVERIFY(!QFile::exists(page + QStringLiteral("2")));
    }

    void download_data()
    {
        // kind picks the server's behaviour or the address scheme. ok is whether DownloadFeedFile
        // should succeed.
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
        // The limits are shared state. They are copied by value and restored before any
        // comparison, because a failing QCOMPARE returns early and would otherwise leave changed
        // limits for later tests.
        FeedLimits& limits = FeedDownloadLimits();
        const FeedLimits saved = limits;
        // Short only where the time-out is the point: a feed that comes may take its time.
        limits.totalTimeoutMs = kind == QLatin1String("slow") ? 1500 : orvtest::kSlowWorkMs;
        // The large response is maxBytes + 1, which is 4,097 bytes, one byte over the cap.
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
        // Neither the https address nor the file address may reach the server. The requestCount
        // check at the end shows they are refused before any request is sent.
        if (kind == QLatin1String("https"))
            address.replace(QStringLiteral("http://"), QStringLiteral("https://"));
        else if (kind == QLatin1String("file"))
            address = QStringLiteral("file:///etc/hostname");

        QTemporaryDir dir;
        // The target name contains a space, and the file already holds old content. Every failing
        // row must leave that content in place.
        const QString path = dir.filePath(QStringLiteral("My Feed"));
        writeAll(path, "old content");
        QString error;
        const bool result = DownloadFeedFile(address, path, &error);
        // Releases the stalled response so the server can shut down cleanly before the outcome is
        // checked.
        server.releaseStalled();
        limits = saved;
        QCOMPARE(result, ok);
        if (ok) {
            // The stored file is the address, then CRLF, then the body with each "\n<" turned into
            // "\r\n<", which here happens twice. ReadFeedAddress gives back that first line.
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
        // A missing file and an empty file both return false and leave address untouched.
        QVERIFY(!ReadFeedAddress(dir.filePath(QStringLiteral("none")), &address));
        writeAll(dir.filePath(QStringLiteral("empty")), "");
        QVERIFY(!ReadFeedAddress(dir.filePath(QStringLiteral("empty")), &address));
        QCOMPARE(address, QStringLiteral("unchanged"));
    }

    void discoveryRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("feed");
        // Only the exact type matches, ignoring case. A parameter, the Atom type or an empty
        // string does not.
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
        // Root-relative hrefs keep only the page's scheme and host. Document-relative hrefs
        // replace the last segment, and absolute hrefs come back as they are.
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
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("feed");
        // Raw feed text shown as escaped markup counts when it holds both the XML declaration and
        // an rss element.
        QTest::newRow("raw feed shown as text") << "text/plain" << ""
                                                << "<pre>&lt;?xml version=\"1.0\"?&gt;&lt;rss version=\"2.0\"&gt;</pre>" << true;
        // Words that appear only after the first 1000 characters do not count, and a single
        // matching word is not enough.
        QTest::newRow("words after 1000 characters") << "text/html" << "" << QString(1000, QLatin1Char('x')) + "rss xml version"
                                                     << false;
        QTest::newRow("only one word") << "text/html" << "" << "<p>RSS feeds explained</p>" << false;
        // The engine's tree of XML leaves out the declaration.
        QTest::newRow("XML tree of an rss element") << "application/xml" << "rss" << "<div><rss version=\"2.0\">" << true;
        QTest::newRow("XML tree, type taken as a feed's") << "application/rss+xml" << "RSS" << "" << true;
        QTest::newRow("XML tree of another element") << "text/xml" << "feed" << "<div><feed>" << false;
        // A root name claimed by a text/html page is ignored.
        QTest::newRow("HTML page cannot claim a tree") << "text/html" << "rss" << "<p>news</p>" << false;
    }

    void detection()
    {
        QFETCH(QString, type);
        QFETCH(QString, root);
        QFETCH(QString, body);
        QFETCH(bool, feed);
        QCOMPARE(LooksLikeFeedPage(type, root, body), feed);
    }
};

ORV_TEST_MAIN(TestFeeds)
#include "tst_feeds.moc"
