#pragma once

#include "platform/Win32Types.h"

#include <QString>

// Video View's flags of the run: no start-up dialog shown yet; the welcome dialog still due.
extern bool g_bStartupPhase;
extern bool g_bVideoWelcomeDue;

// Remove Noise refuses an address that is no video page of a supported service: the notice
// shows (modal) and the answer is TRUE. FALSE lets Remove Noise go on.
BOOL IsRemoveNoiseForbidden(const QString& address);

// The reload of the view switches: the page is fetched anew, past the cache. Given a page on its
// way (a switch stops it first), that page in place of the page shown.
class COrvView;
void ReloadWithoutCache(COrvView* view, bool pageOnItsWay);
