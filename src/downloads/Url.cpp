#include "Url.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// How far a file's time may lag the clock read just before it was written (the file system
// stamps with a coarse clock).
constexpr qint64 kFileClockSlackMs = 2000;

qint64 ModifiedMs(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}
} // namespace

WrittenMark WrittenMark::OfFile(const QString& path, const QString& validator)
{
    WrittenMark mark;
    mark.known = true;
    const QFileInfo info(path);
    if (!info.isFile())
        return mark;
    mark.written = true;
    mark.size = info.size();
    mark.modified = ModifiedMs(info);
    mark.validator = validator;
    return mark;
}

bool WrittenMark::MatchesFile(const QString& path) const
{
    if (!written)
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    if (writing) // cut off while it came in: what came after its start is its own too
        return info.size() >= size && ModifiedMs(info) >= modified - kFileClockSlackMs;
    return info.size() == size && ModifiedMs(info) == modified;
}

QString DownloadStateName(int state)
{
    static const char* const names[kDownloadStateCount] = {
        "Ready for download", "In progress", "Completed", "Paused/Stopped", "Stopped",
    };
    if (state < 0 || state >= kDownloadStateCount)
        return QString();
    return QString::fromLatin1(names[state]);
}
