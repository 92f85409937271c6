#include "DownloadManager.h"

#include "DownloadLists.h"
#include "platform/os/SharedList.h"
#include "DownloadWindow.h"
#include "LoginPrompt.h"
#include "TransferText.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/inet/SpeedLimiter.h"
#include "platform/os/ReadableFiles.h"
#include "platform/os/UnaskedWindows.h"
#include "settings/FrameSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <cerrno>

CDM theDownloadManager;

namespace {

// Why a file could not be written, in the words the user knows.
QString WriteFailureText(DWORD error, const QString& reported)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("The disk is full.");
    case EFBIG: return QStringLiteral("The file is too large for the disk.");
    default: return reported;
    }
}

// One download twice: the same address with the same login (its password too) into the same file.
// Another password or another folder makes another item.
bool IsSameDownload(const CUrl& queued, const CUrl& added)
{
    return queued.m_strUrl == added.m_strUrl && queued.m_strPassword == added.m_strPassword
        && queued.m_strFolder == added.m_strFolder && queued.m_strName == added.m_strName;
}

QString AlreadyExistsText(const QString& name)
{
    return name + QStringLiteral(" already exists. This file could be overwritten.\nIt depends if remote server "
                                 "supports resumed downloads.\n\nDo you want to continue downloading this file?");
}

} // namespace

// One "already exists" question on its way to the user-interface thread and back.
struct CDM::Question
{
    int answer = IDNO;
    bool answered = false;
    bool abandoned = false;
    QString user;
    QString password;
};

CDM::CDM(orv::inet::Clock* clock)
    : m_clock(clock ? *clock : orv::inet::Clock::system())
{
    // A paused, stopped or failed item keeps what it got; the next run asks for the rest.
    CHttpDownloader::m_bKeepPartialFile = true;
}

CDM::~CDM()
{
    Stop();
    WaitForWorker();
}

// --- the queue --------------------------------------------------------------------------

bool CDM::AddDownload(QString url, QString name, QString folder, int state, bool askFolder, bool addToFolderList,
                      bool* alreadyQueued)
{
    if (alreadyQueued)
        *alreadyQueued = false;
    const CUrlPtr record = MakeRecord(std::move(url), name, std::move(folder), state, askFolder);
    return record && Enqueue(record, addToFolderList, true, alreadyQueued);
}

CUrlPtr CDM::MakeRecord(QString url, const QString& name, QString folder, int state, bool askFolder)
{
    const FrameSettings& settings = g_Settings;
    auto record = std::make_shared<CUrl>();
    // The window shows the address and the lists keep it: a password written into it is not.
    QString user;
    if (FtpLoginFromUrl(url, user, record->m_strPassword))
        url = FtpAddressWithoutPassword(url);
    record->m_strUrl = url;
    // The name becomes a file in the target folder: one safe path component, never a list file.
    record->m_strName = SafeDownloadName(name.isEmpty() ? NameFromUrl(url) : name);
    if (record->m_strName.isEmpty())
        return nullptr;
    if (folder.isEmpty())
        folder = settings.DownloadsFolder;
    if (folder.isEmpty() || (settings.DownloadsAskForFolder && askFolder)) {
        IDownloadWindow* window = Window();
        const QString chosen = BrowseForDownloadFolder(window ? window->DownloadWindow() : nullptr);
        if (chosen.isEmpty())
            return nullptr;
        folder = chosen;
        g_Settings.DownloadsFolder = chosen;
    }
    record->m_strFolder = StripTrailingSeparators(folder);
    record->m_nState = state;
    return record;
}

bool CDM::Enqueue(const CUrlPtr& record, bool addToFolderList, bool refuseQueued, bool* alreadyQueued)
{
    bool duplicate = false;
    bool appended = false;
    {
        QMutexLocker locker(&m_queueLock);
        if (refuseQueued) {
            for (const CUrlPtr& queued : std::as_const(m_queue)) {
                if (IsSameDownload(*queued, *record)) {
                    duplicate = true;
                    break;
                }
            }
        }
        if (!duplicate) {
            m_queue.append(record);
            // Under the lock: a running worker may take the record at once and mark it.
            if (addToFolderList)
                appended = AppendToFolderList(*record);
        }
    }
    // The default folder's list is the master list: the entry is in it as this copy wrote it.
    if (appended && !g_Settings.DownloadsFolder.isEmpty()) {
        const QString master = DownloadListPath(g_Settings.DownloadsFolder);
        if (QDir::cleanPath(DownloadListPath(record->m_strFolder)) == QDir::cleanPath(master)) {
            if (m_listBasePath != master) {
                m_listBase.clear();
                m_listBasePath = master;
            }
            m_listBase.append({record->m_strUrl, record->m_strName, record->m_strFolder, record->m_nState.load(),
                               record->m_mark});
        }
    }
    IDownloadWindow* window = Window();
    if (duplicate) {
        if (alreadyQueued)
            *alreadyQueued = true;
        if (g_Settings.DownloadsStart && window)
            window->Show(true);
        return false;
    }
    if (window)
        window->AddItem(*record);
    ListChanged();
    return true;
}

void CDM::ClearQueue()
{
    ++m_nListGeneration;
    QMutexLocker locker(&m_queueLock);
    m_queue.clear();
    m_nCurrentIndex = -1;
}

void CDM::RemoveAt(int index)
{
    bool current = false;
    {
        QMutexLocker locker(&m_queueLock);
        current = index == m_nCurrentIndex;
    }
    if (current && m_worker.joinable()) {
        // The worker's own item: end its transfer first so that the wait is short.
        if (IsRunning())
            Stop();
        WaitForWorker();
    }
    QMutexLocker locker(&m_queueLock);
    if (index < 0 || index >= m_queue.size())
        return;
    m_queue.removeAt(index);
    if (index < m_nCurrentIndex)
        --m_nCurrentIndex;
    else if (index == m_nCurrentIndex)
        m_nCurrentIndex = -1;
    locker.unlock();
    ListChanged();
}

void CDM::RemoveAll()
{
    if (IsRunning())
        Stop();
    WaitForWorker();
    ClearQueue();
    ListChanged();
}

int CDM::GetCount() const
{
    QMutexLocker locker(&m_queueLock);
    return int(m_queue.size());
}

int CDM::GetState(int index) const
{
    QMutexLocker locker(&m_queueLock);
    if (index < 0 || index >= m_queue.size())
        return -1;
    return m_queue.at(index)->m_nState.load();
}

void CDM::SetState(int index, int state)
{
    {
        QMutexLocker locker(&m_queueLock);
        if (index < 0 || index >= m_queue.size() || m_queue.at(index)->m_nState.exchange(state) == state)
            return;
    }
    ListChanged();
}

void CDM::ForgetWrittenFile(int index)
{
    QMutexLocker locker(&m_queueLock);
    if (index < 0 || index >= m_queue.size())
        return;
    WrittenMark none;
    none.known = true;
    m_queue.at(index)->m_mark = none;
}

bool CDM::DiscardUnfinishedFile(const CUrlPtr& removed)
{
    QString path;
    WrittenMark mark;
    {
        QMutexLocker locker(&m_queueLock);
        // Still queued, or still the worker's: not the caller's to discard.
        if (!removed || removed == m_current || m_queue.contains(removed)
            || removed->m_nState.load() == DOWNLOAD_COMPLETED)
            return true;
        path = removed->m_strFolder + u'/' + removed->m_strName;
        mark = removed->m_mark;
    }
    if (!mark.MatchesFile(path))
        return true;
    return QFile::remove(path);
}

CUrlPtr CDM::GetItem(int index) const
{
    QMutexLocker locker(&m_queueLock);
    if (index < 0 || index >= m_queue.size())
        return nullptr;
    return m_queue.at(index);
}

QString CDM::GetFailure(int index) const
{
    QMutexLocker locker(&m_queueLock);
    if (index < 0 || index >= m_queue.size())
        return QString();
    return m_queue.at(index)->m_strFailure;
}

void CDM::SetFailure(const CUrlPtr& item, const QString& reason)
{
    QMutexLocker locker(&m_queueLock);
    item->m_strFailure = reason;
}

int CDM::GetCurrentIndex() const
{
    QMutexLocker locker(&m_queueLock);
    return m_nCurrentIndex;
}

void CDM::SetCurrentIndex(int index)
{
    QMutexLocker locker(&m_queueLock);
    m_nCurrentIndex = index;
}

bool CDM::AllCompleted() const
{
    QMutexLocker locker(&m_queueLock);
    for (const CUrlPtr& item : m_queue) {
        if (item->m_nState.load() != DOWNLOAD_COMPLETED)
            return false;
    }
    return true;
}

int CDM::FindFirstToDo(CUrlPtr& item) const
{
    QMutexLocker locker(&m_queueLock);
    for (int i = 0; i < m_queue.size(); ++i) {
        const CUrlPtr& candidate = m_queue.at(i);
        if (candidate->m_nState.load() != DOWNLOAD_COMPLETED && !m_declined.count(candidate)) {
            item = candidate;
            return i;
        }
    }
    return -1;
}

// The item the run was asked to begin with, once, when it is still there and still to do.
int CDM::TakeFirstPick(CUrlPtr& item)
{
    QMutexLocker locker(&m_queueLock);
    CUrlPtr pick;
    pick.swap(m_firstPick);
    const int index = pick ? int(m_queue.indexOf(pick)) : -1;
    if (index < 0 || pick->m_nState.load() == DOWNLOAD_COMPLETED)
        return -1;
    item = pick;
    return index;
}

int CDM::IndexOf(const CUrlPtr& item) const
{
    QMutexLocker locker(&m_queueLock);
    return int(m_queue.indexOf(item));
}

// --- windows ----------------------------------------------------------------------------

void CDM::SetNotifyWindow(QObject* window)
{
    QMutexLocker locker(&m_windowLock);
    m_notifyWindow = window;
}

void CDM::SetWindow(IDownloadWindow* window)
{
    QMutexLocker locker(&m_windowLock);
    m_pWindow = window;
    m_windowTarget = window ? window->DownloadWindow() : nullptr;
}

IDownloadWindow* CDM::Window() const
{
    QMutexLocker locker(&m_windowLock);
    return m_pWindow;
}

void CDM::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    QMutexLocker locker(&m_windowLock);
    if (m_pWindow && m_windowTarget)
        PostMessage(m_windowTarget, message, wParam, lParam);
}

void CDM::PostToNotifyWindow(UINT message)
{
    QMutexLocker locker(&m_windowLock);
    if (m_notifyWindow)
        PostMessage(m_notifyWindow, message, 0, 0);
}

void CDM::ClearWindowFigures()
{
    // The window is served on its own thread; the worker does not wait for it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [this] {
            if (IDownloadWindow* window = Window())
                window->ClearFigures();
        }, Qt::QueuedConnection);
    }
}

bool CDM::AskToContinue(const QString& name)
{
    auto question = std::make_shared<Question>();
    const bool answered = Ask(question, [name](QWidget* owner, Question& asked) {
        asked.answer = MessageBox(owner, AlreadyExistsText(name), QStringLiteral("Orvella"), MB_YESNO | MB_ICONQUESTION);
    });
    return answered && question->answer == IDYES;
}

bool CDM::OnAuthFailure(DWORD& dwError)
{
    dwError = 0;
    const LoginQuestion login = QueryLoginQuestion();
    auto question = std::make_shared<Question>();
    question->user = login.proxy ? m_strProxyUserName : CHttpDownloader::m_strUserName;
    const bool answered = Ask(question, [login](QWidget* owner, Question& asked) {
        asked.answer = AskLogin(owner, login, asked.user, asked.password) ? IDOK : IDCANCEL;
    });
    if (!answered || question->answer != IDOK)
        return false;
    (login.proxy ? m_strProxyUserName : CHttpDownloader::m_strUserName) = question->user;
    (login.proxy ? m_strProxyPassword : CHttpDownloader::m_strPassword) = question->password;
    return true;
}

bool CDM::Ask(const std::shared_ptr<Question>& question, std::function<void(QWidget* owner, Question&)> ask)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, [this, question, ask] {
        {
            std::lock_guard<std::mutex> lock(m_askLock);
            if (question->abandoned)
                return;
        }
        IDownloadWindow* window = Window();
        // The worker asks whatever the user is doing then.
        const orv::os::UnaskedWork unasked;
        // A copy is filled in: the worker may stop waiting meanwhile.
        Question answer;
        answer.user = question->user;
        ask(window ? window->DownloadWindow() : nullptr, answer);
        std::lock_guard<std::mutex> lock(m_askLock);
        question->answer = answer.answer;
        question->user = answer.user;
        question->password = answer.password;
        question->answered = true;
        m_askChanged.notify_all();
    }, Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(m_askLock);
    m_askChanged.wait(lock, [&] { return question->answered || m_bAskCancelled; });
    if (!question->answered)
        question->abandoned = true;
    return question->answered;
}

// A file that cannot be written is the user's to know about (a missing or read-only folder);
// the failures of the network stay silent, as the window shows the item not completed.
void CDM::OnWinInetError(UINT nID, DWORD dwError)
{
    CHttpDownloader::OnWinInetError(nID, dwError);
    if (nID == IDS_ERR_OPEN_LOCAL || nID == IDS_ERR_SEEK_LOCAL)
        m_strLocalFileError = FormatStringId(nID, SystemErrorText(dwError));
}

void CDM::OnError(UINT nID, DWORD dwError)
{
    CFTPTransferer::OnError(nID, dwError);
    if (nID == IDS_ERR_OPEN_LOCAL_FTP || nID == IDS_ERR_SEEK_LOCAL)
        m_strLocalFileError = FormatStringId(nID, SystemErrorText(dwError));
}

// Why the current item's transfer failed: what happened to its file, else what the transfer
// reported, else why it ended without a report.
QString CDM::FailureReason(bool ftp)
{
    const DWORD writeError = ftp ? CFTPTransferer::LocalWriteError() : CHttpDownloader::LocalWriteError();
    if (writeError != 0)
        m_strLocalFileError =
            WriteFailureText(writeError, ftp ? CFTPTransferer::LastErrorText() : CHttpDownloader::LastErrorText());
    if (!m_strLocalFileError.isEmpty())
        return m_strLocalFileError;
    const QString reported = ftp ? CFTPTransferer::LastErrorText() : CHttpDownloader::LastErrorText();
    if (!reported.isEmpty())
        return reported;
    if (!ftp) {
        switch (CHttpDownloader::LastSilentEnd()) {
        case SilentEnd::InvalidAddress: return QStringLiteral("The address is not valid.");
        case SilentEnd::LoginRefused:
            return QueryStatusCode() == 407 ? QStringLiteral("The proxy asks for a login.")
                                            : QStringLiteral("The server asks for a login.");
        case SilentEnd::None: break;
        }
    }
    return QStringLiteral("The transfer did not complete.");
}

void CDM::ReportLocalFileError(const QString& path, const QString& error)
{
    // Told on the user-interface thread; the worker does not wait for the answer.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString text = QDir::toNativeSeparators(path) + QStringLiteral("\n\n") + error;
    std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(app, [this, alive, text] {
        if (!alive.expired())
            GatherReport(text);
    }, Qt::QueuedConnection);
}

void CDM::GatherReport(const QString& text)
{
    if (!m_pendingReports.contains(text))
        m_pendingReports.append(text);
}

// Any thread.
void CDM::ShowReportsLater()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(app, [this, alive] {
        if (alive.expired() || m_bReportsQueued)
            return;
        // After whatever the worker queued before: the item's own report comes first.
        m_bReportsQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive] {
            if (alive.expired())
                return;
            m_bReportsQueued = false;
            // What the worker met is told whatever the user is doing then.
            const orv::os::UnaskedWork unasked;
            ShowReports();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void CDM::ShowReports()
{
    // What comes while a message is open is told when it closes, not in a second box over it.
    if (m_bReportShowing)
        return;
    while (!m_pendingReports.isEmpty()) {
        const QString text = m_pendingReports.join(QStringLiteral("\n\n"));
        m_pendingReports.clear();
        IDownloadWindow* window = Window();
        std::weak_ptr<int> alive = m_alive;
        m_bReportShowing = true;
        MessageBox(window ? window->DownloadWindow() : nullptr, text, QStringLiteral("Orvella"),
                   MB_OK | MB_ICONEXCLAMATION);
        if (alive.expired())
            return;
        m_bReportShowing = false;
    }
}

// --- running the queue ------------------------------------------------------------------

void CDM::ResetRateStatistics()
{
    m_nLastDone = 0;
    m_nLastSampleTime = 0;
    m_nLastPercent = -1;
    m_bProgressPosted = false;
    m_dKeptRate = -1.0;
    m_nKeptSecondsLeft = -1;
}

void CDM::StartQueue(int startIndex)
{
    if (IsRunning())
        return; // the running worker's scan picks up everything still to do
    if (m_worker.joinable())
        m_worker.join(); // a stopped run that is still ending
    {
        QMutexLocker locker(&m_queueLock);
        m_nCurrentIndex = startIndex;
        m_firstPick = startIndex >= 0 && startIndex < m_queue.size() ? m_queue.at(startIndex) : nullptr;
    }
    ResetRateStatistics();
    // A stop after the previous run ended must not end this one.
    CHttpDownloader::ClearAbort();
    CFTPTransferer::ClearAbort();
    {
        std::lock_guard<std::mutex> lock(m_askLock);
        m_bAskCancelled = false;
    }
    m_bStopRequested = false;
    ReadSpeedLimitSettings();
    m_worker = std::thread([this] { ProcessQueue(); });
}

void CDM::Stop()
{
    m_bStopRequested = true;
    m_bRunning = false;
    if (!m_worker.joinable())
        return;
    Post(UM_DOWNLOAD_QUEUE_ENDED);
    CHttpDownloader::Abort();
    CFTPTransferer::Abort();
    std::lock_guard<std::mutex> lock(m_askLock);
    m_bAskCancelled = true;
    m_askChanged.notify_all();
}

void CDM::WaitForWorker()
{
    if (!m_worker.joinable())
        return;
    {
        // A question cannot be answered while the user-interface thread waits here.
        std::lock_guard<std::mutex> lock(m_askLock);
        m_bAskCancelled = true;
        m_askChanged.notify_all();
    }
    m_worker.join();
}

void CDM::ReadSpeedLimitSettings()
{
    m_bUseSpeedLimit = g_Settings.UseSpeedLimit != 0;
    m_dSpeedLimitSetting = SpeedLimitValue(g_Settings.SpeedLimit);
}

void CDM::SetSpeedLimit(double limit)
{
    ReadSpeedLimitSettings();
    ApplySpeedLimit(limit);
}

void CDM::ApplySpeedLimit(double limit)
{
    const double value = m_bUseSpeedLimit ? limit : 0.0;
    if (m_bFtpItem)
        CFTPTransferer::m_dSpeedLimit = value;
    else
        CHttpDownloader::m_dSpeedLimit = value;
}

DownloadProgress CDM::GetProgress() const
{
    QMutexLocker locker(&m_progressLock);
    return m_progress;
}

void CDM::ProcessQueue()
{
    if (GetCount() == 0)
        return;
    m_bRunning = !m_bStopRequested;
    m_declined.clear();
    Post(UM_DOWNLOAD_QUEUE_STARTED);
    ClearWindowFigures();

    for (;;) {
        CUrlPtr item;
        int index = TakeFirstPick(item);
        if (index < 0)
            index = FindFirstToDo(item);
        if (index < 0 || !m_bRunning)
            break;
        {
            QMutexLocker locker(&m_queueLock);
            m_current = item;
            m_nCurrentIndex = index;
        }
        ResetRateStatistics();
        CHttpDownloader::m_nResumeOffset = 0;
        const bool ftp = item->m_strUrl.startsWith(QLatin1String("ftp:"));
        m_bFtpItem = ftp;
        ApplySpeedLimit(m_dSpeedLimitSetting);

        const QString path = item->m_strFolder + u'/' + item->m_strName;
        m_strCurrentPath = path;
        m_bFirstBlockMarked = false;
        if (ftp) {
            CFTPTransferer::m_strHost = FtpHostFromUrl(item->m_strUrl);
            CFTPTransferer::m_nPort = TakeFtpPort(CFTPTransferer::m_strHost);
            CFTPTransferer::m_strRemotePath = FtpPathFromUrl(item->m_strUrl);
            // The login written into the address; without one, anonymous.
            FtpLoginFromUrl(item->m_strUrl, CFTPTransferer::m_strUserName, CFTPTransferer::m_strPassword);
            if (!item->m_strPassword.isEmpty())
                CFTPTransferer::m_strPassword = item->m_strPassword;
            CFTPTransferer::m_strLocalFile = path;
        } else {
            CHttpDownloader::m_strUrl = item->m_strUrl;
            CHttpDownloader::m_strLocalFile = path;
        }

        WrittenMark mark;
        {
            QMutexLocker locker(&m_queueLock);
            mark = item->m_mark;
        }
        bool own = false;
        WrittenDigest proven;
        QFile existing(path);
        if (orv::os::openForReading(existing)) {
            if (!ftp)
                CHttpDownloader::m_nResumeOffset = ULONGLONG(existing.size());
            existing.close();
            // Only bytes this program wrote, every one of them proven, are gone on from without
            // asking, whatever the item's state says: the user may have changed the file or put
            // one of their own under that name, and a crash may have lost blocks of it.
            own = mark.ProvesFile(path, proven, [this] { return !m_bRunning; });
            if (!m_bRunning)
                break;
            if (own && !ftp) {
                // What followed the proven bytes is not known to be the server's: it comes again.
                CHttpDownloader::m_nResumeOffset = ULONGLONG(proven.size());
            }
            // Named with its folder: items of one name may go to several folders.
            if (!own && !AskToContinue(QDir::toNativeSeparators(path))) {
                if (!m_bRunning)
                    break;
                // Passed over for the rest of this run.
                m_declined.insert(item);
                const int at = IndexOf(item);
                if (at >= 0)
                    Post(UM_DOWNLOAD_ITEM_STATE, WPARAM(at), LPARAM(item->m_nState.load()));
                continue;
            }
        }
        // A server's validator and size vouch only for the bytes they were given for.
        CHttpDownloader::m_strIfRange = own ? mark.validator : QString();
        CHttpDownloader::m_nKnownTotal = own ? mark.total : -1;

        // Marked before the first byte, so that a crash leaves the file known as the item's own:
        // its proven bytes when the transfer goes on in it, none when it starts from nothing (an
        // FTP transfer cuts its file) or from bytes the user let it go on from, which the digest
        // takes in behind the transfer.
        {
            if (ftp || !own || CHttpDownloader::m_nResumeOffset == 0)
                proven.reset();
            const WrittenMark start = WrittenMark::WhileWriting(path, CHttpDownloader::m_strIfRange, proven.text(),
                                                                CHttpDownloader::m_nKnownTotal);
            QMutexLocker locker(&m_queueLock);
            item->m_mark = start;
        }
        m_follower.Start(path, std::move(proven), DigestCaughtUp(item));
        if (!ftp)
            m_follower.Written(qint64(CHttpDownloader::m_nResumeOffset));
        ListChanged();

        m_strLocalFileError.clear();
        SetFailure(item, QString());
        const bool ok = ftp ? CFTPTransferer::Transfer() : CHttpDownloader::Download();
        {
            // A file that will be gone on from needs its digest: the reading behind the transfer
            // is given a moment to catch up, and covers less of it when it cannot.
            const bool completed = ok && m_bRunning;
            const QByteArray digest =
                completed ? QByteArray() : m_follower.WaitFor(QFileInfo(path).size(), kDigestCatchUpMs);
            m_follower.Stop();
            const WrittenMark end = WrittenMark::OfFile(path, ftp ? QString() : CHttpDownloader::m_strValidator, digest,
                                                        ftp ? -1 : CHttpDownloader::m_nTotal);
            QMutexLocker locker(&m_queueLock);
            item->m_mark = end;
        }
        ListChanged();
        if (!m_bRunning)
            break; // stopped: the item keeps its state and what it got
        if (!ok) {
            const QString reason = FailureReason(ftp);
            if (!m_strLocalFileError.isEmpty())
                ReportLocalFileError(path, m_strLocalFileError);
            // A failed item says why, keeps what it got, and the run goes on with the others.
            SetFailure(item, reason);
            item->m_nState = DOWNLOAD_STOPPED;
            m_declined.insert(item);
            const int at = IndexOf(item);
            if (at >= 0)
                Post(UM_DOWNLOAD_ITEM_STATE, WPARAM(at), LPARAM(DOWNLOAD_STOPPED));
            ListChanged();
            ShowReportsLater();
            continue;
        }
        item->m_nState = DOWNLOAD_COMPLETED;
        const int at = IndexOf(item);
        if (at >= 0)
            Post(UM_DOWNLOAD_ITEM_STATE, WPARAM(at), LPARAM(DOWNLOAD_COMPLETED));
        ListChanged();
    }

    ShowReportsLater();
    Post(UM_DOWNLOAD_QUEUE_ENDED);
    CHttpDownloader::ClearAbort();
    CFTPTransferer::ClearAbort();
    {
        QMutexLocker locker(&m_queueLock);
        m_current.reset();
    }
    m_bRunning = false;
    PostToNotifyWindow(UM_DOWNLOAD_QUEUE_ENDED);
}

// Worker: the bytes written so far are put on disk and vouched for in the item's mark, with the
// server's validator, and the list follows.
void CDM::MarkWrittenSoFar()
{
    CUrlPtr item;
    {
        QMutexLocker locker(&m_queueLock);
        item = m_current;
    }
    const bool ftp = m_bFtpItem;
    if (!item || !(ftp ? CFTPTransferer::FlushLocalFile() : CHttpDownloader::FlushLocalFile()))
        return;
    m_follower.Written(QFileInfo(m_strCurrentPath).size());
    {
        // The digest is taken under the lock its listener takes, so that neither puts back an
        // older one than the other.
        QMutexLocker locker(&m_queueLock);
        item->m_mark = WrittenMark::WhileWriting(m_strCurrentPath, ftp ? QString() : CHttpDownloader::m_strValidator,
                                                 m_follower.Reached(), ftp ? -1 : CHttpDownloader::m_nTotal);
    }
    ListChanged();
}

// The digest caught up with the file while the transfer went on (or waits for the server): the
// item's mark vouches for those bytes, and the list follows.
DigestFollower::CaughtUp CDM::DigestCaughtUp(const CUrlPtr& item)
{
    return [this, item](const QByteArray& text) {
        if (!item)
            return;
        {
            QMutexLocker locker(&m_queueLock);
            if (!item->m_mark.writing || WrittenDigest::SizeOf(text) <= item->m_mark.size)
                return;
            item->m_mark.digest = text;
            item->m_mark.size = WrittenDigest::SizeOf(text);
        }
        ListChanged();
    };
}

void CDM::OnBodyStart()
{
    // A file rewound for the whole file is followed again from its start.
    if (CHttpDownloader::m_nResumeOffset == 0) {
        CUrlPtr item;
        {
            QMutexLocker locker(&m_queueLock);
            item = m_current;
        }
        m_follower.Start(m_strCurrentPath, WrittenDigest(), DigestCaughtUp(item));
    }
    // The response's validator is kept before its first byte: a crash from here on resumes with it.
    m_bFirstBlockMarked = false;
    MarkWrittenSoFar();
}

void CDM::OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total)
{
    const quint64 now = m_clock.nowMs();
    if (done > 0 && (!m_bFirstBlockMarked || now - m_nLastMarkTime >= kMarkIntervalMs)) {
        m_bFirstBlockMarked = true;
        m_nLastMarkTime = now;
        MarkWrittenSoFar();
    }
    if (!Window())
        return;
    double rate = -1.0;
    int secondsLeft = -1;
    if (m_nLastPercent == -1)
        m_nLastSampleTime = now;
    const ULONGLONG offset = m_bFtpItem ? 0 : CHttpDownloader::m_nResumeOffset;
    if (totalKnown) {
        // An empty file is complete; nothing is divided by its size.
        m_nLastPercent = total == 0 ? 100 : int(qMin<ULONGLONG>((offset + done) * 100 / total, 100));
    }
    const quint64 elapsed = now - m_nLastSampleTime;
    if (elapsed > 1000) {
        rate = double(done - m_nLastDone) / double(elapsed);
        m_nLastSampleTime = now;
        m_nLastDone = done;
        if (totalKnown && done != 0 && rate > 0.0) {
            const ULONGLONG remaining = total > offset + done ? total - offset - done : 0;
            secondsLeft = int(double(remaining) / 1024.0 / rate);
        }
        m_dKeptRate = rate;
        m_nKeptSecondsLeft = secondsLeft;
        CUrlPtr current;
        int index = -1;
        {
            QMutexLocker locker(&m_queueLock);
            current = m_current;
            index = m_nCurrentIndex;
        }
        Post(UM_DOWNLOAD_ITEM_STARTED, WPARAM(index));
        if (current)
            current->m_nState = DOWNLOAD_IN_PROGRESS;
    }
    if (totalKnown) {
        {
            QMutexLocker locker(&m_progressLock);
            m_progress = {rate, offset + done, total, secondsLeft, m_dKeptRate, m_nKeptSecondsLeft};
        }
        // A message per block (a million per GiB) left the window seconds behind and slowed the
        // transfer: the figures are kept current, the window is told when it is due, for each
        // new rate and for the last block.
        const bool lastBlock = offset + done >= total;
        if (!m_bProgressPosted || rate >= 0.0 || lastBlock || now - m_nLastProgressPost >= kProgressPostIntervalMs) {
            m_bProgressPosted = true;
            m_nLastProgressPost = now;
            Post(UM_DOWNLOAD_PROGRESS);
        }
    }
}

// --- the master list --------------------------------------------------------------------

QList<DownloadListEntry> CDM::QueueEntries() const
{
    QList<DownloadListEntry> entries;
    QMutexLocker locker(&m_queueLock);
    for (const CUrlPtr& item : std::as_const(m_queue))
        entries.append({item->m_strUrl, item->m_strName, item->m_strFolder, item->m_nState.load(), item->m_mark});
    return entries;
}

bool CDM::WriteMasterList(QString* path)
{
    const QString folder = g_Settings.DownloadsFolder;
    if (folder.isEmpty())
        return true;
    const QList<DownloadListEntry> entries = QueueEntries();
    *path = DownloadListPath(folder);
    // Other copies queue into the same list: what they added, changed or removed since this copy
    // last read or wrote it stays, and this copy's own changes are made in it. A list that
    // cannot be read is not written over.
    const orv::os::SharedListLock lock(*path);
    if (!IsDownloadListReadable(*path))
        return false;
    const QList<DownloadListEntry> base = m_listBasePath == *path ? m_listBase : QList<DownloadListEntry>();
    const QList<DownloadListEntry> theirs = ReadDownloadList(*path);
    const QList<DownloadListEntry> merged = orv::os::mergeListChange(base, entries, theirs, DownloadListKey);
    // The old list stays when this fails; the queue of this run would be gone at the next start.
    if (merged != theirs && !WriteDownloadList(*path, merged))
        return false;
    m_listBase = entries;
    m_listBasePath = *path;
    return true;
}

void CDM::ListFileRemoved(const QString& folder)
{
    // Nothing of what this copy wrote is in the list now: the next write puts the whole queue.
    if (!folder.isEmpty() && QDir::cleanPath(DownloadListPath(folder)) == QDir::cleanPath(m_listBasePath))
        m_listBase.clear();
}

void CDM::ReportListNotSaved(const QString& path)
{
    GatherReport(QStringLiteral("The list of downloads could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)));
}

void CDM::SaveDownloadList()
{
    QString path;
    m_bListSaveFailed = !WriteMasterList(&path);
    if (m_bListSaveFailed) {
        ReportListNotSaved(path);
        ShowReports();
    }
}

// Any thread. The list on disk follows the queue, so that a crash loses nothing the window
// showed: it is written again on the user-interface thread, once for changes that come together.
void CDM::ListChanged()
{
    if (m_nListHold > 0 || m_bListSavePending.exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        m_bListSavePending = false;
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    const int generation = m_nListGeneration.load();
    QMetaObject::invokeMethod(app, [this, alive, generation] {
        if (alive.expired())
            return;
        m_bListSavePending = false;
        if (generation != m_nListGeneration.load())
            return;
        QString path;
        const bool failedBefore = m_bListSaveFailed;
        m_bListSaveFailed = !WriteMasterList(&path);
        // Told once, not at every change while the folder stays unwritable; during a run, when
        // the item ends, with what else its disk did.
        if (m_bListSaveFailed && !failedBefore) {
            ReportListNotSaved(path);
            if (!m_bRunning)
                ShowReportsLater();
        }
    }, Qt::QueuedConnection);
}

void CDM::LoadDownloadList()
{
    ClearQueue();
    const QString folder = g_Settings.DownloadsFolder;
    if (folder.isEmpty())
        return; // the first start: there is no download folder yet, so no list
    ++m_nListHold; // the list is read, not changed
    const QString path = DownloadListPath(folder);
    QStringList notTaken;
    const QList<DownloadListEntry> read = ReadDownloadList(path);
    QList<DownloadListEntry> notTakenEntries;
    for (const DownloadListEntry& entry : read) {
        // An item that was in progress when the program ended is not any more: it shows as
        // stopped and resumes from its file.
        const int state = entry.state == DOWNLOAD_IN_PROGRESS || entry.mark.writing ? DOWNLOAD_STOPPED : entry.state;
        const CUrlPtr record = MakeRecord(entry.url, entry.name, entry.folder, state, false);
        if (!record) {
            notTaken.append(entry.url);
            notTakenEntries.append(entry);
            continue;
        }
        record->m_mark = entry.mark;
        // Every item the list holds comes back, also one that reads like another: the two may
        // have differed by the passwords the list does not keep.
        Enqueue(record, false, false, nullptr);
    }
    --m_nListHold;
    // The queue as read is this copy's image of the list: what it changes from here on goes into
    // the list as other copies leave it. An entry it could not take is told once and goes with
    // its next write, as that write would have left it out.
    m_listBase = QueueEntries() + notTakenEntries;
    m_listBasePath = path;
    if (!notTaken.isEmpty()) {
        GatherReport(QStringLiteral("These downloads of the list \"%1\" could not be taken into the Download Manager "
                                    "(no file name, or no folder chosen for them):\n%2")
                         .arg(QDir::toNativeSeparators(path), notTaken.join(u'\n')));
        ShowReportsLater();
    }
}

double SpeedLimitValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}
