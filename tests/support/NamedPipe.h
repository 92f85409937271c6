#pragma once

// A named pipe where a file is expected: whoever opens it to read waits until something opens it
// to write, and whoever opens it to write waits for a reader; either may never come.

#include "TestEnvironment.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace orvtest {

// Runs work on this thread and tells whether it returned by itself within the slow-work limit.
// When it does not, release runs every few milliseconds until it returns, and the answer is false.
inline bool returnsByItself(const std::function<void()>& work, const std::function<void()>& release)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool released = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(kSlowWorkMs), [&] { return done; }))
            return;
        released = true;
        while (!done) {
            lock.unlock();
            release();
            lock.lock();
            ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
        }
    });
    work();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    watcher.join();
    return !released;
}

// Whether work that opens the pipe at path to read returned by itself; if not, a writer comes
// and goes at the pipe until it returns.
inline bool returnsWithoutWriter(const QString& path, const std::function<void()>& work)
{
    const QByteArray native = QFile::encodeName(path);
    return returnsByItself(work, [&native] {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
}

// Whether work that opens the pipe at path to write returned by itself; if not, a reader comes
// and takes what is written until it returns.
inline bool returnsWithoutReader(const QString& path, const std::function<void()>& work)
{
    const QByteArray native = QFile::encodeName(path);
    // Kept open while the work runs, so that what it writes never finds the pipe without a reader.
    int fd = -1;
    const bool byItself = returnsByItself(work, [&native, &fd] {
        if (fd < 0)
            fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char drained[4096];
        while (fd >= 0 && ::read(fd, drained, sizeof drained) > 0) {
        }
    });
    if (fd >= 0)
        ::close(fd);
    return byItself;
}

} // namespace orvtest
