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
#include <QElapsedTimer>
#include <QFile>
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
// start before it in time, so it need not wait the same time over again. Then the offer of the
// start whose turn it is (see HandOverOffer): a serial number that tells one turn's offer from
// the next one's, and the offer itself, its serial and its state.
const QString kTurnsBlockName = QStringLiteral("ORVELLASHARE.turns");
enum TurnsField { kEnded, kUnanswered, kOfferSerial, kOffer, kTurnsFields };
constexpr qsizetype kTurnsBlockSize = kTurnsFields * sizeof(quint64);
// How often a waiting start looks at the turns.
constexpr int kTurnPollMs = 50;

static_assert(std::atomic_ref<quint64>::is_always_lock_free, "counts shared between processes");

std::atomic_ref<quint64> countAt(void* data, int index)
{
    return std::atomic_ref<quint64>(static_cast<quint64*>(data)[index]);
}

// An offer is its serial and its state in one word; 0 is no offer.
enum OfferState : quint64 { kOffered = 1, kTaken = 2, kWithdrawn = 3 };
constexpr quint64 offerWord(quint64 serial, OfferState state)
{
    return serial << 2 | state;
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
    // Offers the argument now in the block for the holder's turn; 0 when the counts are not open
    // (the running copy then goes by the connection alone).
    quint64 offer();
    // Takes the offer back once the wait for the answer has run out: false when the running copy
    // took it first, and so opens the argument.
    bool withdraw(quint64 offer);
    // The turn is over: no offer stands.
    void endOffer();

private:
    bool usable() const { return m_block.isOpen() && m_block.size() >= kTurnsBlockSize; }

    orv::os::SharedMemoryBlock m_block{kTurnsBlockName};
};

bool HandOverTurns::open()
{
    return m_block.createOrOpen(kTurnsBlockSize) && m_block.size() >= kTurnsBlockSize;
}

TurnCounts HandOverTurns::counts()
{
    if (!usable())
        return {};
    return {countAt(m_block.data(), kEnded).load(), countAt(m_block.data(), kUnanswered).load()};
}

void HandOverTurns::recordTurn(bool answered)
{
    if (!usable())
        return;
    // The unanswered count first: a waiter that sees the turn end sees how it ended.
    if (!answered)
        countAt(m_block.data(), kUnanswered).fetch_add(1);
    countAt(m_block.data(), kEnded).fetch_add(1);
}

quint64 HandOverTurns::offer()
{
    if (!usable())
        return 0;
    const quint64 serial = countAt(m_block.data(), kOfferSerial).fetch_add(1) + 1;
    const quint64 offer = offerWord(serial, kOffered);
    countAt(m_block.data(), kOffer).store(offer);
    return offer;
}

bool HandOverTurns::withdraw(quint64 offer)
{
    if (!offer || !usable())
        return true;
    quint64 expected = offer;
    if (countAt(m_block.data(), kOffer).compare_exchange_strong(expected, offer - kOffered + kWithdrawn))
        return true;
    return expected != offer - kOffered + kTaken;
}

void HandOverTurns::endOffer()
{
    if (usable())
        countAt(m_block.data(), kOffer).store(0);
}

} // namespace

HandOverOffer::HandOverOffer()
    : m_turns(std::make_unique<orv::os::SharedMemoryBlock>(kTurnsBlockName))
{
    // Only a start in its turn has the counts open; without them there is no offer.
    if (m_turns->open() && m_turns->size() >= kTurnsBlockSize)
        m_seen = countAt(m_turns->data(), kOffer).load();
}

HandOverOffer::~HandOverOffer() = default;

bool HandOverOffer::Take()
{
    if (m_seen == 0)
        return true;
    if ((m_seen & 3) != kOffered)
        return false;
    quint64 expected = m_seen;
    return countAt(m_turns->data(), kOffer).compare_exchange_strong(expected, m_seen - kOffered + kTaken);
}

void ReportForTests(const QString& line)
{
    const QString path = qEnvironmentVariable("ORVELLA_TEST_HANDOVER_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(line.toUtf8() + '\n');
}

HandOverResult HandOverArgument(const QString& argument, qint64* waitedMs)
{
    if (waitedMs)
        *waitedMs = -1;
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
    QElapsedTimer waited;
    waited.start();
    while (!mutex.lock(kTurnPollMs)) {
        const TurnCounts now = turns.counts();
        if (now.unanswered != before.unanswered)
            return HandOverResult::NoAnswer;
        if (now.ended != seen.ended) {
            seen = now;
            turnDeadline.setRemainingTime(kTurnWaitMs);
            waited.restart();
        } else if (turnDeadline.hasExpired()) {
            if (waitedMs)
                *waitedMs = waited.elapsed();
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
            const quint64 offer = turns.offer();
            // The connection is closed again before the block is: a late read by the running
            // copy finds this start gone and opens nothing.
            orv::os::SendFailure failure = orv::os::SendFailure::NoAnswer;
            waited.restart();
            const bool answered = orv::os::sendLocalMessage(kMainWindowClass, UM_OPEN_FORWARDED, 0, QByteArray(),
                                                            kConnectWaitMs, kAnswerWaitMs, &failure, kBusyAnswerWaitMs)
                                      .has_value();
            if (waitedMs)
                *waitedMs = waited.elapsed();
            // A running copy that took the argument before the wait ran out opens it, answered
            // or not: this start must not open it as well.
            if (answered || !turns.withdraw(offer))
                result = HandOverResult::Done;
            else
                result = failure == orv::os::SendFailure::NoServer ? HandOverResult::NoWindow : HandOverResult::NoAnswer;
            turns.endOffer();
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
        const FirstCopy first = waitForFirstCopy(semaphore, deadline);
        if (first == FirstCopy::Silent && !handedOver)
            ReportForTests(QStringLiteral("on its own after %1 ms")
                               .arg(kFirstStartWaitMs - qMax<qint64>(0, deadline.remainingTime())));
        if (first != FirstCopy::Listening)
            return handedOver ? FALSE : TRUE;
        if (withArgument && !handedOver) {
            qint64 waited = -1;
            const HandOverResult result = HandOverArgument(argument, &waited);
            if (result == HandOverResult::NoAnswer || result == HandOverResult::Busy)
                ReportForTests(waited < 0 ? QStringLiteral("on its own: the start before got no answer")
                                          : QStringLiteral("on its own after %1 ms").arg(waited));
            switch (result) {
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
