/*
 * Records how a download left its file, so a later check can tell whether the file on disk is
 * still that download's: an ended transfer is matched by size and modification time, one still
 * being written by a digest of its first bytes.
 */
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

WrittenMark WrittenMark::OfFile(const QString& path, const QString& validator, const QByteArray& digest, qint64 total)
{
    WrittenMark mark;
    mark.known = true;
    const QFileInfo info(path);
    // The mark is then known but not written: no regular file was at path.
    if (!info.isFile())
        return mark;
    mark.written = true;
    mark.size = info.size();
    mark.modified = ModifiedMs(info);
    mark.validator = validator;
    mark.total = total;
    // A digest claiming more bytes than the file holds is dropped.
    if (WrittenDigest::SizeOf(digest) <= mark.size)
        mark.digest = digest;
    return mark;
}

WrittenMark WrittenMark::WhileWriting(const QString& path, const QString& validator, const QByteArray& digest,
                                      qint64 total)
{
    WrittenMark mark;
    mark.known = true;
    mark.written = true;
    mark.writing = true;
    mark.validator = validator;
    mark.total = total;
    // While writing, the size is what the digest covers; a negative coverage becomes 0.
    mark.size = qMax<qint64>(0, WrittenDigest::SizeOf(digest));
    mark.digest = digest;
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
    // Symbolic links are refused even when they lead to a regular file.
    if (!info.isFile() || info.isSymLink())
        return false;
    if (writing) {
        WrittenDigest proven;
        // A file still being written keeps changing, so only the digest can vouch for it.
        return ProvesFile(path, proven);
    }
    return info.size() == size && ModifiedMs(info) == modified;
}

bool WrittenMark::ProvesFile(const QString& path, WrittenDigest& proven, const std::function<bool()>& stop) const
{
    proven.reset();
    const qint64 covered = WrittenDigest::SizeOf(digest);
    if (!written || covered < 0)
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    // Cut off while it came in, the file may hold more than was vouched for, never less; an ended
    // transfer left its file at its size. Nothing vouched for and something there proves nothing.
    if (info.size() < covered || (covered == 0 && info.size() > 0) || (!writing && info.size() != size))
        return false;
    // Only the covered bytes are read; a stop that cuts the read short fails the proof.
    return proven.readFile(path, covered, stop) && proven.text() == digest;
}

QString DownloadStateName(int state)
{
    static const char* const names[kDownloadStateCount] = {
        "Ready for download", "In progress", "Completed", "Paused/Stopped", "Stopped",
    };
    // A state out of range gives an empty name.
    if (state < 0 || state >= kDownloadStateCount)
        return QString();
    return QString::fromLatin1(names[state]);
}
