#pragma once

// The click-timing rule for windows that pages open: a window is let through only shortly after
// the user clicked in the page. Ticks are 32-bit millisecond counts that wrap around; the
// differences are taken unsigned, so a wrap never makes a time negative.

#include "platform/Win32Types.h"

#include <QString>

struct PopupClickState
{
    DWORD leftClickTick = 0;   // 0: no left click since the last completed page
    DWORD rightClickTick = 0;
    int loadStage = -1;        // the view's load stage; the clicked element counts from 3 on
    QString clickedTag;        // tag name of the element under the last left click ("A" for a link)
};

// Seconds since a tick, from the unsigned 32-bit difference.
double SecondsSince(DWORD now, DWORD tick);

// True when the clicked element's tag takes part in the decision (between 0.7 s and 4 s after
// the left click, on a page that has loaded).
bool ClickTagMatters(DWORD now, const PopupClickState& state);

// The rule: allowed within 0.7 s of a left click, or up to 4 s after a left click on a link,
// or within 10 s of a right click.
bool PopupAllowedByClicks(DWORD now, const PopupClickState& state);
