#pragma once

#include "HttpDownloader.h"

#include "platform/framework/Dialog.h"

#include <QElapsedTimer>
#include <QString>

#include <thread>

// "File Download": fetches one address over HTTP or HTTPS into a local file on a worker thread
// of its own while it shows the transfer, and opens the file when it is an archive or a
// program (a program's folder is shown; nothing downloaded is ever run).
class CTransferAnimation;

class CHttpDownloadDlg : public CDialog, public CHttpDownloader
{
public:
    enum { IDD = 124 };

    explicit CHttpDownloadDlg(QWidget* parent = nullptr);
    ~CHttpDownloadDlg() override;

    // The replace question and the address check come before the window shows; a refusal ends
    // it with IDCANCEL without any network access.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    bool IsFinished() const { return m_bFinished; }
    // True when a complete file of this path is opened by the dialog itself (a program or an
    // archive, by its last four characters).
    static bool OpensWhenDone(const QString& localFile);

    // Asks for a user name and password on the user-interface thread; false when cancelled.
    // Tests replace it.
    using LoginPrompt = std::function<bool(const LoginQuestion& question, QString& user, QString& password)>;
    LoginPrompt m_loginPrompt;
    // Asks which client certificate to present to a server that asked for one, with its pass
    // phrase, on the user-interface thread; false when cancelled. Tests replace it.
    using CertificatePrompt = std::function<bool(const QString& server, ClientCertificate& certificate)>;
    CertificatePrompt m_certificatePrompt;

    QString m_strFileName;
    QString m_strError;
    // False: the caller opens the complete file itself.
    bool m_bOpenWhenDone = true;

protected:
    virtual void Run();
    virtual void SetPercent(int percent);
    virtual void SetTimeLeft(quint64 seconds, ULONGLONG done, ULONGLONG total);
    virtual void SetRate(double rate);

    void OnStatusCallback(DWORD dwInternetStatus, const QString& information) override;
    void OnWinInetError(UINT nID, DWORD dwError) override;
    void OnHttpError(UINT nID, DWORD dwCode) override;
    bool OnAuthFailure(DWORD& dwError) override;
    bool SetClientCertificate() override;
    void SetStatus(const QString& text) override;
    void OnContentLength(ULONGLONG length) override;
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override;

private:
    bool Prepare();
    void OnTransferDone();
    void closeEvent(QCloseEvent* event) override;
    // Runs on the user-interface thread, in order with the other reports.
    void Report(std::function<void()> step);

    bool m_bFinished = false;
    CTransferAnimation* m_pAnimation = nullptr; // owned by its label
    bool m_bPrepared = false;
    std::thread m_thread;
    ULONGLONG m_nLastDone = 0;
    int m_nLastPercent = -1;
    QElapsedTimer m_clock;
    qint64 m_nLastSample = 0;
    qint64 m_nStart = 0;
};
