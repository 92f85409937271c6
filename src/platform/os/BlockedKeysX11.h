#pragma once

// Keys the X server gives other windows of the program while a new window takes the keyboard.
// Until the window manager gives the keyboard to the new window, the user's keys still go to the
// window they were typing in: where a modal window blocks it, Qt drops them; where the new window
// is not modal, they would land in the window the user left; and a pop-up (a list of matches) that
// closed as the window showed takes them nowhere. Such keys are sent on to the new window instead,
// which is given the keyboard (a held modal window passes them on to where they were going,
// platform/os/UnaskedWindows.h). A window that comes up by itself without the keyboard closes the
// program's open list all the same: the keys the X server still gives the list go to the window it
// belongs to. Nothing happens on other platforms.

#include <QAbstractNativeEventFilter>

#include <cstddef>
#include <functional>
#include <vector>

class QWindow;

namespace orv::os {

class BlockedKeysX11 : public QAbstractNativeEventFilter
{
public:
    // windowTakingKeys: the window that takes the keys other windows get now, or null.
    explicit BlockedKeysX11(std::function<QWindow*()> windowTakingKeys);
    ~BlockedKeysX11() override;
    BlockedKeysX11(const BlockedKeysX11&) = delete;
    BlockedKeysX11& operator=(const BlockedKeysX11&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Held;
    void sendOn(QWindow* modal);
    void noteList(unsigned id);

    std::function<QWindow*()> m_windowTakingKeys;
    // Keys that came before the window was on the screen, or behind keys sent on that have not
    // come back yet, oldest first.
    std::vector<Held> m_held;
    unsigned m_heldFor = 0;
    // Keys sent on that have not come back: a key the X server gives the window meanwhile would
    // overtake them.
    std::size_t m_inFlight = 0;
    // The last list seen open, and the window it belongs to.
    unsigned m_list = 0;
    unsigned m_listOwner = 0;
};

} // namespace orv::os
