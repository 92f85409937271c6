#pragma once

// Places the default support files from resources/support in the test's per-user folder, as
// setup does: folders made, files copied, the ".keep" placeholders left out.

#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace orvtest {

inline bool PlaceSupportFiles(const QString& target = TestEnvironment::instance()->appDataFolder())
{
    const QString source = TestEnvironment::sourceDir() + QStringLiteral("/resources/support");
    // Never into the support files themselves: the walk would take in what it makes.
    const QString sourceFolder = QFileInfo(source).canonicalFilePath();
    const QString targetFolder = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    if (!sourceFolder.isEmpty() && (targetFolder == sourceFolder || targetFolder.startsWith(sourceFolder + u'/')))
        return false;
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    if (!QDir().mkpath(target))
        return false;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(source).relativeFilePath(path);
        const QString destination = target + u'/' + relative;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(destination))
                return false;
        } else if (it.fileName() != QLatin1String(".keep")) {
            QFile::remove(destination);
            if (!QFile::copy(path, destination))
                return false;
        }
    }
    return true;
}

} // namespace orvtest
