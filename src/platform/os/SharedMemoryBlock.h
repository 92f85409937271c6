#pragma once

#include "FileLock.h"

#include <QSharedMemory>
#include <QString>

namespace orv::os {

// A per-user named block of shared memory with the exact size it was made with. Every user of
// the block holds a shared lock beside it; a block whose users are all gone (a process was
// killed while it had the block open) is a leftover: it is removed and a new zero-filled block
// is made instead, so a leftover never stops the next start or hands it old contents.
class SharedMemoryBlock
{
public:
    explicit SharedMemoryBlock(const QString& name);
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Opens the block when another user has it open, else makes a new zero-filled block of the
    // size. The block stays mapped read-write until close() or destruction.
    bool createOrOpen(qsizetype size);
    // Opens the block only when another user has it open.
    bool open();
    bool alreadyExisted() const { return m_existed; }
    bool isOpen() const { return m_memory.isAttached(); }

    void* data() { return m_memory.data(); }
    const void* constData() const { return m_memory.constData(); }
    qsizetype size() const { return m_memory.size(); }
    QString errorString() const { return m_memory.errorString(); }

    void close();

private:
    bool attach(bool mayCreate, qsizetype size);

    FileLock m_guard;
    FileLock m_users;
    QSharedMemory m_memory;
    bool m_existed = false;
};

} // namespace orv::os
