#include "ScreenArea.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

// Asks for the maximised state again when the window loses it before it was ever shown at its
// maximised size; goes once it was, or after a while.
class MaximisedWatch : public QObject
{
public:
    explicit MaximisedWatch(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("keepMaximised"));
        window->installEventFilter(this);
        // Once seen maximised, the watch goes after its last check.
        QTimer::singleShot(kSettleMs, this, [this] {
            if (!m_shown)
                deleteLater();
        });
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kAfterShownMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] {
            if (m_window && !m_window->isMinimized() && !(m_window->isMaximized() && filled()))
                askAgain();
            // A window manager starved on a busy machine answers the window's late resize after
            // more than the quiet moment: the watch stays a while longer, checking once more.
            const qint64 left = kWatchedAfterShownMs - m_sinceShown.elapsed();
            if (left > 0) {
                m_quiet.start(int(left));
                return;
            }
            deleteLater();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window || watched != m_window)
            return false;
        if (event->type() == QEvent::Resize && m_window->isMaximized() && !m_shown && filled()) {
            // Seen maximised by the window manager. A resize the window asked for before (its
            // minimum grew) may still reach the manager after and take the state or the size
            // away: once the window has had no change for a moment it is checked once more.
            m_shown = true;
            m_sinceShown.start();
            m_quiet.start();
        } else if (m_shown && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
            // On a busy machine the manager's answers come late: the check waits for them.
            m_quiet.start(kAfterShownMs);
        }
        if (event->type() == QEvent::WindowStateChange && !m_window->isMaximized() && !m_window->isMinimized()) {
            QTimer::singleShot(0, this, [this] {
                if (m_window && !m_window->isMaximized() && !m_window->isMinimized())
                    askAgain();
            });
        }
        return false;
    }

private:
    // Larger than the normal size the window had and than its minimum, which it takes by itself.
    bool filled() const
    {
        const QSize least = m_window->normalGeometry().size().expandedTo(m_window->minimumSize());
        const QSize now = m_window->size();
        return least.isValid() && (now.width() > least.width() || now.height() > least.height());
    }

    void askAgain()
    {
        if (m_asked >= kMostAsks)
            return;
        ++m_asked;
        const Qt::WindowStates state = m_window->windowState();
        // A state the window still holds is given to the window manager anew.
        if (state & Qt::WindowMaximized)
            m_window->setWindowState(state & ~Qt::WindowMaximized);
        m_window->setWindowState(state | Qt::WindowMaximized);
    }

    static constexpr int kSettleMs = 5000;
    static constexpr int kAfterShownMs = 1000;
    static constexpr qint64 kWatchedAfterShownMs = 5000;
    // A window manager that will not maximise the window is not asked on and on.
    static constexpr int kMostAsks = 3;
    QPointer<QWidget> m_window;
    QTimer m_quiet;
    QElapsedTimer m_sinceShown;
    int m_asked = 0;
    bool m_shown = false; // seen maximised by the window manager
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
    placeInsideScreen(window);
    if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed())
        new FirstExposeWatch(window);
}

void keepMaximisedUntilShown(QWidget* window)
{
    if (window && window->isWindow())
        new MaximisedWatch(window);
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
