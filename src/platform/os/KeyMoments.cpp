#include "KeyMoments.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace orv::os {

namespace {

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

const char kMomentAtom[] = "_ORVELLA_MOMENT";

} // namespace

KeyMoments::KeyMoments(QObject* parent) : QObject(parent)
{
    m_readClock.start();
    m_x11 = openX11();
    if (m_x11)
        qobject_cast<QGuiApplication*>(QCoreApplication::instance())->installNativeEventFilter(this);
}

KeyMoments::~KeyMoments()
{
    if (!m_x11)
        return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->removeNativeEventFilter(this);
    if (xcb_connection_t* x = qtConnection()) {
        xcb_destroy_window(x, m_window);
        xcb_flush(x);
    }
}

bool KeyMoments::openX11()
{
    xcb_connection_t* x = qtConnection();
    if (!x || xcb_connection_has_error(x))
        return false;
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(kMomentAtom)), kMomentAtom), nullptr);
    m_atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    if (m_atom == XCB_NONE)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (!screen)
        return false;
    // A window of its own, never shown, whose property changes the server stamps.
    m_window = xcb_generate_id(x);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(x);
    return true;
}

KeyTime KeyMoments::readTime() const
{
    return KeyTime(m_readClock.elapsed());
}

KeyTime KeyMoments::timeOf(const QInputEvent* event)
{
    if (!m_x11)
        return readTime();
    // The X server's time of a key or click; 0 on one the program made itself.
    const KeyTime time = KeyTime(event->timestamp());
    if (time == 0)
        return m_latest;
    if (msFrom(m_latest, time) > 0)
        m_latest = time;
    return time;
}

void KeyMoments::request(QObject* context, std::function<void(KeyTime)> done)
{
    xcb_connection_t* x = m_x11 ? qtConnection() : nullptr;
    if (!x || xcb_connection_has_error(x)) {
        // Every key read so far has been handed out once the posted call comes.
        QTimer::singleShot(0, context, [this, done = std::move(done)] { done(readTime()); });
        return;
    }
    m_pending.push_back({context, std::move(done)});
    // An empty append changes nothing but comes back stamped.
    xcb_change_property(x, XCB_PROP_MODE_APPEND, m_window, m_atom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(x);
}

bool KeyMoments::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE || type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        // Keys and clicks share the layout of their first fields, the time among them.
        const KeyTime time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
        if (time != 0 && msFrom(m_latest, time) > 0)
            m_latest = time;
        return false;
    }
    if (type != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != m_window || notify->atom != m_atom)
        return false;
    if (msFrom(m_latest, notify->time) > 0)
        m_latest = notify->time;
    answer(notify->time);
    return true;
}

void KeyMoments::answer(KeyTime time)
{
    if (m_pending.empty())
        return;
    Pending pending = std::move(m_pending.front());
    m_pending.pop_front();
    if (!pending.context)
        return;
    // The keys read with the moment are handed out to their windows after this event: the answer
    // comes once they have been.
    QTimer::singleShot(0, pending.context, [done = std::move(pending.done), time] { done(time); });
}

} // namespace orv::os
