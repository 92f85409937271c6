#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QCryptographicHash;

// A digest of a file's bytes from its start, taken as they are written, so that a later run can
// prove every byte before it adds to the file.
class WrittenDigest
{
public:
    WrittenDigest();
    ~WrittenDigest();
    WrittenDigest(WrittenDigest&& other) noexcept;
    WrittenDigest& operator=(WrittenDigest&& other) noexcept;

    // Nothing written.
    void reset();
    void add(const char* data, qsizetype length);
    // The bytes it covers.
    qint64 size() const { return m_size; }
    // The digest of those bytes as kept in a download list: the name of its method, their count
    // and the digest in hex, each ending in ":" but the last.
    QByteArray text() const;
    // The count of bytes a text covers; -1 when it is no such text (lists of older runs).
    static qint64 SizeOf(const QByteArray& text);
    // Starts again with the first size bytes of the file at path; false when the file holds fewer
    // or cannot be read, or when stop says so between reads.
    bool readFile(const QString& path, qint64 size, const std::function<bool()>& stop = {});

private:
    std::unique_ptr<QCryptographicHash> m_hash;
    qint64 m_size = 0;
};
