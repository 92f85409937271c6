// The settings a run keeps in memory reach the disk soon after they change, with no close or
// exit: the frame and view settings in the registry store, the mouse commands, the search
// engines' file, the add-on configuration with the start-up dialog's switch and the keyboard
// shortcuts. A write that fails keeps what the disk held and is reported.

#include "MainFrameFixture.h"
#include "FileModes.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "addons/AddonConfig.h"
#include "addons/NewAddons.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "settings/FrameSettings.h"
#include "system/PreferencesPaths.h"
#include "view/ViewSettings.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ShortcutManager.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>


using namespace mainframe_test;

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;
const QString kMainFrame = QStringLiteral("MainFrame");

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The store as a new process finds it on disk, not as this one holds it.
int storedInt(const QString& section, const QString& entry, int missing)
{
    orv::registry::store::closeStores();
    return int(app().GetAppProfile().GetProfileInt(section, entry, missing));
}

// Keeps the warnings given while it lives, and lets every message through.
class WarningLog
{
public:
    WarningLog()
    {
        s_warnings.clear();
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    bool holds(const QString& piece) const
    {
        return std::any_of(s_warnings.cbegin(), s_warnings.cend(),
                           [&](const QString& warning) { return warning.contains(piece); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            s_warnings << text;
        s_previous(type, context, text);
    }
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestSettingsKeeping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app();
        QVERIFY(orvtest::PlaceSupportFiles());
    }
    void init()
    {
        g_Settings = FrameSettings();
        g_ViewSettings = ViewSettings();
        g_MouseClicks.clear();
        g_SearchEngines.clear();
        LoadQuickSearch();
        bShowStartup = true;
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        m_frame->StartSettingsKeeping();
    }
    void cleanup() { destroyFrame(m_frame); }

    void changesReachTheDiskWithoutAnExit();
    void anotherCopysChangesAreNotPutBack();
    void failedWriteKeepsTheOldFilesAndIsReported();

private:
    QPointer<CMainFrame> m_frame;
};

void TestSettingsKeeping::changesReachTheDiskWithoutAnExit()
{
    const QString searchFile = QuickSearchFile();
    const QString addonConfig = GetUserConfigPath();
    QVERIFY(QFile::exists(searchFile));
    QVERIFY(!QFile::exists(addonConfig));
    // The engines setup placed, one per line; the file is written back with CR LF line ends.
    QByteArray enginesBefore = fileContent(searchFile);
    QVERIFY(enginesBefore.startsWith("[QuickSearch]\n") && enginesBefore.contains("\nC6=0\n")
            && !enginesBefore.contains("S7="));

    // Options > OK, a start-up question unticked, the Startup dialog's switch, a mouse command
    // and a search engine, each as the dialogs set them.
    g_Settings.ConfirmExit = 0;
    g_Settings.TestDefaultWebBrowser = 0;
    g_Settings.DownloadsFolder = QStringLiteral("/somewhere/else");
    g_ViewSettings.FontSize = 4;
    bShowStartup = false;
    MOUSECLICKS click;
    click.nEvent = 519;
    click.nArea = 2;
    click.accel = ACCEL{kMouseShift, 0, WORD(57601)};
    QVERIFY(AppendMouseClick(click));
    ENGINE engine;
    engine.title = QStringLiteral("Kept Engine");
    engine.keyword = QStringLiteral("kept");
    engine.url = QStringLiteral("https://kept.example/?q=%s");
    g_SearchEngines.append(engine);
    // Options > Keyboard: a key given to a command.
    orv::toolkit::ShortcutManager* shortcuts = m_frame->GetCommandBars()->shortcuts();
    shortcuts->add(QKeySequence(QStringLiteral("Ctrl+Alt+K")), 57601);

    // The event loop runs; nothing closes or exits.
    QTRY_COMPARE_WITH_TIMEOUT(storedInt(kMainFrame, QStringLiteral("ConfirmExit"), 9), 0, kWaitMs);
    QCOMPARE(storedInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 9), 0);
    QCOMPARE(app().GetAppProfile().GetProfileString(kMainFrame, QStringLiteral("DownloadsFolder")),
             QStringLiteral("/somewhere/else"));
    QCOMPARE(storedInt(QStringLiteral("View"), QStringLiteral("FontSize"), 9), 4);
    QByteArray clicks;
    QVERIFY(app().GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), &clicks));
    // One row: its count, then the event, the area, the key flags (Shift), no key, the command.
    QCOMPARE(clicks.toHex(' '), QByteArray("01 00"
                                           " 07 02 00 00" // 519, a middle button click
                                           " 02 00 00 00" // area 2, the page
                                           " 04 00"       // Shift
                                           " 00 00"       // no key
                                           " 01 e1"       // command 57601
                                           " 00 00"));
    QByteArray keys;
    QVERIFY(app().GetProfileBinary(QStringLiteral("CommandBarsv2"), QStringLiteral("Shortcuts"), &keys));
    orv::toolkit::ShortcutManager stored;
    QVERIFY(stored.fromBinary(keys));
    QCOMPARE(stored.commandFor(QKeySequence(QStringLiteral("Ctrl+Alt+K"))), 57601);
    QTRY_VERIFY_WITH_TIMEOUT(fileContent(searchFile).contains("=https://kept.example/?q=%s"), kWaitMs);
    QCOMPARE(fileContent(searchFile), enginesBefore.replace("\n", "\r\n")
                                          + "S7=https://kept.example/?q=%s\r\n"
                                            "N7=kept\r\n"
                                            "T7=Kept Engine\r\n"
                                            "C7=0\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(fileContent(addonConfig).startsWith("<CONSTS0"), kWaitMs);

    // Private, as every file the program writes.
    QCOMPARE(orvtest::modeOf(addonConfig), 0600);
    QCOMPARE(orvtest::modeOf(QFileInfo(addonConfig).absolutePath()), 0700);
    QCOMPARE(orvtest::modeOf(searchFile), 0600);
}

void TestSettingsKeeping::anotherCopysChangesAreNotPutBack()
{
    // Another copy of the program switched "Run Only One Instance" on meanwhile.
    const CAppProfile& profile = app().GetAppProfile();
    QVERIFY(profile.WriteProfileInt(kMainFrame, QStringLiteral("OneInstance"), 1));
    g_Settings.ConfirmCloseAll = 0;
    QTRY_COMPARE_WITH_TIMEOUT(storedInt(kMainFrame, QStringLiteral("ConfirmCloseAll"), 9), 0, kWaitMs);
    QCOMPARE(storedInt(kMainFrame, QStringLiteral("OneInstance"), 9), 1);
}

void TestSettingsKeeping::failedWriteKeepsTheOldFilesAndIsReported()
{
    const QString searchFile = QuickSearchFile();
    const QByteArray searchBefore = fileContent(searchFile);
    QVERIFY(!searchBefore.isEmpty());
    const CAppProfile& profile = app().GetAppProfile();
    QVERIFY(profile.WriteProfileInt(kMainFrame, QStringLiteral("ConfirmExit"), 1));
    // As this copy read the store at its start: the change below is its own.
    LoadFrameSettings(profile);
    orv::registry::store::closeStores();

    {
        const WarningLog warnings;
        // As on a full disk; the superuser writes any folder, so a read-only one would not do.
        const orvtest::ScopedFileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isSet());
        ENGINE engine;
        engine.title = QStringLiteral("Lost Engine");
        engine.url = QStringLiteral("https://lost.example/?q=%s");
        g_SearchEngines.append(engine);
        g_Settings.ConfirmExit = 0;
        QTRY_VERIFY_WITH_TIMEOUT(warnings.holds(QStringLiteral("Search engines: ")), kWaitMs);
        QVERIFY(warnings.holds(QStringLiteral("the changed frame settings could not be written")));
        QVERIFY(warnings.holds(QStringLiteral("the changed search engines could not be written")));
    }

    // The old file is whole, with no half-written file beside it; the store holds the old value.
    QCOMPARE(fileContent(searchFile), searchBefore);
    const QStringList beside = QFileInfo(searchFile).dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : beside)
        QVERIFY2(!name.startsWith(QFileInfo(searchFile).fileName() + QLatin1Char('.')), qPrintable(name));
    QCOMPARE(storedInt(kMainFrame, QStringLiteral("ConfirmExit"), 9), 1);

    // Once the disk has room, the next change writes what the failed write did not store.
    g_Settings.MatchCase = 1;
    QTRY_COMPARE_WITH_TIMEOUT(storedInt(kMainFrame, QStringLiteral("MatchCase"), 9), 1, kWaitMs);
    QCOMPARE(storedInt(kMainFrame, QStringLiteral("ConfirmExit"), 9), 0);
}

ORV_TEST_MAIN(TestSettingsKeeping)
#include "tst_settingskeeping.moc"
