#include "UnaskedWindows.h"

#include "BlockedKeysX11.h"
#include "WatchedObjects.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace orv::os {

namespace {

constexpr int kDefaultKeyPauseMs = 1000;
// Set on a window shown without activation here, so that a show the user asks for later
// activates it again.
const char* const kShownUnasked = "orvShownUnasked";
// What the platform window reads when it is mapped.
const char* const kShowWithoutActivating = "_q_showWithoutActivating";

struct Mark
{
    int level = 0;
    bool unasked = true;
};

// A modal window that opened by itself, while it passes keys on.
struct KeyGuard
{
    QPointer<QWidget> window;
    QPointer<QWidget> target;
    QElapsedTimer quiet;
};

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Dialogs and windows with an owner; not the main window, menus or tool tips.
bool isQuestionWindow(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    case Qt::Window:
        return window->parentWidget() != nullptr;
    default:
        return false;
    }
}

void showWithoutActivating(QWidget* window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    // The platform window may already exist: it takes the setting at its next map.
    if (QWindow* handle = window->windowHandle())
        handle->setProperty(kShowWithoutActivating, on);
    window->setProperty(kShownUnasked, on);
}

// The marks of the user-interface thread and the application's filter that keeps the windows
// shown within them from the keys.
class UnaskedWindowGuard : public QObject
{
public:
    explicit UnaskedWindowGuard(QCoreApplication* app)
        : QObject(app), m_blockedKeys([this] { return modalTakingKeys(); })
    {
        app->installEventFilter(this);
    }

    // The guard of the running application, made at the first use.
    static UnaskedWindowGuard* instance(bool make)
    {
        static QPointer<UnaskedWindowGuard> guard;
        QCoreApplication* app = QCoreApplication::instance();
        if (!guard && make && app)
            guard = new UnaskedWindowGuard(app);
        return guard;
    }

    std::vector<Mark> marks;
    int keyPauseMs = kDefaultKeyPauseMs;

    bool unaskedNow() const
    {
        return !marks.empty() && marks.back().unasked && marks.back().level == loopLevel();
    }

    const KeyGuard* guardOf(const QWidget* window)
    {
        for (auto it = m_guards.begin(); it != m_guards.end();) {
            if (!it->window || !it->window->isVisible() || it->quiet.elapsed() >= keyPauseMs) {
                it = m_guards.erase(it);
                continue;
            }
            if (it->window == window)
                return &*it;
            ++it;
        }
        return nullptr;
    }

    // The modal window that opened by itself and still passes the keys on, which also takes the
    // keys of the windows it blocks.
    QWindow* modalTakingKeys()
    {
        for (auto it = m_guards.rbegin(); it != m_guards.rend(); ++it) {
            if (it->window && it->window->isVisible() && it->window->isModal() && it->quiet.elapsed() < keyPauseMs)
                return it->window->windowHandle();
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (QWidget* widget = WatchedWidget(watched); widget && widget->isWindow())
                onShow(widget);
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        {
            if (m_guards.isEmpty())
                return false;
            QWidget* widget = WatchedWidget(watched);
            return widget && passOn(widget, static_cast<QKeyEvent*>(event));
        }
        case QEvent::MouseButtonPress:
            // The user turned to the window: from now on the keys are its own.
            if (QWidget* widget = m_guards.isEmpty() ? nullptr : WatchedWidget(watched))
                release(widget->window());
            return false;
        default:
            return false;
        }
    }

private:
    void onShow(QWidget* window)
    {
        if (!isQuestionWindow(window))
            return;
        const bool unasked = unaskedNow();
        // A modal window takes the keyboard: the windows it blocks could not.
        const bool withoutActivation = unasked && !window->isModal();
        if (withoutActivation && !window->testAttribute(Qt::WA_ShowWithoutActivating))
            showWithoutActivating(window, true);
        else if (!withoutActivation && window->property(kShownUnasked).toBool())
            showWithoutActivating(window, false);
        if (!unasked)
            return;
        // Also where the window manager activates a window all the same, no key reaches it while
        // the user goes on typing.
        QWidget* typedIn = QApplication::focusWidget();
        KeyGuard guard{window, typedIn && typedIn->window() != window ? typedIn : nullptr, {}};
        guard.quiet.start();
        m_guards.append(guard);
    }

    void release(const QWidget* window)
    {
        m_guards.erase(std::remove_if(m_guards.begin(), m_guards.end(),
                                      [window](const KeyGuard& g) { return !g.window || g.window == window; }),
                       m_guards.end());
    }

    bool passOn(QWidget* receiver, QKeyEvent* event)
    {
        QWidget* window = receiver->window();
        auto it = std::find_if(m_guards.begin(), m_guards.end(), [window](const KeyGuard& g) { return g.window == window; });
        if (it == m_guards.end())
            return false;
        if (it->quiet.elapsed() >= keyPauseMs) {
            m_guards.erase(it);
            return false;
        }
        it->quiet.restart();
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken here: no shortcut of the window (a button's mnemonic) answers it.
            event->accept();
            return true;
        }
        if (QWidget* target = it->target) {
            QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                             event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                             event->isAutoRepeat(), quint16(event->count()));
            QCoreApplication::sendEvent(target, &passed);
        }
        return true;
    }

    QList<KeyGuard> m_guards;
    BlockedKeysX11 m_blockedKeys;
};

bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

UnaskedWork::UnaskedWork(bool unasked)
{
    if (!onUserInterfaceThread())
        return;
    UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(true);
    guard->marks.push_back({loopLevel(), unasked});
    m_marked = true;
}

UnaskedWork::~UnaskedWork()
{
    if (!m_marked)
        return;
    if (UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(false); guard && !guard->marks.empty())
        guard->marks.pop_back();
}

bool isUnaskedNow()
{
    if (!QCoreApplication::instance())
        return false;
    if (!onUserInterfaceThread())
        return true;
    const UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(false);
    return guard && guard->unaskedNow();
}

bool holdsKeysFrom(const QWidget* window)
{
    UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(false);
    return guard && window && guard->guardOf(window);
}

int unaskedKeyPauseMs()
{
    const UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(false);
    return guard ? guard->keyPauseMs : kDefaultKeyPauseMs;
}

void setUnaskedKeyPauseMsForTests(int ms)
{
    if (UnaskedWindowGuard* guard = UnaskedWindowGuard::instance(true))
        guard->keyPauseMs = ms > 0 ? ms : kDefaultKeyPauseMs;
}

} // namespace orv::os
