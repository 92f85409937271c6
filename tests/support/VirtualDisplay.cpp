/*
 * Runs Xvfb and openbox as child processes for tests and stops them again. The constructor first
 * checks that both programs are installed, then starts the server, which reports its chosen
 * display number through a pipe. Next it starts openbox on that display, and openbox signals
 * readiness through a FIFO. On success DISPLAY and QT_QPA_PLATFORM point at the server; on failure
 * whatever started is stopped and DISPLAY is restored. A global pointer lets static instance()
 * find the object, and the pause calls stop and continue the window manager with signals.
 */
#include "VirtualDisplay.h"

#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvtest {

namespace {

// Set by the constructor; the destructor clears it only if it still points at that object.
VirtualDisplay* g_instance = nullptr;

constexpr int kStartTimeoutMs = kSlowWorkMs;

// Starts a program with its output in a log file; the program gets SIGTERM when this process
// dies. `keepFd` stays open in the child. Returns the child's id, or -1.
pid_t spawn(const QString& program, const QStringList& arguments, const QString& logPath, int keepFd = -1)
{
    // Arguments are encoded before fork so the child does no allocation; argv points into storage,
    // which must stay alive until execv.
    QList<QByteArray> storage;
    storage << QFile::encodeName(program);
    for (const QString& argument : arguments)
        storage << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const QByteArray log = QFile::encodeName(logPath);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    // The parent returns here with the child's id, or with -1 when fork failed.
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would ever arrive, so the
    // orphaned child exits instead.
    if (::getppid() != parent)
        ::_exit(127);
    // If /dev/null cannot be opened, the standard descriptors stay as inherited; if the log cannot
    // be opened, output goes to /dev/null.
    const int null = ::open("/dev/null", O_RDWR);
    const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(out >= 0 ? out : null, 2);
    }
    // Closes inherited descriptors 3 to 1023 so the child does not hold the parent's pipes; keepFd
    // survives, which is how Xvfb keeps the pipe's write end.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd)
            ::close(fd);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Waits until fd is readable, at most the start timeout.
bool waitReadable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        // A retry after EINTR starts the full timeout again.
        const int ready = ::poll(&entry, 1, kStartTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // Returns false on a timeout (ready is 0), on an error, or when only hang-up or error
        // flags are set.
        return ready > 0 && (entry.revents & POLLIN);
    }
}

QString logFolder()
{
    const TestEnvironment* environment = TestEnvironment::instance();
    // Logs go in the test environment's root when one exists, otherwise in the system temporary
    // folder.
    return environment ? environment->root() : QDir::tempPath();
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    // Assigned before any check so tests can read missingPrograms() or errorString() through
    // instance() even when nothing started.
    g_instance = this;
    QStringList missing;
    for (const char* program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missing << QString::fromLatin1(program);
    }
    // For example, with neither installed this is "Xvfb, openbox", and nothing is started.
    m_missing = missing.join(QStringLiteral(", "));
    if (!m_missing.isEmpty())
        return;
    // Saved because startWindowManager sets DISPLAY before it launches openbox.
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    // The window manager is tried only after the server starts; stop ignores ids at or below zero,
    // so calling it on both is harmless.
    if (!startServer() || !startWindowManager()) {
        stop(m_windowManager);
        stop(m_server);
        if (oldDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", oldDisplay);
        return;
    }
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

VirtualDisplay::~VirtualDisplay()
{
    // A stopped process keeps SIGTERM pending, so without continuing it first, the waitpid in stop
    // would never return.
    resumeWindowManager();
    stop(m_windowManager);
    stop(m_server);
    if (g_instance == this)
        g_instance = nullptr;
}

VirtualDisplay* VirtualDisplay::instance() { return g_instance; }

bool VirtualDisplay::pauseWindowManager()
{
    if (m_windowManager <= 0 || m_windowManagerPaused || ::kill(m_windowManager, SIGSTOP) != 0)
        return false;
    // Stopped before anything this process asks next can reach it.
    int status = 0;
    pid_t waited;
    do {
        // WUNTRACED makes waitpid report the child once it has stopped, so the window manager is
        // known to be frozen before this returns.
        waited = ::waitpid(m_windowManager, &status, WUNTRACED);
    } while (waited < 0 && errno == EINTR);
    // If waitpid reports something else, such as the child's exit, the stop is undone and the
    // pause reports failure.
    m_windowManagerPaused = waited == m_windowManager && WIFSTOPPED(status);
    if (!m_windowManagerPaused)
        ::kill(m_windowManager, SIGCONT);
    return m_windowManagerPaused;
}

bool VirtualDisplay::resumeWindowManager()
{
    if (!m_windowManagerPaused)
        return false;
    // The flag is cleared before the signal, so a failed SIGCONT still leaves the state as not
    // paused.
    m_windowManagerPaused = false;
    return ::kill(m_windowManager, SIGCONT) == 0;
}

bool VirtualDisplay::startServer()
{
    // The server picks a free display number and writes it to the pipe once it takes clients.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        m_error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    // No key repeats: a key the typist holds down while a busy machine stalls it is typed once,
    // as a person's quick key is.
    m_server = spawn(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                     {QStringLiteral("-displayfd"), QString::number(pipeFds[1]), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-r"), QStringLiteral("-ardelay"), QStringLiteral("60000")},
                     logFolder() + QStringLiteral("/xvfb.log"), pipeFds[1]);
    ::close(pipeFds[1]);
    // The parent has closed its write end, so if Xvfb exits without writing, read returns 0 and
    // the loop ends; output such as "99\n" ends at the newline.
    QByteArray number;
    while (m_server > 0 && !number.endsWith('\n') && waitReadable(pipeFds[0])) {
        char buffer[16];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(pipeFds[0]);
    bool ok = false;
    // trimmed drops the newline; empty or partial text fails the conversion.
    const int display = number.trimmed().toInt(&ok);
    if (m_server <= 0 || !ok) {
        m_error = QStringLiteral("Xvfb did not start (see %1/xvfb.log)").arg(logFolder());
        return false;
    }
    // For example, display number 99 becomes ":99".
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

bool VirtualDisplay::startWindowManager()
{
    // openbox runs its start-up command once it manages the screen; the command writes into a
    // FIFO this process waits on.
    const QString fifo = logFolder() + QStringLiteral("/window-manager-ready");
    // A leftover FIFO from an earlier run would make mkfifo fail.
    QFile::remove(fifo);
    const QByteArray fifoName = QFile::encodeName(fifo);
    if (::mkfifo(fifoName.constData(), 0600) != 0) {
        m_error = QStringLiteral("no FIFO at %1").arg(fifo);
        return false;
    }
    // O_NONBLOCK lets the reading end open before openbox opens the writing end, which would
    // otherwise block here.
    const int ready = ::open(fifoName.constData(), O_RDONLY | O_NONBLOCK);
    if (ready < 0) {
        m_error = QStringLiteral("cannot open %1").arg(fifo);
        return false;
    }
    qputenv("DISPLAY", m_display.toLatin1());
    // The FIFO path reaches sh as $0, so echo writes "ready" into it once openbox runs its
    // start-up command.
    m_windowManager = spawn(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                            {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                             QStringLiteral("sh -c 'echo ready > \"$0\"' '%1'").arg(fifo)},
                            logFolder() + QStringLiteral("/openbox.log"));
    // The reading end is closed and the FIFO removed whether or not the signal came in time.
    const bool started = m_windowManager > 0 && waitReadable(ready);
    ::close(ready);
    QFile::remove(fifo);
    if (!started)
        m_error = QStringLiteral("openbox did not start (see %1/openbox.log)").arg(logFolder());
    return started;
}

void VirtualDisplay::stop(pid_t& pid)
{
    // Skips processes that never started, whose fork failed, or that were already stopped.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Reset so a second stop, as in the destructor after a failed start, does nothing, and pausing
    // a stopped window manager fails.
    pid = -1;
}

} // namespace orvtest
