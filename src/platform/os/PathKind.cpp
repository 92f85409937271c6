/*
 * Tells whether a path names a file, a folder or nothing; a last component holding * or ? is a
 * pattern matched against the entries of its folder, and the matches decide the kind.
 */
#include "PathKind.h"

#include "PathNames.h"

#include <QDir>
#include <QFileInfo>

namespace orv::os {

namespace {

QString lastComponent(const QString& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is returned; "a/b/" gives an empty
    // name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool hasWildcard(const QString& path)
{
    const QString name = lastComponent(fromProgramPath(path));
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QStringList matchPattern(const QString& pattern)
{
    const QString given = fromProgramPath(pattern);
    const qsizetype slash = given.lastIndexOf(QLatin1Char('/'));
    // Keeps the trailing slash; "*.txt" has no folder part and is matched in the current folder
    // ".".
    const QString folderPart = slash < 0 ? QString() : given.left(slash + 1);
    const QString folder = folderPart.isEmpty() ? QStringLiteral(".") : resolvePath(folderPart);
    // An empty resolved folder is taken as failure and yields no matches.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    dir.setNameFilters({lastComponent(given)});
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    QStringList result;
    for (const QString& entry : dir.entryList())
        result << dir.filePath(entry);
    return result;
}

PathKind pathKind(const QString& path)
{
    if (hasWildcard(path)) {
        const QStringList matches = matchPattern(path);
        if (matches.isEmpty())
            return PathKind::None;
        // One match that is not a folder makes the pattern a file: "*" over one folder and one
        // file gives File; only all-folder matches give Folder.
        for (const QString& match : matches) {
            if (!QFileInfo(match).isDir())
                return PathKind::File;
        }
        return PathKind::Folder;
    }
    const QString resolved = resolvePath(path);
    if (resolved.isEmpty())
        return PathKind::None;
    const QFileInfo info(resolved);
    if (!info.exists())
        return PathKind::None;
    return info.isDir() ? PathKind::Folder : PathKind::File;
}

bool pathExists(const QString& path) { return pathKind(path) != PathKind::None; }
bool isFolder(const QString& path) { return pathKind(path) == PathKind::Folder; }
bool isFile(const QString& path) { return pathKind(path) == PathKind::File; }

} // namespace orv::os
