#pragma once

// A program a test starts (the real executable, a wrapper around it): it runs in a process group
// of its own and is killed when the test process dies, also by the SIGKILL of a test runner's
// time-out. When the object goes, the whole group is killed and the program reaped, so nothing it
// started (the web engine's helpers, a child forked and stuck before its exec) outlives the test.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>

#include <functional>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvtest {

class ProgramProcess : public QProcess
{
public:
    // childSetup runs in the child just before the program is executed.
    explicit ProgramProcess(std::function<void()> childSetup = {})
    {
        const pid_t test = ::getpid();
        setChildProcessModifier([test, childSetup = std::move(childSetup)] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The test died before the line above took effect.
            if (::getppid() != test)
                ::_exit(127);
            if (childSetup)
                childSetup();
        });
        QObject::connect(this, &QProcess::started, this, [this] { m_group = pid_t(processId()); });
    }
    ~ProgramProcess() override { end(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Kills the program with everything in its group and waits for it. Again later: nothing.
    void end()
    {
        if (m_group <= 0 && processId() > 0)
            m_group = pid_t(processId());
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(30000);
        }
        m_group = 0;
    }

private:
    pid_t m_group = 0;
};

// The running processes of the program whose environment holds the entry ("NAME=value"): the
// copies a test started and those they started in turn, which run outside the test's groups.
inline QList<qint64> runningCopies(const QString& program, const QByteArray& environmentEntry)
{
    const QString executable = QFileInfo(program).canonicalFilePath();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != executable)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(environmentEntry))
            found << pid;
    }
    return found;
}

} // namespace orvtest
