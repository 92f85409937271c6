#include "HttpServer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "DesktopWindows.h"

#include "downloads/DownloadLists.h"
#include "system/PreferencesPaths.h"
#include "platform/framework/StringTable.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using orvtest::pressKeys;
using orvtest::RealDisplay;
using orvtest::waitForWindow;
using orvtest::windowsNamed;
using orvtest::xdotool;

// Starts the real executable under the offscreen platform with the test's own HOME.
class TestOndrell : public QObject
{
    Q_OBJECT

private slots:
    void startsShowsAndEndsCleanly();
    void startAndCloseKeepTheDownloadList();
    void fullCacheDiskOnARealDisplay();
    void shaderCacheKeptWhereTheDiskHasRoom();
    void answersAndOptionsSurviveAKill();
    void startsWithoutLaunchingASessionBus_data();
    void startsWithoutLaunchingASessionBus();
    void startOpensTheFurtherHomePages();
    void missingSupportFilesToldOnStandardError();
    void relativeXdgFoldersAreIgnored();

private:
    static QProcessEnvironment environment();
    static CAppProfile profile();
    // Starts the executable, which closes once shown; its stderr, or empty when it did not end
    // cleanly (the test has failed then). A wrapper is a command that runs the program (its path
    // is added after the wrapper's words).
    static QByteArray runToTheEnd(const QProcessEnvironment& env = environment(), const QStringList& wrapper = {});
    // The environment of a start on the given real display drawing through GL, with the GL
    // driver's cache settings left to the program.
    static QProcessEnvironment realDisplayEnvironment(const orvtest::VirtualDisplay& screen);

    // How long the first start took from its window to its first question.
    qint64 m_promptedAfterMs = 0;
};

CAppProfile TestOndrell::profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

QProcessEnvironment TestOndrell::environment()
{
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    return env;
}

QByteArray TestOndrell::runToTheEnd(const QProcessEnvironment& env, const QStringList& wrapper)
{
    orvtest::ProgramProcess process;
    process.setProcessEnvironment(env);
    const QString program = orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell");
    if (wrapper.isEmpty()) {
        process.setProgram(program);
    } else {
        process.setProgram(wrapper.first());
        process.setArguments(wrapper.mid(1) << program);
    }
    process.start();
    if (!process.waitForStarted()) {
        qWarning("%s", qPrintable(process.errorString()));
        return {};
    }
    const bool finished = process.waitForFinished(120000);
    const QByteArray errors = process.readAllStandardError();
    if (!finished)
        process.kill();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || !errors.contains("main window shown: ")) {
        qWarning("%s", errors.constData());
        return {};
    }
    return errors;
}

QProcessEnvironment TestOndrell::realDisplayEnvironment(const orvtest::VirtualDisplay& screen)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), screen.display());
    env.remove(QStringLiteral("MESA_SHADER_CACHE_DISABLE"));
    env.remove(QStringLiteral("MESA_SHADER_CACHE_DIR"));
    env.remove(QStringLiteral("MESA_GLSL_CACHE_DIR"));
    // A virtual display's GL draws on the processor, where the program paints pages without GL;
    // the way through GL, as on a desktop with a graphics driver, is asked for by name.
    env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    return env;
}

void TestOndrell::startsShowsAndEndsCleanly()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    QVERIFY(!runToTheEnd().isEmpty());

    // The exit path ran: start-up cleared "reload_mode_" and the exit saved the settings.
    const CAppProfile p = profile();
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 9), 1u);
}

void TestOndrell::startAndCloseKeepTheDownloadList()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    QTemporaryDir downloads;
    QTemporaryDir elsewhere;
    QVERIFY(downloads.isValid() && elsewhere.isValid());
    QVERIFY(profile().WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("DownloadsFolder"), downloads.path()));
    // A list as the program writes it; nothing in it can start (no server behind the addresses).
    const QString list = DownloadListPath(downloads.path());
    QVERIFY(WriteDownloadList(list, {{QStringLiteral("http://127.0.0.1:9/first.zip"), QStringLiteral("first.zip"),
                                      downloads.path(), DOWNLOAD_COMPLETED},
                                     {QStringLiteral("http://127.0.0.1:9/second.iso"), QStringLiteral("second.iso"),
                                      elsewhere.path(), DOWNLOAD_STOPPED}}));
    QFile before(list);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray written = before.readAll();
    before.close();

    QVERIFY(!runToTheEnd().isEmpty());

    QFile after(list);
    QVERIFY2(after.open(QIODevice::ReadOnly), "the download list is gone");
    QCOMPARE(after.readAll(), written);
}

// A full home disk: the cache folder is a small file system of its own, full to its last byte.
// On a real display the window is drawn through the desktop's GL driver, whose shader cache
// lives in that folder; the program still starts, shows its window and ends cleanly.
void TestOndrell::fullCacheDiskOnARealDisplay()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
    if (!probe.waitForFinished(orvtest::kSlowWorkMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no mount namespace here to make a full disk in");
    const RealDisplay real;
    if (!real.screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + real.screen.missingPrograms()));
    QVERIFY2(real.screen.isRunning(), qPrintable(real.screen.errorString()));

    const QProcessEnvironment env = realDisplayEnvironment(real.screen);
    const QString cache = env.value(QStringLiteral("XDG_CACHE_HOME"));
    QVERIFY(!cache.isEmpty() && QDir().mkpath(cache));
    const QString script = QStringLiteral("mount -t tmpfs -o size=256k,mode=0700 none \"$0\" || exit 3\n"
                                          "dd if=/dev/zero of=\"$0/fill\" bs=4k 2>/dev/null\n"
                                          "exec \"$@\"\n");
    QVERIFY(!runToTheEnd(env, {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                               QStringLiteral("-c"), script, cache})
                 .isEmpty());
}

// Where the cache folder's disk has room, the GL driver keeps its compiled shaders there, so
// the next start does not compile them again.
void TestOndrell::shaderCacheKeptWhereTheDiskHasRoom()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    const RealDisplay real;
    if (!real.screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + real.screen.missingPrograms()));
    QVERIFY2(real.screen.isRunning(), qPrintable(real.screen.errorString()));
    const QProcessEnvironment env = realDisplayEnvironment(real.screen);
    const QString cache = env.value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/mesa_shader_cache");
    QVERIFY(!QFileInfo::exists(cache));
    QVERIFY(!runToTheEnd(env).isEmpty());
    QVERIFY2(!QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
             "no compiled shader was kept");
}

// The start-up questions answered with their "ask again" switches cleared and a change made in
// Options, then the program killed: the next start asks nothing and keeps the option.
void TestOndrell::answersAndOptionsSurviveAKill()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    const RealDisplay real;
    if (!real.screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + real.screen.missingPrograms()));
    QVERIFY2(real.screen.isRunning(), qPrintable(real.screen.errorString()));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("not installed: xdotool");

    // The desktop names another default browser, so the question is asked.
    QTemporaryDir desktop;
    QVERIFY(desktop.isValid());
    QFile tool(desktop.filePath(QStringLiteral("xdg-settings")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\ncase \"$1\" in check) echo no ;; esac\nexit 0\n");
    tool.close();
    QVERIFY(tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    // A blank start page: nothing goes to the network on its own.
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("Startup"), 0));
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), real.screen.display());
    env.insert(QStringLiteral("PATH"), desktop.path() + u':' + env.value(QStringLiteral("PATH")));
    const QString program = orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell");
    orvtest::ProgramProcess first;
    first.setProcessEnvironment(env);
    first.start(program);
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    const QString title = QStringLiteral("Orvella");
    const auto answer = [&] {
        QVERIFY(!waitForWindow(title, false).isEmpty());
        QElapsedTimer sinceShown;
        sinceShown.start();
        // "Always perform this check" cleared, then No.
        const QString question = waitForWindow(QStringLiteral("^Orvella$"), true);
        QVERIFY(!question.isEmpty());
        m_promptedAfterMs = sinceShown.elapsed();
        QVERIFY(pressKeys(question, {QStringLiteral("alt+a"), QStringLiteral("alt+n")}));
        // "Always show the startup dialog" cleared, then Cancel.
        const QString startup = waitForWindow(QStringLiteral("^Startup$"), true);
        QVERIFY(!startup.isEmpty());
        QVERIFY(pressKeys(startup, {QStringLiteral("alt+a"), QStringLiteral("Escape")}));
        // Tools > Options: "Confirmation on Exit" cleared, then OK.
        QVERIFY(pressKeys(waitForWindow(title, false), {QStringLiteral("alt+t"), QStringLiteral("o")}));
        const QString options = waitForWindow(QStringLiteral("^Options$"), true);
        QVERIFY(!options.isEmpty());
        QVERIFY(pressKeys(options, {QStringLiteral("alt+e"), QStringLiteral("Return")}));
    };
    answer();
    if (QTest::currentTestFailed()) {
        first.end();
        return;
    }

    // Written while the program runs, without its close.
    const QString config = GetUserConfigPath();
    const auto stored = [&] {
        QFile file(config);
        return p.GetProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 9) == 0
            && p.GetProfileInt(section, QStringLiteral("ConfirmExit"), 9) == 0 && file.open(QIODevice::ReadOnly)
            && file.readAll().startsWith("<CONSTS0");
    };
    const bool kept = QTest::qWaitFor(stored, 60000);
    first.end();
    QVERIFY2(kept, "the answers and the option were not written while the program ran");

    // The next start asks nothing, and its close asks no confirmation.
    orvtest::ProgramProcess next;
    next.setProcessEnvironment(env);
    next.start(program);
    QVERIFY2(next.waitForStarted(), qPrintable(next.errorString()));
    const QString window = waitForWindow(title, false);
    if (window.isEmpty())
        next.end();
    QVERIFY(!window.isEmpty());
    // Three times as long as the first start took to ask, and never less than five seconds.
    QElapsedTimer watching;
    watching.start();
    QStringList asked;
    while (watching.elapsed() < std::max<qint64>(5000, 3 * m_promptedAfterMs) && asked.isEmpty()) {
        asked = windowsNamed(QStringLiteral("^(Orvella|Startup)$"), true);
        QTest::qWait(100);
    }
    if (!asked.isEmpty())
        next.end();
    QVERIFY2(asked.isEmpty(), "a start-up question was asked again");
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                          window, QStringLiteral("key"), QStringLiteral("alt+F4")})
            == 0);
    const bool ended = next.waitForFinished(120000);
    next.end();
    QVERIFY2(ended, "the close asked for a confirmation");
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(stored());
}

void TestOndrell::startsWithoutLaunchingASessionBus_data()
{
    QTest::addColumn<bool>("busNamed");
    QTest::newRow("no bus named") << false;
    QTest::newRow("a dead bus named") << true;
}

// Where no session bus runs, the bus library would fork its launcher at the first look-up, from
// the program's many threads; such a child can hang before its exec, and the start with it. With
// no bus named, or a socket nobody listens on, each start on a real display loads its page and
// ends at SIGTERM, and no launcher was started.
void TestOndrell::startsWithoutLaunchingASessionBus()
{
    QFETCH(bool, busNamed);
    QVERIFY(orvtest::PlaceSupportFiles());
    const RealDisplay real;
    if (!real.screen.missingPrograms().isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + real.screen.missingPrograms()));
    QVERIFY2(real.screen.isRunning(), qPrintable(real.screen.errorString()));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A stand-in launcher first on the PATH, which the bus library runs when its own is not
    // installed: it notes its call.
    const QString calls = folder.filePath(QStringLiteral("launcher-calls"));
    QFile launcher(folder.filePath(QStringLiteral("dbus-launch")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\necho \"$*\" >> '" + QFile::encodeName(calls) + "'\nexit 1\n");
    launcher.close();
    QVERIFY(launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), real.screen.display());
    env.insert(QStringLiteral("PATH"), folder.path() + u':' + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (busNamed) {
        // A socket left by a bus that has ended: bound, never listening.
        const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("bus")));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(socket >= 0 && size_t(path.size()) < sizeof(address.sun_path));
        std::copy(path.cbegin(), path.cend(), address.sun_path);
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(socket);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + QFile::decodeName(path));
    }

    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/page.html"), "<html><head><title>Page</title></head><body>page</body></html>");
    QVERIFY(server.isListening());
    for (int start = 0; start < 3; ++start) {
        server.clearRequests();
        orvtest::ProgramProcess process([] { ::signal(SIGTERM, SIG_DFL); });
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"),
                      {server.url(QStringLiteral("/page.html")).toString()});
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        QVERIFY2(server.waitForRequests(1, 120000), process.readAll().constData());
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY2(process.waitForFinished(60000), process.readAll().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
    QFile called(calls);
    QVERIFY2(!called.exists(), called.open(QIODevice::ReadOnly) ? called.readAll().constData() : "");
}

// With the home page at start and more than the first home page asked for, a start opens the
// system browser's home page and each of its further start pages: the server sees all four.
void TestOndrell::startOpensTheFurtherHomePages()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    orvtest::HttpServer server;
    const QStringList paths = {QStringLiteral("/home/"), QStringLiteral("/a/"), QStringLiteral("/b/"), QStringLiteral("/c/")};
    for (const QString& path : paths)
        server.addPage(path, "<html><head><title>" + path.toLatin1() + "</title></head><body>page</body></html>");
    QVERIFY(server.isListening());

    CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 1));
    QVERIFY(p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("OpenOnlyFirstHomePage"), 0));
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                            QString(), REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    QCOMPARE(orv::registry::values::writeString(key, QStringLiteral("Start Page"), server.url(paths.at(0)).toString()),
             LONG(ERROR_SUCCESS));
    // The system browser keeps its further start pages as a list of strings.
    QByteArray further;
    for (const QString& path : paths.mid(1)) {
        const QString address = server.url(path).toString();
        further += QByteArray(reinterpret_cast<const char*>(address.utf16()), address.size() * 2) + QByteArray(2, 0);
    }
    further += QByteArray(2, 0);
    QCOMPARE(RegSetValueEx(key, QStringLiteral("Secondary Start Pages"), 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(further.constData()), DWORD(further.size())),
             LONG(ERROR_SUCCESS));
    RegCloseKey(key);

    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"));
    orvtest::ProgramProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const auto allAsked = [&] {
        for (const QString& path : paths) {
            if (server.requestsFor(path).isEmpty())
                return false;
        }
        return true;
    };
    for (int i = 0; i < 240 && !allAsked() && process.state() == QProcess::Running; ++i)
        server.waitForRequests(server.requestCount() + 1, 500);
    QStringList asked;
    for (const orvtest::HttpRequest& request : server.requests())
        asked << request.path;
    process.end();
    QVERIFY2(allAsked(), qPrintable(asked.join(u' ')));
}

// Without its support files the program says so in its box and, for a script that started it
// and sees no box, on standard error; it ends with status 1 once the box goes (here by the
// session end, which answers open boxes).
void TestOndrell::missingSupportFilesToldOnStandardError()
{
    // A data folder of its own, where no support file was ever placed.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray message = ResString(50).toUtf8();
    QVERIFY(!message.isEmpty());

    orvtest::ProgramProcess process([] { ::signal(SIGTERM, SIG_DFL); });
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    process.setProcessEnvironment(env);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    QByteArray errors;
    QSignalSpy written(&process, &QProcess::readyReadStandardError);
    while (!errors.contains(message) && process.state() == QProcess::Running && written.wait(60000))
        errors += process.readAllStandardError();
    QVERIFY2(errors.contains(message + '\n'), errors.constData());

    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
}

// Folder variables that are not absolute paths are ignored, as the XDG rules say: a start from a
// working folder with such values keeps its settings, data and cache in the default folders
// under the home folder, and writes nothing into the working folder.
void TestOndrell::relativeXdgFoldersAreIgnored()
{
    const QString home = orvtest::TestEnvironment::instance()->home();
    QVERIFY(orvtest::PlaceSupportFiles(home + QStringLiteral("/.local/share/Orvella")));
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("rel/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("rel/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("./cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("run"));
    // The registry where the program keeps it, not the test's own folder.
    env.remove(QStringLiteral("ORVELLA_REGISTRY_DIR"));

    orvtest::ProgramProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const bool finished = process.waitForFinished(120000);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(finished, errors.constData());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
    QVERIFY2(errors.contains("main window shown: "), errors.constData());

    const QStringList written = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
    QVERIFY(QFileInfo::exists(home + QStringLiteral("/.config/Orvella/registry/HKCU.db")));
}

ORV_TEST_MAIN(TestOndrell)
#include "tst_ondrell.moc"
