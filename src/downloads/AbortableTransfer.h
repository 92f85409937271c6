#pragma once

#include "platform/Win32Types.h"
#include "platform/inet/InetTransfer.h"
#include "platform/inet/SpeedLimiter.h"

#include <QString>

class QFile;

#include <atomic>

// What an HTTP download and an FTP transfer share: one network transfer at a time on the calling
// thread that another thread can abort, its body passed on block by block under a speed limit,
// and the status and progress operations a window overrides (the base shows nothing).
class CAbortableTransfer
{
public:
    CAbortableTransfer();
    virtual ~CAbortableTransfer();
    CAbortableTransfer(const CAbortableTransfer&) = delete;
    CAbortableTransfer& operator=(const CAbortableTransfer&) = delete;

    // Any thread: sets the abort flag and ends the network call in progress. The flag stays set
    // until ClearAbort().
    void Abort();
    void ClearAbort();

    // The text of the last error report, empty when none.
    QString LastErrorText() const { return m_strLastError; }
    // The error number of the last transfer's failed write into its local file; 0 when none.
    DWORD LocalWriteError() const { return m_dwLocalWriteError; }

    std::atomic<double> m_dSpeedLimit{0.0}; // kilobytes per second; 0: none

protected:
    // Receives one response; the protocol decides in onResponse, this passes the body's blocks
    // on through OnData, the speed limit and OnProgress.
    class BlockSink : public orv::inet::TransferSink
    {
    public:
        explicit BlockSink(CAbortableTransfer& owner) : m_owner(owner) {}

        bool onBlock(const char* data, qsizetype size) final;
        void onStatus(orv::inet::TransferStatus status, const QString& information) final;

        bool totalKnown = false;
        ULONGLONG total = 0;
        ULONGLONG done = 0;
        bool dataRefused = false;
        bool endedByAbort = false;

    protected:
        // From onResponse, once the body is accepted: the speed limit counts from here.
        void startBody() { m_limiter.start(); }

    private:
        CAbortableTransfer& m_owner;
        orv::inet::SpeedLimiter m_limiter;
    };

    enum class Ending {
        Completed,
        Failed,  // see m_transfer.error()
        Aborted, // the abort ended it, wherever it was seen: what came is not the whole body
        Refused, // OnData refused a block
    };
    Ending Perform(const orv::inet::Request& request, BlockSink& sink);

    // A step of the transfer (name lookup, connection, redirection) with its information, by its
    // internet status number; on the transferring thread.
    virtual void OnStatusCallback(DWORD dwInternetStatus, const QString& information);
    virtual void SetStatus(const QString& text);
    virtual void SetStatusFmt(UINT nID, const QString& insert);
    virtual void SetStatusId(UINT nID);
    virtual bool IsAborted() const;
    virtual void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total);
    // One block of the body; false stops the transfer.
    virtual bool OnData(const char* data, qsizetype length) = 0;

    // Writes into or flushes the transfer's local file. The first failure is kept as the local
    // write error and told through OnLocalWriteFailure; after it every call fails.
    bool WriteLocal(QFile& file, const char* data, qsizetype length);
    bool FlushLocal(QFile& file);
    virtual void OnLocalWriteFailure(DWORD error) = 0;

    orv::inet::Transfer m_transfer;
    QString m_strLastError;
    DWORD m_dwLocalWriteError = 0;
};
