#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

// Item states of a download.
enum DownloadState : int {
    DOWNLOAD_READY = 0,
    DOWNLOAD_IN_PROGRESS = 1,
    DOWNLOAD_COMPLETED = 2,
    DOWNLOAD_PAUSED = 3,
    DOWNLOAD_STOPPED = 4, // a transfer that failed, or one a restart interrupted
};

inline constexpr int kDownloadStateCount = 5;

// Display name of a state ("Ready for download"...); empty for a state outside 0 to 4.
QString DownloadStateName(int state);

class WrittenDigest;

// What this program knows of the bytes it wrote into an item's file: a transfer goes on in a file
// only when every byte of it is proven to be what it wrote, and asks the server for the rest only
// while the server's file is the same.
struct WrittenMark
{
    bool known = false;    // what follows is known; lists of older runs tell nothing of it
    bool written = false;  // this program wrote the file (or began to: see writing)
    bool writing = false;  // a transfer into it had begun and was not seen to end (a crash)
    qint64 size = 0;       // its size then; while writing, the bytes known to be on disk
    qint64 modified = 0;   // its modification time then (ms since the epoch)
    QString validator;     // the server's ETag or Last-Modified for those bytes; empty: none
    // The digest of the first bytes as this program wrote them (WrittenDigest::text, which says
    // how many): all of them while writing, up to size once the transfer ended. Empty or of
    // another form, as in lists of older runs: nothing is proven.
    QByteArray digest;
    qint64 total = -1;     // the size of the server's whole file those bytes are of; -1: unknown

    bool operator==(const WrittenMark&) const = default;

    // The mark of the file at path as it is now, carrying validator, the digest of its first
    // bytes and total. Not written when absent.
    static WrittenMark OfFile(const QString& path, const QString& validator, const QByteArray& digest, qint64 total);
    // The mark of a transfer going on into the file at path: the bytes digest covers are on disk.
    static WrittenMark WhileWriting(const QString& path, const QString& validator, const QByteArray& digest,
                                    qint64 total);
    // The file at path holds only bytes this program wrote under this mark. Cheap for a mark of an
    // ended transfer (its size and time); reads the bytes of one cut off while it came in.
    bool MatchesFile(const QString& path) const;
    // Every byte the digest covers is in the file at path as it was written, and the file is
    // still the one the mark saw; bytes that follow them are not vouched for. On true, proven
    // holds their digest. Stops (false) when stop says so.
    bool ProvesFile(const QString& path, WrittenDigest& proven, const std::function<bool()>& stop = {}) const;
};

// One queued download. Address, name and folder are fixed once the record is queued; the
// state is written by the worker while the user-interface thread reads it.
class CUrl
{
public:
    QString m_strUrl;      // shown and stored: an ftp address's password is never in it
    QString m_strPassword; // the password that address held; kept in memory only
    QString m_strName;   // local file name, one path component
    QString m_strFolder; // target folder, without trailing separator
    std::atomic<int> m_nState{DOWNLOAD_READY};
    // Why its last transfer failed; empty when it did not. Guarded by the engine's queue lock.
    QString m_strFailure;
    // The bytes of the local file that are the engine's own. Guarded by the engine's queue lock.
    WrittenMark m_mark;
};

// The queue and the worker share records; the worker keeps its item alive while it works on it.
using CUrlPtr = std::shared_ptr<CUrl>;
