#pragma once

// Keys the X server gives a window that a modal window opened by itself now blocks. Until the
// window manager gives the keyboard to the new window, the user's keys still go to the window
// they were typing in, where Qt drops them as that window is blocked; or to a pop-up (a list of
// matches) that closed as the modal window showed. Such keys are sent on to
// the modal window instead, which is given the keyboard: it passes them on to where they were
// going (platform/os/UnaskedWindows.h). Nothing happens on other platforms.

#include <QAbstractNativeEventFilter>

#include <cstddef>
#include <functional>
#include <vector>

class QWindow;

namespace orv::os {

class BlockedKeysX11 : public QAbstractNativeEventFilter
{
public:
    // modalTakingKeys: the modal window that takes the keys its blocked windows get now, or null.
    explicit BlockedKeysX11(std::function<QWindow*()> modalTakingKeys);
    ~BlockedKeysX11() override;
    BlockedKeysX11(const BlockedKeysX11&) = delete;
    BlockedKeysX11& operator=(const BlockedKeysX11&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Held;
    void sendOn(QWindow* modal);

    std::function<QWindow*()> m_modalTakingKeys;
    // Keys that came before the modal window was on the screen, or behind keys sent on that have
    // not come back yet, oldest first.
    std::vector<Held> m_held;
    unsigned m_heldFor = 0;
    // Keys sent on that have not come back: a key the X server gives the modal window meanwhile
    // would overtake them.
    std::size_t m_inFlight = 0;
};

} // namespace orv::os
