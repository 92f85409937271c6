// The per-user add-on configuration file: its switches line and saved add-on choices.

#include "addons/AddonConfig.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// A config file as another copy of the program would write it, with CRLF endings. Its first line
// carries the six switch digits, which load as {0,1,4,0,1,1}. Each line between the block tags is
// one saved choice: a class id, three digits, then the toolbar width and position. In the first
// such line, the digits read as disabled, not deleted, kind 4.
const QByteArray kFixture = "<CONSTS014011/>\r\n"
                            "<Orvella>\r\n"
                            "<{0A2B3C4D-1111-2222-3333-444455556666}104 300 2 />\r\n"
                            "<{0A2B3C4D-1111-2222-3333-444455556666}011 0 5 />\r\n"
                            "<{FFFFFFFF-AAAA-BBBB-CCCC-DDDDDDDDDDDD}003 0 0 />\r\n"
                            "</Orvella>\r\n";

// The fixture holds two choices for kToolbar (kinds 4 and 1) and one for kGone (kind 3). It holds
// none for kOther, which the tests use for add-ons with no saved choice.
const QString kToolbar = QStringLiteral("{0A2B3C4D-1111-2222-3333-444455556666}");
const QString kGone = QStringLiteral("{FFFFFFFF-AAAA-BBBB-CCCC-DDDDDDDDDDDD}");
const QString kOther = QStringLiteral("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");

// A scanned record as the scan leaves it.
CAddonItem* addItem(const QString& clsid, int type, BOOL disabled = FALSE)
{
    // g_AddonItems owns the record, so the returned pointer stays valid until init clears the
    // list. Name and title start out equal, and the marker tests overwrite the title.
    auto item = std::make_unique<CAddonItem>();
    item->m_strClsid = clsid;
    item->m_nType = type;
    item->m_strName = item->m_strTitle = QStringLiteral("Name of ") + clsid;
    item->m_bDisabled = disabled;
    g_AddonItems.push_back(std::move(item));
    return g_AddonItems.back().get();
}

// These are the switch values before any read. The "empty line" row of firstLineReadsWhatItHolds
// expects exactly these values back, {1,1,6,1,0,0}.
void setDefaults()
{
    bShowStartup = true;
    bPromptNewAddons = true;
    iTheme = 6;
    bPromptUnstableAddons = true;
    bShowAddonsLoading = false;
    bAddonsEnabled = false;
}

QList<int> switches()
{
    // The order here matches the order of the six digits on the first line, so a file line such as
    // "<CONSTS016100/>" compares directly with {0,1,6,1,0,0}.
    return {bShowStartup, bPromptNewAddons, iTheme, bPromptUnstableAddons, bShowAddonsLoading, bAddonsEnabled};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so a content comparison fails instead of
    // stopping the test run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    // The parent folder is created first, because a fresh preferences location may not have one
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestAddonConfig : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test. It resets the switches, empties both global lists and deletes the
    // config file and load marker, so each test starts as a first run.
    void init()
    {
        setDefaults();
        g_AddonConfigs.clear();
        g_AddonItems.clear();
        QFile::remove(GetUserConfigPath());
        QFile::remove(AddonLoadMarkerPath());
    }

    void cleanup()
    {
        // Only blockedListBlocksFirstRecordOnly writes the blocked list, and it is removed after
        // every test so it cannot block items in later tests.
        QFile::remove(AddonBlockedListPath());
    }

    // With no file, a load changes neither the switches nor the choice list. A save then writes
    // the current switches and an empty block, with bShowStartup off giving the first digit 0.
    void missingFileKeepsDefaults()
    {
        QVERIFY(!GetUserConfigPath().isEmpty());
        QVERIFY(IsAddonConfigMissing());
        bShowStartup = false; // a value set before the read stays
        LoadAddonConfig();
        QCOMPARE(switches(), (QList<int>{0, 1, 6, 1, 0, 0}));
        QVERIFY(g_AddonConfigs.empty());

        SaveAddonConfig(); // makes the Preferences folder
        QVERIFY(!IsAddonConfigMissing());
        QCOMPARE(readFile(GetUserConfigPath()), QByteArray("<CONSTS016100/>\r\n<Orvella>\r\n</Orvella>\r\n"));
    }

    // Load, delete, then save must reproduce the fixture exactly. That includes kGone's line,
    // which has no scanned item, and the CRLF line endings.
    void fileRoundTripsByteForByte()
    {
        writeFile(GetUserConfigPath(), kFixture);
        LoadAddonConfig();
        QCOMPARE(switches(), (QList<int>{0, 1, 4, 0, 1, 1}));
        QCOMPARE(int(g_AddonConfigs.size()), 3);
        const CAddonConfig& toolbar = *g_AddonConfigs[0];
        QCOMPARE(toolbar.m_strClsid, kToolbar);
        QCOMPARE(toolbar.m_bDisabled, TRUE);
        QCOMPARE(toolbar.m_bDeleted, FALSE);
        QCOMPARE(toolbar.m_nType, 4);
        QCOMPARE(toolbar.m_nToolbarWidth, 300);
        QCOMPARE(toolbar.m_nToolbarPos, 2);

        QFile::remove(GetUserConfigPath());
        SaveAddonConfig();
        QCOMPARE(readFile(GetUserConfigPath()), kFixture);
    }

    // Another copy of the program saved the file since this one read it: a switch, an add-on's
    // choice and a new add-on's line. This copy's save keeps them beside its own changes.
    void saveKeepsAnotherCopysChoices()
    {
        // After this load, the file is replaced by one another copy saved. In it, the first switch
        // is on, kGone's choice is disabled and a kOther line is added.
        writeFile(GetUserConfigPath(), kFixture);
        LoadAddonConfig();
        writeFile(GetUserConfigPath(), "<CONSTS114011/>\r\n<Orvella>\r\n"
                                       "<{0A2B3C4D-1111-2222-3333-444455556666}104 300 2 />\r\n"
                                       "<{0A2B3C4D-1111-2222-3333-444455556666}011 0 5 />\r\n"
                                       "<{FFFFFFFF-AAAA-BBBB-CCCC-DDDDDDDDDDDD}103 0 0 />\r\n<"
                                           + kOther.toLatin1() + "001 0 0 />\r\n</Orvella>\r\n");
        // This copy's own changes are the theme and the toolbar position. The expected result
        // keeps the other copy's first digit 1, kGone's "103" and kOther's line, while taking
        // theme 2 and position 9 from here.
        iTheme = 2;
        FindAddonConfig(kToolbar, 4)->m_nToolbarPos = 9;
        QVERIFY(SaveAddonConfig());
        QCOMPARE(readFile(GetUserConfigPath()),
                 "<CONSTS112011/>\r\n<Orvella>\r\n"
                 "<{0A2B3C4D-1111-2222-3333-444455556666}104 300 9 />\r\n"
                 "<{0A2B3C4D-1111-2222-3333-444455556666}011 0 5 />\r\n"
                 "<{FFFFFFFF-AAAA-BBBB-CCCC-DDDDDDDDDDDD}103 0 0 />\r\n<"
                     + kOther.toLatin1() + "001 0 0 />\r\n</Orvella>\r\n");
    }

    void choicesAreFoundByClassIdAndKind()
    {
        // The parse fills g_AddonConfigs in file order. A lookup needs an exact class id match,
        // including case, and a matching kind, so kind 2 and a lower-case id both find nothing.
        QCOMPARE(ParseAddonConfig(kFixture), AddonConfigRead::Read);
        QCOMPARE(FindAddonConfig(kToolbar, 4), g_AddonConfigs[0].get());
        QCOMPARE(FindAddonConfig(kToolbar, 1), g_AddonConfigs[1].get());
        QCOMPARE(FindAddonConfig(kToolbar, 2), nullptr);
        QCOMPARE(FindAddonConfig(kToolbar.toLower(), 4), nullptr);
    }

    void firstLineReadsWhatItHolds_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("defaults but add-ons on") << QByteArray("<CONSTS116101/>") << QList<int>{1, 1, 6, 1, 0, 1};
        QTest::newRow("all off") << QByteArray("<CONSTS000000/>") << QList<int>{0, 0, 0, 0, 0, 0};
        // The digits present are read and the missing ones keep their defaults: "013" gives 0, 1
        // and 3, and the last three switches stay 1, 0 and 0.
        QTest::newRow("short line") << QByteArray("<CONSTS013") << QList<int>{0, 1, 3, 1, 0, 0};
        QTest::newRow("empty line") << QByteArray() << QList<int>{1, 1, 6, 1, 0, 0};
        // Switches 2 and 6 are on only with "1", switches 1, 4 and 5 off only with "0".
        QTest::newRow("other digits") << QByteArray("<CONSTS229221/>") << QList<int>{1, 0, 6, 1, 1, 1};
        QTest::newRow("other digits, add-ons off") << QByteArray("<CONSTS022002/>") << QList<int>{0, 0, 2, 0, 0, 0};
        // A theme position holding a non-digit leaves the theme at its default of 6.
        QTest::newRow("not digits") << QByteArray("<CONSTSx-a /0/>") << QList<int>{1, 0, 6, 1, 1, 0};
        QTest::newRow("LF only") << QByteArray("<CONSTS001010/>") << QList<int>{0, 0, 1, 0, 1, 0};
    }

    void firstLineReadsWhatItHolds()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QList<int>, expected);
        // The data tag picks the line separator, so the "LF only" row is parsed with bare "\n"
        // endings.
        const QByteArray end = QTest::currentDataTag() == QByteArray("LF only") ? "\n" : "\r\n";
        QCOMPARE(ParseAddonConfig(firstLine + end + "<Orvella>" + end + "</Orvella>" + end), AddonConfigRead::Read);
        QCOMPARE(switches(), expected);
    }

    void addonLinesThatCannotBeReadAreSkipped()
    {
        const QByteArray content = "<CONSTS116100/>\r\n<Orvella>\r\n"
                                   "<{0A2B3C4D-1111-2222-3333-44445555666}004 10 1 />\r\n"     // class id too short
                                   "<{0A2B3C4D-1111-2222-3333-4444555566667}004 10 1 />\r\n" // class id too long
                                   "<{0A2B3C4D-1111-2222-3333-444455556666}00x 10 1 />\r\n"  // kind not a digit
                                   "<{0A2B3C4D}\r\n"                                         // far too short
                                   "   <{0A2B3C4D-1111-2222-3333-444455556666}102 5 />  \r\n" // one number
                                   "</Orvella>\r\n"
                                   "<{0A2B3C4D-1111-2222-3333-444455556666}003 0 0 />\r\n"; // after the end
        // Badly formed lines and lines after the closing tag are skipped, and the file still
        // counts as read. Only the indented line survives, so spaces around a line are ignored.
        QCOMPARE(ParseAddonConfig(content), AddonConfigRead::Read);
        QCOMPARE(int(g_AddonConfigs.size()), 1);
        const CAddonConfig& read = *g_AddonConfigs[0];
        QCOMPARE(read.m_strClsid, kToolbar);
        QCOMPARE(read.m_bDisabled, TRUE);
        // That line's single number does not become the width. The choice comes out with width 800
        // and position 0.
        QCOMPARE(read.m_nType, 2);
        QCOMPARE(read.m_nToolbarWidth, 800);
        QCOMPARE(read.m_nToolbarPos, 0);
    }

    void negativeToolbarNumbersMakeTheFileIncorrect_data()
    {
        QTest::addColumn<QByteArray>("numbers");
        QTest::newRow("width") << QByteArray("-1 3");
        QTest::newRow("position") << QByteArray("300 -2");
    }

    void negativeToolbarNumbersMakeTheFileIncorrect()
    {
        QFETCH(QByteArray, numbers);
        const QByteArray content = "<CONSTS116100/>\r\n<Orvella>\r\n<" + kToolbar.toLatin1() + "004 " + numbers
            + " />\r\n</Orvella>\r\n";
        // Unlike a badly formed line, which is just skipped, a negative toolbar number makes the
        // parse report the whole file as Incorrect.
        QCOMPARE(ParseAddonConfig(content), AddonConfigRead::Incorrect);
    }

    void switchesAreWrittenAsOneDigitEach_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("theme too big") << 9 << QByteArray("<CONSTS116100/>\r\n");
        QTest::newRow("theme negative") << -3 << QByteArray("<CONSTS110100/>\r\n");
        QTest::newRow("theme in range") << 5 << QByteArray("<CONSTS115100/>\r\n");
    }

    void switchesAreWrittenAsOneDigitEach()
    {
        QFETCH(int, theme);
        QFETCH(QByteArray, firstLine);
        iTheme = theme;
        // Each switch is written as exactly one digit. A theme of 9 comes out as 6, -3 as 0, and 5
        // as itself, as the data rows show.
        QVERIFY(FormatAddonConfig().startsWith(firstLine));
    }

    void unwritableFileIsNotSaved()
    {
        // A folder where the file should be: the save fails quietly and leaves it.
        QVERIFY(QDir().mkpath(GetUserConfigPath()));
        SaveAddonConfig();
        QVERIFY(QFileInfo(GetUserConfigPath()).isDir());
        QVERIFY(QDir().rmdir(GetUserConfigPath()));
    }

    void firstRunRecordsEveryAddonEnabled()
    {
        // On a first run, each scanned item gets a choice recorded as enabled, even one the system
        // disabled, and none counts as new. Toolbars get width 300 and position 1, other kinds
        // position 0, and the lines are saved in scan order.
        CAddonItem* control = addItem(kOther, ADDON_ACTIVEX, TRUE); // disabled by the system's settings
        CAddonItem* toolbar = addItem(kToolbar, ADDON_TOOLBAR);
        LoadAddonConfig();
        QCOMPARE(int(g_AddonConfigs.size()), 2);
        QCOMPARE(control->m_bNew, 0);
        QCOMPARE(control->m_bDisabled, 0);
        QCOMPARE(control->m_nToolbarPos, 0);
        QCOMPARE(toolbar->m_nToolbarWidth, 300);
        QCOMPARE(toolbar->m_nToolbarPos, 1);
        QVERIFY(SaveAddonConfig());
        QCOMPARE(readFile(GetUserConfigPath()),
                 "<CONSTS116100/>\r\n<Orvella>\r\n<" + kOther.toLatin1() + "001 0 0 />\r\n<" + kToolbar.toLatin1()
                     + "004 300 1 />\r\n</Orvella>\r\n");
    }

    void savedChoicesApplyToRecords()
    {
        // Choices: toolbar (disabled, 300, pos 2), kind-1 choice for kToolbar, and an uninstalled add-on.
        writeFile(GetUserConfigPath(), kFixture);
        // The toolbar takes its saved kind-4 choice. The helper has no kind-2 choice, so it is
        // new, keeps the system's disabled flag and gets width 800 and position 3.
        CAddonItem* toolbar = addItem(kToolbar, ADDON_TOOLBAR);
        CAddonItem* helper = addItem(kToolbar, ADDON_HELPER_OBJECT, TRUE); // no kind-2 choice: new
        LoadAddonConfig();
        QCOMPARE(toolbar->m_bNew, 0);
        QCOMPARE(toolbar->m_bDisabled, 1);
        QCOMPARE(toolbar->m_nToolbarWidth, 300);
        QCOMPARE(toolbar->m_nToolbarPos, 2);
        QCOMPARE(helper->m_bNew, 1);
        QCOMPARE(helper->m_bDisabled, 1); // keeps the system's flag
        QCOMPARE(helper->m_nToolbarWidth, 800);
        QCOMPARE(helper->m_nToolbarPos, 3);
        QVERIFY(DetectNewAddons());

        // The new add-on gets no line; the missing ones keep theirs unchanged.
        toolbar->m_bDisabled = 0;
        toolbar->m_nToolbarPos = 7;
        QVERIFY(SaveAddonConfig());
        const QByteArray expected = "<CONSTS014011/>\r\n<Orvella>\r\n<" + kToolbar.toLatin1() + "004 300 7 />\r\n<"
            + kToolbar.toLatin1() + "011 0 5 />\r\n<" + kGone.toLatin1() + "003 0 0 />\r\n</Orvella>\r\n";
        QCOMPARE(readFile(GetUserConfigPath()), expected);

        // Recording the helper's choice appends a "002 0 3" line at the end of the block, and
        // DetectNewAddons then reports nothing new.
        helper->RecordConfig();
        QVERIFY(!DetectNewAddons()); // takes the new choice's flags: enabled
        QVERIFY(SaveAddonConfig());
        QVERIFY(readFile(GetUserConfigPath()).contains("<" + kToolbar.toLatin1() + "002 0 3 />\r\n</Orvella>"));
    }

    void loadingMarkerDisablesItsAddon()
    {
        writeFile(GetUserConfigPath(), kFixture);
        CAddonItem* crashed = addItem(kGone, ADDON_EXTENSION);
        crashed->m_strTitle = QStringLiteral("  Crashing bar \t");
        // Writing the marker trims the item's title. The file holds the class id, one space and
        // that title, and it must not be readable by group or others.
        QVERIFY(WriteAddonLoadMarker(crashed));
        QCOMPARE(crashed->m_strTitle, QStringLiteral("Crashing bar"));
        QCOMPARE(readFile(AddonLoadMarkerPath()), kGone.toLatin1() + " Crashing bar");
        QCOMPARE(QFileInfo(AddonLoadMarkerPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        CAddonItem* other = addItem(kToolbar, ADDON_TOOLBAR);
        // The marker disables its own add-on and that add-on's saved choice. The other item is
        // disabled only by its saved "104" line.
        LoadAddonConfig();
        QCOMPARE(crashed->m_bDisabled, 1);
        QCOMPARE(FindAddonConfig(kGone, ADDON_EXTENSION)->m_bDisabled, TRUE);
        QCOMPARE(other->m_bDisabled, 1); // from its saved choice, not the marker
        other->m_bDisabled = 0;

        // A null item deletes the marker. The next load then takes crashed's state from its "003 0
        // 0" choice, which is enabled.
        QVERIFY(WriteAddonLoadMarker(nullptr));
        QVERIFY(!QFileInfo::exists(AddonLoadMarkerPath()));
        LoadAddonConfig();
        QCOMPARE(crashed->m_bDisabled, 0);
    }

    void emptyTitleBecomesClassIdInMarker()
    {
        CAddonItem* item = addItem(kOther, ADDON_TOOLBAR);
        item->m_strTitle = QStringLiteral("   ");
        // A title that is blank after trimming is replaced by the class id, both in the item and
        // in the marker.
        QVERIFY(WriteAddonLoadMarker(item));
        QCOMPARE(item->m_strTitle, kOther);
        QCOMPARE(readFile(AddonLoadMarkerPath()), (kOther + ' ' + kOther).toLatin1());
    }

    void blockedListBlocksFirstRecordOnly()
    {
        QVERIFY(!AddonBlockedListPath().isEmpty());
        // Leading spaces and text after the class id are ignored, and the line "short" matches
        // nothing. kGone is listed but has no scanned item.
        writeFile(AddonBlockedListPath(), "  " + kToolbar.toLatin1() + " anything after\r\nshort\r\n" + kGone.toLatin1() + "\n");
        CAddonItem* first = addItem(kToolbar, ADDON_HELPER_OBJECT);
        CAddonItem* second = addItem(kToolbar, ADDON_TOOLBAR);
        CAddonItem* other = addItem(kOther, ADDON_TOOLBAR);
        LoadAddonConfig();
        // Only the first scanned item carrying a listed class id is blocked. The second item with
        // the same id stays unblocked.
        QCOMPARE(first->m_bBlocked, 1);
        QCOMPARE(second->m_bBlocked, 0);
        QCOMPARE(other->m_bBlocked, 0);
    }
};

ORV_TEST_MAIN(TestAddonConfig)
#include "tst_addonconfig.moc"
