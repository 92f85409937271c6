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
// When it does not (it waits on the pipe at path), a writer comes and goes at the pipe until it
// returns, and the answer is false.
inline bool returnsWithoutWriter(const QString& path, const std::function<void()>& work)
{
    const QByteArray native = QFile::encodeName(path);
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
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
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

// Runs work on this thread and tells whether it returned by itself within the slow-work limit.
// When it does not (it waits to write to the pipe at path), a reader comes and takes what is
// written until it returns, and the answer is false.
inline bool returnsWithoutReader(const QString& path, const std::function<void()>& work)
{
    const QByteArray native = QFile::encodeName(path);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool released = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(kSlowWorkMs), [&] { return done; }))
            return;
        released = true;
        // Open while the work runs, so that what it writes never finds the pipe without a reader.
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!done) {
            lock.unlock();
            char drained[4096];
            while (fd >= 0 && ::read(fd, drained, sizeof drained) > 0) {
            }
            lock.lock();
            ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
        }
        if (fd >= 0)
            ::close(fd);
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

} // namespace orvtest
