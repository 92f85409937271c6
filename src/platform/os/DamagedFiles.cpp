/*
 * Finds a free name beside a damaged file, built from its base name and the current time, and
 * moves the file there. damagedFileName probes candidate names with lstat until one is unused, and
 * setDamagedFileAside renames the file to that name, handing back either the name or the system's
 * reason for failing.
 */
#include "DamagedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace orv::os {

namespace {

// lstat does not follow links, so a dangling link or any other entry under the name counts as
// taken.
bool taken(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString damagedFileName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-damaged-")
                                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    // A file without a suffix gets none back, so no trailing dot is added.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + suffix;
    // On a clash the counter goes before the suffix: with stem S and suffix .json the tries are
    // S.json, then S-2.json, then S-3.json.
    for (int n = 2; taken(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

bool setDamagedFileAside(const QString& path, QString* aside, QString* error)
{
    const QString target = damagedFileName(path);
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(target);
    // Never over a file another copy set aside in the same second; a file system that cannot
    // promise that gets the name found free just now.
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL)
        result = ::rename(from.constData(), to.constData());
    // errno is read before any other call can change it, and aside is set only on success.
    if (result != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (aside)
        *aside = target;
    return true;
}

} // namespace orv::os
