#pragma once

#include "platform/Win32Types.h"
#include "platform/inet/InetTransfer.h"

#include <QFile>
#include <QString>

#include <atomic>

// Downloads one address over HTTP or HTTPS into a local file (or into nothing), blocking the
// calling thread. What the user sees is decided by the overridable operations; the base shows
// nothing. Resumes at a byte offset, keeps a speed limit and can be aborted from another thread.
class CHttpDownloader
{
public:
    CHttpDownloader();
    virtual ~CHttpDownloader();
    CHttpDownloader(const CHttpDownloader&) = delete;
    CHttpDownloader& operator=(const CHttpDownloader&) = delete;

    // One transfer on the calling thread: true when the body ended normally (also when an abort
    // was seen after a block), false on every failure.
    bool Download();
    // Any thread: sets the abort flag and ends the network call in progress. The flag stays set
    // until ClearAbort().
    void Abort();
    void ClearAbort();

    // Of the last response.
    DWORD QueryStatusCode() const;
    bool QueryContentLength(ULONGLONG& length) const;
    QString QueryContentDisposition() const;

    // The text of the last error report, empty when none.
    QString LastErrorText() const { return m_strLastError; }

    QString m_strUrl;
    QString m_strLocalFile; // empty: the data is only reported
    QString m_strProxyServer;
    QString m_strProxyUserName;
    QString m_strProxyPassword;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strUserAgent; // empty: the application's name
    QString m_strReferrer;
    QString m_strVerb;      // empty: GET
    int m_nAccessType = 0;  // 0 system configuration, 1 direct, 2 m_strProxyServer
    bool m_bPromptOverwrite = true;
    bool m_bPromptProxyLogin = true;
    bool m_bPromptServerLogin = true;
    std::atomic<double> m_dSpeedLimit{0.0}; // kilobytes per second; 0: none
    ULONGLONG m_nResumeOffset = 0;
    bool m_bNoAutoRedirect = false;
    DWORD m_nBufferSize = 1024;
    bool m_bSendProxyCredentials = true;
    bool m_bSendServerCredentials = true;
    QString m_strAcceptTypes = QStringLiteral("*/*");

protected:
    virtual void OnWinInetError(UINT nID, DWORD dwError);
    virtual void OnHttpError(UINT nID, DWORD dwCode);
    // Status 401 or 407 that the credentials could not settle: true retries with the
    // credentials as they are now; false ends the transfer (with a report when dwError is set).
    virtual bool OnAuthFailure(DWORD& dwError);
    virtual void SetStatus(const QString& text);
    virtual void SetStatusFmt(UINT nID, const QString& insert);
    virtual void SetStatusId(UINT nID);
    virtual bool IsAborted() const;
    virtual void OnContentLength(ULONGLONG length);
    virtual void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total);
    virtual bool OnData(const char* data, qsizetype length);

private:
    class BodySink;

    bool DownloadBody();
    bool OpenLocalFile();
    orv::inet::Request BuildRequest(const QString& url) const;
    void RewindLocalFile();

    orv::inet::Transfer m_transfer;
    QFile m_file;
    QString m_strLastError;
};
