#pragma once

#include "DigestFollower.h"
#include "DownloadLists.h"
#include "DownloadMessages.h"
#include "FtpTransferer.h"
#include "HttpDownloader.h"
#include "Url.h"

#include <QList>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace orv::inet { class Clock; }
class IDownloadWindow;
class QObject;
class QWidget;

// The last figures of the transfer in progress, for the Download Manager window.
// The window is told of progress at most this often (and for each new rate and the last block):
// five times a second keeps its figures moving while its thread, woken twice for each message
// (the message, then the repaint), wakes at most about 12 times a second.
inline constexpr quint64 kProgressPostIntervalMs = 200;
// How often a transfer's bytes on disk are vouched for in the item's mark (and so in the list):
// after a crash only those bytes are gone on from without asking.
inline constexpr quint64 kMarkIntervalMs = 1000;
// How long the end of a transfer that will be gone on from waits for the digest of its file to
// catch up with it (only a transfer faster than the digest leaves it behind).
inline constexpr int kDigestCatchUpMs = 2000;

struct DownloadProgress
{
    double rate = -1.0;       // bytes per millisecond; -1: unchanged since the last sample
    ULONGLONG bytesDone = 0;  // resume offset included
    ULONGLONG bytesTotal = 0;
    int secondsLeft = -1;     // -1: unknown or unchanged
    // The last sample of the item, kept between samples for the window to show: the next
    // blocks report "unchanged" long before the window reads the figures.
    double lastRate = -1.0;   // -1: none yet
    int lastSecondsLeft = -1; // -1: none yet
};

// The download engine: the queue of downloads and at most one worker thread that fetches them
// one after another over HTTP, HTTPS or FTP. The worker reports by posting messages to the
// registered window and to the notify window; it never touches a widget.
//
// The queue is guarded: the user-interface thread adds and removes records while the worker
// reads them. The worker keeps a handle on its own record, so removing other items never makes
// it finish or mark the wrong one.
class CDM : public CHttpDownloader, public CFTPTransferer
{
public:
    explicit CDM(orv::inet::Clock* clock = nullptr);
    ~CDM() override;

    // alreadyQueued, when given, tells whether a refusal was for an item the queue holds already:
    // the same address with the same login, into the same folder under the same name.
    bool AddDownload(QString url, QString name, QString folder, int state, bool askFolder, bool addToFolderList,
                     bool* alreadyQueued = nullptr);

    void StartQueue(int startIndex);
    void Stop();
    bool IsRunning() const { return m_bRunning.load(); }
    void WaitForWorker();
    bool AllCompleted() const;

    void SetNotifyWindow(QObject* window);
    void SetWindow(IDownloadWindow* window);

    void ClearQueue();
    void RemoveAt(int index);
    void RemoveAll();
    int GetCount() const;
    int GetState(int index) const;
    void SetState(int index, int state);
    int GetCurrentIndex() const;
    void SetCurrentIndex(int index);
    // A copy of the record at index, or null.
    CUrlPtr GetItem(int index) const;
    // Why the item's last transfer failed; empty when it did not.
    QString GetFailure(int index) const;
    // The item's file is gone (cleaned up): nothing there is the engine's own any more.
    void ForgetWrittenFile(int index);
    // An item taken out of the queue that was not completed: nothing will finish its file, so
    // what the engine wrote of it goes. A file the user put there or changed since stays, and so
    // does a completed download. False when such a file could not be deleted.
    bool DiscardUnfinishedFile(const CUrlPtr& removed);
    bool IsFtpItem() const { return m_bFtpItem.load(); }

    // The window's limit for the current item, in kilobytes per second; it counts only while
    // the setting UseSpeedLimit is on. User-interface thread.
    void SetSpeedLimit(double limit);
    DownloadProgress GetProgress() const;

    // The master list in the default download folder. It is also written again after every
    // change of the queue (ListChanged), so that a crash keeps what the window showed. Other
    // copies of the program share it: each write makes this copy's changes since it last read
    // or wrote the list in the list as it is then, so no copy's items are lost to another's.
    void SaveDownloadList();
    void LoadDownloadList();
    // The folder's list file was deleted with its files: when it is the master list, the queue
    // is written whole next time.
    void ListFileRemoved(const QString& folder);
    // Any thread: the queue changed; the master list is written again soon.
    void ListChanged();

protected:
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override;
    void OnWinInetError(UINT nID, DWORD dwError) override;
    void OnError(UINT nID, DWORD dwError) override;
    // Asks for the login in the system's login dialog, as the File Download dialog does.
    bool OnAuthFailure(DWORD& dwError) override;
    void OnBodyStart() override;
    virtual void ProcessQueue();

private:
    struct Question;

    // The record of a download to add: its safe file name and its folder (asked for when none is
    // known, or when askFolder and the setting say so); null when there is no name or the user
    // chose no folder.
    CUrlPtr MakeRecord(QString url, const QString& name, QString folder, int state, bool askFolder);
    // Appends the record; with refuseQueued, not when the queue holds the same item already.
    bool Enqueue(const CUrlPtr& record, bool addToFolderList, bool refuseQueued, bool* alreadyQueued);

    int FindFirstToDo(CUrlPtr& item) const;
    int TakeFirstPick(CUrlPtr& item);
    void SetFailure(const CUrlPtr& item, const QString& reason);
    int IndexOf(const CUrlPtr& item) const;
    void ResetRateStatistics();
    void ReadSpeedLimitSettings();
    void ApplySpeedLimit(double limit);
    bool AskToContinue(const QString& name);
    // Runs the question on the user-interface thread and waits for its answer (true), or for a
    // stop (false).
    bool Ask(const std::shared_ptr<Question>& question, std::function<void(QWidget* owner, Question&)> ask);
    void ReportLocalFileError(const QString& path, const QString& error);
    QString FailureReason(bool ftp);
    void MarkWrittenSoFar();
    DigestFollower::CaughtUp DigestCaughtUp(const CUrlPtr& item);
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void PostToNotifyWindow(UINT message);
    void ClearWindowFigures();
    IDownloadWindow* Window() const;
    QList<DownloadListEntry> QueueEntries() const;
    bool WriteMasterList(QString* path);
    void ReportListNotSaved(const QString& path);
    // Troubles that come together (a full disk fails the file and the list) are told in one
    // message: gathered on the user-interface thread, shown once the item that met them ended.
    void GatherReport(const QString& text);
    void ShowReportsLater();
    void ShowReports();

    orv::inet::Clock& m_clock;

    mutable QMutex m_queueLock; // the queue, the current item and its index
    QList<CUrlPtr> m_queue;
    CUrlPtr m_current;
    int m_nCurrentIndex = -1;

    mutable QMutex m_windowLock;
    IDownloadWindow* m_pWindow = nullptr;
    QPointer<QObject> m_windowTarget;
    QPointer<QObject> m_notifyWindow;

    std::thread m_worker;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStopRequested{false}; // Stop() before the worker got going
    std::atomic<bool> m_bFtpItem{false};
    // The speed-limit settings as the worker sees them, taken on the user-interface thread.
    std::atomic<bool> m_bUseSpeedLimit{false};
    std::atomic<double> m_dSpeedLimitSetting{0.0};
    std::set<CUrlPtr> m_declined; // worker only: answered No, or failed, in this run
    CUrlPtr m_firstPick;          // the item StartQueue was asked to begin with (queue lock)
    QString m_strLocalFileError;  // worker only: the current item's file could not be written
    QString m_strCurrentPath;     // worker only: the current item's local file
    // Worker only: when the bytes on disk were last vouched for; the first block after the
    // response is vouched for at once.
    quint64 m_nLastMarkTime = 0;
    bool m_bFirstBlockMarked = false;
    // Worker only: the digest of the current item's file, taken behind the transfer.
    DigestFollower m_follower;

    // Rate statistics, written by the worker (and by StartQueue before it starts).
    ULONGLONG m_nLastDone = 0;
    int m_nLastPercent = -1;
    // When the window was last told of progress: it is told at most once per
    // kProgressPostIntervalMs, so it never lags behind the transfer.
    quint64 m_nLastProgressPost = 0;
    bool m_bProgressPosted = false;
    quint64 m_nLastSampleTime = 0;
    double m_dKeptRate = -1.0;
    int m_nKeptSecondsLeft = -1;

    mutable QMutex m_progressLock;
    DownloadProgress m_progress;

    // Writing the list again after changes: held while a list is read, pending while a write
    // is on its way to the user-interface thread, failed since the last write failed.
    std::atomic<int> m_nListHold{0};
    // Moves on when the queue is cleared (the program's end): writes asked for before it are
    // dropped, so that an emptied queue never replaces the list saved at the close.
    std::atomic<int> m_nListGeneration{0};
    std::atomic<bool> m_bListSavePending{false};
    bool m_bListSaveFailed = false;
    // User-interface thread only: the master list as this copy last read or wrote it, and its path.
    QList<DownloadListEntry> m_listBase;
    QString m_listBasePath;
    // User-interface thread only: reports not yet told, a showing on its way, a message open.
    QStringList m_pendingReports;
    bool m_bReportsQueued = false;
    bool m_bReportShowing = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    // The "already exists" question waits for the user-interface thread, or for a stop.
    std::mutex m_askLock;
    std::condition_variable m_askChanged;
    bool m_bAskCancelled = false;
};

// The numeric value of a speed-limit text: its leading decimal number, 0 when there is none.
double SpeedLimitValue(const QString& text);

// The one download engine of the program.
extern CDM theDownloadManager;
