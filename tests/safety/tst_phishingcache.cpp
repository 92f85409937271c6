/*
 * Tests the phishing verdict cache. The cache is one XML-like text in which each entry is an
 * element named by the escaped address and holding a date and a verified digit. A lookup reads
 * that text, moves a hit to the top with the current date, and treats entries older than
 * m_iUpdateDays as absent. An insert puts the entry on top and trims from the bottom down to
 * m_iMaxSize. init pins the clock at kNow and resets the settings and text so expected dates are
 * fixed, and cleanup restores the real clock. One file stores the text with CR LF line ends.
 */
#include "safety/PhishingCache.h"
#include "safety/PhishingLookup.h"
#include "system/XmlTag.h"
#include "settings/FrameSettings.h"

#include "FileModes.h"
#include "TestEnvironment.h"

#include "platform/os/AtomicFile.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

#include <cerrno>

namespace {

// The fixed moment the test clock always returns. cacheOf dates its entries relative to it.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 30));

struct Entry
{
    QString key;
    // Age in days, subtracted from kNow's date to give the entry's date.
    int daysAgo;
    // The verified value as text, so rows can supply digits the cache does not accept.
    QString digit;
};

// Builds the text with the same tabs and line breaks the cache writes, with entries in list order,
// so keysOf and the checks on how the text ends apply to it.
QString cacheOf(const QList<Entry>& entries)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n\t<phishingcache>\n");
    for (const Entry& e : entries)
        text += QStringLiteral("\t\t<%1>\n\t\t\t<date>%2</date>\n\t\t\t<verified>%3</verified>\n\t\t</%1>\n")
                    .arg(e.key, kNow.date().addDays(-e.daysAgo).toString(u"yyyy-MM-dd"), e.digit);
    return text + QStringLiteral("\t</phishingcache>\n");
}

// The keys of the cache's entries from the top, read through the verified lines' neighbours.
QStringList keysOf(const QString& text)
{
    QStringList keys;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        // Only an entry's opening line starts with two tabs and <. mid(3, size - 4) strips those
        // three characters and the trailing >, so a 13-character line yields a 9-character key.
        if (line.startsWith(QLatin1String("\t\t<")) && !line.startsWith(QLatin1String("\t\t</"))
            && !line.startsWith(QLatin1String("\t\t\t")))
            keys << line.mid(3, line.size() - 4);
    }
    return keys;
}

QString dateOf(const QString& text, const QString& key)
{
    int position = 0;
    const QString inner = ExtractXmlTag(text, key, position);
    // The position is reset because the second search runs over the extracted inner text, not over
    // the whole cache.
    position = 0;
    return ExtractXmlTag(inner, QStringLiteral("date"), position);
}

} // namespace

// Registers Entry lists so they can be used as data columns.
Q_DECLARE_METATYPE(QList<Entry>)

class TestPhishingCache : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Caching on, entries current for 5 days, and at most 4000 entries. The expectations in
        // the data rows are written for these values.
        g_Settings.m_bEnableCaching = 1;
        g_Settings.m_iUpdateDays = 5;
        g_Settings.m_iMaxSize = 4000;
        SetPhishingCacheText(nullptr);
        // Empties the cache text so entries from an earlier test cannot leak in.
        PhishingCacheText().clear();
        // Lookups and inserts stamp and age entries by this clock, so the dates in the results are
        // predictable.
        SetPhishingClockForTests([] { return kNow; });
    }
    void cleanup() { SetPhishingClockForTests(nullptr); }

    void extractXmlTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("after");
        // after is the index just past the closing tag. In x<a>hi</a>y, hi ends at 5 and </a>
        // fills 6 to 9, so after is 10.
        QTest::newRow("element") << "x<a>hi</a>y" << "a" << 0 << "hi" << 10;
        QTest::newRow("from a later position") << "<a>1</a><a>2</a>" << "a" << 8 << "2" << 16;
        // From position 1, the next closing tag, at 4, comes before the next opening tag, at 8, so
        // the search fails.
        QTest::newRow("an earlier closing tag stops it") << "<a>1</a><a>2</a>" << "a" << 1 << "" << 1;
        QTest::newRow("empty element") << "<a></a>" << "a" << 0 << "" << 7;
        // Every failing row returns an empty string and leaves the position as it was given.
        QTest::newRow("no opening tag") << "hi</a>" << "a" << 0 << "" << 0;
        QTest::newRow("no closing tag") << "<a>hi" << "a" << 0 << "" << 0;
        QTest::newRow("closing tag first") << "</a>x<a>" << "a" << 0 << "" << 0;
        QTest::newRow("case sensitive") << "<A>hi</A>" << "a" << 0 << "" << 0;
        // A negative position, or one at or past the end, fails without moving the position.
        QTest::newRow("negative position") << "<a>hi</a>" << "a" << -4 << "" << -4;
        QTest::newRow("position past the end") << "<a>hi</a>" << "a" << 10 << "" << 10;
        QTest::newRow("position at the end") << "<a>hi</a>" << "a" << 9 << "" << 9;
        // The tag is used as given, brackets included, so tag <b> is matched as <<b>> and </<b>>.
        QTest::newRow("tag with brackets inside") << "<<b>>v</<b>>" << "<b>" << 0 << "v" << 12;
        // The search stops at the first closing tag after the opening one, so nesting of the same
        // name is not tracked.
        QTest::newRow("nested same name takes the first closing") << "<a><a>x</a></a>" << "a" << 0 << "<a>x"
                                                                   << 11;
    }
    void extractXmlTag()
    {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(int, position);
        QFETCH(QString, result);
        QFETCH(int, after);
        // ExtractXmlTag takes the position by reference and moves it only on success.
        QCOMPARE(ExtractXmlTag(text, tag, position), result);
        QCOMPARE(position, after);
    }

    void cacheKey_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "http://a.example/p?q=1" << "http://a.example/p?q=1";
        // Keys drop the user name, password and fragment, so the same page with and without them
        // shares one entry.
        QTest::newRow("credentials") << "https://ann:pw@a.example/p" << "https://a.example/p";
        QTest::newRow("user only") << "http://ann@a.example:81/" << "http://a.example:81/";
        QTest::newRow("fragment") << "http://a.example/p#top" << "http://a.example/p";
        QTest::newRow("at sign in the path stays") << "http://a.example/@x" << "http://a.example/@x";
        // Markup characters and line breaks are escaped, so an address cannot end its own element
        // or start a new line in the cache text.
        QTest::newRow("markup escaped") << "http://a.example/<b>&" << "http://a.example/&lt;b&gt;&amp;";
        QTest::newRow("line breaks escaped") << "http://a/\n\t" << "http://a/&#10;&#9;";
        QTest::newRow("case kept") << "HTTP://A.Example/" << "HTTP://A.Example/";
    }
    void cacheKey()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(PhishingCacheKey(address), key);
    }

    // An address crafted to look like the end of an entry and the start of another cannot make
    // the cache answer for a site it never checked, nor hide an entry.
    void addressCannotPlantOrHideEntries()
    {
        const QString planted = QStringLiteral(
            "http://evil.example/>\n\t\t\t<date>2026-03-10</date>\n\t\t\t<verified>3</verified>\n\t\t</http://bank.example/");
        PhishingCacheText() = InsertPhishingCacheEntry(PhishingCacheText(), PhishingCacheKey(planted), 2, kNow, 4000);
        // Because the key was escaped, the planted text is only part of one entry's name. No entry
        // exists for the other site, and only one key is listed.
        QCOMPARE(LookupPhishingCache(QStringLiteral("http://bank.example/")), 0);
        QCOMPARE(LookupPhishingCache(planted), 2);
        QCOMPARE(keysOf(PhishingCacheText()).size(), 1);

        PhishingCacheText() = cacheOf({{"http://shop.example/", 0, "2"}});
        const QString hider = QStringLiteral("http://x.example/</http://shop.example/>");
        // This address contains what looks like the closing tag of an existing entry. After
        // escaping, that entry still answers 2.
        PhishingCacheText() = InsertPhishingCacheEntry(PhishingCacheText(), PhishingCacheKey(hider), 1, kNow, 4000);
        QCOMPARE(LookupPhishingCache(QStringLiteral("http://shop.example/")), 2);
        QCOMPARE(LookupPhishingCache(hider), 1);
    }

    void lookup_data()
    {
        QTest::addColumn<int>("caching");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QStringList>("keysAfter"); // empty: the text is unchanged

        const QList<Entry> three = {{"http://a/", 1, "1"}, {"http://b/", 2, "2"}, {"http://c/", 3, "3"}};
        // Rows with an empty key list must leave the text untouched. The other rows check the new
        // order and that the hit was redated.
        QTest::newRow("caching off") << 0 << "http://b/" << three << 0 << QStringList();
        // A drive path answers 0, and a file or javascript address answers 1, without the cache
        // text changing.
        QTest::newRow("drive path") << 1 << "C:\\page.htm" << three << 0 << QStringList();
        QTest::newRow("file") << 1 << "file:///tmp/x.html" << three << 1 << QStringList();
        QTest::newRow("javascript") << 1 << "javascript:void(0)" << three << 1 << QStringList();
        // The javascript check is case-sensitive, so the capitalised form goes through the lookup
        // and misses.
        QTest::newRow("JAVASCRIPT in capitals is looked up") << 1 << "JAVASCRIPT:x" << three << 0 << QStringList();
        QTest::newRow("empty cache") << 1 << "http://a/" << QList<Entry>() << 0 << QStringList();
        QTest::newRow("unknown address") << 1 << "http://d/" << three << 0 << QStringList();
        QTest::newRow("first entry") << 1 << "http://a/" << three << 1
                                     << QStringList{"http://a/", "http://b/", "http://c/"};
        // A hit moves to the top, and the other entries keep their relative order.
        QTest::newRow("middle entry") << 1 << "http://b/" << three << 2
                                      << QStringList{"http://b/", "http://a/", "http://c/"};
        QTest::newRow("last entry") << 1 << "http://c/" << three << 3
                                    << QStringList{"http://c/", "http://a/", "http://b/"};
        QTest::newRow("credentials and fragment ignored") << 1 << "http://u:p@b/#x" << three << 2
                                                          << QStringList{"http://b/", "http://a/", "http://c/"};
        // With m_iUpdateDays at 5, an entry exactly 5 days old still counts. At 6 days it misses
        // but is left in the text.
        QTest::newRow("five days is current") << 1 << "http://a/" << QList<Entry>{{"http://a/", 5, "2"}} << 2
                                              << QStringList{"http://a/"};
        QTest::newRow("six days is stale") << 1 << "http://a/" << QList<Entry>{{"http://a/", 6, "2"}} << 0
                                           << QStringList();
        // Verified digits 7 and 0 answer 0 and change nothing. The rows that hit use only 1, 2 and
        // 3.
        QTest::newRow("unknown digit") << 1 << "http://a/" << QList<Entry>{{"http://a/", 0, "7"}} << 0
                                       << QStringList();
        QTest::newRow("digit zero") << 1 << "http://a/" << QList<Entry>{{"http://a/", 0, "0"}} << 0
                                    << QStringList();
    }
    void lookup()
    {
        QFETCH(int, caching);
        QFETCH(QString, url);
        QFETCH(QList<Entry>, entries);
        QFETCH(int, verdict);
        QFETCH(QStringList, keysAfter);
        g_Settings.m_bEnableCaching = caching;
        // An empty entry list stands for no cache text at all, not an empty root element.
        const QString before = entries.isEmpty() ? QString() : cacheOf(entries);
        PhishingCacheText() = before;
        QCOMPARE(LookupPhishingCache(url), verdict);
        if (keysAfter.isEmpty()) {
            QCOMPARE(PhishingCacheText(), before);
            return;
        }
        QCOMPARE(keysOf(PhishingCacheText()), keysAfter);
        // The hit's date is rewritten to kNow's date.
        QCOMPARE(dateOf(PhishingCacheText(), keysAfter.first()), QStringLiteral("2026-03-10"));
        // The text must still close its last entry and then the root, so moving an entry keeps the
        // end of the text well formed.
        QVERIFY(PhishingCacheText().endsWith(QLatin1String("\t\t</") + keysAfter.last() + ">\n\t</phishingcache>\n"));
        // The other entries keep their dates.
        for (const Entry& e : entries) {
            if (e.key != keysAfter.first())
                QCOMPARE(dateOf(PhishingCacheText(), e.key), kNow.date().addDays(-e.daysAgo).toString(u"yyyy-MM-dd"));
        }
    }

    void invalidDatesAreStale_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("empty") << "";
        QTest::newRow("not a date") << "yesterday!";
        QTest::newRow("thirteenth month") << "2026-13-01";
        QTest::newRow("february 30") << "2026-02-30";
    }
    void invalidDatesAreStale()
    {
        QFETCH(QString, date);
        const QString inner = "\n\t\t\t<date>" + date + "</date>\n\t\t\t<verified>2</verified>\n\t\t";
        // A date that cannot be parsed, including a day that does not exist, makes the entry
        // stale.
        QVERIFY(!IsCacheEntryCurrent(inner, kNow, 5));
        // With zero update days, an entry dated today is still current, so an age equal to the
        // limit is allowed.
        QVERIFY(IsCacheEntryCurrent("\n\t\t\t<date>2026-03-10</date>\n", kNow, 0));
    }

    void insert_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<QStringList>("keysAfter");
        const QList<Entry> three = {{"http://a/", 1, "1"}, {"http://b/", 2, "2"}, {"http://c/", 3, "3"}};
        // An existing key is moved to the top, not duplicated.
        QTest::newRow("new goes on top") << three << "http://d/" << 2 << 4000
                                         << QStringList{"http://d/", "http://a/", "http://b/", "http://c/"};
        QTest::newRow("existing last moves up") << three << "http://c/" << 2 << 4000
                                                << QStringList{"http://c/", "http://a/", "http://b/"};
        // Trimming drops entries from the bottom until the count fits the limit. A limit of 0
        // disables trimming, and a limit equal to the new count keeps everything.
        QTest::newRow("max size drops the oldest") << three << "http://d/" << 1 << 3
                                                   << QStringList{"http://d/", "http://a/", "http://b/"};
        QTest::newRow("max size one keeps the newest") << three << "http://d/" << 1 << 1
                                                       << QStringList{"http://d/"};
        QTest::newRow("max size zero never trims") << three << "http://d/" << 3 << 0
                                                   << QStringList{"http://d/", "http://a/", "http://b/", "http://c/"};
        QTest::newRow("max size at the count keeps all") << three << "http://d/" << 3 << 4
                                                         << QStringList{"http://d/", "http://a/", "http://b/", "http://c/"};
    }
    void insert()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, key);
        QFETCH(int, verdict);
        QFETCH(int, maxSize);
        QFETCH(QStringList, keysAfter);
        const QString text = InsertPhishingCacheEntry(cacheOf(entries), key, verdict, kNow, maxSize);
        QCOMPARE(keysOf(text), keysAfter);
        QVERIFY(text.endsWith(QLatin1String("\t\t</") + keysAfter.last() + ">\n\t</phishingcache>\n"));
        // Reads the new entry back through the verdict parser to show that the stored digit is the
        // one inserted.
        QCOMPARE(ParseCacheEntryVerdict([&] {
                     int p = 0;
                     return ExtractXmlTag(text, key, p);
                 }()),
                 verdict);
        QCOMPARE(dateOf(text, key), QStringLiteral("2026-03-10"));
        // Inserting must never create a second root element.
        QCOMPARE(text.count(QLatin1String("<phishingcache>")), 1);
        QCOMPARE(text.count(QLatin1String("</phishingcache>")), 1);
    }

    void insertIntoEmptyMakesTheWholeFile()
    {
        // Inserting into empty text creates the declaration, the root and the entry together.
        QCOMPARE(InsertPhishingCacheEntry(QString(), "http://a/", 3, kNow, 4000),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n\t<phishingcache>\n"
                                "\t\t<http://a/>\n\t\t\t<date>2026-03-10</date>\n\t\t\t<verified>3</verified>\n"
                                "\t\t</http://a/>\n\t</phishingcache>\n"));
        // A verdict outside what the cache stores is written as 0.
        QVERIFY(FormatPhishingCacheEntry("k", 9, kNow).contains(QLatin1String("<verified>0</verified>")));
        // Building an element gives an empty result when either argument is empty.
        QVERIFY(BuildPhishingCacheElement(QString(), "x").isEmpty());
        QVERIFY(BuildPhishingCacheElement("k", QString()).isEmpty());
    }

    void fileIsUtf8CrLfPrivateAndAWindowsFileStillRedates()
    {
        const QString path = PhishingCachePath();
        QVERIFY(!path.isEmpty());
        QVERIFY(LoadPhishingCache().isEmpty()); // missing file: empty, no message
        // Saving empty text fails and creates no file.
        QVERIFY(!SavePhishingCache(QString()));
        QVERIFY(!QFile::exists(path));

        // A file written on Windows: CR LF line ends.
        QString windows = cacheOf({{"http://a/", 1, "1"}, {"http://b/", 2, "2"}});
        // Windows-style line ends, which loading must strip so that the tab and newline searches
        // still match.
        windows.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(windows.toUtf8());
        }
        PhishingCacheText() = LoadPhishingCache();
        QVERIFY(!PhishingCacheText().contains(u'\r'));
        // A hit on the second entry shows that lookup works on the loaded text and reorders it.
        QCOMPARE(LookupPhishingCache("http://b/"), 2);
        QCOMPARE(keysOf(PhishingCacheText()), (QStringList{"http://b/", "http://a/"}));

        // Written back as UTF-8 with CR LF, private whatever the umask.
        const QString address = QStringLiteral("http://b\u00FCcher.example/\u20AC");
        PhishingCacheText() = InsertPhishingCacheEntry(PhishingCacheText(), PhishingCacheKey(address), 3, kNow, 4000);
        {
            // Under umask 0 a new file would normally be readable by everyone, so the 0600 check
            // below shows that the save restricts the mode itself.
            orvtest::ScopedUmask umask(0);
            QVERIFY(SavePhishingCache(PhishingCacheText()));
        }
        QCOMPARE(orvtest::modeOf(path), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n\t<phishingcache>\r\n"));
        QVERIFY(bytes.contains(address.toUtf8()));
        // Every newline must be preceded by a CR, so the CR LF count equals the LF count.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        PhishingCacheText() = LoadPhishingCache();
        // The non-ASCII address survives the save and load and still finds its entry.
        QCOMPARE(LookupPhishingCache(address), 3);
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString old = InsertPhishingCacheEntry(QString(), "http://old/", 1, kNow, 4000);
        QVERIFY(SavePhishingCache(old));
        // Makes the sync step of the atomic write fail as if the disk were full.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Sync, ENOSPC);
        const bool saved = SavePhishingCache(InsertPhishingCacheEntry(old, "http://new/", 2, kNow, 4000));
        // Switched off straight away so that no later save fails.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QVERIFY(!saved);
        // The failed save leaves the previously saved content in place.
        QCOMPARE(LoadPhishingCache(), old);
    }

    void percentEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("base64 specials") << "ab+/cd==" << "ab%2B%2Fcd%3D%3D";
        // Percent is encoded first, so an existing escape is encoded again: %2B becomes %252B.
        QTest::newRow("percent first") << "%2B+" << "%252B%2B";
        QTest::newRow("all nineteen") << "%!*'();:@&=+$,/?#[]"
                                      << "%25%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D";
        // Only the nineteen listed characters change. Letters, digits, unreserved marks, spaces
        // and line breaks pass through unchanged.
        QTest::newRow("others kept") << "aZ09-_.~ \r\n" << "aZ09-_.~ \r\n";
    }
    void percentEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(PercentEncodeUrl(text), encoded);
    }
};

ORV_TEST_MAIN(TestPhishingCache)
#include "tst_phishingcache.moc"
