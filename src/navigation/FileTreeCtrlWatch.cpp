// The folder tree's watch: a thread that waits on the watched folder and asks the tree to
// rebuild itself when the folder changes on disk.

#include "FileTreeCtrl.h"

#include "platform/os/ThreadPriority.h"

#include "platform/framework/WindowMessages.h"

#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The folder watch: inotify on one folder, woken by its own stop event. It never touches the
// tree; it posts the update message, at most one waiting at a time.
void monitorFolder(const QString& folder, bool showFiles, int stopEvent, const std::atomic<bool>* autoRefresh,
                   std::shared_ptr<std::atomic<bool>> pending, QObject* target, UINT message,
                   std::shared_ptr<QSemaphore> ready)
{
    struct Handle
    {
        // The inotify descriptor is closed on every return path.
        int fd;
        ~Handle()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } notify{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    if (notify.fd < 0) {
        // Releasing here keeps StartMonitoring from waiting forever when inotify cannot be set up.
        ready->release();
        return;
    }
    // Watches entries being added, removed or moved, and the folder itself being removed or moved.
    // IN_ONLYDIR makes the watch fail for anything that is not a folder.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                          | IN_ONLYDIR;
    const bool armed = ::inotify_add_watch(notify.fd, QFile::encodeName(folder).constData(), mask) >= 0;
    // Released only after the watch is added, so any change made after StartMonitoring returns is
    // reported.
    ready->release();
    if (!armed)
        return;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{notify.fd, POLLIN, 0}, {stopEvent, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A stop request is honoured even while inotify events are still waiting.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            return;
        const ssize_t n = ::read(notify.fd, buffer, sizeof buffer);
        if (n <= 0) {
            // EAGAIN can occur because the descriptor does not block.
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return;
        }
        bool relevant = false;
        bool gone = false;
        // Events are variable-length records: a header followed by len name bytes.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // IN_IGNORED arrives when the kernel drops the watch. After this batch the thread
            // ends.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                relevant = gone = true;
            else if ((event->mask & IN_ISDIR) || showFiles)
                relevant = true;
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
        }
        if (relevant) {
            if (!autoRefresh->load())
                return;
            // Only the call that turns the flag from false to true posts a message. WindowProc
            // clears the flag before it refreshes, so a change that happens during a refresh posts
            // a new message.
            if (!pending->exchange(true))
                PostMessage(target, message);
        }
        if (gone)
            return;
    }
}

} // namespace

UINT CFileTreeCtrl::UpdateChangeMessage()
{
    // Registered once, on the first call, and reused after that.
    static const UINT message = RegisterWindowMessage(QStringLiteral("FileTreeCtrlUpdateChange"));
    return message;
}

bool CFileTreeCtrl::CanMonitorPath(const QString& path) const
{
    return !path.isEmpty() && !IsFile(path) && IsFolder(path);
}

bool CFileTreeCtrl::StartMonitoring(const QString& folder)
{
    // Any earlier watch is stopped first, so at most one watch thread runs at a time.
    StopMonitoring();
    if (folder.isEmpty())
        return false;
    m_sMonitoringFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopEvent < 0)
        return false;
    // Copied into locals so the thread captures values rather than this. The shared pointer keeps
    // the pending flag alive for as long as the thread runs.
    const QString watched = m_sMonitoringFolder;
    const bool showFiles = m_bShowFiles.load();
    const int stopEvent = m_stopEvent;
    const std::atomic<bool>* autoRefresh = &m_bAutoRefresh;
    std::shared_ptr<std::atomic<bool>> pending = m_refreshPending;
    QObject* target = this;
    const UINT message = UpdateChangeMessage();
    // Armed before this returns: no change made after the start goes unseen.
    auto ready = std::make_shared<QSemaphore>(0);
    m_pWatchThread = QThread::create(
        [=] {
            // Lowest priority, yet scheduled: this thread waits for it to be armed.
            orv::os::lowerCurrentThreadPriority();
            monitorFolder(watched, showFiles, stopEvent, autoRefresh, pending, target, message, ready);
        });
    m_pWatchThread->start();
    // Blocks until the thread has either added its watch or given up.
    ready->acquire();
    return true;
}

void CFileTreeCtrl::StopMonitoring()
{
    if (m_pWatchThread) {
        const uint64_t one = 1;
        // Writing to the eventfd wakes the thread's poll. The thread is waited for before it is
        // deleted and before the eventfd it polls is closed.
        [[maybe_unused]] const ssize_t written = ::write(m_stopEvent, &one, sizeof one);
        m_pWatchThread->wait();
        delete m_pWatchThread;
        m_pWatchThread = nullptr;
    }
    if (m_stopEvent >= 0) {
        ::close(m_stopEvent);
        m_stopEvent = -1;
    }
    m_sMonitoringFolder.clear();
}

LRESULT CFileTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == UpdateChangeMessage()) {
        // Cleared before the refresh, so any change seen from here on posts a new message.
        m_refreshPending->store(false);
        if (m_bAutoRefresh.load())
            Refresh();
        return 0;
    }
    if (message == WM_TIMER && wParam == kDragTimerId)
        OnDragTimer();
    return 0;
}
