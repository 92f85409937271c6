/*
 * Reads a file back behind its writer on a thread of its own and feeds the bytes to a
 * WrittenDigest. Written reports how far the file is on disk, Run reads up to that size in blocks
 * of at most 1 MiB, and WaitFor and Reached read back what has been covered. All state is shared
 * under m_lock, and m_changed wakes both sides. m_generation retires an old thread, and Start
 * always stops the previous one first.
 */
#include "DigestFollower.h"

#include "platform/os/ReadableFiles.h"

#include <QFile>

#include <chrono>

namespace {
constexpr qint64 kReadBlock = 1 << 20;
} // namespace

DigestFollower::~DigestFollower()
{
    Stop();
}

void DigestFollower::Start(const QString& path, WrittenDigest from, CaughtUp caughtUp)
{
    // The old thread is joined first, so only one Run works on these members, and the generation
    // it sees is the current one.
    Stop();
    std::lock_guard<std::mutex> lock(m_lock);
    m_written = from.size();
    m_reached = from.size();
    m_failed = false;
    m_text = from.text();
    m_thread = std::thread(&DigestFollower::Run, this, path, std::move(from), m_generation, std::move(caughtUp));
}

void DigestFollower::Written(qint64 size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A size at or below the known one is ignored, so a late report never shrinks m_written.
    if (size > m_written) {
        m_written = size;
        m_changed.notify_all();
    }
}

QByteArray DigestFollower::Reached() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_text;
}

QByteArray DigestFollower::WaitFor(qint64 size, int timeoutMs)
{
    Written(size);
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_reached >= size || m_failed || !m_thread.joinable(); });
    return m_text;
}

void DigestFollower::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_generation;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void DigestFollower::Run(QString path, WrittenDigest digest, int generation, CaughtUp caughtUp)
{
    QFile file(path);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return generation != m_generation || digest.size() < m_written; });
        if (generation != m_generation)
            return;
        const qint64 from = digest.size();
        // Example: with the digest at 0 and 3 MiB written, this reads 1 MiB, and the loop runs
        // three times.
        const qint64 count = qMin(kReadBlock, m_written - from);
        // The read happens without the lock, so Written and WaitFor never wait on the disk.
        lock.unlock();
        QByteArray block;
        if (file.isOpen() || orv::os::openForReading(file, nullptr, QIODevice::Unbuffered)) {
            if (file.seek(from))
                block = file.read(count);
        }
        if (!block.isEmpty())
            digest.add(block.constData(), block.size());
        const QByteArray text = digest.text();
        lock.lock();
        // A Start or Stop during the read drops what was read.
        if (generation != m_generation)
            return;
        if (block.isEmpty()) {
            // Cut short under it or unreadable: what was got stays, nothing more is tried.
            m_failed = true;
            m_changed.notify_all();
            return;
        }
        m_reached = digest.size();
        m_text = text;
        m_changed.notify_all();
        if (caughtUp && m_reached >= m_written) {
            // Told without the lock: the listener may take locks of its own. Stop() waits for it.
            lock.unlock();
            caughtUp(text);
            lock.lock();
        }
    }
}
