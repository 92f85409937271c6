#include "PrivateFiles.h"

#include "PathNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::os {

namespace {

// Exact names only: in a shared folder such as /tmp another user's "ORVELLA-1000" must not
// stand in for ours. Callers resolve names the program built before they come here.
QByteArray nativePath(const QString& path)
{
    if (path.isEmpty() || !isPathLengthValid(path))
        return {};
    return QFile::encodeName(QDir::cleanPath(path));
}

QByteArray parentOf(const QByteArray& native)
{
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : native.left(slash);
}

// Makes the folder and the missing ones above it. Each new one is set to 0700 before anything
// goes into it: a umask such as 0277 would otherwise leave it without write permission.
bool makeFolders(const QByteArray& native)
{
    if (::mkdir(native.constData(), 0700) == 0)
        return ::chmod(native.constData(), 0700) == 0;
    if (errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    const QByteArray parent = parentOf(native);
    if (parent.isEmpty() || parent == native || !makeFolders(parent))
        return false;
    if (::mkdir(native.constData(), 0700) == 0)
        return ::chmod(native.constData(), 0700) == 0;
    return errno == EEXIST;
}

// An existing folder (not a link) of this user, made 0700.
bool tightenFolder(const QByteArray& native, const struct stat& info)
{
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

bool tightenFile(const QByteArray& native, const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || (info.st_mode & 077) == 0)
        return true;
    if (info.st_uid != ::getuid())
        return false;
    return ::chmod(native.constData(), info.st_mode & 0700) == 0;
}

bool tightenEntries(const QByteArray& folder, const QStringList& notWalked = {})
{
    bool ok = true;
    const QStringList names = QDir(QFile::decodeName(folder))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::NoSort);
    for (const QString& name : names) {
        const QByteArray entry = folder + '/' + QFile::encodeName(name);
        struct stat info {};
        if (::lstat(entry.constData(), &info) != 0) {
            ok = ok && errno == ENOENT; // gone meanwhile
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // Opened up first, so that a folder someone closed can still be walked.
            const bool folderOk = tightenFolder(entry, info);
            ok = folderOk && ok;
            if (folderOk && !notWalked.contains(name))
                ok = tightenEntries(entry) && ok;
        } else {
            ok = tightenFile(entry, info) && ok;
        }
    }
    return ok;
}

} // namespace

bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    if (!makeFolders(native))
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    return tightenFolder(native, info);
}

bool ensurePrivateFile(const QString& path)
{
    const QByteArray native = nativePath(path);
    if (native.isEmpty())
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    return tightenFile(native, info);
}

bool ensurePrivateTree(const QString& folder, const QStringList& notWalked)
{
    if (!ensurePrivateFolder(folder))
        return false;
    return tightenEntries(nativePath(folder), notWalked);
}

} // namespace orv::os
