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

    // The tick clock of the click-timing rule (milliseconds, 32 bits, wrapping); tests replace it.
    static void SetTickClock(std::function<DWORD()> clock);
    static DWORD TickCount();

private:
    void RememberClick(const QPoint& pos, bool left);
    // The keyboard of the page's window is in the page.
    bool PageHasKeyboard() const;

    orv::webcontrol::WebBrowser& m_browser;
    Clicks m_clicks;
    // Find-as-you-type: the page is being asked whether its focused element takes text, and the
    // characters typed meanwhile.
    bool m_bAskingToFind = false;
    QString m_strFindTyped;
};
