#include "HiveFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::registry::files {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isOtherThanFile(const QString& path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool readRegularFile(const QString& path, QByteArray* bytes, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Asked first, so that nothing but a file is even opened; then opened without waiting,
    // should a pipe take the name in between.
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return fail(systemError(errno));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 is not a file").arg(path));
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(systemError(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("%1 is not a file").arg(path));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}

void tighten(const QString& path, bool folder)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0 || (S_ISDIR(st.st_mode) != folder) || S_ISLNK(st.st_mode))
        return;
    if (st.st_mode & 077)
        ::chmod(native(path).constData(), st.st_mode & 0700);
}

namespace {
// Makes the folder's missing ancestors 0700 whatever the umask: each one this makes is ours
// (~/.config/Orvella), and ~/.config itself is to be private when it is made at all.
void makeAncestors(const QString& folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder || QFileInfo::exists(parent))
        return;
    makeAncestors(parent);
    const QByteArray path = native(parent);
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700);
}
} // namespace

QString preparePrivateFolder(const QString& folder)
{
    makeAncestors(QFileInfo(folder).absoluteFilePath());
    const QByteArray path = native(folder);
    if (::mkdir(path.constData(), 0700) == 0) {
        ::chmod(path.constData(), 0700);
        return QString();
    }
    const int error = errno;
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return systemError(error);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    tighten(folder, true);
    return QString();
}

// Makes an empty file with exactly this mode, so that SQLite (which gives its side files the
// database's mode) never makes anything looser. Empty when made or already there.
QString createFile(const QString& path, mode_t mode)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == EEXIST ? QString() : systemError(errno);
    ::fchmod(fd, mode);
    ::close(fd);
    return QString();
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString whyNotWritable(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(native(folder).constData(), W_OK) != 0)
        return QStringLiteral("the folder %1 cannot be written: %2").arg(folder, systemError(errno));
    if (::access(native(path).constData(), W_OK) != 0)
        return QStringLiteral("the file cannot be written: %1").arg(systemError(errno));
    return QString();
}

bool fileExists(const QString& path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0;
}

QString asideName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-damaged-")
                                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; fileExists(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

// A private copy of a damaged file to read from, cut to whole pages: SQLite reads a page that the
// file ends inside of as if the missing bytes were zeros, which gives rows that were never
// written. Its write-ahead log goes with it. Empty when made, else why not.
QString copyForReading(const QString& from, const QString& to)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        if (!suffix.isEmpty() && !fileExists(from + suffix))
            continue;
        QByteArray bytes;
        if (QString why; !readRegularFile(from + suffix, &bytes, &why))
            return why;
        if (suffix.isEmpty() && bytes.startsWith(QByteArray("SQLite format 3\0", 16)) && bytes.size() >= 100) {
            int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
            if (pageSize == 1)
                pageSize = 65536;
            if (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0)
                bytes.truncate(bytes.size() / pageSize * pageSize);
        }
        if (const QString made = createFile(to + suffix, 0600); !made.isEmpty())
            return made;
        QFile target(to + suffix);
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size())
            return target.errorString();
    }
    return QString();
}

void removeCopy(const QString& path)
{
    ::unlink(native(path).constData());
    for (const char* side : SideFiles)
        ::unlink(native(path + QLatin1String(side)).constData());
}

} // namespace orv::registry::files
