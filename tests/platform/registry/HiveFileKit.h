#pragma once

// Hive files as a test finds and damages them: the pages of the SQLite file, and a value's text
// as it lies in them (REG_SZ data is UTF-16LE, names are UTF-8).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace hivetest {

inline QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline int pageSize(const QByteArray& file)
{
    if (file.size() < 100)
        return 0;
    const int size = (uchar(file.at(16)) << 8) | uchar(file.at(17));
    return size == 1 ? 65536 : size;
}

// Pages are numbered from 1, as SQLite numbers them.
inline QByteArray page(const QByteArray& file, int number)
{
    const int size = pageSize(file);
    return file.mid(qsizetype(number - 1) * size, size);
}

// The first page after the first that holds needle and none of avoid; 0 when there is none.
inline int pageHolding(const QByteArray& file, const QByteArray& needle, const QList<QByteArray>& avoid = {})
{
    const int size = pageSize(file);
    for (int number = 2; size > 0 && qsizetype(number) * size <= file.size(); ++number) {
        const QByteArray bytes = page(file, number);
        if (!bytes.contains(needle))
            continue;
        bool clean = true;
        for (const QByteArray& other : avoid)
            clean = clean && !bytes.contains(other);
        if (clean)
            return number;
    }
    return 0;
}

// Overwrites one page in place (the file stays the same file) with bytes no page starts with.
inline bool damagePage(const QString& path, int number, int size)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(qint64(number - 1) * size)
        && file.write(QByteArray(size, char(0xA5))) == size;
}

// Overwrites one page in place with the given bytes (a whole page of them).
inline bool overwritePage(const QString& path, int number, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(qint64(number - 1) * bytes.size())
        && file.write(bytes) == bytes.size();
}

} // namespace hivetest
