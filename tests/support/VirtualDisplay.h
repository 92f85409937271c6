#pragma once

#include "TestEnvironment.h"

#include <QString>

#include <sys/types.h>

namespace orvtest {

// A real X server (Xvfb, on a display number it picks itself) with a window manager (openbox),
// for tests of what only a window manager does: maximising, placing, decorating. Made in main()
// after the TestEnvironment and before the application object; when both run, DISPLAY and
// QT_QPA_PLATFORM=xcb point the application at them. Both programs end with this object, or
// with the test process if that dies first.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool isRunning() const { return m_error.isEmpty() && m_missing.isEmpty(); }
    // The programs not installed; a test skips only for this.
    QString missingPrograms() const { return m_missing; }
    // Why a program that is installed did not start.
    QString errorString() const { return m_error; }
    QString display() const { return m_display; }

    static VirtualDisplay* instance();

    // Stops and continues the window manager, as a busy machine leaves it no time: what the
    // program asks of it meanwhile is handled once it goes on, in order. It goes on when the
    // display ends.
    bool pauseWindowManager();
    bool resumeWindowManager();

private:
    bool startServer();
    bool startWindowManager();
    void stop(pid_t& pid);

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    bool m_windowManagerPaused = false;
    QString m_display;
    QString m_missing;
    QString m_error;
};

// The window manager of the virtual display stopped for the object's life (or until resume()).
class WindowManagerPause
{
public:
    WindowManagerPause()
        : m_paused(VirtualDisplay::instance() && VirtualDisplay::instance()->pauseWindowManager())
    {
    }
    ~WindowManagerPause() { resume(); }
    WindowManagerPause(const WindowManagerPause&) = delete;
    WindowManagerPause& operator=(const WindowManagerPause&) = delete;

    bool paused() const { return m_paused; }
    bool resume()
    {
        const bool resumed = !m_paused || (VirtualDisplay::instance() && VirtualDisplay::instance()->resumeWindowManager());
        m_paused = false;
        return resumed;
    }

private:
    bool m_paused;
};

} // namespace orvtest

// Use in place of ORV_TEST_MAIN for a test that needs the virtual display; the test checks
// orvtest::VirtualDisplay::instance() before it relies on it.
#define ORV_TEST_MAIN_X11(TestObject) \
    ORV_TEST_ENTRY(TestObject, orvtest::VirtualDisplay orvVirtualDisplay;, )

// First thing in a test's initTestCase under ORV_TEST_MAIN_X11: skips the test when the
// display's programs are not installed, fails when they are and did not start.
#define ORV_REQUIRE_VIRTUAL_DISPLAY()                                                                  \
    do {                                                                                               \
        const orvtest::VirtualDisplay* orvDisplay = orvtest::VirtualDisplay::instance();               \
        QVERIFY(orvDisplay);                                                                           \
        if (!orvDisplay->missingPrograms().isEmpty())                                                  \
            QSKIP(qPrintable(QStringLiteral("not installed: ") + orvDisplay->missingPrograms()));      \
        QVERIFY2(orvDisplay->isRunning(), qPrintable(orvDisplay->errorString()));                      \
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));                              \
    } while (false)
