/*
 * Runs a CHttpDownloader on a worker thread of its own and shows its progress in a modal dialog.
 * DoModal runs Prepare (replace question, address check, file name) before the window shows;
 * OnInitDialog then starts the worker, which calls Download and ends with a queued OnTransferDone
 * that joins it and closes the dialog. The worker never touches widgets: status, progress and
 * errors are posted through Report in the order they happen, while login and certificate questions
 * block the worker until the user-interface thread answers. Cancel and close only abort; the
 * dialog ends when the worker's last report arrives.
 */
#include "HttpDownloadDlg.h"

#include "LoginPrompt.h"
#include "TransferAnimation.h"
#include "TransferFigures.h"
#include "TransferText.h"

#include "platform/framework/StringTable.h"
#include "platform/os/UnaskedWindows.h"

#include "ui_124.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int IDC_ANIMATION = 1000;
constexpr int IDC_STATUS = 1068;
constexpr int IDC_FILE_FROM = 733;
constexpr int IDC_PROGRESS = 50074;
constexpr int IDC_TIME_LEFT = 1004;
constexpr int IDC_RATE = 1005;
constexpr UINT IDS_CONNECTED = 49100;
constexpr UINT IDS_RESOLVING = 49101;
constexpr UINT IDS_RESOLVED = 49102;
constexpr UINT IDS_CONNECTING = 49103;
constexpr UINT IDS_REDIRECTING = 49104;
constexpr UINT IDS_PERCENT_COMPLETED = 49112;
constexpr UINT IDS_TIME_COPIED = 49123;
constexpr UINT IDS_REPLACE = 49126;
constexpr UINT IDS_FILE_FROM = 49130;

} // namespace

CHttpDownloadDlg::CHttpDownloadDlg(QWidget* parent) : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog124>, parent)
{
    m_loginPrompt = [this](const LoginQuestion& question, QString& user, QString& password) {
        return AskLogin(this, question, user, password);
    };
    m_certificatePrompt = [this](const QString& server, ClientCertificate& certificate) {
        return AskClientCertificate(this, server, certificate);
    };
}

CHttpDownloadDlg::~CHttpDownloadDlg()
{
    // The worker calls into this object, so it is aborted and joined before any member goes away.
    if (m_thread.joinable()) {
        Abort();
        m_thread.join();
    }
}

bool CHttpDownloadDlg::Prepare()
{
    m_strError.clear();
    m_nLastPercent = -1;
    m_nLastDone = 0;
    // Only a fresh download replaces a file; a resume (offset above 0) appends to it without
    // asking.
    if (QFileInfo::exists(m_strLocalFile) && m_nResumeOffset == 0 && m_bPromptOverwrite) {
        if (::MessageBox(parentWidget(), FormatStringIds(IDS_REPLACE, m_strLocalFile), QString(), MB_YESNO) != IDYES)
            return false;
    }
    QUrl url(m_strUrl, QUrl::StrictMode);
    if (url.host().isEmpty()) {
        url = QUrl(QStringLiteral("http://") + m_strUrl, QUrl::StrictMode);
        if (url.host().isEmpty())
            return false;
    }
    // The name is the last path segment, percent-decoded: "/dir/a%20b.zip" gives "a b.zip"; a path
    // of "/" or "" is taken as it stands.
    const QString object = url.path(QUrl::FullyEncoded);
    if (object.size() > 1) {
        qsizetype at = object.lastIndexOf(u'/');
        if (at < 0)
            at = object.lastIndexOf(u'\\');
        m_strFileName = QUrl::fromPercentEncoding(object.mid(at + 1).toUtf8());
    } else {
        m_strFileName = object;
    }
    SetDlgItemText(IDC_FILE_FROM, FormatStringIds(IDS_FILE_FROM, m_strFileName, url.host()));
    return true;
}

INT_PTR CHttpDownloadDlg::DoModal()
{
    if (!Prepare())
        return IDCANCEL;
    // Only a prepared dialog starts a worker in OnInitDialog; one shown another way stays idle.
    m_bPrepared = true;
    return CDialog::DoModal();
}

BOOL CHttpDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_ANIMATION)))
        m_pAnimation = new CTransferAnimation(label);
    if (!m_bPrepared)
        return TRUE;
    if (m_pAnimation)
        m_pAnimation->Play();
    // OnProgress measures its times from here.
    m_clock.start();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // A worker that cannot be started ends the dialog from the event loop, once the dialog is
        // running.
        QTimer::singleShot(0, this, [this] { EndDialog(IDCANCEL); });
    }
    return TRUE;
}

void CHttpDownloadDlg::Run()
{
    Download();
    // The pass phrase was for this transfer only.
    m_pClientCert.reset();
    // Queued after every report the transfer made, so OnTransferDone sees the final m_strError.
    Report([this] { OnTransferDone(); });
}

void CHttpDownloadDlg::Report(std::function<void()> step)
{
    // The transfer's steps come whatever the user is doing then: what they open opens by itself.
    QMetaObject::invokeMethod(
        this,
        [step = std::move(step)] {
            const orv::os::UnaskedWork unasked;
            step();
        },
        Qt::QueuedConnection);
}

void CHttpDownloadDlg::OnTransferDone()
{
    // Set first, so a cancel or close after this point closes the dialog directly.
    m_bFinished = true;
    if (m_pAnimation)
        m_pAnimation->Stop();
    // The worker has posted its last report and only has to return from Run.
    if (m_thread.joinable())
        m_thread.join();
    // An abort wins over an error, and an error over success: only a clean transfer returns IDOK.
    if (IsAborted()) {
        EndDialog(IDCANCEL);
        return;
    }
    if (!m_strError.isEmpty()) {
        ::MessageBox(this, m_strError, QString(), MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    if (m_bOpenWhenDone && OpensWhenDone(m_strLocalFile))
        OpenDownloadedFile(m_strLocalFile);
    EndDialog(IDOK);
}

bool CHttpDownloadDlg::OpensWhenDone(const QString& localFile)
{
    // Compared by case: "SETUP.EXE" is not opened, nor is any extension of other than three
    // letters.
    const QString tail = localFile.right(4);
    return tail == QLatin1String(".exe") || tail == QLatin1String(".zip") || tail == QLatin1String(".rar")
        || tail == QLatin1String(".arj");
}

void CHttpDownloadDlg::OnCancel()
{
    // With no worker left there is nothing to wait for; otherwise the abort's done report ends the
    // dialog.
    if (m_bFinished || !m_thread.joinable()) {
        CDialog::OnCancel();
        return;
    }
    // The dialog stays until the worker has ended.
    Abort();
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->setEnabled(false);
    SetDlgItemText(IDC_STATUS, ResString(IDS_ABORTING));
}

void CHttpDownloadDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window while the worker runs is turned into a cancel.
    if (!m_bFinished && m_thread.joinable()) {
        event->ignore();
        OnCancel();
        return;
    }
    CDialog::closeEvent(event);
}

void CHttpDownloadDlg::OnStatusCallback(DWORD dwInternetStatus, const QString& information)
{
    UINT id = 0;
    switch (orv::inet::TransferStatus(dwInternetStatus)) {
    case orv::inet::TransferStatus::ResolvingName: id = IDS_RESOLVING; break;
    case orv::inet::TransferStatus::NameResolved: id = IDS_RESOLVED; break;
    case orv::inet::TransferStatus::ConnectingToServer: id = IDS_CONNECTING; break;
    case orv::inet::TransferStatus::ConnectedToServer: id = IDS_CONNECTED; break;
    case orv::inet::TransferStatus::Redirect: id = IDS_REDIRECTING; break;
    }
    // Any other status leaves id at 0 and changes nothing shown.
    if (id)
        SetStatusFmt(id, information);
}

void CHttpDownloadDlg::OnWinInetError(UINT nID, DWORD dwError)
{
    CHttpDownloader::OnWinInetError(nID, dwError);
    // The base class wrote the text on the worker thread; a copy goes to m_strError on the
    // user-interface thread, where OnTransferDone reads it.
    const QString text = m_strLastError;
    Report([this, text] { m_strError = text; });
}

void CHttpDownloadDlg::OnHttpError(UINT nID, DWORD dwCode)
{
    CHttpDownloader::OnHttpError(nID, dwCode);
    const QString text = m_strLastError;
    Report([this, text] { m_strError = text; });
}

bool CHttpDownloadDlg::OnAuthFailure(DWORD& dwError)
{
    // The worker waits while the user-interface thread asks.
    bool accepted = false;
    // A proxy's challenge (407) is answered with the proxy's credentials, a server's (401) with
    // the server's: the login given for one never reaches the other.
    const LoginQuestion question = QueryLoginQuestion();
    const bool proxy = question.proxy;
    QString user = proxy ? m_strProxyUserName : m_strUserName;
    QString password;
    // Blocking: this must run on the worker thread, and the captures by reference stay valid
    // because this frame waits for the answer.
    QMetaObject::invokeMethod(
        this,
        [&] {
            const orv::os::UnaskedWork unasked;
            accepted = m_loginPrompt && m_loginPrompt(question, user, password);
        },
        Qt::BlockingQueuedConnection);
    if (!accepted || IsAborted()) {
        const QString text = ResString(IDS_ABORTING);
        Report([this, text] { m_strError = text; });
        // A code of 0 makes Download end without a system error text; the aborting text set here
        // is what the dialog shows.
        dwError = 0;
        return false;
    }
    (proxy ? m_strProxyUserName : m_strUserName) = user;
    (proxy ? m_strProxyPassword : m_strPassword) = password;
    return true;
}

bool CHttpDownloadDlg::SetClientCertificate()
{
    // The worker waits while the user-interface thread asks; a cancelled question ends the
    // transfer with the request's error, which says that a certificate was asked for.
    // The server that asked, where redirections led.
    const QUrl address(AskingAddress());
    const QString server = address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                            | QUrl::RemoveFragment).toDisplayString();
    ClientCertificate certificate;
    bool given = false;
    QMetaObject::invokeMethod(
        this,
        [&] {
            const orv::os::UnaskedWork unasked;
            given = m_certificatePrompt && m_certificatePrompt(server, certificate);
        },
        Qt::BlockingQueuedConnection);
    if (!given || IsAborted())
        return false;
    // Kept for the retry in DownloadBody; Run drops it when the transfer ends.
    m_pClientCert = std::make_shared<const ClientCertificate>(std::move(certificate));
    return true;
}

void CHttpDownloadDlg::SetStatus(const QString& text)
{
    Report([this, text] { SetDlgItemText(IDC_STATUS, text); });
}

void CHttpDownloadDlg::OnContentLength(ULONGLONG)
{
    Report([this] {
        if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS)))
            bar->setRange(0, 100);
    });
}

void CHttpDownloadDlg::OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total)
{
    const qint64 now = m_clock.elapsed();
    // The first call of a transfer fixes the start of the rate and time-left samples.
    if (m_nLastPercent == -1)
        m_nStart = m_nLastSample = now;
    // A known total of 0 is an empty file: it is whole.
    if (totalKnown) {
        // The offset counts as done: offset 1000, done 500, total 3000 gives 1500*100/3000 = 50;
        // rounding down and the cap keep it at 100 or less.
        const int percent = total == 0 ? 100 : int(qMin<ULONGLONG>(100, (m_nResumeOffset + done) * 100 / total));
        if (percent != m_nLastPercent) {
            m_nLastPercent = percent;
            Report([this, percent] { SetPercent(percent); });
        }
    } else if (m_nLastPercent == -1) {
        // An unknown total leaves the bar alone, but the start is not taken again.
        m_nLastPercent = 0;
    }
    if (now - m_nLastSample > 1000) {
        // Bytes per millisecond since the last sample: 250000 bytes over 1250 ms gives 200.
        const double rate = double(done - m_nLastDone) / double(now - m_nLastSample);
        m_nLastSample = now;
        m_nLastDone = done;
        Report([this, rate] { SetRate(rate); });
        // The check keeps the unsigned remainder below from wrapping when more arrived than the
        // total said.
        if (totalKnown && done != 0 && total >= m_nResumeOffset + done) {
            const double perByte = double(now - m_nStart) / double(done);
            // Milliseconds per byte so far times the bytes left: 10000 ms for 500000 bytes with
            // 1500000 left gives 30 seconds.
            const quint64 seconds = quint64(perByte * double(total - m_nResumeOffset - done) / 1000.0);
            const ULONGLONG copied = m_nResumeOffset + done;
            Report([this, seconds, copied, total] { SetTimeLeft(seconds, copied, total); });
        }
    }
}

void CHttpDownloadDlg::SetPercent(int percent)
{
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS)))
        bar->setValue(percent);
    // The title carries the same percent as the bar, with the file's name.
    setWindowTitle(FormatStringIds(IDS_PERCENT_COMPLETED, QString::number(percent), m_strFileName));
}

void CHttpDownloadDlg::SetTimeLeft(quint64 seconds, ULONGLONG done, ULONGLONG total)
{
    SetDlgItemText(IDC_TIME_LEFT, FormatStringIds(IDS_TIME_COPIED, FormatTimeLeft(seconds), FormatDoneOfTotal(done, total)));
}

void CHttpDownloadDlg::SetRate(double rate)
{
    SetDlgItemText(IDC_RATE, FormatTransferRate(rate));
}
