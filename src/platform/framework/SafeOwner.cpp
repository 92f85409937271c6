#include "SafeOwner.h"

#include "WinApp.h"
#include "Wnd.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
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

} // namespace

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
