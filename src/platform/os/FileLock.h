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

    // Opens the file, made when missing. False when it cannot be, also when something other
    // than a regular file has its name (errno EEXIST then).
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    bool tryLock(Mode mode);
    // Waits for the lock; a negative time-out waits without end.
    bool lock(Mode mode, int timeoutMs = -1);
    void unlock();
    void close();
    QString path() const { return m_path; }
    // Whether the path still names the file this object has open: a lock on a file that was
    // removed or replaced since marks nothing.
    bool isPresent() const;

    // Whether an open file (of any process, this one's included) holds a lock on the file at
    // path now. Unknown when the file cannot be opened (missing, no access, no folder), when
    // the name is anything but a regular file (a folder, a link, a pipe, a socket, a device),
    // or when the lock cannot be tried; the file is never made.
    enum class State { Held, Free, Unknown };
    static State stateOf(const QString& path);
    // Removes the file at path unless a lock on it is held; the removal holds the file's lock,
    // so an owner that locks it meanwhile finds it gone (isPresent) rather than marked. Anything
    // but a regular file is left as it is. True when nothing is there any more.
    static bool removeIfFree(const QString& path);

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
