#pragma once

// The user's keys and clicks in another program (another copy of Orvella, a terminal, any window
// of the display), as the X display tells them: the raw keys and buttons of every device, seen
// from the moment the application starts whichever window they go to, and the time of the last key
// or click a toolkit stamps on its window (_NET_WM_USER_TIME). A window this program shows while
// the user works there waits until the user pauses (platform/os/UnaskedWindows.h). The display is
// asked on a connection of its own, so Qt's events are never read here. Nothing happens on other
// platforms, or when this program has the keyboard itself.

#include <QtGlobal>

#include <memory>
#include <optional>

namespace orv::os {

class OtherProgramTypingX11
{
public:
    OtherProgramTypingX11();
    ~OtherProgramTypingX11();
    OtherProgramTypingX11(const OtherProgramTypingX11&) = delete;
    OtherProgramTypingX11& operator=(const OtherProgramTypingX11&) = delete;

    // How long ago the user last typed or clicked while another program has the keyboard;
    // nothing when this program has it, or the display does not tell.
    std::optional<qint64> msSinceUserActed();

private:
    struct Display;
    std::unique_ptr<Display> m_display;
};

} // namespace orv::os
