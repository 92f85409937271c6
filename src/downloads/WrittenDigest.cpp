/*
 * Keeps a running Blake2b-256 hash of a file's bytes from its start, together with the count of
 * bytes fed in, so a stored text can later be checked against the file. add feeds bytes as they
 * are written, and text renders the method name, count and hex digest for storing. SizeOf reads
 * the count back out of such a text, and readFile rebuilds the hash from disk by resetting and
 * streaming the first size bytes.
 */
#include "WrittenDigest.h"

#include "platform/os/ReadableFiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <utility>

namespace {
// Strong, and among the fastest Qt offers.
constexpr QCryptographicHash::Algorithm kMethod = QCryptographicHash::Blake2b_256;
// The prefix of every text; SizeOf tests for it and skips it, so changing it makes every stored
// text read as foreign (-1).
constexpr char kMethodName[] = "blake2b-256:";
// Files are read in blocks of 1 MiB, so readFile holds at most one block at a time.
constexpr qint64 kReadBlock = 1 << 20;
} // namespace

WrittenDigest::WrittenDigest() : m_hash(std::make_unique<QCryptographicHash>(kMethod)) {}

WrittenDigest::~WrittenDigest() = default;

// The source gets a fresh empty hash rather than a null pointer, so reset, add and text still work
// on a moved-from object.
WrittenDigest::WrittenDigest(WrittenDigest&& other) noexcept
    : m_hash(std::exchange(other.m_hash, std::make_unique<QCryptographicHash>(kMethod))),
      m_size(std::exchange(other.m_size, 0))
{
}

WrittenDigest& WrittenDigest::operator=(WrittenDigest&& other) noexcept
{
    if (this != &other) {
        m_hash = std::exchange(other.m_hash, std::make_unique<QCryptographicHash>(kMethod));
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void WrittenDigest::reset()
{
    m_hash->reset();
    m_size = 0;
}

void WrittenDigest::add(const char* data, qsizetype length)
{
    // A zero or negative length changes neither the hash nor the count.
    if (length <= 0)
        return;
    m_hash->addData(QByteArrayView(data, length));
    m_size += length;
}

QByteArray WrittenDigest::text() const
{
    // The hash goes on after its result is taken.
    return QByteArray(kMethodName) + QByteArray::number(m_size) + ':' + m_hash->result().toHex();
}

qint64 WrittenDigest::SizeOf(const QByteArray& text)
{
    if (!text.startsWith(kMethodName))
        return -1;
    // sizeof counts the terminating zero, hence the minus one; "blake2b-256:42:ab…" leaves
    // "42:ab…", whose colon at index 2 gives 42.
    const QByteArray rest = text.mid(qsizetype(sizeof(kMethodName) - 1));
    const qsizetype colon = rest.indexOf(':');
    bool ok = false;
    // No colon or a colon at index 0 (an empty count) gives -1, as does a count that does not
    // parse or is negative.
    const qint64 size = colon > 0 ? rest.left(colon).toLongLong(&ok) : -1;
    return ok && size >= 0 ? size : -1;
}

bool WrittenDigest::readFile(const QString& path, qint64 size, const std::function<bool()>& stop)
{
    reset();
    QFile file(path);
    // A file shorter than size fails before any read; a longer one is fine, since only its first
    // size bytes are hashed.
    if (!orv::os::openForReading(file) || file.size() < size)
        return false;
    QByteArray block;
    while (m_size < size) {
        if (stop && stop())
            return false;
        block = file.read(qMin(kReadBlock, size - m_size));
        // An empty read (end of file or error) before size bytes leaves a partial digest and
        // returns false.
        if (block.isEmpty())
            return false;
        add(block.constData(), block.size());
    }
    return true;
}
