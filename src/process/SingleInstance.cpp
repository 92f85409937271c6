#include "SingleInstance.h"

#include "SelfRestart.h"

#include "settings/FrameSettings.h"

#include "platform/framework/WinApp.h"
#include "platform/os/LocalMessageChannel.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/SharedMemoryBlock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace handover {

QString ArgumentToHandOver(const QString& argument, const QString& currentFolder)
{
    if (argument.isEmpty() || argument.contains(QLatin1String("://")) || QDir::isAbsolutePath(argument))
        return argument;
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
}

bool WriteHandOverBlock(void* block, qsizetype blockSize, const QString& argument)
{
    const qsizetype capacity = blockSize / qsizetype(sizeof(char16_t));
    if (!block || argument.size() > kMaxArgumentLength || argument.size() + 1 > capacity)
        return false;
    std::memset(block, 0, static_cast<size_t>(blockSize));
    std::memcpy(block, argument.utf16(), static_cast<size_t>(argument.size()) * sizeof(char16_t));
    return true;
}

QString ReadHandOverBlock(const void* block, qsizetype blockSize)
{
    if (!block || blockSize <= 0)
        return {};
    const qsizetype limit = std::min(blockSize / qsizetype(sizeof(char16_t)), kMaxArgumentLength);
    const auto* bytes = static_cast<const char*>(block);
    QString text;
    for (qsizetype i = 0; i < limit; ++i) {
        char16_t c = 0;
        std::memcpy(&c, bytes + i * qsizetype(sizeof(char16_t)), sizeof(char16_t));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

namespace {

// What the starts taking part in hand-overs share besides the block: how many turns have
// ended, and how many of those the running copy did not answer. A waiting start sees from the
// first that the queue moves, and from the second that the running copy did not answer the
// start before it in time, so it need not wait the same time over again.
const QString kTurnsBlockName = QStringLiteral("ORVELLASHARE.turns");
constexpr qsizetype kTurnsBlockSize = 2 * sizeof(quint64);
// How often a waiting start looks at the turns.
constexpr int kTurnPollMs = 50;

static_assert(std::atomic_ref<quint64>::is_always_lock_free, "counts shared between processes");

std::atomic_ref<quint64> countAt(void* data, int index)
{
    return std::atomic_ref<quint64>(static_cast<quint64*>(data)[index]);
}

struct TurnCounts
{
    quint64 ended = 0;
    quint64 unanswered = 0;
};

class HandOverTurns
{
public:
    // Opens the counts, or makes them zero when no other start has them open.
    bool open();
    TurnCounts counts();
    // Called by the holder of the mutex before it lets go.
    void recordTurn(bool answered);

private:
    orv::os::SharedMemoryBlock m_block{kTurnsBlockName};
};

bool HandOverTurns::open()
{
    return m_block.createOrOpen(kTurnsBlockSize) && m_block.size() >= kTurnsBlockSize;
}

TurnCounts HandOverTurns::counts()
{
    void* data = m_block.data();
    if (!data || m_block.size() < kTurnsBlockSize)
        return {};
    return {countAt(data, 0).load(), countAt(data, 1).load()};
}

void HandOverTurns::recordTurn(bool answered)
{
    if (!m_block.isOpen() || m_block.size() < kTurnsBlockSize)
        return;
    // The unanswered count first: a waiter that sees the turn end sees how it ended.
    if (!answered)
        countAt(m_block.data(), 1).fetch_add(1);
    countAt(m_block.data(), 0).fetch_add(1);
}

} // namespace

HandOverResult HandOverArgument(const QString& argument)
{
    // Open before the wait, so the counts outlive every turn this start waits through.
    HandOverTurns turns;
    turns.open();
    const TurnCounts before = turns.counts();

    // The mutex is released once the block is closed, not held to the end of the process:
    // the next start can have its turn while this one is still ending.
    orv::os::NamedMutex mutex(kMutexName);
    if (!mutex.open())
        return HandOverResult::Busy;
    TurnCounts seen = before;
    QDeadlineTimer turnDeadline(kTurnWaitMs);
    while (!mutex.lock(kTurnPollMs)) {
        const TurnCounts now = turns.counts();
        if (now.unanswered != before.unanswered)
            return HandOverResult::NoAnswer;
        if (now.ended != seen.ended) {
            seen = now;
            turnDeadline.setRemainingTime(kTurnWaitMs);
        } else if (turnDeadline.hasExpired()) {
            return HandOverResult::Busy;
        }
    }
    if (turns.counts().unanswered != before.unanswered) {
        mutex.unlock();
        return HandOverResult::NoAnswer;
    }

    HandOverResult result = HandOverResult::BlockUnavailable;
    {
        orv::os::SharedMemoryBlock block(kSharedBlockName);
        if (block.createOrOpen(kSharedBlockSize) && WriteHandOverBlock(block.data(), block.size(), argument)) {
            // The connection is closed again before the block is: a late read by the running
            // copy finds this start gone and opens nothing.
            orv::os::SendFailure failure = orv::os::SendFailure::NoAnswer;
            const bool answered = orv::os::sendLocalMessage(kMainWindowClass, UM_OPEN_FORWARDED, 0, QByteArray(),
                                                            kConnectWaitMs, kAnswerWaitMs, &failure, kBusyAnswerWaitMs)
                                      .has_value();
            if (answered)
                result = HandOverResult::Done;
            else
                result = failure == orv::os::SendFailure::NoServer ? HandOverResult::NoWindow : HandOverResult::NoAnswer;
        }
    }
    turns.recordTurn(result != HandOverResult::NoAnswer);
    mutex.unlock();
    return result;
}

} // namespace handover

namespace {

enum class FirstCopy { Listening, Gone, Silent };

// The semaphore's holder is the first copy; until its frame listens it is still starting (many
// starts at the same moment, a file manager opening many files), or a restart is handing its
// window over to the new copy. Waits for the channel while a holder lives, until the deadline; a
// holder that died first leaves the semaphore to this copy, kept open.
FirstCopy waitForFirstCopy(orv::os::NamedSemaphore& semaphore, const QDeadlineTimer& deadline)
{
    using namespace handover;
    for (;;) {
        if (orv::os::isLocalMessageServerRunning(kMainWindowClass, kConnectWaitMs))
            return FirstCopy::Listening;
        if (deadline.hasExpired())
            return FirstCopy::Silent;
        if (!semaphore.create())
            return FirstCopy::Silent;
        if (!semaphore.alreadyExisted())
            return FirstCopy::Gone;
        semaphore.close();
        QThread::msleep(kFirstStartPollMs);
    }
}

} // namespace

BOOL CheckSingleInstance(CWinApp* app, const CCommandLineInfo& cmdInfo)
{
    using namespace handover;
    // The new copy of a restart starts whatever the setting: its old copy waits for it.
    const bool restarted = TakeRestartMark();
    // Open for the whole life of this copy, also when it runs as a second instance.
    static orv::os::NamedSemaphore semaphore(app && !app->GetAppName().isEmpty() ? app->GetAppName()
                                                                                 : kSemaphoreName);
    if (!semaphore.create() || !semaphore.alreadyExisted() || g_Settings.OneInstance == 0 || restarted)
        return TRUE;
    semaphore.close();

    const bool withArgument = cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen;
    const QString argument = withArgument ? ArgumentToHandOver(cmdInfo.m_strFileName, QDir::currentPath()) : QString();
    // Never cut: an argument the block cannot hold starts a copy of its own.
    if (argument.size() > kMaxArgumentLength)
        return TRUE;

    // A window that stops listening meanwhile (it restarts the program) leaves the start to the
    // copy that takes its channel over: the start waits for that one, within the same time.
    const QDeadlineTimer deadline(kFirstStartWaitMs);
    bool handedOver = false;
    for (;;) {
        // A copy that took the argument over and then went has opened it: this one still ends.
        if (waitForFirstCopy(semaphore, deadline) != FirstCopy::Listening)
            return handedOver ? FALSE : TRUE;
        if (withArgument && !handedOver) {
            switch (HandOverArgument(argument)) {
            case HandOverResult::Done:
                handedOver = true;
                break;
            case HandOverResult::NoWindow:
                if (deadline.hasExpired())
                    return TRUE;
                continue;
            case HandOverResult::BlockUnavailable:
                // Nothing handed over (the runtime folder's disk is full): ending now would lose the
                // argument, so this copy opens it in a window of its own.
            case HandOverResult::NoAnswer:
            case HandOverResult::Busy:
                return TRUE;
            }
        }
        orv::os::SendFailure failure = orv::os::SendFailure::NoAnswer;
        const bool raised = orv::os::sendLocalMessage(kMainWindowClass, kRestoreAndRaiseRequest, 0, QByteArray(),
                                                      kConnectWaitMs, kAnswerWaitMs, &failure, kBusyAnswerWaitMs)
                                .has_value();
        if (!raised && failure == orv::os::SendFailure::NoServer && !deadline.hasExpired())
            continue;
        // Without a hand-over, a running copy that does not answer does not stop this one.
        return handedOver || raised ? FALSE : TRUE;
    }
}
