#pragma once

#include "FileLock.h"

#include <QString>

namespace orv::os {

// A per-user named semaphore as far as the program needs one: creating it tells whether
// another holder (this or another process) has it open. A holder keeps a shared lock on the
// object's file; a holder that was killed loses its lock with its life, so a leftover file
// never counts as an existing semaphore.
class NamedSemaphore
{
public:
    explicit NamedSemaphore(const QString& name);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    // Creates or opens the semaphore and keeps it open until close() or destruction.
    bool create();
    // After create(): whether another holder had it open already.
    bool alreadyExisted() const { return m_existed; }
    bool isOpen() const { return m_open; }
    void close();

private:
    FileLock m_guard;
    FileLock m_lock;
    bool m_open = false;
    bool m_existed = false;
};

} // namespace orv::os
