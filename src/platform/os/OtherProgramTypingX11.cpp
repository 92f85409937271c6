#include "OtherProgramTypingX11.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orv::os {

namespace {

// Whether the second time on the wrapping 32-bit clock is later than the first.
bool laterThan(uint32_t time, uint32_t than)
{
    return qint32(time - than) > 0;
}

// Whether the window the X server sends the keys to is one of this program's: while one of its
// lists is open, or between the window manager's focus changes, no window of the program is the
// focus window, yet the keys come here.
bool keyboardIsOurs(xcb_connection_t* x)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [focus](const QWindow* window) {
        return window->handle() && xcb_window_t(window->winId()) == focus;
    });
}

} // namespace

struct OtherProgramTypingX11::Display
{
    xcb_connection_t* x = nullptr;
    xcb_window_t root = XCB_NONE;
    // A window of this connection's own whose property changes tell the server's time.
    xcb_window_t clock = XCB_NONE;
    xcb_atom_t activeWindow = XCB_NONE;
    xcb_atom_t userTime = XCB_NONE;
    xcb_atom_t userTimeWindow = XCB_NONE;
    xcb_atom_t clockName = XCB_NONE;
    uint8_t inputOpcode = 0;
    bool ready = false;
    // The last raw key or button press of any device, on the server's clock.
    std::optional<uint32_t> lastPress;
    std::unique_ptr<QSocketNotifier> reader;

    ~Display()
    {
        reader.reset();
        if (x)
            xcb_disconnect(x);
    }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return found;
    }

    bool open()
    {
        int screenNumber = 0;
        x = xcb_connect(nullptr, &screenNumber);
        if (!x || xcb_connection_has_error(x))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return false;
        root = screens.data->root;
        activeWindow = atom("_NET_ACTIVE_WINDOW");
        userTime = atom("_NET_WM_USER_TIME");
        userTimeWindow = atom("_NET_WM_USER_TIME_WINDOW");
        clockName = atom("_ORVELLA_CLOCK");
        clock = xcb_generate_id(x);
        const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, clock, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        watchRawInput();
        xcb_flush(x);
        ready = activeWindow != XCB_NONE && userTime != XCB_NONE && clockName != XCB_NONE && !xcb_connection_has_error(x);
        if (ready) {
            // Read as they come, so that none piles up while no window waits.
            reader = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x), QSocketNotifier::Read);
            QObject::connect(reader.get(), &QSocketNotifier::activated, reader.get(), [this] { drain(); });
        }
        return ready;
    }

    // Every key and button press of the display, whichever window it goes to: the keys typed in a
    // terminal or any other program's window that stamps no time of its own.
    void watchRawInput()
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x, &xcb_input_id);
        if (!extension || !extension->present)
            return;
        xcb_input_xi_query_version_reply_t* version
            = xcb_input_xi_query_version_reply(x, xcb_input_xi_query_version(x, 2, 2), nullptr);
        const bool raw = version && version->major_version >= 2;
        std::free(version);
        if (!raw)
            return;
        inputOpcode = extension->major_opcode;
        struct
        {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL, 1},
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        xcb_input_xi_select_events(x, root, 1, &selection.head);
    }

    void take(const xcb_generic_event_t* event)
    {
        if (inputOpcode == 0 || (event->response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != inputOpcode
            || (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS))
            return;
        const uint32_t time = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event)->time;
        if (!lastPress || laterThan(time, *lastPress))
            lastPress = time;
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            take(event);
            std::free(event);
        }
    }

    // The first 32-bit value of the window's property, if it has one.
    std::optional<uint32_t> value(xcb_window_t window, xcb_atom_t property) const
    {
        xcb_get_property_reply_t* reply
            = xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr);
        std::optional<uint32_t> found;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            found = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return found;
    }

    // The server's time now: an empty change of a property of the clock window comes back
    // stamped with it, after every press given before it.
    std::optional<uint32_t> now()
    {
        xcb_change_property(x, XCB_PROP_MODE_APPEND, clock, clockName, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(x);
        while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == clock;
            const uint32_t time = stamped ? reinterpret_cast<const xcb_property_notify_event_t*>(event)->time : 0;
            if (!stamped)
                take(event);
            std::free(event);
            if (stamped)
                return time;
        }
        return std::nullopt;
    }

    // When the user last typed or clicked in the active window, if it is another program's and
    // its toolkit tells.
    std::optional<uint32_t> stampedByActiveWindow() const
    {
        const std::optional<uint32_t> active = value(root, activeWindow);
        if (!active || *active == XCB_NONE)
            return std::nullopt;
        for (const QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->winId() == *active)
                return std::nullopt;
        }
        // A toolkit may stamp a window of its own that the active one names.
        xcb_window_t stamped = *active;
        if (userTimeWindow != XCB_NONE) {
            if (const std::optional<uint32_t> other = value(*active, userTimeWindow); other && *other != XCB_NONE)
                stamped = *other;
        }
        const std::optional<uint32_t> acted = value(stamped, userTime);
        // A time of 0 says the window was never used.
        return acted && *acted != 0 ? acted : std::nullopt;
    }
};

OtherProgramTypingX11::OtherProgramTypingX11()
{
    // Open from the start: keys typed elsewhere while the program starts count too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_display = std::make_unique<Display>();
    if (!m_display->open())
        m_display.reset();
}

OtherProgramTypingX11::~OtherProgramTypingX11() = default;

std::optional<qint64> OtherProgramTypingX11::msSinceUserActed()
{
    // This program has the keyboard: the user works here.
    if (!m_display || QGuiApplication::focusWindow())
        return std::nullopt;
    Display& display = *m_display;
    if (xcb_connection_has_error(display.x) || keyboardIsOurs(display.x))
        return std::nullopt;
    const std::optional<uint32_t> now = display.now();
    if (!now)
        return std::nullopt;
    std::optional<uint32_t> acted = display.lastPress;
    if (const std::optional<uint32_t> stamped = display.stampedByActiveWindow();
        stamped && (!acted || laterThan(*stamped, *acted)))
        acted = stamped;
    if (!acted)
        return std::nullopt;
    // The server's clock runs in 32-bit milliseconds and wraps.
    return qint64(uint32_t(*now - *acted));
}

} // namespace orv::os
