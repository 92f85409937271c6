#pragma once

#include "WrittenDigest.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Takes the digest of a file a transfer is writing, on a thread of its own that reads the bytes
// back behind the writer, so that the transfer never waits for it: the digest covers the bytes
// from the start up to where it has got, never beyond what the writer said is on disk.
class DigestFollower
{
public:
    DigestFollower() = default;
    ~DigestFollower();
    DigestFollower(const DigestFollower&) = delete;
    DigestFollower& operator=(const DigestFollower&) = delete;

    // Called on the follower's thread with the text of the digest each time it has caught up
    // with the bytes on disk.
    using CaughtUp = std::function<void(const QByteArray& text)>;

    // Follows the file at path, whose first bytes from covers (their digest); whatever it
    // followed before is dropped.
    void Start(const QString& path, WrittenDigest from, CaughtUp caughtUp = {});
    // The file holds size bytes, on disk, that may be read.
    void Written(qint64 size);
    // The text of the digest got so far (WrittenDigest::text).
    QByteArray Reached() const;
    // Waits until the digest covers size bytes, the file cannot be read that far, or timeoutMs
    // passed; then Reached().
    QByteArray WaitFor(qint64 size, int timeoutMs);
    // Ends the thread; Reached() stays.
    void Stop();

private:
    void Run(QString path, WrittenDigest digest, int generation, CaughtUp caughtUp);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
    int m_generation = 0;  // moves on with each Start and Stop: an older thread's work is dropped
    qint64 m_written = 0;  // the bytes the file holds on disk
    qint64 m_reached = 0;  // the bytes the digest covers
    bool m_failed = false; // the file could not be read that far
    QByteArray m_text;
};
