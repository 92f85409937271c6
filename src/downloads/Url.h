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
    DOWNLOAD_STOPPED = 4, // only ever read from a list file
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
};

// The queue and the worker share records; the worker keeps its item alive while it works on it.
using CUrlPtr = std::shared_ptr<CUrl>;
