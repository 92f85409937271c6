#include "MessagePump.h"

#include "platform/os/UnaskedWindows.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace {
// The busy flag: only the user-interface thread pumps.
bool g_pumpBusy = false;

// A queue that refills itself endlessly (a zero-delay timer re-armed by its own handler)
// must not keep the caller here for ever.
constexpr int kMaximumRounds = 1000;
}

void PumpPendingMessages()
{
    if (g_pumpBusy)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    g_pumpBusy = true;
    // What the pump hands out is judged by itself: the user's keys and clicks open what they ask
    // for, also when the work that pumps was not asked for.
    const orv::os::UnaskedWork handedOut(false);
    for (int round = 0; round < kMaximumRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
    g_pumpBusy = false;
}

bool IsPumpingMessages()
{
    return g_pumpBusy;
}
