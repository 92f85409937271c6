#include "SharedMemoryBlock.h"

#include <cstring>

namespace orv::os {

SharedMemoryBlock::SharedMemoryBlock(const QString& name)
    : m_guard(namedObjectPath(QStringLiteral("shm"), name) + QStringLiteral(".guard"))
    , m_users(namedObjectPath(QStringLiteral("shm"), name) + QStringLiteral(".users"))
{
    // The key file lives in the private runtime folder, so other users never share the block.
    m_memory.setNativeKey(namedObjectPath(QStringLiteral("shm"), name));
}

SharedMemoryBlock::~SharedMemoryBlock() { close(); }

bool SharedMemoryBlock::createOrOpen(qsizetype size)
{
    return size > 0 && attach(true, size);
}

bool SharedMemoryBlock::open() { return attach(false, 0); }

bool SharedMemoryBlock::attach(bool mayCreate, qsizetype size)
{
    close();
    m_existed = false;
    if (m_memory.nativeKey().isEmpty() || !m_guard.open() || !m_users.open())
        return false;
    if (!m_guard.lock(FileLock::Mode::Exclusive))
        return false;

    const bool inUse = !m_users.tryLock(FileLock::Mode::Exclusive);
    bool ok = false;
    if (inUse && m_memory.attach()) {
        m_existed = true;
        ok = true;
    } else if (mayCreate) {
        if (!inUse && m_memory.attach())
            m_memory.detach(); // a leftover without users: the last detach removes it
        if (m_memory.create(size)) {
            ok = true;
        } else if (!inUse && m_memory.error() == QSharedMemory::AlreadyExists && m_memory.attach()) {
            // Still held by a process outside this scheme; take it, but never its old contents.
            std::memset(m_memory.data(), 0, static_cast<size_t>(m_memory.size()));
            ok = true;
        }
    }
    if (ok)
        ok = m_users.lock(FileLock::Mode::Shared);
    else
        m_users.unlock();
    if (!ok && m_memory.isAttached())
        m_memory.detach();
    m_guard.unlock();
    return ok;
}

void SharedMemoryBlock::close()
{
    if (!m_memory.isAttached())
        return;
    // Under the guard, so that nobody opens the block while its last user removes it.
    m_guard.lock(FileLock::Mode::Exclusive);
    m_memory.detach();
    m_users.unlock();
    m_guard.unlock();
}

} // namespace orv::os
