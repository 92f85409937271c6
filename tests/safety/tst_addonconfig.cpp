// The per-user add-on configuration file: its switches line and saved add-on choices.

#include "safety/AddonConfig.h"
#include "safety/NewAddons.h"
#include "safety/PreferencesPaths.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Tests how the add-on configuration file is loaded, parsed and saved, starting each test from a
// blank state. init resets the six switch globals, clears the saved add-on choices and deletes the
// file, so every test begins as if nothing had ever been saved. In kFixture, the first line holds
// one digit per switch, in the order switches() returns them. Each add-on line holds a
// 38-character class id, three digits for disabled, deleted and kind, then the toolbar width and
// position. The round-trip test expects a save to reproduce these bytes exactly.
const QByteArray kFixture = "<CONSTS014011/>\r\n"
                            "<Orvella>\r\n"
                            "<{0A2B3C4D-1111-2222-3333-444455556666}104 300 2 />\r\n"
                            "<{0A2B3C4D-1111-2222-3333-444455556666}011 0 5 />\r\n"
                            "<{FFFFFFFF-AAAA-BBBB-CCCC-DDDDDDDDDDDD}003 0 0 />\r\n"
                            "</Orvella>\r\n";

// Class id of the toolbar entry. Two fixture lines share it and differ only in kind, 4 and 1.
const QString kToolbar = QStringLiteral("{0A2B3C4D-1111-2222-3333-444455556666}");

// Sets the switches to the values they hold before any file is read. The first-line cases rely on
// these, because fields that cannot be read leave the switches untouched.
void setDefaults()
{
    bShowStartup = true;
    bPromptNewAddons = true;
    iTheme = 6;
    bPromptUnstableAddons = true;
    bShowAddonsLoading = false;
    bAddonsEnabled = false;
}

// Takes the six switches in the file's digit order, so a whole first line can be checked with one
// QCOMPARE. The booleans become 0 or 1.
QList<int> switches()
{
    return {bShowStartup, bPromptNewAddons, iTheme, bPromptUnstableAddons, bShowAddonsLoading, bAddonsEnabled};
}

// Gives an empty array when the file cannot be opened, and the comparisons then treat it like a
// file with no content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because it may not exist yet in a fresh test root.
void writeFile(const QString& path, const QByteArray& content)
{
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
    void init()
    {
        setDefaults();
        g_AddonConfigs.clear();
        QFile::remove(GetUserConfigPath());
    }

    void missingFileKeepsDefaults()
    {
        QVERIFY(!GetUserConfigPath().isEmpty());
        QVERIFY(IsAddonConfigMissing());
        bShowStartup = false; // a value set before the read stays
        LoadAddonConfig();
        // With no file present, every switch keeps its value, so only the change made before the
        // read shows up.
        QCOMPARE(switches(), (QList<int>{0, 1, 6, 1, 0, 0}));
        QVERIFY(g_AddonConfigs.empty());

        SaveAddonConfig(); // makes the Preferences folder
        QVERIFY(!IsAddonConfigMissing());
        // Saving with nothing loaded writes the switches line, with its first digit now 0,
        // followed by an empty add-on block. Each line ends in CR LF.
        QCOMPARE(readFile(GetUserConfigPath()), QByteArray("<CONSTS016100/>\r\n<Orvella>\r\n</Orvella>\r\n"));
    }

    void fileRoundTripsByteForByte()
    {
        writeFile(GetUserConfigPath(), kFixture);
        LoadAddonConfig();
        // The first line's digits 0,1,4,0,1,1 map straight onto the switches in order.
        QCOMPARE(switches(), (QList<int>{0, 1, 4, 0, 1, 1}));
        QCOMPARE(int(g_AddonConfigs.size()), 3);
        const CAddonConfig& toolbar = *g_AddonConfigs[0];
        QCOMPARE(toolbar.m_strClsid, kToolbar);
        // In 104, the first digit 1 sets disabled, the second digit 0 sets deleted, and the third
        // digit 4 is the kind.
        QCOMPARE(toolbar.m_bDisabled, TRUE);
        QCOMPARE(toolbar.m_bDeleted, FALSE);
        QCOMPARE(toolbar.m_nType, 4);
        QCOMPARE(toolbar.m_nToolbarWidth, 300);
        QCOMPARE(toolbar.m_nToolbarPos, 2);

        // The file is removed so the compared bytes come only from what the save writes. Both
        // lines for one class id must come back in file order.
        QFile::remove(GetUserConfigPath());
        SaveAddonConfig();
        QCOMPARE(readFile(GetUserConfigPath()), kFixture);
    }

    void choicesAreFoundByClassIdAndKind()
    {
        QCOMPARE(ParseAddonConfig(kFixture), AddonConfigRead::Read);
        // A match needs both the class id and the kind. The same id finds the kind-4 line, the
        // kind-1 line, or nothing for kind 2, and a lower-cased id matches nothing.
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
        // A cut-off line still has its three digits read, and the fields it lacks keep their
        // defaults.
        QTest::newRow("short line") << QByteArray("<CONSTS013") << QList<int>{0, 1, 3, 1, 0, 0};
        QTest::newRow("empty line") << QByteArray() << QList<int>{1, 1, 6, 1, 0, 0};
        // A switch digit other than 0 or 1 is ignored, and so is theme 9, so those keep their
        // defaults. Only the last digit, 1, is taken.
        QTest::newRow("digits out of range") << QByteArray("<CONSTS229221/>") << QList<int>{1, 1, 6, 1, 0, 1};
        QTest::newRow("not digits") << QByteArray("<CONSTSx-a /0/>") << QList<int>{1, 1, 6, 1, 0, 0};
        QTest::newRow("LF only") << QByteArray("<CONSTS001010/>") << QList<int>{0, 0, 1, 0, 1, 0};
    }

    void firstLineReadsWhatItHolds()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QList<int>, expected);
        // The LF only row ends every line with a bare LF, showing that the parser accepts either
        // line ending.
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
        QCOMPARE(ParseAddonConfig(content), AddonConfigRead::Read);
        // Of the six add-on lines, only the indented one is kept. The first four fail their format
        // checks, and the last comes after the block's closing tag.
        QCOMPARE(int(g_AddonConfigs.size()), 1);
        const CAddonConfig& read = *g_AddonConfigs[0];
        QCOMPARE(read.m_strClsid, kToolbar);
        QCOMPARE(read.m_bDisabled, TRUE);
        QCOMPARE(read.m_nType, 2);
        // The lone number on the kept line is not taken as the width. The entry ends up with width
        // 800 and position 0.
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
        // A single negative toolbar number fails the whole parse, whereas the format errors above
        // only skip their line.
        QCOMPARE(ParseAddonConfig(content), AddonConfigRead::Incorrect);
    }

    void switchesAreWrittenAsOneDigitEach_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QByteArray>("firstLine");
        // A theme above range is written as 6 and a negative one as 0, so each switch stays a
        // single digit.
        QTest::newRow("theme too big") << 9 << QByteArray("<CONSTS116100/>\r\n");
        QTest::newRow("theme negative") << -3 << QByteArray("<CONSTS110100/>\r\n");
        QTest::newRow("theme in range") << 5 << QByteArray("<CONSTS115100/>\r\n");
    }

    void switchesAreWrittenAsOneDigitEach()
    {
        QFETCH(int, theme);
        QFETCH(QByteArray, firstLine);
        iTheme = theme;
        QVERIFY(FormatAddonConfig().startsWith(firstLine));
    }

    void unwritableFileIsNotSaved()
    {
        // A folder where the file should be: the save fails quietly and leaves it.
        QVERIFY(QDir().mkpath(GetUserConfigPath()));
        // SaveAddonConfig returns nothing, so the only check is that the folder is still there.
        // The folder is then removed so that the next init can delete the file path.
        SaveAddonConfig();
        QVERIFY(QFileInfo(GetUserConfigPath()).isDir());
        QVERIFY(QDir().rmdir(GetUserConfigPath()));
    }
};

ORV_TEST_MAIN(TestAddonConfig)
#include "tst_addonconfig.moc"
