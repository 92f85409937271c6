// The context menu's search entries and the page title made a file name.

#include "TestEnvironment.h"

#include "view/ContextSearch.h"

#include <QtTest>

namespace {
// Label template: the first %s takes the searched text, the second the "..." added when the text
// is cut, the third the engine title; "word" gives "Search for “word” using Google UK".
const QString kFormat = QStringLiteral("Search for “%s%s” using %s");

ContextSearchEngine engine(const char* title, bool checked = true)
{
    // Every engine shares one address with two %s places, so ContextSearchAddress is checked to
    // fill both.
    return ContextSearchEngine{checked, QString::fromUtf8(title), QStringLiteral("https://s.example/?q=%s&t=%s")};
}
} // namespace

class TestContextSearch : public QObject
{
    Q_OBJECT

private slots:
    void engineIds_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        // Known titles get a fixed id whatever their index; "google" in lower case is not known
        // and, like any other title, gets 587 plus its index: 587+0=587, 587+4=591, 587+12=599.
        QTest::newRow("google") << "Google" << 3 << 577;
        QTest::newRow("google images before google") << "Google Images" << 0 << 580;
        QTest::newRow("yahoo") << "Yahoo! Search" << 1 << 578;
        QTest::newRow("wikipedia") << "Wikipedia (en)" << 2 << 579;
        QTest::newRow("amazon") << "Amazon" << 2 << 581;
        QTest::newRow("ebay") << "eBay" << 2 << 582;
        QTest::newRow("facebook") << "Facebook" << 2 << 583;
        QTest::newRow("youtube") << "YouTube" << 2 << 584;
        QTest::newRow("bittorrent") << "BitTorrent" << 2 << 585;
        QTest::newRow("case matters") << "google" << 4 << 591;
        QTest::newRow("other by position") << "DuckDuckGo" << 0 << 587;
        QTest::newRow("other, later position") << "Qwant" << 12 << 599;
    }
    void engineIds()
    {
        QFETCH(QString, title);
        QFETCH(int, index);
        QFETCH(int, id);
        QCOMPARE(ContextSearchId(title, index), id);
    }

    void entriesAndLabels()
    {
        // "Other" is unchecked and gets no entry, yet "Mine" still counts its own list index 3, so
        // its id is 587+3=590.
        const QList<ContextSearchEngine> engines{engine("Google"), engine("Google Images"), engine("Other", false),
                                                 engine("Mine")};
        const QString text = QStringLiteral("twenty characters!!!");
        QCOMPARE(text.size(), 20);
        const QList<ContextSearchEntry> entries = BuildContextSearch(text, engines, kFormat);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].id, 577);
        QCOMPARE(entries[0].engine, 0);
        QCOMPARE(entries[1].id, 580);
        QCOMPARE(entries[1].engine, 1);
        // The unchecked engine has no entry; the fourth is numbered by its position.
        QCOMPARE(entries[2].id, 590);
        QCOMPARE(entries[2].engine, 3);
        // The label shows 16 characters and "..."; the search keeps the whole text.
        QCOMPARE(entries[0].label, QStringLiteral("Search for “twenty character...” using Google"));
        QCOMPARE(entries[0].text, text);
        // Each %s in the address takes the whole text, percent-encoded: blanks become %20 and each
        // "!" becomes %21.
        QCOMPARE(ContextSearchAddress(engines[0], text),
                 QStringLiteral("https://s.example/?q=twenty%20characters%21%21%21&t=twenty%20characters%21%21%21"));
    }

    void firstEngineWinsASharedId()
    {
        // Both engines are expected to get the same id; only the first, index 0, gets an entry,
        // and the label carries its own title.
        const QList<ContextSearchEngine> engines{engine("Google UK"), engine("Google US")};
        const QList<ContextSearchEntry> entries = BuildContextSearch(QStringLiteral("word"), engines, kFormat);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].engine, 0);
        QCOMPARE(entries[0].label, QStringLiteral("Search for “word” using Google UK"));
    }

    void noEntries_data()
    {
        QTest::addColumn<QString>("text");
        // A single blank and the empty string both give no entries, even with a checked engine.
        QTest::newRow("single blank") << " ";
        QTest::newRow("empty") << "";
    }
    void noEntries()
    {
        QFETCH(QString, text);
        QVERIFY(BuildContextSearch(text, {engine("Google")}, kFormat).isEmpty());
    }

    void titlesAsFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("colon becomes a blank") << "News: today" << "News  today";
        QTest::newRow("slashes become dashes") << "a/b\\c" << "a-b-c";
        QTest::newRow("bar becomes a blank") << "x|y" << "x y";
        // Slashes become dashes first, giving "..-..-etc-passwd"; then the leading dots go,
        // leaving "-..-etc-passwd" with no separator and no parent step.
        QTest::newRow("no way up") << "../../etc/passwd" << "-..-etc-passwd";
        QTest::newRow("leading dots") << "...hidden" << "hidden";
        // "?", the quotes, "*", "<" and ">" are dropped while both blanks stay, giving "what  b".
        QTest::newRow("wildcards and quotes dropped") << "what? \"*\" <b>" << "what  b";
        QTest::newRow("control characters dropped") << QString::fromUtf8("a\nb\tc") << "abc";
        QTest::newRow("empty") << "" << "Untitled";
        // When nothing is left, as with an empty title or one of dots only, the name is
        // "Untitled".
        QTest::newRow("only dots") << ".." << "Untitled";
        // Names are cut to 200 characters.
        QTest::newRow("long titles cut") << QString(300, u'x') << QString(200, u'x');
    }
    void titlesAsFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        const QString made = TitleAsFileName(title);
        QCOMPARE(made, name);
        // Besides the exact name, every row must give a name without "/" that is neither "." nor
        // "..".
        QVERIFY(!made.contains(u'/'));
        QVERIFY(made != QLatin1String(".") && made != QLatin1String(".."));
    }
};

ORV_TEST_MAIN(TestContextSearch)
#include "tst_contextsearch.moc"
