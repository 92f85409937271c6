#include "GeneratedContent.h"

#include <QFile>
#include <QtEndian>

namespace orvtest {

namespace {
constexpr qint64 kBlockSize = 8;
constexpr qint64 kFileChunk = 1 << 20;

// splitmix64: cheap and well mixed.
quint64 blockValue(quint64 block)
{
    quint64 z = block + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}

QByteArray GeneratedContent::bytes(qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0)
        return {};
    QByteArray out(length, Qt::Uninitialized);
    char* dst = out.data();
    qint64 pos = offset;
    const qint64 end = offset + length;
    while (pos < end) {
        const qint64 block = pos / kBlockSize;
        char raw[kBlockSize];
        qToLittleEndian(blockValue(quint64(block)), raw);
        const qint64 from = pos - block * kBlockSize;
        const qint64 count = qMin(kBlockSize - from, end - pos);
        memcpy(dst, raw + from, size_t(count));
        dst += count;
        pos += count;
    }
    return out;
}

bool GeneratedContent::writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 pos = 0; pos < size; pos += kFileChunk) {
        const QByteArray chunk = bytes(pos, qMin(kFileChunk, size - pos));
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return file.flush();
}

QString GeneratedContent::checkFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    if (file.size() != size)
        return QStringLiteral("%1 has %2 bytes, expected %3").arg(path).arg(file.size()).arg(size);
    for (qint64 pos = 0; pos < size; pos += kFileChunk) {
        const QByteArray actual = file.read(qMin(kFileChunk, size - pos));
        const QByteArray expected = bytes(pos, actual.size());
        if (actual != expected) {
            qint64 at = 0;
            while (at < actual.size() && actual.at(at) == expected.at(at))
                ++at;
            return QStringLiteral("%1 differs at offset %2").arg(path).arg(pos + at);
        }
    }
    return {};
}

} // namespace orvtest
