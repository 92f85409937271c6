#pragma once

// The single-instance check of start-up: with OneInstance set, a second start hands its
// argument to the running copy through the shared block "ORVELLASHARE" and the message
// UM_OPEN_FORWARDED, asks that copy to come to the front and ends.
//
// The running main frame is found through the local message channel named after its window
// class (see HandOverListener.h). Like the other named objects it is the user's own on this
// display and profile: a start meets only a copy on its own screen with its own settings. Starts that come at the same moment (a file manager
// opening many files) take turns at the block through the mutex and wait for their turn as
// long as the turns move on; starts that come before the first copy listens wait for it while it
// lives, and so do starts that come while a restart hands the window over to the new copy. Every
// wait is bounded: a running copy that does not answer never
// stops a start, the starting copy then goes on on its own.

#include "platform/Win32Types.h"

#include <QString>

#include <memory>

class CWinApp;
class CCommandLineInfo;

namespace orv::os {
class SharedMemoryBlock;
}

// TRUE when this copy goes on starting; FALSE when a running copy has taken over.
BOOL CheckSingleInstance(CWinApp* app, const CCommandLineInfo& cmdInfo);

namespace handover {

inline const QString kSemaphoreName = QStringLiteral("Orvella");
// Sent by a second start that hands its argument over to the running frame.
inline constexpr UINT UM_OPEN_FORWARDED = WM_USER + 10;

inline const QString kMainWindowClass = QStringLiteral("OrvellaMainWindow");
inline const QString kMutexName = QStringLiteral("OrvellaMutex");
inline const QString kSharedBlockName = QStringLiteral("ORVELLASHARE");

// The shared block: UTF-16 text ending with a zero character, the rest zero bytes.
inline constexpr qsizetype kSharedBlockSize = 5120;
inline constexpr qsizetype kMaxArgumentLength = kSharedBlockSize / 2 - 1; // 2559

// Asked of the running frame on the channel after the hand-over: restore the window when it is
// minimised and bring it to the front. A request of the channel, never a message of the frame.
inline constexpr UINT kRestoreAndRaiseRequest = 0x8001;

// How long the starting copy waits for a connection and for an answer of the running copy. A
// copy that gets nothing done for kAnswerWaitMs (stopped, hung) is given up; one that works on,
// or waits for the processor of a busy machine, is waited for up to kBusyAnswerWaitMs.
inline constexpr int kConnectWaitMs = 5000;
inline constexpr int kAnswerWaitMs = 10000;
inline constexpr int kBusyAnswerWaitMs = 20000;
// How long a start waits for the channel of a first copy that is still starting (its
// semaphore is held, its frame does not listen yet), or of the new copy of a restart, and how
// often it looks.
inline constexpr int kFirstStartWaitMs = 60000;
inline constexpr int kFirstStartPollMs = 50;
// How long a start waiting for the mutex lets one turn of another start last. A live holder
// keeps it no longer than its own waits; past this the holder is taken to be stuck.
inline constexpr int kTurnWaitMs = kConnectWaitMs + kBusyAnswerWaitMs + 5000;

enum class HandOverResult {
    Done,             // the running copy answered
    BlockUnavailable, // nothing sent (no room for the block); the start goes on on its own
    NoAnswer,         // the running copy did not answer this start or the one before it
    Busy,             // the start before it kept the mutex past kTurnWaitMs
    NoWindow,         // no window listened any more (it closed its channel, as for a restart)
};

// Waits for the mutex (bounded as above), puts the argument in the block, sends
// UM_OPEN_FORWARDED and waits for the answer. The mutex is released as soon as the block is
// closed again. For NoAnswer and Busy, waitedMs tells how long this start waited for what did
// not come (its answer, or a turn that moved on), -1 when the start before got no answer.
HandOverResult HandOverArgument(const QString& argument, qint64* waitedMs = nullptr);

// Tests name a file in ORVELLA_TEST_HANDOVER_LOG to see what the copies did: the running copy
// what it was asked, a start why it went on on its own.
void ReportForTests(const QString& line);

// A start offers its argument for as long as it waits for the answer; the running copy takes the
// offer before it opens the argument, and a start whose wait ran out takes it back. Whichever
// comes first decides, so the argument opens once: in the running window, or in the start's own
// when the running copy did not take it in time. The running copy makes this before it reads the
// block.
class HandOverOffer
{
public:
    HandOverOffer();
    ~HandOverOffer();
    HandOverOffer(const HandOverOffer&) = delete;
    HandOverOffer& operator=(const HandOverOffer&) = delete;

    // True when the running copy is to open the argument: it took the offer, or the start made
    // none. False when the start took it back (it opens the argument itself).
    bool Take();

private:
    std::unique_ptr<orv::os::SharedMemoryBlock> m_turns;
    quint64 m_seen = 0;
};

// The argument as it is handed over: a relative file path made absolute against the current
// folder (the running copy has another one); an address with "://" unchanged.
QString ArgumentToHandOver(const QString& argument, const QString& currentFolder);

// Writes the argument and its zero at offset 0 and zero-fills the rest. False, and nothing
// written, when the argument does not fit (more than kMaxArgumentLength characters, or more
// than the block holds).
bool WriteHandOverBlock(void* block, qsizetype blockSize, const QString& argument);

// The text at offset 0 up to its zero; never reads past the block or past kMaxArgumentLength
// characters (a block without a zero is cut there).
QString ReadHandOverBlock(const void* block, qsizetype blockSize);

} // namespace handover
