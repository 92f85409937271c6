/*
 * Holds the mute state in an atomic flag and announces changes through a signal on a single
 * process-wide notifier.
 */
#include "AudioMute.h"

#include <atomic>

namespace {

std::atomic<bool> g_soundMuted{false};

BOOL setMuted(bool muted)
{
    // exchange returns the old state, so the signal fires only on a real change: muting twice
    // emits once.
    if (g_soundMuted.exchange(muted) != muted)
        emit SoundMuteNotifier::instance()->mutedChanged(muted);
    return TRUE;
}

} // namespace

SoundMuteNotifier* SoundMuteNotifier::instance()
{
    static SoundMuteNotifier notifier;
    return &notifier;
}

BOOL IsSoundMuted() { return g_soundMuted.load() ? TRUE : FALSE; }
BOOL MuteSound() { return setMuted(true); }
BOOL UnmuteSound() { return setMuted(false); }
