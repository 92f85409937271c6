#include "AtomicFile.h"

#include "PathNames.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

std::atomic<WriteStep> g_failingStep{WriteStep::None};
std::atomic<int> g_failingError{0};

// True, with errno set, when a test made this step fail.
bool injectedFailure(WriteStep step)
{
    if (g_failingStep.load() != step)
        return false;
    errno = g_failingError.load();
    return true;
}

QString systemError(const char* what, int number)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(number)));
}

// A link is followed as far as it leads, so the file it names is replaced and the link stays.
QString followLinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Room for the name plus ".XXXXXX" within the platform's limit for one name.
QByteArray temporaryTemplate(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray name = target.mid(slash + 1);
    name.truncate(kMaxNameBytes - 16);
    return folder + '.' + name + ".XXXXXX";
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    if (g_failingStep.load() == WriteStep::Write)
        left /= 2;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return !injectedFailure(WriteStep::Write);
}

} // namespace

void setWriteFailureForTests(WriteStep step, int errorNumber)
{
    g_failingError.store(errorNumber);
    g_failingStep.store(step);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty())
        return fail(QStringLiteral("invalid or too long path"));
    const QString targetPath = followLinks(resolved);
    const QFileInfo target(targetPath);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(targetPath));
    if (target.exists() && !target.isWritable())
        return fail(QStringLiteral("%1 is not writable").arg(targetPath));

    const QByteArray nativeTarget = QFile::encodeName(targetPath);
    QByteArray temporary = temporaryTemplate(nativeTarget);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemError("cannot create a temporary file", errno));
    const auto discard = [&](const char* what, int number) {
        ::unlink(temporary.constData());
        return fail(systemError(what, number));
    };

    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, data)) {
        const int number = errno;
        ::close(fd);
        return discard("cannot write", number);
    }
    // A file system without sync for this file (EINVAL) has nothing more to flush.
    if ((::fsync(fd) != 0 && errno != EINVAL) || injectedFailure(WriteStep::Sync)) {
        const int number = errno;
        ::close(fd);
        return discard("cannot sync", number);
    }
    // Some file systems report a failed write only here; the descriptor is gone either way.
    if (::close(fd) != 0 || injectedFailure(WriteStep::Close))
        return discard("cannot close", errno);
    if (injectedFailure(WriteStep::Rename) || ::rename(temporary.constData(), nativeTarget.constData()) != 0)
        return discard("cannot replace the file", errno);

    // The new name reaches the disk with its folder.
    const qsizetype slash = nativeTarget.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativeTarget.left(slash);
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace orv::os
