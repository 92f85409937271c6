#include "Url.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
// The bytes at each end of a file that its digest covers.
constexpr qint64 kDigestSpan = 4096;

qint64 ModifiedMs(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

// The first and the last bytes of the file up to size, with size; empty when the file does not
// hold that many.
QByteArray DigestOf(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < size)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(size));
    const qint64 head = qMin(size, kDigestSpan);
    const qint64 tail = qMax(head, size - kDigestSpan);
    const QByteArray first = file.read(head);
    if (first.size() != head || !file.seek(tail))
        return QByteArray();
    const QByteArray last = file.read(size - tail);
    if (last.size() != size - tail)
        return QByteArray();
    hash.addData(first);
    hash.addData(last);
    return hash.result().toHex();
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

WrittenMark WrittenMark::WhileWriting(const QString& path, const QString& validator)
{
    WrittenMark mark;
    mark.known = true;
    mark.written = true;
    mark.writing = true;
    mark.validator = validator;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile()) {
        mark.size = info.size();
        mark.modified = ModifiedMs(info);
        mark.digest = DigestOf(path, mark.size);
    }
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
        // Cut off while it came in: the bytes the mark saw must be there as they were, and what
        // follows them can only have come after. Nothing seen, nothing there. A mark of an older
        // run carries no digest and proves nothing.
        if (size == 0)
            return info.size() == 0;
        return info.size() >= size && ModifiedMs(info) >= modified && !digest.isEmpty()
            && DigestOf(path, size) == digest;
    }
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
