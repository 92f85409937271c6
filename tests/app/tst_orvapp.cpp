/*
 * These tests run the application object through start-up and exit with its real main frame, one
 * Run per test. A Run's constructor calls InitInstance with the given command line, and its exit
 * destroys the frame, flushes deferred deletes and calls ExitInstance. init resets the process
 * globals, the user's registry tree and the data folder before each test, then places the support
 * files again, so every test starts from the same state. TestApp forces chosen start-up steps to
 * fail and reads its clock from Run::now, which lets a test move time by hand. snapshot records
 * registry values and data-file bytes so a failed start can be shown to have written nothing.
 */
#include "app/BrowserFeatures.h"
#include "tabs/ChildFrame.h"
#include "system/FolderHelpers.h"
#include "settings/FrameSettings.h"
#include "frame/MainFrame.h"
#include "app/OrvApp.h"
#include "view/OrvDoc.h"

#include "FileModes.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "options/MouseClicks.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "view/OrvView.h"
#include "platform/webcontrol/WebBrowser.h"
#include "addons/AddonConfig.h"
#include "safety/PhishingCache.h"
#include "system/PreferencesPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

// Start-up and exit of the application object with the real main frame.
class TestOrvApp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startPages_data();
    void startPages();
    void shellCommand_data();
    void shellCommand();
    void failedStartSavesNothing_data();
    void failedStartSavesNothing();
    void startAndExitSave();
    void startMakesTheUsersFoldersPrivate();
    void selfRestart_data();
    void selfRestart();
    void restartedStartFailureClearsReloadMode();
    void defaultMouseRow();
    void cloakingAtIdle();
    void fileOpenStartsInTheUsersFolder_data();
    void fileOpenStartsInTheUsersFolder();
};

namespace {

// The start-up step a test makes fail; None runs the ordinary path. TestApp acts only on HandOver
// and Frame, and for SupportFile the test itself deletes a support file before the start.
enum class Failure { None, SupportFile, HandOver, Frame };
}
// Registers Failure as a metatype so that failedStartSavesNothing_data can use it as a QTest
// column type with addColumn<Failure>.
Q_DECLARE_METATYPE(Failure)
namespace {

// A frame whose Navigate toolbar cannot be loaded.
class FailingFrame : public CMainFrame
{
protected:
    // Refuses only resource id 185 and passes every other id to the base class, so frame creation
    // fails at exactly that toolbar.
    BOOL LoadToolBarResource(orv::toolkit::CommandBar* bar, UINT resourceId) override
    {
        return resourceId == 185 ? FALSE : CMainFrame::LoadToolBarResource(bar, resourceId);
    }
};

// The clock lambda holds a pointer to the caller's counter and reads it on every call, so raising
// that counter moves the application's time. The counter must outlive the object, and Run
// satisfies this by declaring now before app.
class TestApp : public COrvApp
{
public:
    explicit TestApp(Failure failure, qint64* now)
        : COrvApp([now] { return *now; })
        , m_failure(failure)
    {
        m_nCmdShow = SW_SHOWNORMAL;
    }

protected:
    BOOL CheckSingleInstance() override
    {
        // With HandOver, the single-instance check reports failure, as when a running copy takes
        // the command over; failedStartSavesNothing expects exit code 0 in that case.
        return m_failure == Failure::HandOver ? FALSE : COrvApp::CheckSingleInstance();
    }
    CMainFrame* CreateMainFrame() override
    {
        return m_failure == Failure::Frame ? new FailingFrame : COrvApp::CreateMainFrame();
    }

private:
    Failure m_failure;
};

// Each call builds a fresh profile on the application's own registry key, so tests can seed
// settings before a start and read back what exit saved.
CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

// Every value of a hive, by key path and name: type and bytes.
void dumpKey(HKEY key, const QString& path, QMap<QString, QByteArray>& out)
{
    // Values are enumerated by index until the call fails. The first call passes no buffer and
    // only learns the size, and the second call fills a buffer of that size. Each entry is stored
    // as "path|name" mapped to the type number, a colon, and the raw bytes.
    for (DWORD i = 0;; ++i) {
        QString name;
        DWORD cchName = REG_MAX_VALUE_NAME + 1;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValue(key, i, &name, &cchName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        QByteArray data(int(size), '\0');
        // The first call overwrote cchName with the length of the name, so it is reset to the full
        // capacity before the second call.
        cchName = REG_MAX_VALUE_NAME + 1;
        RegEnumValue(key, i, &name, &cchName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        out.insert(path + u'|' + name, QByteArray::number(type) + ':' + data);
    }
    // Subkeys are recorded under "path\name" with the marker "key", so an empty key still counts
    // as present. A subkey that cannot be opened is skipped and is not recorded at all.
    for (DWORD i = 0;; ++i) {
        QString name;
        DWORD cchName = REG_MAX_KEY_NAME + 1;
        if (RegEnumKeyEx(key, i, &name, &cchName) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        out.insert(path + u'\\' + name, QByteArray("key"));
        dumpKey(sub, path + u'\\' + name, out);
        RegCloseKey(sub);
    }
}

// The registry values and the bytes of every file of the test's folders except the hive files.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> out;
    HKEY root = nullptr;
    // An empty subkey path opens HKCU itself, so the whole user tree is dumped.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QString(), 0, KEY_READ, &root) == ERROR_SUCCESS) {
        dumpKey(root, QStringLiteral("HKCU"), out);
        RegCloseKey(root);
    }
    // Canonical paths let a symlinked folder compare equal to its target.
    const QString registryDir = QDir(orvtest::TestEnvironment::instance()->registryDir()).canonicalPath();
    // The web engine writes its own store (its cache index, say) on its own schedule, after
    // pages of earlier tests of this process.
    const QString engineStore = QDir(GetAppDataFolder() + QStringLiteral("WebEngine")).canonicalPath();
    // The program's data and settings folders; caches of the system libraries are not ours.
    const auto* env = orvtest::TestEnvironment::instance();
    for (const QString& folder : {env->dataHome(), env->configHome()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString in = QFileInfo(path).canonicalPath();
            // canonicalPath returns an empty string for a folder that does not exist. Without the
            // isEmpty guard, the prefix would then be "/", which matches every absolute path and
            // would skip every file.
            if (in.startsWith(registryDir)
                || (!engineStore.isEmpty() && (in == engineStore || in.startsWith(engineStore + u'/'))))
                continue;
            QFile file(path);
            // A file that cannot be opened is still recorded, as "unreadable", so that its
            // presence is compared.
            out.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return out;
}

// Writes an internet-shortcut file with CRLF line endings into the test root. An empty url gives a
// bare "URL=" line. The path is returned even if the write fails, so a test that uses it fails
// later.
QString shortcutFile(const QString& name, const QString& url)
{
    const QString path = orvtest::TestEnvironment::instance()->root() + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
    return path;
}

// Returns null when there is no main window or when that window is not a CMainFrame.
CMainFrame* frameOf(const COrvApp& app)
{
    return dynamic_cast<CMainFrame*>(app.m_pMainWnd);
}

// Returns one entry per MDI child, in the frame's order. A child without a COrvDoc yields a
// placeholder, so it still counts, and the list is empty when there is no frame.
QStringList tabUrls(const COrvApp& app)
{
    QStringList urls;
    if (CMainFrame* frame = frameOf(app)) {
        for (CMDIChildWnd* child : frame->MDIGetChildren()) {
            auto* doc = dynamic_cast<COrvDoc*>(child->GetActiveDocument());
            urls << (doc ? doc->GetUrl() : QStringLiteral("<no document>"));
        }
    }
    return urls;
}

} // namespace

// A previous test's run leaves the global settings, the mouse rows and the restart flag changed,
// so they are reset here. The registry tree and the data folder are deleted, and the support files
// are placed again; if placing them fails, the test fails before its body runs.
void TestOrvApp::init()
{
    g_Settings = FrameSettings{};
    g_MouseClicks.clear();
    g_bRestarted = FALSE;
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
}

void TestOrvApp::cleanup()
{
    // Objects that a test left scheduled for deletion are destroyed now, before the next init
    // wipes the folders.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// Starts the application object; the frame is torn down and the exit runs when it goes.
struct Run
{
    // The application's clock starts at 5000 and moves only when a test changes this value.
    qint64 now = 5000;
    TestApp app;
    BOOL started = FALSE;

    // The whole start runs inside the constructor; tests read its result from started.
    explicit Run(const QStringList& arguments, Failure failure = Failure::None)
        : app(failure, &now)
    {
        app.SetCommandLine(arguments);
        started = app.InitInstance();
    }

    // The frame is destroyed and the pointer cleared before ExitInstance, and deferred deletes are
    // flushed in between so the frame's objects are gone first. The method also works after a
    // failed start, when there is no window, and it returns ExitInstance's exit code.
    int exit()
    {
        if (app.m_pMainWnd) {
            app.m_pMainWnd->DestroyWindow();
            app.m_pMainWnd = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return app.ExitInstance();
    }
};

} // namespace

// Each row writes its "startup" column to MainFrame/Startup. The rows show that an address
// argument replaces the start page for values 1 and 2, while value 3 opens nothing even when an
// address is given.
void TestOrvApp::startPages_data()
{
    QTest::addColumn<int>("startup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("blank page") << 0 << QStringList{} << QStringList{"about:blank"};
    QTest::newRow("home page") << 1 << QStringList{} << QStringList{"about:blank"};
    QTest::newRow("last session") << 2 << QStringList{} << QStringList{};
    QTest::newRow("nothing") << 3 << QStringList{} << QStringList{};
    QTest::newRow("search page") << 4 << QStringList{} << QStringList{QString::fromLatin1(kSearchStartPage)};
    QTest::newRow("nothing, not even the argument") << 3 << QStringList{"https://a.example/"} << QStringList{};
    QTest::newRow("last session and an address: only the address") << 2 << QStringList{"https://a.example/"}
                                                                     << QStringList{"https://a.example/"};
    QTest::newRow("home page and an address: only the address") << 1 << QStringList{"https://a.example/"}
                                                                 << QStringList{"https://a.example/"};
}

void TestOrvApp::startPages()
{
    QFETCH(int, startup);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, tabs);
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), startup));

    Run run(arguments);
    QVERIFY(run.started);
    // Only the home-page row without an argument checks the browser's own location as well as the
    // tab list.
    if (startup == 1 && arguments.isEmpty()) {
        auto* view = dynamic_cast<COrvView*>(frameOf(run.app)->GetActiveTabView());
        QVERIFY(view);
        // Home with Startup 1 is the system browser's home page, "about:blank" while none is set;
        // on a busy machine the tab's document may have it already by the time the start returns.
        orv::webcontrol::WebBrowser* browser = view->GetBrowserApp();
        QSignalSpy committed(browser, &orv::webcontrol::WebBrowser::NavigateComplete2);
        // Waits for at most four NavigateComplete2 signals, each for up to kSlowWorkMs, and stops
        // as soon as the location is "about:blank". The comparison after the loop fails if the
        // page never got there.
        for (int i = 0; i < 4 && browser->LocationURL() != QLatin1String("about:blank"); ++i)
            committed.wait(orvtest::kSlowWorkMs);
        QCOMPARE(browser->LocationURL(), QStringLiteral("about:blank"));
    }
    // The tab takes its page's address once the page's document is complete, after the engine
    // named it: on a busy machine that comes later.
    QTRY_COMPARE(tabUrls(run.app), tabs);
    run.exit();
}

void TestOrvApp::shellCommand_data()
{
    QTest::addColumn<QString>("argument");
    // Note that the "shortcut without URL" row also leaves "expected" empty. Because its argument
    // ends in ".url", shellCommand creates no file for it and expects one tab with an empty
    // address.
    QTest::addColumn<QString>("expected"); // "file://" + the argument when empty

    QTest::newRow(".URL in capitals") << shortcutFile(QStringLiteral("Site.URL"), QStringLiteral("http://b.example/p?q=1"))
                                      << "http://b.example/p?q=1";
    QTest::newRow(".url") << shortcutFile(QStringLiteral("site.url"), QStringLiteral("https://c.example/"))
                          << "https://c.example/";
    QTest::newRow("shortcut without URL") << shortcutFile(QStringLiteral("empty.url"), QString()) << "";
    QTest::newRow("address") << "https://d.example/x" << "https://d.example/x";
    // No tab can show it: the user is told that it cannot be fetched.
    QTest::newRow("ftp: address") << "ftp://e.example/file.txt" << "<no tab>";
    // What New Window hands over from a blank tab.
    QTest::newRow("blank page") << "about:blank" << "about:blank";
    QTest::newRow("absolute path is an argument") << orvtest::TestEnvironment::instance()->root() + "/notes.txt"
                                                  << "";
}

void TestOrvApp::shellCommand()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    // The check is case-sensitive, which only matters for rows with an empty expectation; the
    // "Site.URL" row has an expected address, so it never reaches this test.
    if (expected.isEmpty() && !argument.endsWith(QLatin1String(".url"))) {
        QFile file(argument);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
        expected = QStringLiteral("file://") + argument;
    }

    // Records the message boxes the run asks for, so the ftp row can check the single box it gets.
    CMessageBoxResponder boxes;
    Run run({argument});
    QVERIFY(run.started);
    // The command line keeps the argument unchanged as its file name, whatever tab it leads to.
    QCOMPARE(run.app.GetCommandLineInfo().m_strFileName, argument);
    if (expected == QLatin1String("<no tab>")) {
        QCOMPARE(tabUrls(run.app), QStringList());
        // QTRY is used because the box may come after the start has returned.
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(boxes.requests().at(0).text.contains(QStringLiteral("cannot be fetched")),
                 qPrintable(boxes.requests().at(0).text));
    } else {
        QCOMPARE(tabUrls(run.app), QStringList{expected});
    }
    run.exit();
}

// The rows cover a missing support file, a hand-over to a running copy, and a frame that cannot be
// made; in each case the start fails before anything is saved.
void TestOrvApp::failedStartSavesNothing_data()
{
    QTest::addColumn<Failure>("failure");
    // The process's exit status, so that scripts see a failed start; -1: not checked here.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("missing support file") << Failure::SupportFile << EXIT_FAILURE;
    QTest::newRow("a running copy takes over") << Failure::HandOver << 0;
    QTest::newRow("the frame cannot be made") << Failure::Frame << -1;
}

void TestOrvApp::failedStartSavesNothing()
{
    QFETCH(Failure, failure);
    QFETCH(int, exitCode);
    // Without Layout.ini the support-file check fails; this is also the only row that expects a
    // message box.
    if (failure == Failure::SupportFile)
        QVERIFY(QFile::remove(GetAppDataFolder() + QStringLiteral("Config/Layout.ini")));
    // Settings a save would change: some values of both sections, a recent file.
    CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("CloakingDeviceEnable"), 1));
    QVERIFY(p.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("DownloadsFolder"), QStringLiteral("")));
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 1));
    QVERIFY(p.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QStringLiteral("/x.txt")));
    // The feature switches are written at every start, before the point of failure.
    WriteBrowserFeatureSettings();
    // Snapshot taken after the seeding and the feature switches, so only changes made by the
    // failed run show up as differences.
    const auto before = snapshot();

    CMessageBoxResponder responder;
    Run run({QStringLiteral("https://a.example/")}, failure);
    QCOMPARE(run.started, FALSE);
    QVERIFY(!run.app.m_pMainWnd);
    QCOMPARE(responder.count(), failure == Failure::SupportFile ? 1 : 0);
    const int exited = run.exit();
    // The frame-failure row has -1, so its exit code is not compared.
    if (exitCode >= 0)
        QCOMPARE(exited, exitCode);

    const auto after = snapshot();
    // QMap::value returns an empty array for a key that is missing from before, so a new non-empty
    // entry fails here. The key-list comparison that follows also catches entries that were added
    // empty or deleted.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QVERIFY2(before.value(it.key()) == it.value(), qPrintable(QStringLiteral("changed: ") + it.key()));
    QCOMPARE(after.keys(), before.keys());
}

void TestOrvApp::startAndExitSave()
{
    // Startup 3 opens no page, which keeps the start quick and free of network use.
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    Run run({});
    QVERIFY(run.started);
    // The value is changed in the global settings after the start, so only the save at exit can
    // put 0 into the registry.
    g_Settings.ConfirmExit = 0;
    run.exit();
    CAppProfile p = profile();
    // The default 7 lies outside the values compared, so a missing value fails instead of passing.
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 7), 0u);
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 7), 3u);
    QCOMPARE(p.GetProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 7), 1u);
}

// Folders and files an older version left readable to every user (umask 022) are private after
// a start, and what the run writes is private too.
void TestOrvApp::startMakesTheUsersFoldersPrivate()
{
    // With umask 022 the test's own files come out group- and world-readable, like the older
    // layout the comment describes.
    orvtest::ScopedUmask umask(022);
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    const QString appData = GetAppDataFolder();
    // The history file is GetUserConfigPath plus ".xml", and it must lie in Preferences under the
    // data folder for the folder checks below to apply.
    const QString history = GetUserConfigPath() + QStringLiteral(".xml");
    const QString preferences = QFileInfo(history).absolutePath();
    QVERIFY(history.startsWith(appData + QStringLiteral("Preferences/")));
    QVERIFY(QDir().mkpath(preferences));
    QFile file(history);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<lastvisited>\r\n</lastvisited>\r\n");
    file.close();
    QDirIterator it(appData, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each entry gets the old permissions explicitly, 0755 for folders and 0644 for files,
        // whatever the umask produced.
        QVERIFY(orvtest::setMode(path, it.fileInfo().isDir() ? 0755 : 0644));
    }
    // The iterator does not visit its root, so the data folder itself is set here.
    QVERIFY(orvtest::setMode(appData, 0755));

    Run run({});
    QVERIFY(run.started);
    // After the start, each of these folders must be 0700.
    for (const QString& folder : {appData, appData + QStringLiteral("Config"), preferences})
        QCOMPARE(orvtest::modeOf(folder), 0700);
    for (const QString& path : {appData + QStringLiteral("Config/Encoding.ini"), appData + QStringLiteral("Config/Layout.ini"), history})
        QCOMPARE(orvtest::modeOf(path), 0600);
    // New files of the running program's stores.
    QVERIFY(SaveAddonConfig());
    QVERIFY(SavePhishingCache(QStringLiteral("<phishing/>")));
    // Checks the plain GetUserConfigPath file, beside the history file that adds ".xml".
    QCOMPARE(orvtest::modeOf(GetUserConfigPath()), 0600);
    QCOMPARE(orvtest::modeOf(PhishingCachePath()), 0600);
    run.exit();
}

// The rows show that any nonzero reload_mode_ counts as a restart, but only the value 1 also
// starts timer 120.
void TestOrvApp::selfRestart_data()
{
    QTest::addColumn<int>("reloadMode");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("timer120");
    QTest::newRow("ordinary start") << 0 << false << false;
    QTest::newRow("self-restart") << 1 << true << true;
    QTest::newRow("other value") << 2 << true << false;
}

void TestOrvApp::selfRestart()
{
    QFETCH(int, reloadMode);
    QFETCH(bool, restarted);
    QFETCH(bool, timer120);
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), reloadMode));
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));

    Run run({});
    QVERIFY(run.started);
    CMainFrame* frame = frameOf(run.app);
    QCOMPARE(bool(g_bRestarted), restarted);
    QCOMPARE(frame->HasTimer(120), timer120);
    // Timers 111 and 106 are expected after every start, restarted or not.
    QVERIFY(frame->HasTimer(111));
    QVERIFY(frame->HasTimer(106));
    QCOMPARE(frame->m_bStartup, FALSE);
    // After a successful start the value reads 0; the default 9 tells a missing value apart from a
    // stored 0.
    QCOMPARE(profile().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
    run.exit();
}

void TestOrvApp::restartedStartFailureClearsReloadMode()
{
    // A print command fails start-up after "reload_mode_" was read: the next start must not be
    // taken for a restart.
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 1));
    const QString file = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/print.txt");
    // The print target is never created, and this makes the start fail after reload_mode_ has been
    // read.
    Run run({QStringLiteral("-p"), file});
    QCOMPARE(run.started, FALSE);
    QVERIFY(g_bRestarted);
    // The failed start has not yet cleared the flag; only the exit in the next step resets it to
    // 0.
    QCOMPARE(profile().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 1u);
    run.exit();
    QCOMPARE(profile().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
}

void TestOrvApp::defaultMouseRow()
{
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    Run run({});
    QVERIFY(run.started);
    // Because init emptied the registry, exactly one default row must come from the start itself,
    // with the numbers compared below.
    QCOMPARE(g_MouseClicks.size(), 1);
    QCOMPARE(g_MouseClicks[0].nEvent, 513u);
    QCOMPARE(g_MouseClicks[0].nArea, 0);
    QCOMPARE(int(g_MouseClicks[0].accel.fVirt), 8);
    QCOMPARE(int(g_MouseClicks[0].accel.cmd), 57602);
    run.exit();
}

// The clock counts in the units that the existing comments call seconds. The key is stamped at
// 5040; idle at 5080 is 40 after it, so the window stays opaque, and idle at 5101 is 61 after it,
// so the window is cloaked.
void TestOrvApp::cloakingAtIdle()
{
    CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("CloakingDeviceBI"), 1));
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("CloakingWaitValue"), 1));
    Run run({});
    QVERIFY(run.started);
    // In this framework GetSafeHwnd yields the QWidget, so opacity can be read from it directly.
    QWidget* window = run.app.m_pMainWnd->GetSafeHwnd();
    QCOMPARE(window->windowOpacity(), 1.0);

    // Input stamps the time: 40 s later, then 40 s more, is not a minute without input.
    run.now += 40;
    MSG key;
    key.message = WM_KEYDOWN;
    key.hwnd = window;
    run.app.PreTranslateMessage(&key);
    run.now += 40;
    run.app.OnIdle(0);
    QCOMPARE(window->windowOpacity(), 1.0);

    run.now += 21;
    run.app.OnIdle(0);
    QCOMPARE(window->windowOpacity(), 0.0);
    // Cloaking also leaves the global settings enabled with a transparency of 100.
    QCOMPARE(g_Settings.CloakingDeviceEnable, 1);
    QCOMPARE(g_Settings.CloakingTransparencyValue, 100);
    run.exit();
}

ORV_TEST_MAIN(TestOrvApp)

void TestOrvApp::fileOpenStartsInTheUsersFolder_data()
{
    QTest::addColumn<bool>("documents");
    QTest::newRow("documents folder") << true;
    QTest::newRow("home only") << false;
}

// File > Open starts in the user's documents, or home without them; never in the program's
// working folder.
void TestOrvApp::fileOpenStartsInTheUsersFolder()
{
    QFETCH(bool, documents);
    const QString home = QDir::homePath();
    // The first row creates Documents under home and the last step removes it again; rmdir
    // succeeds only if the run left that folder empty.
    const QString expected = QDir(documents ? home + QStringLiteral("/Documents") : home).absolutePath();
    if (documents)
        QVERIFY(QDir().mkpath(expected));
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 3));
    Run run({});
    QVERIFY(run.started);
    QString start;
    bool shown = false;
    // SendMessage blocks while the dialog runs its own modal loop, so this timer polls every 20 ms
    // for a visible QFileDialog. It records the dialog's folder and rejects it, which lets
    // SendMessage return.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            answer.stop();
            shown = true;
            start = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    answer.start(20);
    // As the menu entry sends it, through the frame.
    run.app.m_pMainWnd->SendMessage(WM_COMMAND, 57801);
    // If no dialog ever appeared, "shown" is still false here.
    QVERIFY(shown);
    QCOMPARE(start, expected);
    if (documents)
        QVERIFY(QDir().rmdir(expected));
    run.exit();
}

#include "tst_orvapp.moc"
