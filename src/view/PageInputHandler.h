#pragma once

// The user's input to a tab's page, seen before the page gets it: remembers the clicks the
// pop-up rule and a locked tab judge by, turns the mouse actions the user bound to commands into
// those commands, and starts find-as-you-type with a typed character.

#include "platform/Win32Types.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QEvent;
namespace orv::webcontrol { class WebBrowser; }

class PageInputHandler : public QObject
{
public:
    // The view's record of the last clicks, which the pop-up rule reads.
    struct Clicks
    {
        DWORD& leftTick;
        DWORD& rightTick;
        int& x;
        int& y;
        // Tag of the element under the last left click.
        QString& tag;
    };

    PageInputHandler(orv::webcontrol::WebBrowser& browser, Clicks clicks);

    // True when the event went to a command instead of the page.
    bool PreTranslateInput(QEvent* event);
    // Find-as-you-type: a character typed in the page opens the find bar with it, unless the
    // page's focused element takes text. Characters typed before the page answered follow it.
    // A blank (Space scrolls the page) begins nothing.
    void TypeToFind(const QString& text);

    // A left-button drag that began in the page has ended: done gets true when it selected text
    // (in the page or in a field of it), dragged something out of the page or scrolled it, as
    // the page saw that drag end. Only a press made while the host has gestures for the page is
    // watched; for any other the answer is what the page shows selected now.
    void AskDragEnd(std::function<void(bool selectedOrMoved)> done);

    // The tick clock of the click-timing rule (milliseconds, 32 bits, wrapping); tests replace it.
    static void SetTickClock(std::function<DWORD()> clock);
    static DWORD TickCount();

private:
    void RememberClick(const QPoint& pos, bool left);
    // The keyboard of the page's window is in the page.
    bool PageHasKeyboard() const;
    // From a left press on: the page notes how that drag ends.
    void WatchDrag();
    void AskDragEndAgain(int press, int tries, std::function<void(bool)> done);

    orv::webcontrol::WebBrowser& m_browser;
    Clicks m_clicks;
    // Find-as-you-type: the page is being asked whether its focused element takes text, and the
    // characters typed meanwhile.
    bool m_bAskingToFind = false;
    QString m_strFindTyped;
    // The number of the last left press whose drag the page watches.
    int m_nDragPress = 0;
};
