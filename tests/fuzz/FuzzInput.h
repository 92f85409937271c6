#pragma once

// What every fuzz target shares: the input as text, and as a file for readers that take a path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzinput {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// A private folder for the run, made once.
inline const QTemporaryDir& folder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Writes the input to a file of that folder; a new name each time, so no reader's cache of a
// file seen before answers for it.
inline QString asFile(const uint8_t* data, size_t size, const QString& name)
{
    static quint64 count = 0;
    const QString sub = folder().filePath(QString::number(++count));
    QDir().mkpath(sub);
    const QString path = sub + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes(data, size));
    return path;
}

inline void forget(const QString& path) { QDir(path.left(path.lastIndexOf(QLatin1Char('/')))).removeRecursively(); }

} // namespace fuzzinput
