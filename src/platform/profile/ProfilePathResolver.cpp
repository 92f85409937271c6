/*
 * Turns a Windows-style file name into an existing path on a case-sensitive file system. resolve
 * walks the path one component at a time and uses matchIgnoringCase only for components whose
 * exact spelling is missing.
 */
#include "ProfilePathResolver.h"

#include <QDir>
#include <QFileInfo>

namespace orvprofile {

QString ProfilePathResolver::resolve(const QString& fileName)
{
    QString path = fileName;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;

    const bool absolute = path.startsWith(u'/');
    // Empty components are dropped, so "a//b" resolves as "a/b", and a trailing separator is lost.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        const QString folder = resolved.isEmpty() ? QStringLiteral(".") : resolved;
        QString candidate = resolved;
        if (!candidate.isEmpty() && !candidate.endsWith(u'/'))
            candidate += u'/';
        // "." and ".." are kept as written, without a folder lookup.
        if (component == u"." || component == u".." || QFileInfo::exists(candidate + component)) {
            resolved = candidate + component;
            continue;
        }
        const QString match = matchIgnoringCase(folder, component);
        if (match.isEmpty()) {
            // Nothing further down can exist either: keep the rest as given.
            resolved = candidate + components.mid(i).join(u'/');
            break;
        }
        resolved = candidate + match;
    }
    return resolved;
}

QString ProfilePathResolver::matchIgnoringCase(const QString& folder, const QString& name)
{
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Entries are sorted by name, so when several differ only in case, the first in that order is
    // chosen.
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

} // namespace orvprofile
