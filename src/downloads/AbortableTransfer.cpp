/*
 * Runs one transfer for the HTTP and FTP downloaders and turns how it ended into an Ending.
 * Perform hands m_transfer a BlockSink, whose onBlock passes each block to OnData, sleeps under
 * the speed limit, reports progress and checks the abort flag kept in m_transfer. Perform then
 * reads the sink's flags before the transfer's result. The status and progress hooks are empty
 * here, and WriteLocal and FlushLocal keep the first local file error.
 */
#include "AbortableTransfer.h"

#include "TransferText.h"

#include <QFile>

#include <cerrno>

bool CAbortableTransfer::BlockSink::onBlock(const char* data, qsizetype size)
{
    // OnData comes first, so a refused block is not counted in done and is not throttled.
    if (!m_owner.OnData(data, size)) {
        dataRefused = true;
        return false;
    }
    done += ULONGLONG(size);
    // Also without a limit: the limiter notes where a limit set later starts to count. A limit
    // changed during a sleep ends it; the next block sleeps as the new one says.
    const double limit = m_owner.m_dSpeedLimit.load(std::memory_order_relaxed);
    m_limiter.throttle(done, limit, [this, limit] {
        return m_owner.IsAborted() || m_owner.m_dSpeedLimit.load(std::memory_order_relaxed) != limit;
    });
    // Progress is reported before the abort check, so the last accepted block still shows in the
    // figures.
    m_owner.OnProgress(done, totalKnown, total);
    if (m_owner.IsAborted()) {
        endedByAbort = true;
        return false;
    }
    return true;
}

void CAbortableTransfer::BlockSink::onStatus(orv::inet::TransferStatus status, const QString& information)
{
    m_owner.OnStatusCallback(DWORD(status), information);
}

CAbortableTransfer::CAbortableTransfer() = default;

CAbortableTransfer::~CAbortableTransfer() = default;

void CAbortableTransfer::Abort()
{
    m_transfer.abort();
}

void CAbortableTransfer::ClearAbort()
{
    m_transfer.clearAbort();
}

bool CAbortableTransfer::IsAborted() const
{
    return m_transfer.isAborted();
}

CAbortableTransfer::Ending CAbortableTransfer::Perform(const orv::inet::Request& request, BlockSink& sink)
{
    // The abort is tested before the refusal: if OnData refused a block and an abort also failed
    // the call, the ending is Aborted.
    const bool ok = m_transfer.perform(request, sink);
    // The abort may be seen in a block, between blocks or in a wait; each is the same ending.
    if (sink.endedByAbort || (!ok && IsAborted()))
        return Ending::Aborted;
    if (sink.dataRefused)
        return Ending::Refused;
    return ok ? Ending::Completed : Ending::Failed;
}

void CAbortableTransfer::OnStatusCallback(DWORD, const QString&)
{
}

void CAbortableTransfer::SetStatus(const QString&)
{
}

void CAbortableTransfer::SetStatusFmt(UINT nID, const QString& insert)
{
    SetStatus(FormatStringId(nID, insert));
}

void CAbortableTransfer::SetStatusId(UINT nID)
{
    const QString text = FormatStringId(nID, QString());
    // An id without text leaves the shown status as it was.
    if (!text.isEmpty())
        SetStatus(text);
}

void CAbortableTransfer::OnProgress(ULONGLONG, bool, ULONGLONG)
{
}

bool CAbortableTransfer::WriteLocal(QFile& file, const char* data, qsizetype length)
{
    // Once an error is kept, nothing more is written and OnLocalWriteFailure is not called again.
    if (m_dwLocalWriteError != 0)
        return false;
    // errno is cleared so that a value left by an earlier call is not read as this write's error.
    errno = 0;
    // A short write is a failure too: if 4096 bytes are asked for and 1000 are written, the error
    // is kept.
    if (file.write(data, length) == length)
        return true;
    m_dwLocalWriteError = LastFileError();
    OnLocalWriteFailure(m_dwLocalWriteError);
    return false;
}

bool CAbortableTransfer::FlushLocal(QFile& file)
{
    if (m_dwLocalWriteError != 0)
        return false;
    errno = 0;
    // A closed file has nothing to flush and counts as flushed.
    if (!file.isOpen() || file.flush())
        return true;
    m_dwLocalWriteError = LastFileError();
    OnLocalWriteFailure(m_dwLocalWriteError);
    return false;
}
