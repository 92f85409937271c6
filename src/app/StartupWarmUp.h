#pragma once

// Work the window's creation needs and that does not have to run on the window's thread: the
// session bus connection, the font list, the image-format plugins and Qt's painting threads are
// made ready on another thread while the settings are read, so the first menu bar, widget, image
// read and paint find them done.

#include <thread>

class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

private:
    std::thread m_thread;
};
