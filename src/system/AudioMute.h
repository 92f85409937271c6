#pragma once

// The program's own sound: a mute switch for the pages of every tab. The views apply it to
// their pages and follow its changes.

#include "platform/Win32Types.h"

#include <QObject>

BOOL IsSoundMuted();
// Both answer TRUE: the switch is always there.
BOOL MuteSound();
BOOL UnmuteSound();

// Tells the views when the switch changes.
class SoundMuteNotifier : public QObject
{
    Q_OBJECT
public:
    static SoundMuteNotifier* instance();

signals:
    void mutedChanged(bool muted);
};
