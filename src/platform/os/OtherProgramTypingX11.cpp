#include "OtherProgramTypingX11.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace orv::os {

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
    bool ready = false;

    ~Display()
    {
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
        xcb_flush(x);
        ready = activeWindow != XCB_NONE && userTime != XCB_NONE && clockName != XCB_NONE && !xcb_connection_has_error(x);
        return ready;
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
    // stamped with it.
    std::optional<uint32_t> now() const
    {
        xcb_change_property(x, XCB_PROP_MODE_APPEND, clock, clockName, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(x);
        while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == clock;
            const uint32_t time = stamped ? reinterpret_cast<const xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (stamped)
                return time;
        }
        return std::nullopt;
    }
};

namespace {

bool isOwnWindow(uint32_t id)
{
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == id)
            return true;
    }
    return false;
}

} // namespace

OtherProgramTypingX11::OtherProgramTypingX11() = default;

OtherProgramTypingX11::~OtherProgramTypingX11() = default;

std::optional<qint64> OtherProgramTypingX11::msSinceUserActed()
{
    // This program has the keyboard: the user works here.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::focusWindow())
        return std::nullopt;
    if (!m_display) {
        m_display = std::make_unique<Display>();
        m_display->open();
    }
    Display& display = *m_display;
    if (!display.ready || xcb_connection_has_error(display.x))
        return std::nullopt;
    const std::optional<uint32_t> active = display.value(display.root, display.activeWindow);
    if (!active || *active == XCB_NONE || isOwnWindow(*active))
        return std::nullopt;
    // A toolkit may stamp a window of its own that the active one names.
    xcb_window_t stamped = *active;
    if (display.userTimeWindow != XCB_NONE) {
        if (const std::optional<uint32_t> other = display.value(*active, display.userTimeWindow); other && *other != XCB_NONE)
            stamped = *other;
    }
    const std::optional<uint32_t> acted = display.value(stamped, display.userTime);
    // A time of 0 says the window was never used.
    if (!acted || *acted == 0)
        return std::nullopt;
    const std::optional<uint32_t> now = display.now();
    if (!now)
        return std::nullopt;
    // The server's clock runs in 32-bit milliseconds and wraps.
    return qint64(uint32_t(*now - *acted));
}

} // namespace orv::os
