/*
 * Tests the pure helpers behind the video view. They cover extracting text between markers,
 * recognising video pages of two services and turning each id into embed markup, and laying that
 * markup out in a two-column table. They also cover which addresses IsRemoveNoiseAddress accepts,
 * and building the content and frame pages with an escaped caption and built-in pictures.
 * ExtractVideoSnippets takes its page fetch as a callback, so the tests can count fetches and
 * supply page text without any network.
 */
#include "view/VideoPage.h"

#include "TestEnvironment.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

class TestVideoPage : public QObject
{
    Q_OBJECT

private slots:
    void extractBetween_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "a contentId = \"x12\" b" << "contentId = \"" << "\"" << "x12";
        // An empty start marker gives an empty result instead of matching at position 0.
        QTest::newRow("no start marker") << "abc" << "" << "c" << "";
        QTest::newRow("start missing") << "abc" << "zz" << "c" << "";
        QTest::newRow("end missing") << "a[bc" << "[" << "]" << "";
        // The search for the end starts one character after the start marker. In []x], the ] right
        // after [ is passed over and the result runs to the next ], giving ]x.
        QTest::newRow("first char is the end marker: skipped") << "[]x]" << "[" << "]" << "]x";
        // Only the first start marker counts; later pairs are ignored.
        QTest::newRow("first start wins") << "[1][2]" << "[" << "]" << "1";
    }
    void extractBetween()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        QCOMPARE(ExtractBetween(text, start, end), expected);
    }

    void extraction_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("id"); // empty: no video; "1:" / "2:" prefix gives the service
        QTest::addColumn<int>("fetches");
        QTest::newRow("watch page")
            << "http://www.youtube.com/watch?v=abc_-9" << "http://www.youtube.com/watch?v=abc_-9" << "" << "1:abc_-9" << 0;
        // abc_-9 is kept whole, but abc&t=10 is cut at the &, giving abc.
        QTest::newRow("query after id cut at first unsafe char")
            << "http://www.youtube.com/watch?v=abc&t=10" << "http://www.youtube.com/watch?v=abc&t=10" << "" << "1:abc" << 0;
        // An id that begins with a refused character gives no snippet at all, not an empty one.
        QTest::newRow("hostile id refused")
            << "http://www.youtube.com/watch?v=\"><script>" << "http://www.youtube.com/watch?v=\"><script>" << "" << "" << 0;
        // Here the page address has #v=1 but no ?v=, and no id is found.
        QTest::newRow("watch without ?v=")
            << "http://www.youtube.com/watch" << "http://www.youtube.com/watch#v=1" << "" << "" << 0;
        // Host matching is case-sensitive here, unlike IsRemoveNoiseAddress below, which accepts
        // upper case.
        QTest::newRow("case-sensitive host") << "http://www.YouTube.com/watch?v=a" << "http://www.YouTube.com/watch?v=a" << ""
                                             << "" << 0;
        // Without .html, the id is the text after the last dash, 123 here, and nothing is fetched.
        QTest::newRow("index page without .html: after last dash")
            << "http://www.clipshare.example/index/some-clip-title-123" << "http://www.clipshare.example/index/some-clip-title-123"
            << "" << "2:123" << 0;
        // A .html page is fetched once, and the id is read from the fetched text after contentId =
        // ".
        QTest::newRow("index page .html fetched")
            << "http://www.clipshare.example/index/x.html" << "http://www.clipshare.example/index/x.html"
            << "var contentId = \"987\";" << "2:987" << 1;
        QTest::newRow(".html without marker")
            << "http://www.clipshare.example/index/x.html" << "http://www.clipshare.example/index/x.html" << "nothing" << ""
            << 1;
        // An empty fetch result stands for a failed fetch: one call is made and no id results.
        QTest::newRow(".html fetch failed")
            << "http://www.clipshare.example/index/x.html" << "http://www.clipshare.example/index/x.html" << "" << "" << 1;
        // /index/ must appear in the page address. /indexes-5 does not qualify, so there is no id
        // and no fetch.
        QTest::newRow("index needs /index/ in page address")
            << "http://www.clipshare.example/index" << "http://www.clipshare.example/indexes-5" << "" << "" << 0;
        QTest::newRow("usercontent page")
            << "http://clipshare.example/usercontent/a-b-77" << "http://clipshare.example/usercontent/a-b-77" << "" << "2:77" << 0;
        QTest::newRow("other site") << "http://example.com/watch?v=1" << "http://example.com/watch?v=1" << "" << "" << 0;
    }
    void extraction()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        QFETCH(QString, fetched);
        QFETCH(QString, id);
        QFETCH(int, fetches);
        int calls = 0;
        // The callback counts its calls, checks that it was asked for the page address, and
        // returns the row's fetched text.
        const QStringList found = ExtractVideoSnippets(tab, page, [&](const QString& url) {
            ++calls;
            // QCOMPARE returns from the enclosing function on failure. Wrapping it in a lambda
            // that returns void lets the outer lambda still return a QString.
            [&] { QCOMPARE(url, page); }();
            return fetched;
        });
        QCOMPARE(calls, fetches);
        if (id.isEmpty()) {
            QVERIFY(found.isEmpty());
            return;
        }
        QCOMPARE(found.size(), 1);
        // The 1: or 2: prefix of the id column picks which snippet builder gives the expected
        // markup.
        const QString expected = id.startsWith("1:") ? FirstServiceSnippet(id.mid(2)) : SecondServiceSnippet(id.mid(2));
        QCOMPARE(found.first(), expected);
    }

    void snippets()
    {
        // The first service's markup is pinned character for character, including its mix of & and
        // &amp; separators.
        QCOMPARE(FirstServiceSnippet("ID"),
                 QString("<object width=\"592\" height=\"364\">"
                         "<param name=\"movie\" value=\"http://www.youtube.com/v/ID&rel=0&amp;autoplay=1&amp;showsearch=0&amp;fs=1\"></param>"
                         "<param name=\"wmode\" value=\"transparent\"></param>"
                         "<param name=\"allowfullscreen\" value=\"true\"></param>"
                         "<embed src=\"http://www.youtube.com/v/ID&amp;rel=0&amp;autoplay=1&amp;showsearch=0&amp;fs=1\" "
                         "type=\"application/x-shockwave-flash\" wmode=\"transparent\" allowfullscreen=\"true\" "
                         "width=\"592\" height=\"364\"></embed></object>"));
        // The second service's markup is checked only for its size and its script-access
        // parameter.
        QVERIFY(SecondServiceSnippet("7").contains("width=\"464\" height=\"376\""));
        QVERIFY(SecondServiceSnippet("7").contains("<param name=\"allowScriptAccess\" value=\"always\">"));
    }

    // Two cells per row: a third snippet opens a new row holding one cell, and each cell gets a
    // 1-based Video # caption.
    void videoTable_data()
    {
        QTest::addColumn<QStringList>("snippets");
        QTest::addColumn<QString>("expected");
        // Even with no snippets, the result is an empty table element.
        QTest::newRow("none") << QStringList() << "<table width='100%'></table>";
        QTest::newRow("three: two rows, last alone")
            << QStringList{"A", "B", "C"}
            << "<table width='100%'><tr><td>A<br/>Video #1<br/></td><td>B<br/>Video #2<br/></td></tr>"
               "<tr><td>C<br/>Video #3<br/></td></tr></table>";
        QTest::newRow("two") << QStringList{"A", "B"}
                             << "<table width='100%'><tr><td>A<br/>Video #1<br/></td><td>B<br/>Video #2<br/></td></tr></table>";
    }
    void videoTable()
    {
        QFETCH(QStringList, snippets);
        QFETCH(QString, expected);
        QCOMPARE(BuildVideoTableMarkup(snippets), expected);
    }

    void removeNoiseAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("first service watch page") << "http://www.youtube.com/watch?v=abc" << true;
        // Case is ignored for both host and path.
        QTest::newRow("upper case") << "HTTP://WWW.YOUTUBE.COM/WATCH?V=ABC" << true;
        QTest::newRow("first service, other page") << "http://www.youtube.com/results?q=watch" << false;
        // For the second service, any path on the www host is accepted, but the same host without
        // www is not.
        QTest::newRow("second service host") << "http://www.clipshare.example/anything" << true;
        QTest::newRow("second service without www") << "http://clipshare.example/index/a-1" << false;
        QTest::newRow("ordinary page") << "http://example.com/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void removeNoiseAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(IsRemoveNoiseAddress(address), accepted);
    }

    void contentPage()
    {
        // The caption holds markup, an ampersand and both kinds of quote.
        const QString hostile = "<img src=x onerror=alert(1)>&\"'";
        const QString page = VideoContentPage("<b>V</b>", hostile);
        QVERIFY(!page.contains("<img"));
        // <, >, & and " are escaped but ' is left as it is; the caption is followed by &nbsp; and
        // closes its div.
        QVERIFY(page.contains("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;'&nbsp;</div>"));
        // The video markup goes in unescaped, directly before a div.
        QVERIFY(page.contains("<b>V</b><div"));
        QVERIFY(page.contains("height:550px"));
        // Without video markup, the page gets a 500px filler block instead.
        const QString filler = VideoContentPage(QString(), hostile);
        QVERIFY(filler.contains("<div style=\"height:500px;\">&nbsp;</div>"));
        // Both forms of the page must open and close the same number of tables.
        QCOMPARE(filler.count("<table"), filler.count("</table>"));
        QCOMPARE(page.count("<table"), page.count("</table>"));
        QVERIFY(VideoFramePage().contains("height:500px; margin-left:-10px; margin-top:-15px;"));
    }

    // The frame's pictures come with the program: the pages ask no host for them.
    void framePicturesAreThePrograms()
    {
        // Captures what lies between the quotes of each url('...').
        const QRegularExpression address(QStringLiteral("url\\('([^']*)'\\)"));
        for (const QString& page : {VideoFramePage(), VideoContentPage("<b>V</b>", "t"), VideoContentPage({}, "t")}) {
            auto found = address.globalMatch(page);
            // Each page must contain at least one url(...) picture.
            QVERIFY(found.hasNext());
            while (found.hasNext()) {
                const QString picture = found.next().captured(1);
                QVERIFY2(picture.startsWith(QLatin1String("data:image/png;base64,")), qPrintable(picture.left(80)));
                QImage image;
                // The text after the first comma must decode from base64 into a loadable PNG.
                QVERIFY(image.loadFromData(QByteArray::fromBase64(picture.section(u',', 1).toLatin1()), "PNG"));
            }
        }
    }
};

ORV_TEST_MAIN(TestVideoPage)
#include "tst_videopage.moc"
