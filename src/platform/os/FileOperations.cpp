/*
 * Deletes, copies and makes files and folders at paths that resolvePath turns into usable ones.
 * copyFiles gathers its sources from a pattern or from one resolved path, decides whether the
 * target is a folder to copy into or the new name, and hands each source to copyEntry. copyEntry
 * walks folders recursively and writes each file whole through copyOneFile, making missing folders
 * with ensurePrivateFolder on the way.
 */
#include "FileOperations.h"

#include "AtomicFile.h"
#include "PathKind.h"
#include "PathNames.h"
#include "PrivateFiles.h"
#include "ReadableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orv::os {

namespace {

// An existing folder stays as it is; a missing one is made private with its missing parents.
bool makeMissingFolder(const QString& path)
{
    // An existing folder passes without its mode being touched; anything else goes to
    // ensurePrivateFolder.
    return QFileInfo(path).isDir() || ensurePrivateFolder(path);
}

bool copyOneFile(const QString& source, const QString& target)
{
    // The length is checked before the source is read, so an overlong target fails without reading
    // the file.
    if (!isPathLengthValid(target))
        return false;
    const std::optional<QByteArray> bytes = readRegularFile(source);
    if (!bytes)
        return false;
    // Written whole through a temporary file, so a failed copy never leaves half a target.
    return writeFileAtomically(target, *bytes);
}

bool copyEntry(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    // Anything that is not a folder, or a link to one, is handed to copyOneFile.
    if (!info.isDir())
        return copyOneFile(source, target);
    if (info.isSymLink()) {
        // A link back to a folder above would copy without end: it is never followed.
        const QString linked = info.canonicalFilePath();
        const QString above = QFileInfo(info.absolutePath()).canonicalFilePath();
        // Example: a link inside /a/b that points to /a gives above /a/b, which starts with /a/,
        // so the link is skipped and still counts as success.
        if (linked.isEmpty() || linked == QLatin1String("/") || above == linked
            || above.startsWith(linked + QLatin1Char('/')))
            return true;
    }
    if (!isPathLengthValid(target) || !makeMissingFolder(target))
        return false;
    const QDir dir(source);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool ok = true;
    // The call comes before && ok, so one failed entry does not stop the rest from being copied.
    for (const QString& entry : entries)
        ok = copyEntry(dir.filePath(entry), target + QLatin1Char('/') + entry) && ok;
    return ok;
}

QString fileName(const QString& path)
{
    // cleanPath drops a trailing slash, so dir/sub/ yields sub rather than an empty name.
    const QString clean = QDir::cleanPath(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool deleteFile(const QString& path)
{
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty())
        return false;
    const QFileInfo info(resolved);
    // isDir follows links, so a link to a folder is refused. A dangling link does not exist by
    // QFileInfo's reckoning but can still be removed, so it is let through.
    if (info.isDir() || (!info.exists() && !info.isSymLink()))
        return false;
    return QFile::remove(resolved);
}

bool copyFiles(const QString& source, const QString& target)
{
    QStringList sources;
    if (hasWildcard(source)) {
        sources = matchPattern(source);
        if (sources.isEmpty())
            return false;
    } else {
        const QString resolved = resolvePath(source);
        if (resolved.isEmpty() || !QFileInfo::exists(resolved))
            return false;
        sources << resolved;
    }
    const QString targetPath = resolvePath(target);
    if (targetPath.isEmpty())
        return false;
    // A pattern always copies into a folder, even one that does not exist yet; a single source
    // copies into the target only when the target is already a folder.
    const bool intoFolder = hasWildcard(source) || QFileInfo(targetPath).isDir();
    if (intoFolder && !makeMissingFolder(targetPath))
        return false;
    // Copying under a new name only needs the target's parent folder.
    if (!intoFolder && !makeMissingFolder(QFileInfo(targetPath).absolutePath()))
        return false;
    bool ok = true;
    for (const QString& item : sources) {
        const QString destination =
            intoFolder ? QDir::cleanPath(targetPath) + QLatin1Char('/') + fileName(item) : targetPath;
        ok = copyEntry(item, destination) && ok;
    }
    return ok;
}

bool createFolder(const QString& path)
{
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty() || QFileInfo::exists(resolved))
        return false;
    const QByteArray native = QFile::encodeName(resolved);
    // chmod follows mkdir so that the mode ends up exactly 0700, since mkdir's mode is reduced by
    // the process umask.
    return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0700) == 0;
}

} // namespace orv::os
