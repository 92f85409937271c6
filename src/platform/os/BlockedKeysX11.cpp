#include "BlockedKeysX11.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>

namespace orv::os {

struct BlockedKeysX11::Held
{
    xcb_key_press_event_t event;
};

namespace {

// The running application when it has a display at all (a helper process may have none).
QGuiApplication* guiApp()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

xcb_connection_t* connection()
{
    QGuiApplication* app = guiApp();
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QWindow* topLevelOf(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == id) {
            while (window->parent())
                window = window->parent();
            return window;
        }
    }
    return nullptr;
}

// The drop-down list of a box the user types into: the keys it gets go on to the box's text (a
// menu's keys choose commands, and go nowhere else).
bool isListOfEditableBox(const QWindow* window)
{
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        const auto* box = qobject_cast<const QComboBox*>(top->parentWidget());
        return box && box->isEditable();
    }
    return false;
}

// A window Qt no longer knows: a list that is only hidden still hands its keys to its box itself.
bool isGone(xcb_window_t id)
{
    return topLevelOf(id) == nullptr;
}

// Whether the modal window keeps the keys from this one (as Qt's own rule for a modal window).
bool blocks(const QWindow* modal, const QWindow* window)
{
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (const QWindow* owner = modal->transientParent(); owner; owner = owner->transientParent()) {
        if (owner == window)
            return true;
    }
    return false;
}

// Whether a key the X server gave this window goes to the window that takes the keys now: one
// the taking window blocks, where Qt would drop it; any other window of the program while a
// window that is not modal waits for the keyboard (not a menu the user opened, which has the
// keys); or one already gone from the screen or from Qt (the list of matches closed as the window
// showed, whose grab of the keyboard was still on).
bool sentOn(const QWindow* taking, xcb_window_t id)
{
    const QWindow* window = topLevelOf(id);
    if (!window || !window->isVisible())
        return true;
    if (window == taking)
        return false;
    if (taking->modality() == Qt::NonModal)
        return window->type() != Qt::Popup;
    return blocks(taking, window);
}

} // namespace

BlockedKeysX11::BlockedKeysX11(std::function<QWindow*()> windowTakingKeys) : m_windowTakingKeys(std::move(windowTakingKeys))
{
    if (connection())
        guiApp()->installNativeEventFilter(this);
}

BlockedKeysX11::~BlockedKeysX11()
{
    if (QGuiApplication* app = guiApp())
        app->removeNativeEventFilter(this);
}

bool BlockedKeysX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY || type == XCB_EXPOSE) {
        // The window is on the screen: the keys held for it go to it now.
        const xcb_window_t shown = type == XCB_EXPOSE ? reinterpret_cast<const xcb_expose_event_t*>(event)->window
                                                      : reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        noteList(shown);
        QWindow* taking = m_windowTakingKeys();
        if (!m_held.empty() && m_inFlight == 0 && shown == m_heldFor && taking && taking->handle()
            && taking->winId() == shown)
            sendOn(taking);
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The keys sent on from here come back marked as sent: they go their way, and the keys held
    // behind them follow once the last is back.
    if (event->response_type & 0x80) {
        if (m_inFlight > 0 && key->event == m_heldFor && --m_inFlight == 0 && !m_held.empty()) {
            QWindow* taking = topLevelOf(m_heldFor);
            if (taking && taking->isVisible())
                sendOn(taking);
        }
        return false;
    }
    QWindow* taking = m_windowTakingKeys();
    if (taking && !taking->handle())
        taking = nullptr;
    // Keys still on their way to a window that has the keyboard by now: a key the X server gives
    // it meanwhile waits behind them all the same.
    if (!taking && m_inFlight > 0)
        taking = topLevelOf(m_heldFor);
    // No window takes the keys, and the key is for the list of matches that is gone: a window
    // coming up by itself closed it while its grab of the keyboard was still on. Qt would drop
    // it; it goes to the window the list belongs to, as the list would have handed it to the box.
    noteList(key->event);
    bool toListOwner = false;
    if (!taking && key->event == m_list && isGone(key->event)) {
        QWindow* owner = topLevelOf(m_listOwner);
        if (owner && owner->isVisible()) {
            taking = owner;
            toListOwner = true;
        }
    }
    if (!taking)
        return false;
    const xcb_window_t takingId = xcb_window_t(taking->winId());
    // A key that reaches the window itself while earlier ones wait, held or on their way, waits
    // behind them.
    const bool behindHeld = (!m_held.empty() || m_inFlight > 0) && m_heldFor == takingId;
    if (!behindHeld && !toListOwner && (taking != m_windowTakingKeys() || !sentOn(taking, key->event)))
        return false;
    if (m_heldFor != takingId) {
        m_held.clear();
        m_inFlight = 0;
    }
    m_heldFor = takingId;
    Held held{};
    std::memcpy(&held.event, key, sizeof held.event);
    m_held.push_back(held);
    if (taking->isExposed() && m_inFlight == 0)
        sendOn(taking);
    return true;
}

// The list of a box the user types into, on the screen (it takes the keys while it is open), and
// the window it belongs to: the keys the X server still gives the list once it is gone go there.
void BlockedKeysX11::noteList(unsigned id)
{
    const QWindow* window = topLevelOf(id);
    if (!window || window->type() != Qt::Popup || !window->isVisible() || !isListOfEditableBox(window))
        return;
    const QWindow* owner = window->transientParent();
    while (owner && owner->transientParent())
        owner = owner->transientParent();
    if (!owner || !owner->handle())
        return;
    m_list = id;
    m_listOwner = unsigned(owner->winId());
}

// Gives the window the keyboard, then the held keys in their order: the X server hands them in
// after the focus change, so they come to the window.
void BlockedKeysX11::sendOn(QWindow* taking)
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    const xcb_window_t takingId = xcb_window_t(taking->winId());
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, takingId, XCB_CURRENT_TIME);
    for (Held& held : m_held) {
        held.event.event = takingId;
        held.event.child = XCB_NONE;
        xcb_send_event(x, 0, takingId, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&held.event));
    }
    m_inFlight += m_held.size();
    m_held.clear();
    xcb_flush(x);
}

} // namespace orv::os
