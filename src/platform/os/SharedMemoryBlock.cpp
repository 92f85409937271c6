#include "SharedMemoryBlock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

SharedMemoryBlock::SharedMemoryBlock(const QString& name)
    : m_path(namedObjectPath(QStringLiteral("shm"), name))
    , m_guard(m_path.isEmpty() ? QString() : m_path + QStringLiteral(".guard"))
    , m_users(m_path.isEmpty() ? QString() : m_path + QStringLiteral(".users"))
{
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
    m_error.clear();
    if (m_path.isEmpty() || !m_guard.open() || !m_users.open()) {
        m_error = QStringLiteral("no private runtime folder");
        return false;
    }
    if (!m_guard.lock(FileLock::Mode::Exclusive)) {
        m_error = QStringLiteral("cannot lock the block");
        return false;
    }

    const bool inUse = !m_users.tryLock(FileLock::Mode::Exclusive);
    bool ok = false;
    if (inUse) {
        ok = map(false, 0);
        m_existed = ok;
    } else if (mayCreate) {
        // Nobody uses it: whatever the file holds is a leftover and is made anew.
        ok = map(true, size);
    } else {
        m_error = QStringLiteral("no such block");
    }
    if (ok)
        ok = m_users.lock(FileLock::Mode::Shared);
    else if (!inUse)
        m_users.unlock();
    if (!ok)
        unmap();
    m_guard.unlock();
    return ok;
}

bool SharedMemoryBlock::map(bool create, qsizetype size)
{
    const QByteArray native = QFile::encodeName(m_path);
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(native.constData(), flags, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = true;
    if (create) {
        // Cut to nothing first, so the new block is zero-filled whatever was there. Its room is
        // then reserved on the disk: a block only sized would be written through the mapping
        // into room a full disk does not have, and that ends the process (SIGBUS).
        ok = ::ftruncate(fd, 0) == 0;
        if (ok) {
            const int failure = ::posix_fallocate(fd, 0, off_t(size));
            if (failure != 0) {
                ok = false;
                errno = failure;
            }
        }
    } else {
        struct stat info {};
        ok = ::fstat(fd, &info) == 0 && info.st_size > 0;
        size = qsizetype(info.st_size);
    }
    if (ok) {
        void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            ok = false;
        } else {
            m_data = data;
            m_size = size;
        }
    }
    if (!ok)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

void SharedMemoryBlock::unmap()
{
    if (m_data)
        ::munmap(m_data, size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

void SharedMemoryBlock::close()
{
    if (!m_data)
        return;
    // Under the guard, so that nobody opens the block while its last user removes it.
    m_guard.lock(FileLock::Mode::Exclusive);
    unmap();
    m_users.unlock();
    if (m_users.tryLock(FileLock::Mode::Exclusive)) {
        QFile::remove(m_path);
        m_users.unlock();
    }
    m_guard.unlock();
}

} // namespace orv::os
