#include "NamedSemaphore.h"

namespace orv::os {

NamedSemaphore::NamedSemaphore(const QString& name)
    : m_guard(namedObjectPath(QStringLiteral("sem"), name) + QStringLiteral(".guard"))
    , m_lock(namedObjectPath(QStringLiteral("sem"), name))
{
}

NamedSemaphore::~NamedSemaphore() { close(); }

bool NamedSemaphore::create()
{
    close();
    if (m_lock.path().isEmpty() || !m_guard.open() || !m_lock.open())
        return false;
    // The guard makes the probe and the change from exclusive to shared one step for every
    // process that creates the semaphore at the same moment.
    if (!m_guard.lock(FileLock::Mode::Exclusive)) {
        close();
        return false;
    }
    m_existed = !m_lock.tryLock(FileLock::Mode::Exclusive);
    const bool held = m_lock.lock(FileLock::Mode::Shared);
    m_guard.unlock();
    m_guard.close();
    if (!held) {
        close();
        return false;
    }
    m_open = true;
    return true;
}

void NamedSemaphore::close()
{
    m_lock.unlock();
    m_lock.close();
    m_guard.close();
    m_open = false;
}

} // namespace orv::os
