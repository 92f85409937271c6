#include "SafeOwner.h"

#include "WinApp.h"
#include "Wnd.h"

#include "platform/os/UnaskedWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long a window just shown may take to come on screen before it is drawn anyway.
constexpr int kExposeWaitMs = 1000;

QWidget* shownWindow(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    return window && window->isVisible() ? window : nullptr;
}

// Whether window is owner or owned by it, directly or through other owned windows.
bool ownedBy(const QWidget* window, const QWidget* owner)
{
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == owner)
            return true;
    }
    return false;
}

// Ends a wait once the window it watches is on screen.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QWindow* window, QEventLoop* loop) : m_window(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose)
            QTimer::singleShot(0, m_loop, [loop = m_loop, window = m_window] {
                if (!window || window->isExposed())
                    loop->quit();
            });
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QEventLoop* m_loop;
};

// Keeps a window centred on its owner until the user moves it elsewhere.
class CentreOnOwner : public QObject
{
public:
    CentreOnOwner(QWidget* window, QWidget* owner) : QObject(window), m_window(window), m_owner(owner)
    {
        owner->installEventFilter(this);
        window->installEventFilter(this);
        centre();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show)
            return false;
        if (watched == m_window.data() && type == QEvent::Show) {
            m_shown.start();
            centre();
        } else if (watched == m_owner.data()) {
            // The owner's late changes of a start (a maximise the window manager does later).
            if (!m_shown.isValid() || m_shown.elapsed() < kFollowMs)
                centre();
        } else if (watched == m_window.data() && type == QEvent::Move && m_window->isVisible() && !m_placing
                   && (m_window->pos() - m_placed).manhattanLength() > kFrameShift) {
            // Moved far from where it was put: by the user; from now on it stays there.
            m_placed = m_window->pos();
            m_shown.invalidate();
            if (m_owner)
                m_owner->removeEventFilter(this);
        }
        return false;
    }

private:
    void centre()
    {
        if (!m_window || !m_owner || !m_owner->isVisible())
            return;
        const QRect owner = m_owner->frameGeometry();
        const QSize size = m_window->frameGeometry().size();
        QPoint at = owner.center() - QPoint(size.width() / 2, size.height() / 2);
        if (const QScreen* screen = m_owner->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - size.width() + 1)));
            at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - size.height() + 1)));
        }
        m_placing = true;
        m_window->move(at);
        m_placed = m_window->pos();
        m_placing = false;
    }

    // A window manager shifts a window it maps by its frame; more than that is a move.
    static constexpr int kFrameShift = 48;
    static constexpr qint64 kFollowMs = 5000;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
    QPoint m_placed;
    QElapsedTimer m_shown;
    bool m_placing = false;
};

} // namespace

void KeepCentredOnOwner(QWidget* window)
{
    QWidget* owner = window && window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !window->isWindow())
        return;
    new CentreOnOwner(window, owner);
}

QWidget* AfxGetSafeOwner(QWidget* parent)
{
    if (QWidget* window = shownWindow(parent))
        return window;
    if (QWidget* modal = shownWindow(QApplication::activeModalWidget()))
        return modal;
    CWnd* main = AfxGetMainWnd();
    if (QWidget* window = shownWindow(main ? main->GetSafeHwnd() : nullptr))
        return GetLastActivePopup(window);
    if (QWidget* window = shownWindow(QApplication::activeWindow()))
        return window;
    return parent ? parent->window() : nullptr;
}

QWidget* GetLastActivePopup(QWidget* owner)
{
    if (!owner)
        return nullptr;
    owner = owner->window();
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        QWidget* window = shownWindow(candidate);
        if (window && window != owner && ownedBy(window, owner))
            return window;
    }
    return owner;
}

void BringAboveOwner(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    window->raise();
    // Shown while the user types elsewhere, a window leaves the keyboard where it is; a modal one
    // takes it all the same, as the windows it blocks take no keys (and passes the keys on at
    // first, see platform/os/UnaskedWindows.h).
    if (!orv::os::showsWithoutKeyboard(window))
        window->activateWindow();
}

void DrawShownWindowNow(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    const QPointer<QWidget> guard(window);
    if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed()) {
        QEventLoop loop;
        ExposeWatch watch(handle, &loop);
        QTimer::singleShot(kExposeWaitMs, &loop, &QEventLoop::quit);
        // Keys and clicks wait for the caller; only the window system's answers are taken.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (guard && guard->isVisible())
        guard->repaint();
}
