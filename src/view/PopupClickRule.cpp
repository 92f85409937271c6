/*
 * Works out from the tick of the last left and right click whether a page may open a window now.
 * The clicked tag counts only in a late window after a left click.
 */
#include "PopupClickRule.h"

double SecondsSince(DWORD now, DWORD tick)
{
    // The difference wraps in 32 bits before it is divided: now 100 and tick 0xFFFFFF9C give 200
    // ms, so 0.2 s.
    return DWORD(now - tick) / 1000.0;
}

bool ClickTagMatters(DWORD now, const PopupClickState& state)
{
    const double t1 = SecondsSince(now, state.leftClickTick);
    return t1 > 0.7 && t1 < 4.0 && state.loadStage >= 3;
}

bool PopupAllowedByClicks(DWORD now, const PopupClickState& state)
{
    const double t1 = SecondsSince(now, state.leftClickTick);
    const double t2 = SecondsSince(now, state.rightClickTick);
    const QString tag = ClickTagMatters(now, state) ? state.clickedTag : QString();
    if (state.leftClickTick != 0 && (t1 <= 0.7 || tag == QLatin1String("A")))
        return true;
    return t2 <= 10.0 && state.rightClickTick != 0;
}
