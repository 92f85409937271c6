/*
 * Counts nested ownership per object over one exclusive file lock: only the first lock() takes the
 * file lock, and only the unlock() that brings the count to zero releases it.
 */
#include "NamedMutex.h"

namespace orv::os {

NamedMutex::NamedMutex(const QString& name)
    : m_lock(namedObjectPath(QStringLiteral("mutex"), name))
{
}

NamedMutex::~NamedMutex() { close(); }

bool NamedMutex::open() { return m_lock.open(); }

bool NamedMutex::lock(int timeoutMs)
{
    if (!open())
        return false;
    if (m_count > 0) {
        ++m_count;
        return true;
    }
    if (!m_lock.lock(FileLock::Mode::Exclusive, timeoutMs))
        return false;
    m_count = 1;
    return true;
}

bool NamedMutex::unlock()
{
    if (m_count == 0)
        return false;
    if (--m_count == 0)
        m_lock.unlock();
    return true;
}

void NamedMutex::close()
{
    // Drops every ownership at once, whatever the count, before the file lock is released and
    // closed.
    m_count = 0;
    m_lock.unlock();
    m_lock.close();
}

} // namespace orv::os
