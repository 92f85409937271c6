/*
 * Tests listing and ending the current user's processes. Children are started from copies of
 * /bin/sleep or of a helper program under unique names, so terminateProcessesByFileName with such
 * a name can reach only this test's own children. The checks cover several cases: only exact-case
 * name matches are ended; a process running under another uid is neither listed nor ended;
 * terminateUserProcess refuses a pid whose executable differs from the one given, or the test's
 * own pid. In the last case, a caller that ends its own name sees the lower-pid copy ended while
 * the higher-pid copy survives.
 */
#include "platform/os/Processes.h"

#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace orv::os;

namespace {

// True only when the pid is listed and its executable's file name equals the given name; false
// when the pid is absent.
bool listed(const QString& fileName, qint64 pid)
{
    for (const ProcessInfo& process : listUserProcesses()) {
        if (process.pid == pid)
            return executableFileName(process.executablePath) == fileName;
    }
    return false;
}

} // namespace

// Every process a test ends is one of its own children, started from a copy of a program
// under a name no other process on the machine carries.
class TestProcesses : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString sleepCopy(const QString& name) { return ostest::copyProgram("/bin/sleep", m_dir.path(), name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void listsOwnProcessesWithTheirExecutables()
    {
        const QList<ProcessInfo> processes = listUserProcesses();
        bool self = false;
        // The list must be strictly ascending by pid.
        for (int i = 0; i < processes.size(); ++i) {
            if (i > 0)
                QVERIFY(processes[i - 1].pid < processes[i].pid);
            if (processes[i].pid == QCoreApplication::applicationPid()) {
                self = true;
                QCOMPARE(processes[i].executablePath, QCoreApplication::applicationFilePath());
            }
        }
        QVERIFY(self);
    }

    void endsOnlyMatchingProcesses()
    {
        const QString name = ostest::uniqueName("orvmatch");
        const QString matching = sleepCopy(name);
        const QString upper = sleepCopy(name.toUpper());
        const QString other = sleepCopy(ostest::uniqueName("orvother"));
        QVERIFY(!matching.isEmpty() && !upper.isEmpty() && !other.isEmpty());

        QProcess first, second, sameNameOtherCase, unrelated;
        // Two children run the matching copy, one runs a copy whose name differs only in case, and
        // one is unrelated. Each sleeps 300 seconds, so it stays running until it is ended.
        for (auto [process, program] : {std::pair{&first, matching}, std::pair{&second, matching},
                                        std::pair{&sameNameOtherCase, upper}, std::pair{&unrelated, other}}) {
            process->start(program, {"300"});
            QVERIFY(process->waitForStarted());
        }
        QVERIFY(listed(name, first.processId()));

        // Returns the number of processes ended: both matching children, and not the upper-case
        // copy.
        QCOMPARE(terminateProcessesByFileName(name, SelfPolicy::Skip), 2);
        QVERIFY(first.waitForFinished(orvtest::kSlowWorkMs));
        QVERIFY(second.waitForFinished(orvtest::kSlowWorkMs));
        // CrashExit shows the child was ended by a signal, not by a normal exit.
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QVERIFY(sameNameOtherCase.state() == QProcess::Running);
        QVERIFY(unrelated.state() == QProcess::Running);
        // A second call finds nothing, so ended processes are no longer matched.
        QCOMPARE(terminateProcessesByFileName(name, SelfPolicy::Skip), 0);
        // Ends the survivors so no sleeper outlives the test.
        for (QProcess* process : {&sameNameOtherCase, &unrelated}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void neverEndsAnotherUsersProcess()
    {
        if (::getuid() != 0)
            QSKIP("starting a process as another user needs root");
        // A folder every user can enter, for the other user's copy of the program.
        QTemporaryDir open(QStringLiteral("/tmp/orvtest-otheruser-XXXXXX"));
        QVERIFY(open.isValid());
        // Read and execute for others, so the child running under another uid can reach its
        // program.
        QFile::setPermissions(open.path(), QFile::permissions(open.path()) | QFile::ExeOther | QFile::ReadOther);
        const QString name = ostest::uniqueName("orvforeign");
        const QString program = ostest::copyProgram("/bin/sleep", open.path(), name);
        QProcess foreign;
        // The modifier runs in the child before exec. setgid must come before setuid, because
        // after setuid drops root the gid can no longer be changed. On failure the child exits
        // with 99 instead of running as root.
        foreign.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
        foreign.start(program, {"300"});
        QVERIFY(foreign.waitForStarted());
        // Gives the child time to exec or exit before its state is checked.
        QTest::qWait(100);
        QVERIFY(foreign.state() == QProcess::Running);
        QVERIFY(!listed(name, foreign.processId()));
        QCOMPARE(terminateProcessesByFileName(name, SelfPolicy::Skip), 0);
        QVERIFY(!terminateUserProcess({foreign.processId(), program}));
        // The child must still be running 300 ms later, showing no signal reached it.
        QVERIFY(!foreign.waitForFinished(300));
        foreign.kill();
        foreign.waitForFinished();
    }

    void refusesAProcessThatIsNotWhatWasListed()
    {
        const QString program = sleepCopy(ostest::uniqueName("orvcheck"));
        QProcess child;
        child.start(program, {"300"});
        QVERIFY(child.waitForStarted());
        // A pid paired with a different executable path, and the test's own pid, are both refused,
        // and the child keeps running.
        QVERIFY(!terminateUserProcess({child.processId(), "/bin/somethingelse"}));
        QVERIFY(!terminateUserProcess({QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath()}));
        QVERIFY(child.state() == QProcess::Running);
        QVERIFY(terminateUserProcess({child.processId(), program}));
        QVERIFY(child.waitForFinished(orvtest::kSlowWorkMs));
    }

    void selfEndsInItsTurnAndLaterCopiesSurvive()
    {
        const QString name = ostest::uniqueName("orvself");
        const QString program = ostest::copyProgram(ostest::helperPath(), m_dir.path(), name);
        ostest::Helper before, caller, after;
        QCOMPARE(before.start(program, {"wait"}), QByteArray("waiting"));
        QCOMPARE(caller.start(program, {"terminate-self"}), QByteArray("ready"));
        QCOMPARE(after.start(program, {"wait"}), QByteArray("waiting"));
        // The expectations depend on the three pids being in start order, so the test skips if
        // they wrapped around.
        if (!(before.pid() < caller.pid() && caller.pid() < after.pid()))
            QSKIP("process ids wrapped around during the test");
        caller.tell();
        QVERIFY(caller.waitForEnd());
        // The caller exits normally with code 0. The lower-pid copy has been ended by a signal,
        // and the higher-pid copy is still running.
        QCOMPARE(caller.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(caller.process().exitCode(), 0);
        QVERIFY(before.waitForEnd());
        QCOMPARE(before.process().exitStatus(), QProcess::CrashExit);
        QVERIFY(after.isRunning());
    }
};

ORV_TEST_MAIN(TestProcesses)
#include "tst_processes.moc"
