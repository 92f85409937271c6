#include "HttpServer.h"
#include "ProgramProcess.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QProcess>

#include <signal.h>

// The restart that keeps the tabs, between two real copies of the executable: the old copy
// saves its settings and starts the new one; the new copy clears "reload_mode_" at the end of
// its start-up and the old one closes. When the new copy cannot start, the old one stays.
class TestSelfRestart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newCopyTakesOver();
    void failedNewCopyLeavesOldRunning();
    void tabsStayAcrossTheRestart_data();
    void tabsStayAcrossTheRestart();

private:
    static QString executable();
    static QProcessEnvironment environment(bool newCopyFails);
    static CAppProfile profile();
    static QList<qint64> copiesOfThisTest();
    // Runs the old copy, with its arguments, to its end; stderr of both copies goes to one file.
    static bool runOldCopy(bool newCopyFails, QString* log, int* exitCode, const QStringList& arguments = {});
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
    // With one instance on, the new copy must still start on its own instead of handing over to
    // the old copy that waits for it.
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("OneInstance"), 1));
}

bool TestSelfRestart::runOldCopy(bool newCopyFails, QString* log, int* exitCode, const QStringList& arguments)
{
    const QString logFile = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/copies.log");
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
    QFile file(logFile);
    *log = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    *exitCode = process.exitCode();
    return finished && allEnded && process.exitStatus() == QProcess::NormalExit;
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

ORV_TEST_MAIN(TestSelfRestart)
#include "tst_selfrestart.moc"
