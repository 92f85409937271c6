#include "PathNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orv::os {

namespace {

bool existsNoFollow(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The entry of the folder whose name equals the given one ignoring case; the first in
// sorted order when several do, so the answer does not depend on the directory's order.
QString findIgnoringCase(const QString& folder, const QString& name)
{
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot,
                                               QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

bool isPathLengthValid(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= kMaxPathBytes)
        return false;
    for (const QByteArray& part : native.split('/')) {
        if (part.size() > kMaxNameBytes)
            return false;
    }
    return true;
}

QString fromProgramPath(const QString& path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString resolvePath(const QString& path)
{
    const QString given = fromProgramPath(path);
    if (given.isEmpty() || !isPathLengthValid(given))
        return {};

    const bool absolute = given.startsWith(QLatin1Char('/'));
    const bool trailing = given.size() > 1 && given.endsWith(QLatin1Char('/'));
    const QStringList parts = given.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString current = absolute ? QStringLiteral("/") : QString();
    bool searching = true; // below a missing folder nothing can match
    for (const QString& part : parts) {
        QString name = part;
        if (searching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString exact = current + part;
            if (!existsNoFollow(exact)) {
                const QString found = findIgnoringCase(current, part);
                if (found.isEmpty())
                    searching = false;
                else
                    name = found;
            }
        }
        current += name;
        current += QLatin1Char('/');
    }
    if (current.size() > 1 && !trailing)
        current.chop(1);
    if (current.isEmpty())
        current = given;
    if (!isPathLengthValid(current))
        return {};
    return current;
}

bool isSafePathComponent(const QString& text)
{
    return !text.isEmpty() && safePathComponent(text) == text;
}

QString safePathComponent(const QString& text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // Every character takes at least one byte, so the name that fits is among the first
    // kMaxNameBytes + 1 characters: the cut below looks at no more, however long the text.
    if (name.size() > kMaxNameBytes + 1)
        name.truncate(kMaxNameBytes + 1);
    while (QFile::encodeName(name).size() > kMaxNameBytes)
        name.chop(1);
    // Chopping may split a surrogate pair; drop a dangling half.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    return name;
}

} // namespace orv::os
