/*
 * Lists, watches and kills the current user's processes by reading Linux's /proc.
 * listUserProcesses turns the numeric /proc entries into sorted ids, then keeps those whose Uid
 * line is ours and whose exe link can be read. terminateProcessesByFileName walks that list, and
 * terminateUserProcess holds each process by a pidfd before checking its owner and executable
 * again, then sends SIGKILL through the handle, or by id where pidfd_open does not exist.
 * MainThreadActivity keeps the tick count of the previous sample, so each call compares against
 * the one before it.
 */
#include "Processes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orv::os {

namespace {

QString readExecutable(qint64 pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), buffer.data(), buffer.size());
    // readlink writes no terminating zero and cuts a long target silently, so a result that fills
    // the whole 4096 bytes may be cut and is refused like a failure.
    if (length <= 0 || length >= buffer.size())
        return {};
    buffer.truncate(length);
    QString path = QFile::decodeName(buffer);
    // A replaced or removed executable still names the program that runs.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// Real, effective and saved user of the process all equal ours.
bool belongsToUser(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = status.readAll();
    for (const QByteArray& line : content.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // The line holds the real, effective, saved and filesystem ids, e.g.
        // "Uid:\t1000\t1000\t1000\t1000" splits into four fields, of which the first three are
        // compared.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 3)
            return false;
        const QByteArray own = QByteArray::number(::getuid());
        return ids[0] == own && ids[1] == own && ids[2] == own;
    }
    return false;
}

struct ThreadSample
{
    bool valid = false;
    char state = 0;
    quint64 ticks = 0; // processor time in user and system mode
};

ThreadSample sampleMainThread(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold blanks and parentheses: the fields start after the last ")".
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return {};
    // fields[0] is proc(5) field 3, so field n sits at index n − 3: utime (14) at 11 and stime
    // (15) at 12, which is why at least 13 fields are required.
    const QList<QByteArray> fields = line.mid(end + 1).simplified().split(' ');
    // From the state (field 3 of proc(5)) on: utime and stime are fields 14 and 15.
    if (fields.size() < 13 || fields[0].isEmpty())
        return {};
    bool userOk = false, systemOk = false;
    const quint64 user = fields[11].toULongLong(&userOk);
    const quint64 system = fields[12].toULongLong(&systemOk);
    if (!userOk || !systemOk)
        return {};
    // The state is the first character of the state field, e.g. 'R', 'S' or 'D'.
    return {true, fields[0].at(0), user + system};
}

int openProcessHandle(qint64 pid)
{
#ifdef SYS_pidfd_open
    // The handle refers to this very process even if its id is later reused; -1 with errno set on
    // failure.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

bool killThroughHandle(int handle)
{
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0;
#else
    Q_UNUSED(handle);
    return false;
#endif
}

} // namespace

MainThreadActivity::MainThreadActivity(qint64 pid)
    : m_pid(pid > 0 && pid != qint64(::getpid()) ? pid : 0)
{
    if (m_pid)
        m_ticks = sampleMainThread(m_pid).ticks;
}

bool MainThreadActivity::advancedSinceLastLook()
{
    if (!m_pid)
        return false;
    const ThreadSample now = sampleMainThread(m_pid);
    if (!now.valid)
        return false;
    // Changed ticks mean it ran; 'R' is running or waiting for the processor and 'D' an
    // uninterruptible wait such as disk. Equal ticks in state 'S' give false.
    const bool ran = now.ticks != m_ticks;
    m_ticks = now.ticks;
    return ran || now.state == 'R' || now.state == 'D';
}

QString executableFileName(const QString& executablePath)
{
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QList<ProcessInfo> listUserProcesses()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0)
            pids << pid;
    }
    // Sorted as numbers, since the names from QDir would put "10" before "9".
    std::sort(pids.begin(), pids.end());

    QList<ProcessInfo> result;
    for (const qint64 pid : pids) {
        if (!belongsToUser(pid))
            continue;
        const QString exe = readExecutable(pid);
        if (exe.isEmpty()) // kernel threads and processes that ended meanwhile
            continue;
        result.append({pid, exe});
    }
    return result;
}

bool terminateUserProcess(const ProcessInfo& process)
{
    if (process.pid <= 0 || process.pid == ::getpid())
        return false;
    // Hold the process by a handle first, so that a process id reused meanwhile is never hit;
    // then check that it is still ours and runs the same executable.
    const int handle = openProcessHandle(process.pid);
    // ENOSYS means the system offers no pidfd; the process is then killed by its id below.
    if (handle < 0 && errno != ENOSYS)
        return false;
    // Checked after the handle is taken, so the check and the kill concern the same process.
    const bool same = belongsToUser(process.pid) && readExecutable(process.pid) == process.executablePath;
    bool ended = false;
    if (same)
        ended = handle >= 0 ? killThroughHandle(handle) : ::kill(static_cast<pid_t>(process.pid), SIGKILL) == 0;
    if (handle >= 0)
        ::close(handle);
    return ended;
}

int terminateProcessesByFileName(const QString& fileName, SelfPolicy self)
{
    if (fileName.isEmpty())
        return 0;
    const qint64 own = ::getpid();
    int ended = 0;
    for (const ProcessInfo& process : listUserProcesses()) {
        if (executableFileName(process.executablePath) != fileName)
            continue;
        if (process.pid == own) {
            if (self == SelfPolicy::Include) {
                // _exit runs no atexit handlers and flushes no stdio buffers, so pending output is
                // written first.
                std::fflush(nullptr);
                ::_exit(0);
            }
            continue;
        }
        if (terminateUserProcess(process))
            ++ended;
    }
    return ended;
}

} // namespace orv::os
