#pragma once

#include "FileLock.h"

#include <QString>

namespace orv::os {

// A per-user named block of shared memory with the exact size it was made with: a file of the
// private runtime folder mapped by every user, so no system-wide key can tie it to another
// user's or another session's block. Every user of the block holds a shared lock beside it; a
// block whose users are all gone (a process was killed while it had the block open) is a
// leftover: it is made again zero-filled, so a leftover never stops the next start or hands it
// old contents.
class SharedMemoryBlock
{
public:
    explicit SharedMemoryBlock(const QString& name);
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Opens the block when another user has it open, else makes a new zero-filled block of the
    // size, its room reserved on the disk (false when the disk has none). The block stays mapped
    // read-write until close() or destruction.
    bool createOrOpen(qsizetype size);
    // Opens the block only when another user has it open.
    bool open();
    bool alreadyExisted() const { return m_existed; }
    bool isOpen() const { return m_data != nullptr; }

    void* data() { return m_data; }
    const void* constData() const { return m_data; }
    qsizetype size() const { return m_size; }
    QString errorString() const { return m_error; }

    void close();

private:
    bool attach(bool mayCreate, qsizetype size);
    bool map(bool create, qsizetype size);
    void unmap();

    QString m_path;
    FileLock m_guard;
    FileLock m_users;
    void* m_data = nullptr;
    qsizetype m_size = 0;
    QString m_error;
    bool m_existed = false;
};

} // namespace orv::os
