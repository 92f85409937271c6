#pragma once

#include "FileLock.h"

#include <QString>

namespace orv::os {

// A per-user named mutex. Ownership is counted per object, so an owner may take it again and
// must release it as often; whatever ownership is left ends with the process, also when the
// process is killed. Two objects of one name conflict, also within one process.
class NamedMutex
{
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates or opens the mutex without taking it.
    bool open();
    // Takes ownership; a negative time-out waits without end. False on time-out.
    bool lock(int timeoutMs = -1);
    bool tryLock() { return lock(0); }
    // Gives up one ownership; false when this object does not own it.
    bool unlock();
    int ownership() const { return m_count; }
    void close();

private:
    FileLock m_lock;
    int m_count = 0;
};

} // namespace orv::os
