#pragma once

#include "platform/Win32Types.h"
#include "platform/inet/InetTransfer.h"

#include <QFile>
#include <QString>

#include <atomic>

// Downloads one file from an FTP server into a local file, blocking the calling thread. It never
// resumes: an existing local file is cut to length 0 first. The base shows nothing.
class CFTPTransferer
{
public:
    CFTPTransferer();
    virtual ~CFTPTransferer();
    CFTPTransferer(const CFTPTransferer&) = delete;
    CFTPTransferer& operator=(const CFTPTransferer&) = delete;

    // One transfer on the calling thread: true when the data ended normally (also when an abort
    // was seen after a block), false on every failure.
    bool Transfer();
    // Any thread: sets the abort flag and ends the network call in progress.
    void Abort();
    void ClearAbort();

    QString LastErrorText() const { return m_strLastError; }

    QString m_strHost;       // a host name only: a user, password or port written into it fails
    QString m_strRemotePath;
    QString m_strLocalFile;
    QString m_strUserName;   // empty: anonymous
    QString m_strPassword;
    WORD m_nPort = 21;
    bool m_bBinary = true;
    bool m_bPassive = false;
    std::atomic<double> m_dSpeedLimit{0.0}; // kilobytes per second; 0: none
    DWORD m_nConnectTimeout = 0;            // milliseconds; 0: the library's default
    QString m_strUserAgent;
    QString m_strProxyServer;
    int m_nAccessType = 0;
    DWORD m_nBufferSize = 1024;
    LONG m_lConnectError = 0;

protected:
    virtual void OnError(UINT nID, DWORD dwError);
    virtual void SetStatus(const QString& text);
    virtual void SetStatusFmt(UINT nID, const QString& insert);
    virtual void SetStatusId(UINT nID);
    virtual bool IsAborted() const;
    virtual void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total);
    virtual bool OnData(const char* data, qsizetype length);

private:
    class DataSink;

    bool TransferBody();
    QString RemoteUrl() const;

    orv::inet::Transfer m_transfer;
    QFile m_file;
    QString m_strLastError;
    QString m_strLastResponse;
};
