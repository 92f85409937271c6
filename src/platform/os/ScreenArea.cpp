#include "ScreenArea.h"

#include <QEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace orv::os {

namespace {

const QScreen* screenOf(const QRect& rect)
{
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * qint64(common.height());
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

QRect availableAreaOf(const QScreen* screen)
{
    const QRect area = screen->availableGeometry();
    return area.isEmpty() ? screen->geometry() : area;
}

// Moves `value`, the start of a span of `size`, so that the span lies within [low, high).
int keptWithin(int value, int size, int low, int high)
{
    return int(qBound(qint64(low), qint64(value), qint64(high) - size));
}

void placeInsideScreen(QWidget* window)
{
    if (!window->isVisible() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    // A pending layout can still raise the window's minimum size, and with it the window's size.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QRect placed = placeRectInsideScreen(window->geometry(), frameMarginsOf(window));
    if (!placed.isEmpty() && placed != window->geometry())
        window->setGeometry(placed);
}

// Places the window once more when it is first exposed, and again whenever its size changes
// within a short while after: a pending layout or the window manager can still grow the window
// (to its minimum size, say) after that first expose. Then it goes.
class FirstExposeWatch : public QObject
{
public:
    explicit FirstExposeWatch(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window)
            return false;
        const auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed() && !m_exposed) {
            m_exposed = true;
            placeInsideScreen(m_window);
            QTimer::singleShot(kSettleMs, this, [this] { deleteLater(); });
        } else if (event->type() == QEvent::Resize && watched == m_window && m_exposed) {
            // Not from within the resize itself.
            QTimer::singleShot(0, this, [this] {
                if (m_window)
                    placeInsideScreen(m_window);
            });
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 2000;
    QPointer<QWidget> m_window;
    bool m_exposed = false;
};

// Qt's X11 layer takes a top-level window out of its maximised, full-screen or minimised state
// whenever the program resizes it, and asks the window manager for that. The resize no one asked
// for is the layout's: a minimum size that grows as the window is laid out (its bars, its first
// tab) resizes a window that still has its normal size, the window manager not having maximised
// it yet, and a window manager that answers late then undoes the state after it made it. While a
// window holds one of those states its layout leaves its minimum size alone; back in the normal
// state, the layout sets it again, growing the window if it must.
class WindowStateKeeper : public QObject
{
public:
    explicit WindowStateKeeper(QObject* parent) : QObject(parent)
    {
        setObjectName(QLatin1String(kName));
        parent->installEventFilter(this);
    }

    static constexpr const char* kName = "keepWindowStates";

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        QLayout* layout = window->layout();
        if (!window->isWindow() || !layout)
            return false;
        const QVariant kept = window->property(kKeptConstraint);
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
            if (!kept.isValid() && layout->sizeConstraint() != QLayout::SetNoConstraint) {
                window->setProperty(kKeptConstraint, int(layout->sizeConstraint()));
                layout->setSizeConstraint(QLayout::SetNoConstraint);
            }
        } else if (kept.isValid()) {
            window->setProperty(kKeptConstraint, QVariant());
            layout->setSizeConstraint(QLayout::SizeConstraint(kept.toInt()));
        }
        return false;
    }

private:
    static constexpr const char* kKeptConstraint = "orvKeptSizeConstraint";
};

} // namespace

QRect fitRectToScreen(const QRect& rect)
{
    if (rect.isEmpty())
        return {};
    const QScreen* screen = screenOf(rect);
    if (!screen)
        return rect;
    const QRect area = availableAreaOf(screen);
    if (area.isEmpty())
        return rect;
    // A window larger than its screen gets a surface and a window-manager frame of that size,
    // which can take the program down; only those sides are changed.
    QRect fitted = rect;
    if (fitted.width() > area.width()) {
        fitted.setLeft(area.left());
        fitted.setWidth(area.width());
    }
    if (fitted.height() > area.height()) {
        fitted.setTop(area.top());
        fitted.setHeight(area.height());
    }
    return fitted;
}

QRect placeRectInsideScreen(const QRect& rect, const QMargins& frame)
{
    if (rect.isEmpty())
        return {};
    const QScreen* screen = screenOf(rect);
    if (!screen)
        return rect;
    const QRect screenArea = availableAreaOf(screen);
    QRect area = screenArea.marginsRemoved(frame);
    if (area.isEmpty())
        area = screenArea;
    if (area.isEmpty())
        return rect;
    const QSize size = rect.size().boundedTo(area.size());
    return QRect(keptWithin(rect.left(), size.width(), area.left(), area.left() + area.width()),
                 keptWithin(rect.top(), size.height(), area.top(), area.top() + area.height()), size.width(),
                 size.height());
}

QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (!window->isVisible() || frame == inner)
        return {};
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

void keepWindowInsideScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    // A window shown maximised, full screen or minimised is placed by the window manager.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    placeInsideScreen(window);
    if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed())
        new FirstExposeWatch(window);
}

void keepWindowStatesThroughResizes()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Only the X11 layer gives up a window's state when it is resized.
    if (app && QGuiApplication::platformName() == QLatin1String("xcb")
        && !app->findChild<QObject*>(QLatin1String(WindowStateKeeper::kName), Qt::FindDirectChildrenOnly))
        new WindowStateKeeper(app);
}

void fitWindowToScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect fitted = fitRectToScreen(window->geometry());
    if (!fitted.isEmpty() && fitted != window->geometry())
        window->setGeometry(fitted);
}

} // namespace orv::os
