#pragma once

#include <QString>

#include <atomic>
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

// One queued download. Address, name and folder are fixed once the record is queued; the
// state is written by the worker while the user-interface thread reads it.
class CUrl
{
public:
    QString m_strUrl;
    QString m_strName;   // local file name, one path component
    QString m_strFolder; // target folder, without trailing separator
    std::atomic<int> m_nState{DOWNLOAD_READY};
    // Why its last transfer failed; empty when it did not. Guarded by the engine's queue lock.
    QString m_strFailure;
};

// States in which the item's local file, when there is one, holds the start the engine itself
// fetched: the transfer resumes there without asking.
inline bool IsResumableState(int state)
{
    return state == DOWNLOAD_IN_PROGRESS || state == DOWNLOAD_PAUSED || state == DOWNLOAD_STOPPED;
}

// The queue and the worker share records; the worker keeps its item alive while it works on it.
using CUrlPtr = std::shared_ptr<CUrl>;
