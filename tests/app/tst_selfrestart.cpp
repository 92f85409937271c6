#include "HttpServer.h"
#include "ProgramProcess.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"

#include <QtTest>

#include <QProcess>

#include <signal.h>

namespace {

// Whether the process is stopped by a signal, as /proc gives its state.
bool processIsStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the name in parentheses, which may itself hold ") ".
    const qsizetype end = line.lastIndexOf(") ");
    return end >= 0 && line.mid(end + 2, 1) == "T";
}

} // namespace

// The restart that keeps the tabs, between two real copies of the executable: the old copy
// saves its settings and starts the new one; the new copy clears "reload_mode_" at the end of
// its start-up and the old one closes. When the new copy cannot start, the old one stays.
class TestSelfRestart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newCopyTakesOver();
    void failedNewCopyLeavesOldRunning();
    void tabsStayAcrossTheRestart_data();
    void tabsStayAcrossTheRestart();
    void newCopyKilledAfterItTookTheTabs();
    void newCopyStoppedAfterItTookTheTabs_data();
    void newCopyStoppedAfterItTookTheTabs();

private:
    static QString executable();
    static QProcessEnvironment environment(bool newCopyFails);
    static CAppProfile profile();
    static QList<qint64> copiesOfThisTest();
    // Runs the old copy, with its arguments, to its end; stderr of both copies goes to one file.
    static bool runOldCopy(bool newCopyFails, QString* log, int* exitCode, const QStringList& arguments = {});
    // Pages of their own paths that no cache keeps, their addresses; and the user resumes them
    // at the next start.
    static QStringList servePagesToResume(orvtest::HttpServer& server, const QStringList& paths);
    // The old copy started, whose restart starts the new one; stderr of both goes to one file.
    // stopsAfterResume: the new copy stops itself once its resume took the tabs.
    static bool startOldCopy(orvtest::ProgramProcess& old, bool stopsAfterResume = false);
    static QString copiesLogFile();
    static QString copiesLog();
    // The new copy, by the mark the restart gives it (the old copy's other children are no
    // copies of the program once they run); 0 when none came.
    static qint64 waitForNewCopy();
    // A start after the restart, which restarts nothing.
    static bool startNext(orvtest::ProgramProcess& next);
};

QString TestSelfRestart::executable()
{
    return orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell");
}

CAppProfile TestSelfRestart::profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

QProcessEnvironment TestSelfRestart::environment(bool newCopyFails)
{
    // The test's HOME, XDG folders and registry folder are already in this process's environment
    // and pass on to the new copy too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_TEST_RESTART_AFTER_SHOW"), QStringLiteral("1"));
    if (newCopyFails)
        env.insert(QStringLiteral("ORVELLA_TEST_EXIT_IF_RESTARTED"), QStringLiteral("1"));
    return env;
}

// Running copies of the executable that use this test's registry folder.
QList<qint64> TestSelfRestart::copiesOfThisTest()
{
    const QByteArray marker = "ORVELLA_REGISTRY_DIR=" + orvtest::TestEnvironment::instance()->registryDir().toLocal8Bit();
    return orvtest::runningCopies(executable(), marker);
}

void TestSelfRestart::init()
{
    // A fresh profile: no tabs or copies an earlier test's copies left.
    orv::registry::store::closeStores();
    QDir(orvtest::TestEnvironment::instance()->registryDir()).removeRecursively();
    QVERIFY(QDir().mkpath(orvtest::TestEnvironment::instance()->registryDir()));
    QVERIFY(orvtest::PlaceSupportFiles());
    // The user's own settings: no questions at close, no start pages, no window placement; each
    // differs from what the restart sets for the new copy where it can.
    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("reload_mode_"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("ConfirmExit"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("ConfirmCloseAll"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("Startup"), 3));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("RestoreWindowPos"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("PromptVideoView"), 1));
    // Past this version's first run (the version of the registry key): its first-run page would
    // open a tab of its own in the old copy, before its restart or not as the machine's speed has it.
    QVERIFY(p.WriteProfileString(section, QStringLiteral("bFirstRun"), QStringLiteral("3.2")));
    // With one instance on, the new copy must still start on its own instead of handing over to
    // the old copy that waits for it.
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("OneInstance"), 1));
}

void TestSelfRestart::cleanup()
{
    // A new copy runs in a session of its own, out of the test's groups; one a failed check left
    // stopped would be taken for the next test's.
    for (const qint64 pid : copiesOfThisTest()) {
        ::kill(pid_t(pid), SIGKILL);
        ::kill(pid_t(pid), SIGCONT);
    }
    QVERIFY(QTest::qWaitFor([] { return copiesOfThisTest().isEmpty(); }, 120000));
}

QString TestSelfRestart::copiesLogFile()
{
    return orvtest::TestEnvironment::instance()->root() + QStringLiteral("/copies.log");
}

QString TestSelfRestart::copiesLog()
{
    QFile file(copiesLogFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool TestSelfRestart::runOldCopy(bool newCopyFails, QString* log, int* exitCode, const QStringList& arguments)
{
    const QString logFile = copiesLogFile();
    QFile::remove(logFile);
    orvtest::ProgramProcess process;
    process.setProcessEnvironment(environment(newCopyFails));
    process.setProgram(executable());
    process.setArguments(arguments);
    process.setStandardErrorFile(logFile, QIODevice::Append);
    process.start();
    if (!process.waitForStarted())
        return false;
    const bool finished = process.waitForFinished(120000);
    if (!finished)
        process.kill();
    // The new copy runs on its own; wait until every copy of this test has ended.
    const bool allEnded = QTest::qWaitFor([] { return copiesOfThisTest().isEmpty(); }, 120000);
    // The new copy runs in a session of its own, out of the old one's group.
    for (const qint64 pid : copiesOfThisTest())
        ::kill(pid_t(pid), SIGKILL);
    *log = copiesLog();
    *exitCode = process.exitCode();
    return finished && allEnded && process.exitStatus() == QProcess::NormalExit;
}

QStringList TestSelfRestart::servePagesToResume(orvtest::HttpServer& server, const QStringList& paths)
{
    QStringList pages;
    for (const QString& path : paths) {
        server.route(path, orvtest::HttpResponse::ok("<html><head><title>" + path.toUtf8() + "</title></head></html>")
                               .withHeader("Cache-Control", "no-store"));
        pages << server.url(path).toString();
    }
    const CAppProfile p = profile();
    const bool resumed =
        p.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2)
        && p.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), pages.join(u';') + u';')
        && p.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"),
                                QStringLiteral("0;").repeated(pages.size()));
    return resumed ? pages : QStringList();
}

bool TestSelfRestart::startOldCopy(orvtest::ProgramProcess& old, bool stopsAfterResume)
{
    QFile::remove(copiesLogFile());
    QProcessEnvironment env = environment(false);
    if (stopsAfterResume)
        env.insert(QStringLiteral("ORVELLA_TEST_STOP_AFTER_RESUME"), QStringLiteral("1"));
    old.setProcessEnvironment(env);
    old.setStandardErrorFile(copiesLogFile(), QIODevice::Append);
    old.start(executable(), {});
    return old.waitForStarted();
}

qint64 TestSelfRestart::waitForNewCopy()
{
    qint64 fresh = 0;
    const bool came = QTest::qWaitFor([&] {
        const QList<qint64> ours = copiesOfThisTest();
        for (const qint64 pid : orvtest::runningCopies(executable(), "ORVELLA_RESTART_NEW_COPY=1")) {
            if (ours.contains(pid))
                fresh = pid;
        }
        return fresh != 0;
    }, 120000);
    return came ? fresh : 0;
}

bool TestSelfRestart::startNext(orvtest::ProgramProcess& next)
{
    QProcessEnvironment env = environment(false);
    env.remove(QStringLiteral("ORVELLA_TEST_RESTART_AFTER_SHOW"));
    next.setProcessEnvironment(env);
    next.start(executable(), {});
    return next.waitForStarted();
}

void TestSelfRestart::newCopyTakesOver()
{
    QString log;
    int exitCode = -1;
    QVERIFY2(runOldCopy(false, &log, &exitCode), qPrintable(log));
    QCOMPARE(exitCode, 0);
    QVERIFY2(log.contains(QLatin1String(" restarts")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("restarted copy ")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("restart failed")), qPrintable(log));

    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    // The old copy saved its live values; the new copy cleared the flag and, at its close, saved
    // the user's values rather than the restart's.
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_"), 9), 0u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_m_nStartup"), 9), 3u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_RestoreWindowPos"), 9), 0u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_PromptVideoView"), 9), 1u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("Startup"), 9), 3u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("RestoreWindowPos"), 9), 0u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("PromptVideoView"), 9), 1u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_m_bOneInstance"), 9), 1u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("OneInstance"), 9), 1u);
}

void TestSelfRestart::failedNewCopyLeavesOldRunning()
{
    QString log;
    int exitCode = -1;
    QVERIFY2(runOldCopy(true, &log, &exitCode), qPrintable(log));
    QCOMPARE(exitCode, 0);
    QVERIFY2(log.contains(QLatin1String("restarted copy ends at load")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("restart failed; copy ")), qPrintable(log));

    // No restart is left under way and the old copy saved its own settings at its close.
    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("reload_mode_"), 9), 0u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("Startup"), 9), 3u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("RestoreWindowPos"), 9), 0u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("PromptVideoView"), 9), 1u);
    QCOMPARE(p.GetProfileInt(section, QStringLiteral("OneInstance"), 9), 1u);
}

void TestSelfRestart::tabsStayAcrossTheRestart_data()
{
    QTest::addColumn<bool>("newCopyFails");
    QTest::newRow("the new copy takes over") << false;
    QTest::newRow("the new copy fails") << true;
}

// The old copy's tab opens again in the new copy, which closes last and so leaves it as the
// session; when the new copy fails, the old copy keeps it and leaves it. No copy's own tabs are
// left behind to come back a second time.
void TestSelfRestart::tabsStayAcrossTheRestart()
{
    QFETCH(bool, newCopyFails);
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/kept.html"), "<html><head><title>Kept</title></head><body>kept</body></html>");
    QVERIFY(server.isListening());
    const QString page = server.url(QStringLiteral("/kept.html")).toString();
    // The address opens without a start page.
    QVERIFY(profile().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 0));

    QString log;
    int exitCode = -1;
    QVERIFY2(runOldCopy(newCopyFails, &log, &exitCode, {page}), qPrintable(log));
    QCOMPARE(exitCode, 0);
    QCOMPARE(orvtest::storedSession(), page + u';');
    QCOMPARE(orvtest::storedCopies(), QStringList());
}

// The new copy is killed once it took the old copy's tabs, before the hand-shake ends (the old
// copy is held meanwhile, as on a busy machine): the old copy runs on with them and closes, and
// the store holds each tab once, so the next start opens each once.
void TestSelfRestart::newCopyKilledAfterItTookTheTabs()
{
    orvtest::HttpServer server;
    // The user resumes the last pages, A and B.
    const QStringList pages = servePagesToResume(server, {QStringLiteral("/a"), QStringLiteral("/b")});
    QVERIFY(server.isListening());
    QCOMPARE(pages.size(), 2);
    const QString stored = pages.join(u';') + u';';

    orvtest::ProgramProcess old;
    QVERIFY(startOldCopy(old, true));
    const qint64 fresh = waitForNewCopy();
    QVERIFY2(fresh != 0, qPrintable(copiesLog()));
    // The new copy stops itself once it took the tabs, before its start-up ends.
    QVERIFY(QTest::qWaitFor([&] { return processIsStopped(fresh); }, 120000));
    QCOMPARE(::kill(pid_t(old.processId()), SIGSTOP), 0);
    // The old copy's key was emptied by the hand-over; the new copy's holds the tabs it took.
    QString taker;
    for (const QString& id : orvtest::storedCopies()) {
        if (orvtest::storedCopyTabs(id) == stored)
            taker = id;
    }
    const bool took = !taker.isEmpty();
    QCOMPARE(::kill(pid_t(fresh), SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([&] { return !copiesOfThisTest().contains(fresh); }, 120000));
    QCOMPARE(::kill(pid_t(old.processId()), SIGCONT), 0);
    QVERIFY2(took, qPrintable(orvtest::allStoredTabs()));

    QVERIFY(old.waitForFinished(120000));
    QCOMPARE(old.exitStatus(), QProcess::NormalExit);
    QCOMPARE(old.exitCode(), 0);
    QVERIFY2(copiesLog().contains(QLatin1String("restart failed; copy ")), qPrintable(copiesLog()));
    QCOMPARE(orvtest::allStoredTabs(), stored);

    // The next start opens A and B once each: its key holds them, and nothing else does.
    const qsizetype askedA = server.requestsFor(QStringLiteral("/a")).size();
    const qsizetype askedB = server.requestsFor(QStringLiteral("/b")).size();
    orvtest::ProgramProcess next;
    QVERIFY(startNext(next));
    QVERIFY(QTest::qWaitFor([&] {
        return server.requestsFor(QStringLiteral("/a")).size() > askedA
            && server.requestsFor(QStringLiteral("/b")).size() > askedB;
    }, 120000));
    QCOMPARE(orvtest::allStoredTabs(), stored);
    next.end();
}

void TestSelfRestart::newCopyStoppedAfterItTookTheTabs_data()
{
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("the new copy goes on later") << true;
    QTest::newRow("the new copy is killed") << false;
}

// The new copy is stopped right after it took the old copy's tabs, before its start-up ends, and
// stays so until the old copy's hand-shake ran out: the restart went on, only late. The tabs are
// the new copy's, never both copies': the old copy closes as after a restart; the new copy, let
// go on, shows them and closes last, or, killed, leaves them for the next start. Either way the
// next start opens each once.
void TestSelfRestart::newCopyStoppedAfterItTookTheTabs()
{
    QFETCH(bool, goesOn);
    orvtest::HttpServer server;
    // Enough tabs that the new copy is still opening them when it is stopped: its start-up ends
    // only after it opened every one.
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << QStringLiteral("/p%1").arg(i);
    const QStringList pages = servePagesToResume(server, paths);
    QVERIFY(server.isListening());
    QCOMPARE(pages.size(), paths.size());
    const QString stored = pages.join(u';') + u';';
    const CAppProfile p = profile();

    orvtest::ProgramProcess old;
    QVERIFY(startOldCopy(old, true));
    const qint64 fresh = waitForNewCopy();
    QVERIFY2(fresh != 0, qPrintable(copiesLog()));
    // It stops itself as soon as its resume took the tabs: a test that stops it from outside
    // comes too late on a busy machine, after its start-up ended.
    QVERIFY(QTest::qWaitFor([&] { return processIsStopped(fresh); }, 120000));
    QString taker;
    for (const QString& id : orvtest::storedCopies()) {
        if (orvtest::storedCopyTabs(id) == stored)
            taker = id;
    }
    QVERIFY2(!taker.isEmpty(), qPrintable(orvtest::allStoredTabs()));
    // Its start-up has not ended: the old copy still waits.
    QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 1u);

    // The old copy's wait runs out meanwhile; it closes as after a restart, leaving the tabs with
    // the new copy alone.
    QVERIFY(old.waitForFinished(120000));
    QCOMPARE(old.exitStatus(), QProcess::NormalExit);
    QCOMPARE(old.exitCode(), 0);
    QVERIFY2(!copiesLog().contains(QLatin1String("restart failed")), qPrintable(copiesLog()));
    QCOMPARE(copiesOfThisTest().size(), 1);
    QCOMPARE(orvtest::allStoredTabs(), stored);

    if (goesOn) {
        QCOMPARE(::kill(pid_t(fresh), SIGCONT), 0);
        // It shows its window and, the old copy being gone, closes last: its tabs are the session.
        QVERIFY(QTest::qWaitFor([&] { return !copiesOfThisTest().contains(fresh); }, 120000));
        QVERIFY2(copiesLog().contains(QStringLiteral("restarted copy %1 shown").arg(fresh)), qPrintable(copiesLog()));
        QCOMPARE(orvtest::storedSession(), stored);
        QCOMPARE(p.GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("reload_mode_"), 9), 0u);
    } else {
        QCOMPARE(::kill(pid_t(fresh), SIGKILL), 0);
        QVERIFY(QTest::qWaitFor([&] { return !copiesOfThisTest().contains(fresh); }, 120000));
    }
    QCOMPARE(orvtest::allStoredTabs(), stored);

    // The next start opens each page once.
    QList<qsizetype> asked;
    for (int i = 0; i < pages.size(); ++i)
        asked << server.requestsFor(QStringLiteral("/p%1").arg(i)).size();
    orvtest::ProgramProcess next;
    QVERIFY(startNext(next));
    QVERIFY(QTest::qWaitFor([&] {
        for (int i = 0; i < pages.size(); ++i) {
            if (server.requestsFor(QStringLiteral("/p%1").arg(i)).size() == asked.at(i))
                return false;
        }
        return true;
    }, 120000));
    // Each once (beside what a start of its own may add, such as the first-run page).
    const QStringList kept = orvtest::allStoredTabs().split(u';');
    for (const QString& page : std::as_const(pages))
        QVERIFY2(kept.count(page) == 1, qPrintable(orvtest::allStoredTabs()));
    next.end();
}

ORV_TEST_MAIN(TestSelfRestart)
#include "tst_selfrestart.moc"
