#include "FileLock.h"

#include "KnownFolders.h"
#include "NamedObjectScope.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{
}

FileLock::~FileLock() { close(); }

namespace {

// Whatever else has the name (a folder, a link, a pipe, a socket, a device) is no lock file:
// opening it could wait for a writer without end or act on a device, and a lock on it marks
// nothing the owner holds.
bool isOtherThanFile(const QByteArray& path)
{
    struct stat named {};
    return ::lstat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode);
}

// Opens path only when it is a regular file (made when missing with create); errno tells why not.
int openRegularFile(const QByteArray& path, int flags)
{
    if (isOtherThanFile(path)) {
        errno = EEXIST;
        return -1;
    }
    // Not blocking: should a pipe take the name in between, the open does not wait for it.
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

} // namespace

bool FileLock::open()
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return false;
    m_fd = openRegularFile(QFile::encodeName(m_path), O_RDWR | O_CREAT);
    return m_fd >= 0;
}

bool FileLock::tryLock(Mode mode)
{
    if (m_fd < 0)
        return false;
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int result;
    do {
        result = ::flock(m_fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FileLock::lock(Mode mode, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    if (timeoutMs < 0) {
        const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
        int result;
        do {
            result = ::flock(m_fd, operation);
        } while (result != 0 && errno == EINTR);
        return result == 0;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (tryLock(mode))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

void FileLock::unlock()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

void FileLock::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FileLock::isPresent() const
{
    if (m_fd < 0)
        return false;
    struct stat held {};
    struct stat named {};
    if (::fstat(m_fd, &held) != 0 || ::lstat(QFile::encodeName(m_path).constData(), &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

namespace {

// A lock without waiting on fd; errno tells why not.
bool tryFlock(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

FileLock::State FileLock::stateOf(const QString& path)
{
    const int fd = openRegularFile(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return State::Unknown;
    State state = State::Free;
    if (!tryFlock(fd, LOCK_SH))
        state = errno == EWOULDBLOCK ? State::Held : State::Unknown;
    ::close(fd); // drops the probe's own lock
    return state;
}

bool FileLock::removeIfFree(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = openRegularFile(native, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = false;
    if (tryFlock(fd, LOCK_EX)) {
        // Still the file that was locked, not one made again under its name.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::lstat(native.constData(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino)
            removed = ::unlink(native.constData()) == 0 || errno == ENOENT;
    }
    ::close(fd);
    return removed;
}

QString namedObjectPath(const QString& kind, const QString& name)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty() || name.isEmpty())
        return {};
    QString bare = name;
    for (const QLatin1String prefix : {QLatin1String("Global\\"), QLatin1String("Local\\")}) {
        if (bare.startsWith(prefix)) {
            bare = bare.mid(prefix.size());
            break;
        }
    }
    QByteArray encoded = QUrl::toPercentEncoding(bare);
    // Long names keep a readable start and a digest of the whole name.
    if (encoded.size() > 180) {
        const QByteArray digest =
            QCryptographicHash::hash(bare.toUtf8(), QCryptographicHash::Sha1).toHex();
        encoded = encoded.left(100) + '-' + digest;
    }
    return folder + kind + QLatin1Char('.') + namedObjectScope() + QLatin1Char('.') + QString::fromLatin1(encoded);
}

} // namespace orv::os
