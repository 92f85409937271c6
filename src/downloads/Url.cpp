#include "Url.h"

#include "WrittenDigest.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

qint64 ModifiedMs(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

WrittenMark WrittenMark::OfFile(const QString& path, const QString& validator, const WrittenDigest& written,
                                qint64 total)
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
    mark.total = total;
    // A write that failed left fewer bytes than were given to the file: then none is proven.
    if (written.size() == mark.size)
        mark.digest = written.text();
    return mark;
}

WrittenMark WrittenMark::WhileWriting(const QString& path, const QString& validator, const WrittenDigest& written,
                                      qint64 total)
{
    WrittenMark mark;
    mark.known = true;
    mark.written = true;
    mark.writing = true;
    mark.validator = validator;
    mark.total = total;
    mark.size = written.size();
    mark.digest = written.text();
    const QFileInfo info(path);
    if (info.isFile())
        mark.modified = ModifiedMs(info);
    return mark;
}

bool WrittenMark::MatchesFile(const QString& path) const
{
    if (!written)
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    if (writing) {
        WrittenDigest proven;
        return ProvesFile(path, proven);
    }
    return info.size() == size && ModifiedMs(info) == modified;
}

bool WrittenMark::ProvesFile(const QString& path, WrittenDigest& proven, const std::function<bool()>& stop) const
{
    proven.reset();
    if (!written || digest.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    // Cut off while it came in, the file may hold more than was vouched for, never less; nothing
    // vouched for and something there proves nothing. An ended transfer left exactly its bytes.
    if (writing ? (info.size() < size || (size == 0 && info.size() > 0)) : info.size() != size)
        return false;
    return proven.readFile(path, size, stop) && proven.text() == digest;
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
