#pragma once

#include "AbortableTransfer.h"

#include <QFile>
#include <QString>

// Downloads one file from an FTP server into a local file, blocking the calling thread. It never
// resumes: an existing local file is cut to length 0 first. The base shows nothing.
class CFTPTransferer : public CAbortableTransfer
{
public:
    CFTPTransferer();
    ~CFTPTransferer() override;

    // One transfer on the calling thread: true when the data ended normally, false on every
    // failure and on an abort.
    bool Transfer();
    // Puts what was written so far on disk; false (reported) when it cannot be, which also ends
    // the transfer at its next block.
    bool FlushLocalFile();

    QString m_strHost;       // a host name only: a user, password or port written into it fails
    QString m_strRemotePath;
    QString m_strLocalFile;
    QString m_strUserName;   // empty: anonymous
    QString m_strPassword;
    WORD m_nPort = 21;
    bool m_bBinary = true;
    bool m_bPassive = false;
    DWORD m_nConnectTimeout = 0;            // milliseconds; 0: the library's default
    QString m_strUserAgent;
    QString m_strProxyServer;
    int m_nAccessType = 0;
    DWORD m_nBufferSize = 1024;
    LONG m_lConnectError = 0;

protected:
    virtual void OnError(UINT nID, DWORD dwError);
    bool OnData(const char* data, qsizetype length) override;

private:
    class DataSink;

    bool TransferBody();
    void OnLocalWriteFailure(DWORD error) override;
    QString RemoteUrl() const;

    QFile m_file;
    QString m_strLastResponse;
};
