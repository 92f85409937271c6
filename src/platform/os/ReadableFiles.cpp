/*
 * Opens files for reading only after both the name and the opened descriptor prove to be regular
 * files. openRegular stats the name, opens it without blocking, checks the descriptor with fstat
 * and then turns blocking back on; openForReading hands that descriptor to a QFile, on which
 * readRegularFile and readImageFile build. Each reason for failing is passed through tell into the
 * optional error string.
 */
#include "ReadableFiles.h"

#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

QString refusal(mode_t mode)
{
    return QStringLiteral("it is %1, not a file").arg(kindOf(mode));
}

void tell(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A descriptor of the regular file at path, or -1 (error says why).
int openRegular(const QString& path, QString* error)
{
    // An empty path encodes to empty bytes and is refused before any system call.
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) {
        tell(error, QStringLiteral("no file name was given"));
        return -1;
    }
    // Asked first, so that nothing else is even opened.
    struct stat named {};
    if (::stat(native.constData(), &named) != 0) {
        tell(error, systemError(errno));
        return -1;
    }
    if (!S_ISREG(named.st_mode)) {
        tell(error, refusal(named.st_mode));
        return -1;
    }
    // Not blocking, should a pipe take the name in between; no terminal becomes the program's.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        tell(error, systemError(errno));
        return -1;
    }
    struct stat opened {};
    // The name may have been replaced between stat and open, so what was actually opened is
    // checked again.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const int code = errno;
        ::close(fd);
        tell(error, S_ISREG(opened.st_mode) ? systemError(code) : refusal(opened.st_mode));
        return -1;
    }
    // A regular file's reads never wait; it is read as any other from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    // When F_GETFL fails the descriptor simply stays non-blocking.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool openForReading(QFile& file, QString* error, QIODevice::OpenMode extra)
{
    if (file.isOpen())
        file.close();
    const int fd = openRegular(file.fileName(), error);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor once open; a failed open leaves it to be
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(error, file.errorString());
        return false;
    }
    return true;
}

bool isOtherThanRegularFile(const QString& path)
{
    struct stat named {};
    const QByteArray native = QFile::encodeName(path);
    // A name that cannot be stat'ed, such as a missing one, gives false.
    return !native.isEmpty() && ::stat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode);
}

std::optional<QByteArray> readRegularFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!openForReading(file, error))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll can return part of the content on a read error, so the error state decides, not the
    // bytes.
    if (file.error() != QFileDevice::NoError) {
        tell(error, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

QImage readImageFile(const QString& path, qint64 maxPixels)
{
    QFile file(path);
    if (!openForReading(file))
        return {};
    QImageReader reader(&file);
    if (maxPixels > 0) {
        // size() reads only the header. Where the format gives no size the picture is refused;
        // e.g. 10000×10000 = 100000000 pixels exceeds a limit of 50000000, and the product is
        // taken in qint64 so 50000×50000 does not overflow int.
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
            return {};
    }
    // A picture that fails to decode gives a null image.
    return reader.read();
}

} // namespace orv::os
