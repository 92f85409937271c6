#include "WindowPlaceX11.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orv::os {

namespace {

xcb_connection_t* connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Watches the widget for its showing as a window, and that window for its exposing.
class ServerPlaceFollower : public QObject
{
public:
    explicit ServerPlaceFollower(QWidget* widget)
        : QObject(widget)
        , m_widget(widget)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == m_widget && m_widget->isWindow()
            && m_widget->windowHandle())
            m_widget->windowHandle()->installEventFilter(this);
        // Only its first exposing after a show: later ones may come while a move Qt asked for
        // is still on its way.
        if (event->type() == QEvent::Expose && m_widget && watched == m_widget->windowHandle()
            && m_widget->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            takeServerPlace(m_widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_widget;
};

} // namespace

std::optional<QPoint> serverPlaceOf(const QWidget* window)
{
    xcb_connection_t* x = connection();
    if (!x || !window || !window->isWindow() || !window->internalWinId())
        return std::nullopt;
    const auto id = xcb_window_t(window->internalWinId());
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr),
                                                      &std::free);
    if (!geometry)
        return std::nullopt;
    const ReplyPtr<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, geometry->root, 0, 0), nullptr),
        &std::free);
    if (!place)
        return std::nullopt;
    return QPoint(place->dst_x, place->dst_y);
}

bool takeServerPlace(QWidget* window)
{
    if (!window || !window->isVisible())
        return false;
    const std::optional<QPoint> place = serverPlaceOf(window);
    if (!place || *place == window->geometry().topLeft())
        return false;
    // Where the window already is: the request moves nothing, and Qt's place follows.
    window->setGeometry(QRect(*place, window->size()));
    return true;
}

void followServerPlace(QWidget* widget)
{
    if (widget)
        new ServerPlaceFollower(widget);
}

} // namespace orv::os
