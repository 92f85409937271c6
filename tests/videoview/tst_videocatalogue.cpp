/*
 * Tests the video-search catalogue: reading the [VideoSearch] file into the global table
 * g_VideoCategories with its count g_nVideoCategories, writing it back, and the lookups built on
 * that table. These lookups cover search strings, keywords, search addresses, the site combo box,
 * its icon and input validation. Each case either writes a file with writeFile and calls
 * LoadVideoSearch, or builds categories with AppendVideoCategory. It then checks the table through
 * dump() and the count, or checks the result of one lookup. cleanup runs between cases so that
 * each case starts from an empty table and no file.
 */
#include "videoview/VideoSearch.h"

#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/os/AtomicFile.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "system/FolderHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

namespace {

// The table as "Name: title|keyword|search|enabled, ..." lines.
QStringList dump(const VIDEO_CATEGORY* table)
{
    // Each entry is one category's line; its sites are joined in index order.
    QStringList out;
    // Stops at the first unnamed slot as well as at kVideoCategoryCount, so unused slots never
    // show; load() therefore also compares g_nVideoCategories.
    for (int j = 0; j < kVideoCategoryCount && !table[j].strName.isEmpty(); ++j) {
        QStringList sites;
        // The four site arrays run in parallel: index s of arrTitles, arrKeywords,
        // arrSearchStrings and arrEnabled describe the same site.
        for (int s = 0; s < table[j].GetCount(); ++s)
            sites << table[j].arrTitles[s] + '|' + table[j].arrKeywords[s] + '|' + table[j].arrSearchStrings[s] + '|'
                    + (table[j].arrEnabled[s] ? '1' : '0');
        out << table[j].strName + ": " + sites.join(", ");
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the folder first, because on a fresh profile the catalogue's folder may not exist
    // yet and the open would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY records it and returns only from this helper; the calling case goes on
    // and fails at its own comparison.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a marker instead of empty bytes, so a comparison against expected
    // contents cannot pass by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Builds the five CRLF-ended keys of site i: M is the category name, T the title, K the keyword, A
// the search string and C the enabled flag. For example, site(1, "News", "C", "c", a, "1") gives
// "M1=News", "T1=C", "K1=c", "A1=" followed by a, and "C1=1".
QByteArray site(int i, const QByteArray& m, const QByteArray& t, const QByteArray& k, const QByteArray& a,
                const QByteArray& c)
{
    const QByteArray n = QByteArray::number(i);
    return "M" + n + "=" + m + "\r\nT" + n + "=" + t + "\r\nK" + n + "=" + k + "\r\nA" + n + "=" + a + "\r\nC" + n
        + "=" + c + "\r\n";
}

} // namespace

class TestVideoCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // The steps run in this order: clear any injected write failure, empty the table, delete the
    // file, then reload. The reload then reads a missing file and leaves the catalogue empty.
    void cleanup()
    {
        // This reset also covers a failedSaveKeepsOldFile case that stopped at a failed check
        // before clearing its own failure. Without it, every later save would fail.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        ClearVideoCategories();
        QFile::remove(VideoSearchFile());
        // The next case starts as a start on this profile does: it has read the catalogue it holds.
        LoadVideoSearch();
    }

    // Each row gives the raw file bytes and the dump() lines expected after loading. An empty list
    // means no category at all.
    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        const QByteArray yt = "http://www.example.com/results?q=%s";
        // Reading starts at index 0. A file with sites only from index 1 on loads nothing.
        QTest::newRow("no M0 though later keys") << QByteArray("[VideoSearch]\r\n" + site(1, "Music", "A", "a", yt, "1"))
                                                 << QStringList();
        // "music" matches "Music" ignoring case, so site B joins the first category, which keeps
        // the spelling that came first.
        QTest::newRow("names merged ignoring case, first spelling kept")
            << QByteArray("[VideoSearch]\r\n" + site(0, "Music", "A", "a", yt, "1") + site(1, "music", "B", "b", yt, "0"))
            << QStringList{"Music: A|a|" + yt + "|1, B|b|" + yt + "|0"};
        // Site 2 belongs to Music and is appended after A, even though News came between them.
        // Categories keep the order in which their names first appear.
        QTest::newRow("separated sites join their category in file order")
            << QByteArray("[VideoSearch]\r\n" + site(0, "Music", "A", "", yt, "1") + site(1, "News", "C", "c", yt, "1")
                          + site(2, "Music", "B", "b", yt, "1"))
            << QStringList{"Music: A||" + yt + "|1, B|b|" + yt + "|1", "News: C|c|" + yt + "|1"};
        // Only site 4 survives. Site 0 has no title, site 1 has no %s mark, and sites 2 and 3 use
        // the javascript and ftp schemes. An upper-case HTTPS is still accepted.
        QTest::newRow("sites without title or usable search string skipped")
            << QByteArray("[VideoSearch]\r\n" + site(0, "Music", "", "a", yt, "1")
                          + site(1, "Music", "NoMark", "b", "http://example.com/q=", "1")
                          + site(2, "Music", "Script", "c", "javascript:alert(1)//%s", "1")
                          + site(3, "Music", "Ftp", "d", "ftp://example.com/%s", "1")
                          + site(4, "Music", "Secure", "e", "HTTPS://example.com/?q=%s", "1"))
            << QStringList{"Music: Secure|e|HTTPS://example.com/?q=%s|1"};
        // The enabled flag is set only by "1". The values "2", an empty value and a missing C4 key
        // all load as disabled.
        QTest::newRow("C values: only the number 1 enables")
            << QByteArray("[VideoSearch]\r\n" + site(0, "M", "A", "", yt, "1") + site(1, "M", "B", "", yt, "0")
                          + site(2, "M", "C", "", yt, "2") + site(3, "M", "D", "", yt, "")
                          + "M4=M\r\nT4=E\r\nA4=" + yt + "\r\n")
            << QStringList{"M: A||" + yt + "|1, B||" + yt + "|0, C||" + yt + "|0, D||" + yt + "|0, E||" + yt + "|0"};
        // A's empty keyword is kept as empty at A's index rather than skipped, so "bk" stays with
        // B instead of moving up onto A.
        QTest::newRow("empty keyword keeps the next site's keyword")
            << QByteArray("[VideoSearch]\r\n" + site(0, "M", "A", "", yt, "1") + site(1, "M", "B", "bk", yt, "1"))
            << QStringList{"M: A||" + yt + "|1, B|bk|" + yt + "|1"};
        // The file is UTF-8, and Cyrillic and CJK text must come back unchanged in names, titles
        // and keywords.
        QTest::newRow("non-Latin names")
            << QString("[VideoSearch]\r\nM0=Музыка\r\nT0=動画\r\nK0=дв\r\nA0=%1\r\nC0=1\r\n").arg(QString(yt)).toUtf8()
            << QStringList{QString("Музыка: 動画|дв|%1|1").arg(QString(yt))};
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        writeFile(VideoSearchFile(), file);
        LoadVideoSearch();
        QCOMPARE(dump(g_VideoCategories), expected);
        QCOMPARE(g_nVideoCategories, int(expected.size()));
    }

    void longValueReadBackTruncated()
    {
        // A 300-character title is read back cut to 253 characters.
        const QByteArray title(300, 'x');
        writeFile(VideoSearchFile(), "[VideoSearch]\r\n" + site(0, "M", title, "", "http://example.com/%s", "1"));
        LoadVideoSearch();
        QCOMPARE(g_VideoCategories[0].arrTitles.value(0), QString(253, 'x'));
    }

    // A fresh profile gets the catalogue setup places: the Video Sites page's hint is true.
    void shippedCatalogueSearchesYouTube()
    {
        // Puts the support files that setup ships into the profile's app-data folder, so that
        // LoadVideoSearch reads the shipped catalogue.
        QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
        LoadVideoSearch();
        // The first word "yt" is taken as a keyword, and only the rest ("Music") becomes the
        // query.
        QCOMPARE(VideoSearchAddress(0, 0, QStringLiteral("yt Music")),
                 QStringLiteral("https://www.youtube.com/results?search_query=Music"));
        orv::toolkit::ComboBoxControl box(57578);
        // Category 0 of the shipped catalogue lists exactly one site in the combo box.
        FillVideoSiteCombo(&box, 0);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.string(0), QStringLiteral("YouTube"));
    }

    void missingFileGivesEmptyCatalogue()
    {
        // Puts a name in the table first, to show that loading with no file (cleanup deleted it)
        // clears what was there rather than leaving it.
        SetVideoCategoryNames({"Stale"});
        LoadVideoSearch();
        QCOMPARE(g_nVideoCategories, 0);
        QVERIFY(g_VideoCategories[0].strName.isEmpty());
    }

    void moreThanHundredCategoriesDropped()
    {
        QByteArray text = "[VideoSearch]\r\n";
        // Categories C0 to C100 make 101 names, one more than the table holds. Then site 101 adds
        // "Late" to the existing C5.
        for (int i = 0; i < 101; ++i)
            text += site(i, "C" + QByteArray::number(i), "T", "", "http://example.com/%s", "1");
        text += site(101, "C5", "Late", "", "http://example.com/%s", "1");
        writeFile(VideoSearchFile(), text);
        LoadVideoSearch();
        // C100 is dropped, but the later site of C5 still joins its category. The limit refuses
        // only new names, not sites of categories already in the table.
        QCOMPARE(g_nVideoCategories, 100);
        QCOMPARE(g_VideoCategories[99].strName, QString("C99"));
        QCOMPARE(g_VideoCategories[5].arrTitles, QStringList({"T", "Late"}));
        QCOMPARE(FindVideoCategory("C100"), -1);
    }

    void saveRenumbersAndDropsEmptyCategories()
    {
        // An older, longer file: none of its keys may survive.
        QByteArray old = "[VideoSearch]\r\n";
        // Writes six sites with keys 0 to 5. The save below writes only three sites, so the
        // full-byte comparison proves that keys 3 to 5 are gone.
        for (int i = 0; i < 6; ++i)
            old += site(i, "Old", "T" + QByteArray::number(i), "", "http://old.example/%s", "1");
        writeFile(VideoSearchFile(), old);
        // Read at the start, then every site replaced.
        LoadVideoSearch();
        // All six sites share the name "Old", so they load as one category.
        QCOMPARE(g_nVideoCategories, 1);
        ClearVideoCategories();
        VIDEO_CATEGORY music("Music");
        music.AddSite("A", "http://a.example/?q=%s", "ak", true);
        // A title with leading and trailing blanks is written in double quotes, and a disabled
        // site is written as C=0.
        music.AddSite(" padded ", "http://b.example/?q=%s", "", false);
        QVERIFY(AppendVideoCategory(music));
        // A category without sites gets no keys at all, so News's site is written as index 2 and
        // not 3.
        QVERIFY(AppendVideoCategory(VIDEO_CATEGORY("Empty")));
        // The quotes inside the name are doubled when written: the file holds M2=""Quoted"", which
        // reads back as "Quoted" with its quotes.
        VIDEO_CATEGORY news("\"Quoted\"");
        news.AddSite("C", "https://c.example/%s", "ck", true);
        QVERIFY(AppendVideoCategory(news));
        QVERIFY(SaveVideoSearch());
        QCOMPARE(readFile(VideoSearchFile()),
                 QByteArray("[VideoSearch]\r\n" + site(0, "Music", "A", "ak", "http://a.example/?q=%s", "1")
                            + site(1, "Music", "\" padded \"", "", "http://b.example/?q=%s", "0")
                            + site(2, "\"\"Quoted\"\"", "C", "ck", "https://c.example/%s", "1")));
        LoadVideoSearch();
        // After the reload the blanks of " padded " and the quotes of the name are back, and
        // "Empty" no longer exists.
        QCOMPARE(dump(g_VideoCategories),
                 QStringList({"Music: A|ak|http://a.example/?q=%s|1,  padded ||http://b.example/?q=%s|0",
                              "\"Quoted\": C|ck|https://c.example/%s|1"}));
    }

    void failedSaveKeepsOldFile_data()
    {
        // The step is stored as an int so that it can be a data column. It is converted back to
        // WriteStep in the case.
        QTest::addColumn<int>("step");
        QTest::newRow("write") << int(orv::os::WriteStep::Write);
        QTest::newRow("sync") << int(orv::os::WriteStep::Sync);
        QTest::newRow("rename") << int(orv::os::WriteStep::Rename);
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(int, step);
        const QByteArray old = "[VideoSearch]\r\n" + site(0, "Old", "T", "", "http://old.example/%s", "1");
        writeFile(VideoSearchFile(), old);
        LoadVideoSearch();
        // Adding a site makes the intended save differ from the old file, so an unchanged file
        // shows that nothing was written.
        g_VideoCategories[0].AddSite("New", "http://new.example/%s", "", true);
        // ENOSPC is injected at the chosen step: the write, the sync or the rename.
        orv::os::setWriteFailureForTests(orv::os::WriteStep(step), ENOSPC);
        QVERIFY(!SaveVideoSearch());
        // Cleared here, right after the save, so the failure cannot reach anything else; cleanup
        // clears it again.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QCOMPARE(readFile(VideoSearchFile()), old);
    }

    void siteSearchString_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("expected");
        // Site 7 is past the three sites and is clamped to the last one. A negative site, a
        // category with no sites, or category 100 (beyond the table) gives an empty string.
        QTest::newRow("first") << 0 << 0 << "http://1.example/%s";
        QTest::newRow("third") << 0 << 2 << "http://3.example/%s";
        QTest::newRow("beyond: last site") << 0 << 7 << "http://3.example/%s";
        QTest::newRow("negative") << 0 << -1 << "";
        QTest::newRow("category without sites") << 1 << 0 << "";
        QTest::newRow("category out of range") << 100 << 0 << "";
    }
    void siteSearchString()
    {
        QFETCH(int, category);
        QFETCH(int, site);
        QFETCH(QString, expected);
        VIDEO_CATEGORY c("Three");
        for (int i = 1; i <= 3; ++i)
            c.AddSite("S", QString("http://%1.example/%s").arg(i), "", false);
        // The return values are ignored; cleanup left the table empty, so "Three" is category 0
        // and "None" is category 1.
        AppendVideoCategory(c);
        AppendVideoCategory(VIDEO_CATEGORY("None"));
        QCOMPARE(GetVideoSiteSearchString(category, site), expected);
    }

    void lookupKeyword_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        // "YT" matches the keyword "yt" ignoring case. C1 comes before C2, so the first site in
        // table order wins.
        QTest::newRow("ignoring case") << "YT" << "http://first.example/%s";
        // Disabled sites are searched too.
        QTest::newRow("disabled site found") << "off" << "http://off.example/%s";
        QTest::newRow("in the last of 100 categories") << "last" << "http://last.example/%s";
        QTest::newRow("no match") << "zz" << "";
        // The empty word matches the empty keyword of C0's site.
        QTest::newRow("empty word matches an empty keyword") << "" << "http://empty.example/%s";
    }
    void lookupKeyword()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        // Fills all kVideoCategoryCount slots, so that the lookup must reach slot 99 and the next
        // append must be refused.
        for (int j = 0; j < kVideoCategoryCount; ++j)
            AppendVideoCategory(VIDEO_CATEGORY(QString("C%1").arg(j)));
        g_VideoCategories[0].AddSite("Empty", "http://empty.example/%s", "", true);
        g_VideoCategories[1].AddSite("First", "http://first.example/%s", "yt", true);
        g_VideoCategories[2].AddSite("Second", "http://second.example/%s", "yt", true);
        g_VideoCategories[3].AddSite("Off", "http://off.example/%s", "off", false);
        g_VideoCategories[99].AddSite("Last", "http://last.example/%s", "LAST", true);
        QCOMPARE(g_nVideoCategories, 100);
        QVERIFY(!AppendVideoCategory(VIDEO_CATEGORY("C100")));
        QCOMPARE(LookupVideoKeyword(word), expected);
    }

    void engineIcon_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("icon");
        // Expected icon ids per case. "ONE" in the box matches the title "One" ignoring case. Site
        // 2 ("Three") is row 1 of the box, and the expected id follows that row. Site 1 is
        // disabled and not in the box, so the icon stays at 7.
        QTest::newRow("all sites") << -1 << 0 << 150;
        QTest::newRow("listed, other case") << 0 << 0 << 50;
        QTest::newRow("row differs from site index") << 2 << 0 << 51;
        QTest::newRow("disabled site, unlisted: unchanged") << 1 << 0 << 7;
        QTest::newRow("beyond the sites") << 5 << 0 << 55;
        QTest::newRow("category not in use") << 3 << 1 << 53;
        QTest::newRow("all sites of a category not in use") << -1 << 1 << 49;
    }
    void engineIcon()
    {
        QFETCH(int, site);
        QFETCH(int, category);
        QFETCH(int, icon);
        VIDEO_CATEGORY c("M");
        c.AddSite("One", "http://one.example/%s", "", true);
        c.AddSite("Two", "http://two.example/%s", "", false);
        c.AddSite("Three", "http://three.example/%s", "", true);
        AppendVideoCategory(c);
        orv::toolkit::ComboBoxControl box(57578);
        box.addString("ONE");
        box.addString("Three");
        // Starts at 7 so that a call that leaves the icon alone can be told apart from one that
        // sets it.
        box.setEditIconId(7);
        SetVideoEngineIcon(site, category, &box);
        QCOMPARE(box.editIconId(), icon);
    }

    void searchAddress_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // The keyword "YT" of site 0 picks that site over the given site 1, and only the remaining
        // words go into the query.
        QTest::newRow("keyword in any case, then words")
            << 0 << 1 << "YT cats dogs" << "http://tube.example/r?q=cats%20dogs";
        // A lone word that is a keyword has no words after it, so the given site (1, Clips) is
        // used with the whole text.
        QTest::newRow("single word that is a keyword: current site") << 0 << 1 << "yt" << "http://clips.example/s/yt/x";
        // The trailing blank counts as text after the keyword, yet the current site still gets the
        // whole text, "yt " encoded as "yt%20".
        QTest::newRow("keyword and a last blank: current site") << 0 << 1 << "yt " << "http://clips.example/s/yt%20/x";
        QTest::newRow("first word no keyword: whole text") << 0 << 0 << "hello world" << "http://tube.example/r?q=hello%20world";
        // "nw" belongs to News, not to the given category Music, and still wins. Both %s marks of
        // its search string are filled.
        QTest::newRow("keyword of another category, every mark")
            << 0 << 0 << "nw a b" << "http://news.example/?q=a%20b&again=a%20b";
        QTest::newRow("site below 0 is site 0") << 0 << -1 << "x" << "http://tube.example/r?q=x";
        QTest::newRow("site beyond: last site") << 0 << 7 << "x" << "http://clips.example/s/x/x";
        // The words are encoded as UTF-8 before percent-encoding. For example é becomes %C3%A9,
        // and &, =, # and / are encoded too.
        QTest::newRow("words percent-encoded as UTF-8")
            << 0 << 0 << "a&b=c d\u00e9#/" << "http://tube.example/r?q=a%26b%3Dc%20d%C3%A9%23%2F";
        QTest::newRow("empty text: empty query") << 0 << 0 << "" << "http://tube.example/r?q=";
        // A category with no sites yields an empty address rather than a partial one.
        QTest::newRow("category without sites") << 2 << 0 << "x" << "";
    }
    void searchAddress()
    {
        QFETCH(int, category);
        QFETCH(int, site);
        QFETCH(QString, text);
        QFETCH(QString, address);
        VIDEO_CATEGORY music("Music");
        music.AddSite("Tube", "http://tube.example/r?q=%s", "yt", true);
        music.AddSite("Clips", "http://clips.example/s/%s/x", "cl", false);
        VIDEO_CATEGORY news("News");
        news.AddSite("NewsTube", "http://news.example/?q=%s&again=%s", "nw", true);
        AppendVideoCategory(music);
        AppendVideoCategory(news);
        AppendVideoCategory(VIDEO_CATEGORY("Empty"));
        QCOMPARE(VideoSearchAddress(category, site, text), address);
    }

    void fillCombo_data()
    {
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all disabled") << QList<bool>{false, false} << QStringList();
        // Only enabled sites are listed. The "stale" entry added before filling must be gone.
        QTest::newRow("second only") << QList<bool>{false, true} << QStringList{"Two"};
        QTest::newRow("both") << QList<bool>{true, true} << QStringList{"One", "Two"};
    }
    void fillCombo()
    {
        QFETCH(QList<bool>, enabled);
        QFETCH(QStringList, listed);
        VIDEO_CATEGORY c("M");
        c.AddSite("One", "http://one.example/%s", "", enabled[0]);
        c.AddSite("Two", "http://two.example/%s", "", enabled[1]);
        // "Other" is added first, so M is category 1 and the fill must use the index it is given.
        AppendVideoCategory(VIDEO_CATEGORY("Other"));
        AppendVideoCategory(c);
        orv::toolkit::ComboBoxControl box(57578);
        box.setEditable(true);
        box.addString("stale");
        FillVideoSiteCombo(&box, 1);
        QStringList shown;
        for (int k = 0; k < box.count(); ++k)
            shown << box.string(k);
        QCOMPARE(shown, listed);
        // The edit text is the first site's title, even in rows where "One" is disabled and not
        // listed.
        QCOMPARE(box.editText(), QString("One"));
        QCOMPARE(box.dropDownItemCount(), qMax(1, int(listed.size()))); // the control shows at least one row
        // The icon follows the first site's title in the list; unlisted, it stays.
        QCOMPARE(box.editIconId(), listed.value(0) == "One" ? 50 : 0);
        SetVideoEngineIcon(-1, 1, &box);
        QCOMPARE(box.editIconId(), 150);
        SetVideoEngineIcon(5, 1, &box);
        QCOMPARE(box.editIconId(), 55);
    }

    // Each row checks one text against both validators: search strings need http or https in any
    // case and a %s mark. Video ids allow only ASCII letters, digits, "_" and "-". Empty text
    // passes neither.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searchString");
        QTest::addColumn<bool>("videoId");
        QTest::newRow("http with mark") << "http://x.example/?q=%s" << true << false;
        QTest::newRow("https upper") << "HTTPS://x.example/%s" << true << false;
        QTest::newRow("no mark") << "http://x.example/?q=" << false << false;
        QTest::newRow("javascript") << "javascript:%s" << false << false;
        QTest::newRow("file") << "file:///tmp/%s" << false << false;
        QTest::newRow("plain id") << "aB3_-x9" << false << true;
        QTest::newRow("id with query") << "abc&t=10" << false << false;
        QTest::newRow("id with quote") << "a\"onload=x" << false << false;
        QTest::newRow("id with non-ASCII letter") << "вид" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(bool, searchString);
        QFETCH(bool, videoId);
        QCOMPARE(IsValidVideoSearchString(text), searchString);
        QCOMPARE(IsSafeVideoId(text), videoId);
    }
};

ORV_TEST_MAIN(TestVideoCatalogue)
#include "tst_videocatalogue.moc"
