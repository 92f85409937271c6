#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QCryptographicHash;

// A digest of a file's bytes from its start, kept up to date as a transfer writes them, so that a
// later run can prove every byte before it adds to the file.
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
    // The digest of those bytes as kept in a download list: a name of its method, ":" and hex.
    QByteArray text() const;
    // Starts again with the first size bytes of the file at path; false when the file holds fewer
    // or cannot be read, or when stop says so between reads.
    bool readFile(const QString& path, qint64 size, const std::function<bool()>& stop = {});

private:
    std::unique_ptr<QCryptographicHash> m_hash;
    qint64 m_size = 0;
};
