#pragma once

#include <QString>

namespace orv::os {

// An advisory lock (flock) on a file, mostly of the runtime folder. The kernel drops it when the
// process ends in any way, so a killed holder never leaves a stale lock behind. Each object
// is its own open file, so two objects conflict even within one process. The descriptor is
// not inherited by started programs.
class FileLock
{
public:
    enum class Mode { Shared, Exclusive };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool open();
    bool isOpen() const { return m_fd >= 0; }
    bool tryLock(Mode mode);
    // Waits for the lock; a negative time-out waits without end.
    bool lock(Mode mode, int timeoutMs = -1);
    void unlock();
    void close();
    QString path() const { return m_path; }

    // Whether an open file (of any process, this one's included) holds a lock on the file at
    // path now. A missing file is not held; the file is never made.
    static bool isHeld(const QString& path);

private:
    QString m_path;
    int m_fd = -1;
};

// The file of a named object of the given kind ("sem", "mutex", "shm", "wnd") in the runtime
// folder. The name keeps its case; a "Global\" or "Local\" prefix is dropped, since every
// object here is per user, and within the user's folder per display and profile (see
// namedObjectScope). Empty when the runtime folder is not available.
QString namedObjectPath(const QString& kind, const QString& name);

} // namespace orv::os
