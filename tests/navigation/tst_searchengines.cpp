/*
 * Exercises the quick-search engine list: loading it from an INI file into the global
 * g_SearchEngines, saving it back while keeping changes another copy made to the file, the
 * title-to-icon rules, the shortened shown address, and how CComboBoxSearch fills its rows, picks
 * its current engine and reacts to row choices and to Alt before Enter. init gives every test an
 * empty list and no file. A test writes the INI text it needs with writeIni, calls LoadQuickSearch
 * or SaveQuickSearch, and usually compares the list flattened by describe. The global list must be
 * set before a CComboBoxSearch is constructed, because the box builds its rows from the list it
 * finds then.
 */
#include "navigation/ComboBoxSearch.h"
#include "navigation/SearchEngines.h"

#include "TestEnvironment.h"

#include "platform/os/AtomicFile.h"
#include "platform/toolkit/ImageManager.h"
#include "system/FolderHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

namespace {

// Flattens each engine to "title|keyword|url|checked" and joins them with ';', so one QCOMPARE
// checks order and every field; engine("A", "", "a?q=%s") gives "A||a?q=%s|0", and an empty list
// gives an empty string, which compares equal to QString().
QString describe(const QList<ENGINE>& engines)
{
    QStringList rows;
    for (const ENGINE& e : engines)
        rows << QStringLiteral("%1|%2|%3|%4").arg(e.title, e.keyword, e.url).arg(int(e.isChecked));
    return rows.join(u';');
}

// Creates the config folder and truncates the quick-search file to exactly these bytes; a failed
// QVERIFY here returns only from this helper, not from the calling test.
void writeIni(const QByteArray& text)
{
    QDir().mkpath(GetConfigFolder());
    QFile file(QuickSearchFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Builds an ENGINE from UTF-8 literals; checked is narrowed to BYTE, and 0 means not ticked.
ENGINE engine(const char* title, const char* keyword, const char* url, int checked = 0)
{
    ENGINE e;
    e.title = QString::fromUtf8(title);
    e.keyword = QString::fromUtf8(keyword);
    e.url = QString::fromUtf8(url);
    e.isChecked = BYTE(checked);
    return e;
}

} // namespace

class TestSearchEngines : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so no test sees the engines, Alt state or file
    // left by another.
    void init()
    {
        g_SearchEngines.clear();
        g_SearchAltDown = 0;
        QFile::remove(QuickSearchFile());
    }

    // The rows set out the reading rules. Indices are read upward from 0 and stop at the first
    // missing S (S2 is missing, so S3 is never reached). An entry with neither T nor N is skipped,
    // but reading goes on. The title falls back to the keyword. Only a C that trims to "1" ticks
    // an engine, so "2", "yes" and "0" give 0 and " 1 " gives 1. An empty S ends the list. Section
    // and key names ignore case.
    void load_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("engines");
        QTest::newRow("gap ends the list") << QByteArray("[QuickSearch]\nS0=a?q=%s\nT0=A\nS1=b?q=%s\nN1=bk\nT1=B\nS3=d?q=%s\nT3=D\n")
                                           << QStringLiteral("A||a?q=%s|0;B|bk|b?q=%s|0");
        QTest::newRow("no title and no keyword is skipped, reading goes on")
            << QByteArray("[QuickSearch]\nS0=a?q=%s\nS1=b?q=%s\nT1=B\n") << QStringLiteral("B||b?q=%s|0");
        QTest::newRow("title from keyword") << QByteArray("[QuickSearch]\nS0=a?q=%s\nN0=k\n") << QStringLiteral("k|k|a?q=%s|0");
        QTest::newRow("C values") << QByteArray("[QuickSearch]\nS0=a\nT0=A\nC0=1\nS1=b\nT1=B\nC1=2\nS2=c\nT2=C\nC2=yes\n"
                                                "S3=d\nT3=D\nC3= 1 \nS4=e\nT4=E\nC4=0\n")
                                  << QStringLiteral("A||a|1;B||b|0;C||c|0;D||d|1;E||e|0");
        QTest::newRow("empty address ends the list") << QByteArray("[QuickSearch]\nS0=\nT0=A\nS1=b\nT1=B\n") << QString();
        QTest::newRow("no file") << QByteArray() << QString();
        QTest::newRow("section and keys ignore case") << QByteArray("[quicksearch]\ns0=a\nt0=A\n") << QStringLiteral("A||a|0");
    }
    void load()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, engines);
        // An empty ini column stands for the "no file" row: nothing is written, so the file
        // removed by init stays absent.
        if (!ini.isEmpty())
            writeIni(ini);
        LoadQuickSearch();
        QCOMPARE(describe(g_SearchEngines), engines);
    }

    void loadAppendsAndCutsLongAddresses()
    {
        const QByteArray longUrl = "http://x/?q=%s&" + QByteArray(300, 'a');
        writeIni("[QuickSearch]\nS0=" + longUrl + "\nT0=Long\n");
        g_SearchEngines = {engine("Kept", "k", "http://k/%s")};
        LoadQuickSearch();
        QCOMPARE(g_SearchEngines.size(), 2);
        QCOMPARE(g_SearchEngines[0].title, QStringLiteral("Kept"));
        QCOMPARE(g_SearchEngines[1].url, QString::fromLatin1(longUrl.left(253)));
    }

    // After the first save S2 holds C; the second save has only two engines, so C moves to index 1
    // and the old S2 keys, along with B's address, must be gone. The written text uses CRLF line
    // ends and the key order S, N, T, C.
    void saveRemovesOldEntries()
    {
        QDir().mkpath(GetConfigFolder());
        g_SearchEngines = {engine("A", "a", "http://a/?q=%s", 1), engine("B", "b", "http://b/?q=%s"),
                           engine("C", "c", "http://c/?q=%s", 1)};
        SaveQuickSearch();
        g_SearchEngines.removeAt(1);
        SaveQuickSearch();
        QFile file(QuickSearchFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("S2"));
        QVERIFY(!text.contains("http://b/"));
        QCOMPARE(text, QByteArray("[QuickSearch]\r\nS0=http://a/?q=%s\r\nN0=a\r\nT0=A\r\nC0=1\r\n"
                                  "S1=http://c/?q=%s\r\nN1=c\r\nT1=C\r\nC1=1\r\n"));
        g_SearchEngines.clear();
        LoadQuickSearch();
        QCOMPARE(describe(g_SearchEngines), QStringLiteral("A|a|http://a/?q=%s|1;C|c|http://c/?q=%s|1"));
    }

    // An empty list still leaves a file holding only the section header, and loading that file
    // gives an empty list rather than the entry the file held before.
    void emptyListLeavesEmptySection()
    {
        writeIni("[QuickSearch]\nS0=a\nT0=A\n");
        LoadQuickSearch();
        g_SearchEngines.clear();
        SaveQuickSearch();
        QFile file(QuickSearchFile());
        QVERIFY(file.exists());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[QuickSearch]\r\n"));
        LoadQuickSearch();
        QVERIFY(g_SearchEngines.isEmpty());
    }

    // Leading and trailing spaces and single or double quotes in a title, keyword or address come
    // back unchanged after a save and load, and a line break inside a title comes back as a single
    // space.
    void awkwardValuesRoundTrip()
    {
        QDir().mkpath(GetConfigFolder());
        g_SearchEngines = {engine(" Spaced ", "\"q\"", "http://a/?q=%s&x=\"1\""), engine("Line\nbreak", "k", "u%s"),
                           engine("'Quoted'", "'k'", "u2%s")};
        SaveQuickSearch();
        g_SearchEngines.clear();
        LoadQuickSearch();
        QCOMPARE(g_SearchEngines.size(), 3);
        QCOMPARE(g_SearchEngines[2].title, QStringLiteral("'Quoted'"));
        QCOMPARE(g_SearchEngines[2].keyword, QStringLiteral("'k'"));
        QCOMPARE(g_SearchEngines[0].title, QStringLiteral(" Spaced "));
        QCOMPARE(g_SearchEngines[0].keyword, QStringLiteral("\"q\""));
        QCOMPARE(g_SearchEngines[0].url, QStringLiteral("http://a/?q=%s&x=\"1\""));
        QCOMPARE(g_SearchEngines[1].title, QStringLiteral("Line break"));
        QCOMPARE(g_SearchEngines[1].keyword, QStringLiteral("k"));
    }

    // Another copy changed the file since this one read it (an engine ticked, one added, one
    // removed); this copy edits, adds and moves engines. The file holds both copies' changes.
    void saveKeepsAnotherCopysChanges()
    {
        // This copy reads A, B, C; the file is then rewritten as the other copy left it: A ticked,
        // B gone, and Theirs added. The expected result keeps A's tick from the file, then this
        // copy's order C and edited B, then this copy's new Mine, and finally the other copy's
        // Theirs.
        writeIni("[QuickSearch]\nS0=http://a/?q=%s\nN0=a\nT0=A\nS1=http://b/?q=%s\nN1=b\nT1=B\n"
                 "S2=http://c/?q=%s\nN2=c\nT2=C\n");
        LoadQuickSearch();
        writeIni("[QuickSearch]\nS0=http://a/?q=%s\nN0=a\nT0=A\nC0=1\nS1=http://c/?q=%s\nN1=c\nT1=C\n"
                 "S2=http://t/?q=%s\nN2=t\nT2=Theirs\n");
        g_SearchEngines[1].title = QStringLiteral("B edited");
        // The edit is made at index 1 first, so the swap moves "B edited" behind C, giving A, C, B
        // edited.
        g_SearchEngines.swapItemsAt(1, 2);
        g_SearchEngines.append(engine("Mine", "m", "http://m/?q=%s"));
        QVERIFY(SaveQuickSearch());
        g_SearchEngines.clear();
        LoadQuickSearch();
        QCOMPARE(describe(g_SearchEngines), QStringLiteral("A|a|http://a/?q=%s|1;C|c|http://c/?q=%s|0;"
                                                           "B edited|b|http://b/?q=%s|0;Mine|m|http://m/?q=%s|0;"
                                                           "Theirs|t|http://t/?q=%s|0"));
    }

    // A file there that cannot be read is not written over: its engines are not known.
    void unreadableFileIsNotWrittenOver()
    {
        // Permissions do not stop root from reading the file, so the save would not be refused.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        writeIni("[QuickSearch]\nS0=old\nT0=Old\n");
        LoadQuickSearch();
        // With only owner-write permission the file can still be written but not read, so a false
        // result comes from the save's reading step.
        QVERIFY(QFile::setPermissions(QuickSearchFile(), QFileDevice::WriteOwner));
        g_SearchEngines.append(engine("New", "n", "new%s"));
        QVERIFY(!SaveQuickSearch());
        // Read permission is restored so that the reload can show the file still holds only Old.
        QVERIFY(QFile::setPermissions(QuickSearchFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        g_SearchEngines.clear();
        LoadQuickSearch();
        QCOMPARE(describe(g_SearchEngines), QStringLiteral("Old||old|0"));
    }

    void failedWriteKeepsOldFile()
    {
        writeIni("[QuickSearch]\nS0=old\nT0=Old\n");
        g_SearchEngines = {engine("New", "n", "new%s")};
        // Forces the atomic file write to fail at its sync step with ENOSPC; the reload must still
        // find Old, so the new text never replaces the file. The failure is switched off straight
        // away so that the rest of the test writes normally.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Sync, ENOSPC);
        SaveQuickSearch();
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        g_SearchEngines.clear();
        LoadQuickSearch();
        QCOMPARE(describe(g_SearchEngines), QStringLiteral("Old||old|0"));
    }

    // Titles are matched case-sensitively against substring rules taken in a fixed table order,
    // and the first rule that matches wins. "YouTube on Wikipedia" gets Wikipedia's icon, and
    // "Google Images" gets Google's even though an image-search rule exists. "Yahoo" without the
    // '!' and "ebay" in lower case fall through to the default of 260 and index 9.
    void iconRule_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<uint>("resource");
        QTest::addColumn<int>("index");
        QTest::newRow("Google") << QStringLiteral("Google") << 248u << 0;
        QTest::newRow("Google Images takes Google") << QStringLiteral("Google Images") << 248u << 0;
        QTest::newRow("Yahoo!") << QStringLiteral("Yahoo! Search") << 250u << 1;
        QTest::newRow("Yahoo without mark") << QStringLiteral("Yahoo") << 260u << 9;
        QTest::newRow("eBay") << QStringLiteral("eBay UK") << 246u << 2;
        QTest::newRow("case matters") << QStringLiteral("ebay") << 260u << 9;
        QTest::newRow("Facebook") << QStringLiteral("Facebook") << 247u << 3;
        QTest::newRow("Wikipedia") << QStringLiteral("Wikipedia (en)") << 253u << 4;
        QTest::newRow("YouTube") << QStringLiteral("YouTube") << 244u << 5;
        QTest::newRow("Image search") << QStringLiteral("Bing Image search") << 245u << 6;
        QTest::newRow("Amazon") << QStringLiteral("Amazon.de") << 57036u << 7;
        QTest::newRow("BitTorrent") << QStringLiteral("BitTorrent") << 57038u << 8;
        QTest::newRow("first rule in table order") << QStringLiteral("YouTube on Wikipedia") << 253u << 4;
        QTest::newRow("other") << QStringLiteral("DuckDuckGo") << 260u << 9;
    }
    void iconRule()
    {
        QFETCH(QString, title);
        QFETCH(uint, resource);
        QFETCH(int, index);
        QCOMPARE(SearchEngineIconResource(title), resource);
        QCOMPARE(SearchEngineIconIndex(title), index);
    }

    void shownAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("host only") << QStringLiteral("http://www.google.com/search?q=%s") << QStringLiteral("www.google.com");
        QTest::newRow("secure keeps scheme") << QStringLiteral("https://a.org/x/y?q=%s") << QStringLiteral("https://a.org/x");
        QTest::newRow("no slash") << QStringLiteral("http://host") << QStringLiteral("host");
    }
    void shownAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(SearchEngineShownAddress(url), shown);
    }

    // Two engines give their own rows, then one separator, then seven fixed category rows, ten in
    // all; every row has an icon in the image manager, with ids 577 to 586.
    void fillRows()
    {
        g_SearchEngines = {engine("Google", "g", "g%s"), engine("Other", "o", "o%s")};
        CComboBoxSearch box;
        QStringList rows;
        for (int i = 0; i < box.count(); ++i)
            rows << box.string(i);
        QCOMPARE(rows, (QStringList{"Google", "Other", "________________", "Music", "Entertainment", "Games",
                                    "Gadgets", "Sport", "Fashion", "News"}));
        QCOMPARE(box.dropDownItemCount(), 10);
        auto& images = orv::toolkit::ImageManager::shared();
        for (int id = 577; id < 577 + 2 + 8; ++id)
            QVERIFY2(images.hasIcon(id), qPrintable(QString::number(id)));

        // With no engines there is neither an engine row nor a separator, so the seven categories
        // start at row 0 and engine 0 is still current.
        g_SearchEngines.clear();
        CComboBoxSearch empty;
        QCOMPARE(empty.count(), 7);
        QCOMPARE(empty.string(0), QStringLiteral("Music"));
        QCOMPARE(empty.currentEngine, 0);
    }

    // The last ticked engine becomes current, and the edit icon is 577 plus its row. When nothing
    // is ticked, engine 0 is current but nothing is placed in the edit box and no row is selected.
    void selectCheckedEngine_data()
    {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("icon");
        QTest::newRow("last ticked wins") << QList<int>{1, 0, 1} << 2 << 579;
        QTest::newRow("first ticked") << QList<int>{1, 0, 0} << 0 << 577;
        QTest::newRow("none ticked") << QList<int>{0, 0, 0} << 0 << 577;
    }
    void selectCheckedEngine()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(int, current);
        QFETCH(int, icon);
        g_SearchEngines = {engine("A", "a", "a%s", ticks[0]), engine("B", "b", "b%s", ticks[1]),
                           engine("C", "c", "c%s", ticks[2])};
        CComboBoxSearch box;
        QCOMPARE(box.currentEngine, current);
        QCOMPARE(box.editIconId(), icon);
        QCOMPARE(box.hint(), g_SearchEngines[current].title);
        // Only a ticked engine puts its title in the edit box and selects its row (curSel); the
        // hint always shows the current title.
        const bool ticked = ticks.contains(1);
        QCOMPARE(box.editText(), ticked ? g_SearchEngines[current].title : QString());
        QCOMPARE(box.curSel(), ticked ? current : -1);
    }

    void iconOfDuplicateTitleIsTheFirstRow()
    {
        // The titles differ only in case: engine 1 is current, yet its icon comes from row 0.
        g_SearchEngines = {engine("Same", "a", "a%s"), engine("same", "b", "b%s", 1)};
        CComboBoxSearch box;
        QCOMPARE(box.currentEngine, 1);
        QCOMPARE(box.editIconId(), 577); // the list's search ignores case and starts at the top
    }

    void choosingRows()
    {
        g_SearchEngines = {engine("A", "a", "a%s"), engine("B", "b", "b%s")};
        CComboBoxSearch box;
        QComboBox* combo = box.comboBox();
        QCOMPARE(box.editText(), QString());
        QCOMPARE(box.hint(), QStringLiteral("A"));
        // An empty box without the focus takes the chosen row's title.
        combo->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's choice would emit it.
        emit combo->activated(0);
        QCOMPARE(box.editText(), QStringLiteral("A"));

        // The previous engine's title is replaced by the new one.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(box.currentEngine, 1);
        QCOMPARE(box.editText(), QStringLiteral("B"));
        QCOMPARE(box.hint(), QStringLiteral("B"));
        QCOMPARE(box.editIconId(), 578);

        // Typed words stay.
        QTest::keyClicks(box.lineEdit(), QStringLiteral("x"));
        box.lineEdit()->selectAll();
        QTest::keyClicks(box.lineEdit(), QStringLiteral("cheap flights"));
        QCOMPARE(box.editText(), QStringLiteral("cheap flights"));
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        QCOMPARE(box.currentEngine, 0);
        QCOMPARE(box.editText(), QStringLiteral("cheap flights"));
        QCOMPARE(box.hint(), QStringLiteral("A"));

        // The separator selects the first engine.
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        QCOMPARE(box.currentEngine, 0);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(box.editText(), QStringLiteral("cheap flights"));

        // A category row.
        combo->setCurrentIndex(5);
        emit combo->activated(5);
        QCOMPARE(box.currentEngine, 5);
        QCOMPARE(box.hint(), QStringLiteral("Games"));
        QCOMPARE(box.editIconId(), 582);
        QCOMPARE(box.editText(), QStringLiteral("cheap flights"));
    }

    // A new tab is wanted only when Alt is pressed and released with no other key before Enter;
    // the A between them cancels it.
    void altThenEnter_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("newTab");
        QTest::newRow("alt, enter") << QList<int>{Qt::Key_Alt, Qt::Key_Return} << true;
        QTest::newRow("enter") << QList<int>{Qt::Key_Return} << false;
        QTest::newRow("alt, other key, enter") << QList<int>{Qt::Key_Alt, Qt::Key_A, Qt::Key_Return} << false;
    }
    void altThenEnter()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, newTab);
        g_SearchEngines = {engine("A", "a", "a%s")};
        CComboBoxSearch box;
        box.comboBox()->show();
        bool newTabAtEnter = false;
        connect(&box, &orv::toolkit::Control::destroyed, this, [] {});
        for (int key : keys) {
            if (key == Qt::Key_Return) {
                // Read as the frame does when the box executes.
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(box.lineEdit(), &press);
                newTabAtEnter = box.openInNewTab;
            } else {
                QTest::keyClick(box.lineEdit(), Qt::Key(key));
            }
        }
        QCOMPARE(newTabAtEnter, newTab);
    }
};

ORV_TEST_MAIN(TestSearchEngines)
#include "tst_searchengines.moc"
