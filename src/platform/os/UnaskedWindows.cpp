#include "UnaskedWindows.h"

#include "BlockedKeysX11.h"
#include "OtherProgramTypingX11.h"
#include "WatchedObjects.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace orv::os {

namespace {

constexpr int kDefaultKeyPauseMs = 1000;
// How often the user's typing in another program is looked at while a window waits for its pause.
constexpr int kOtherProgramPollMs = 200;
// Set on a window the guard shows without activation, so that a later show activates it again.
const char* const kShownHeld = "orvShownHeld";
// What the platform window reads when it is mapped.
const char* const kShowWithoutActivating = "_q_showWithoutActivating";

struct Mark
{
    int level = 0;
    bool unasked = true;
};

// A window that came up while the user typed elsewhere, and the control the keys were going to;
// or, typed in another program, none: those keys never reach this one.
struct HeldWindow
{
    QPointer<QWidget> window;
    QPointer<QWidget> target;
    bool forOtherProgram = false;
};

enum class KeyKind {
    Typing,   // a character or an editing key
    Neutral,  // a modifier, Tab, a move up or down: neither starts nor ends the typing
    EndsTyping // Enter, Esc, a command (a function key, Ctrl or Alt with a key)
};

KeyKind kindOf(const QKeyEvent* key)
{
    if (isModifierKey(key->key()))
        return KeyKind::Neutral;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_unknown:
        return KeyKind::Neutral;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return KeyKind::Typing;
    default:
        break;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyKind::EndsTyping;
    const QString text = key->text();
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    return printable ? KeyKind::Typing : KeyKind::EndsTyping;
}

bool isMenu(QWidget* widget)
{
    return QMenu::staticMetaObject.cast(widget) || QMenuBar::staticMetaObject.cast(widget)
        || QMenu::staticMetaObject.cast(widget->window());
}

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Dialogs and windows with an owner; not the main window, menus, tool tips or tool windows
// (floating panes, drop-downs).
bool isQuestionWindow(const QWidget* window)
{
    if (window->windowFlags() & Qt::WindowDoesNotAcceptFocus)
        return false;
    switch (window->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    case Qt::Window:
        return window->parentWidget() != nullptr;
    default:
        return false;
    }
}

// The program's own main windows: held only while the user types in another program.
bool isMainWindow(const QWidget* window)
{
    return window->windowType() == Qt::Window && !window->parentWidget()
        && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

void showWithoutActivating(QWidget* window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    // The platform window may already exist: it takes the setting at its next map.
    if (QWindow* handle = window->windowHandle())
        handle->setProperty(kShowWithoutActivating, on);
    window->setProperty(kShownHeld, on);
}

// Whether the window itself has the keyboard (QWindow::isActive also holds for the windows of its
// owner's chain).
bool isActive(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && QGuiApplication::focusWindow() == handle;
}

// The user's typing, the windows held while it goes on, and the application's filter that sees
// both.
class WindowKeyGuard : public QObject
{
public:
    explicit WindowKeyGuard(QCoreApplication* app)
        : QObject(app), m_blockedKeys([this] { return windowTakingKeys(); })
    {
        m_pauseEnd.setSingleShot(true);
        connect(&m_pauseEnd, &QTimer::timeout, this, &WindowKeyGuard::onPauseEnd);
        m_otherProgramPoll.setInterval(kOtherProgramPollMs);
        connect(&m_otherProgramPoll, &QTimer::timeout, this, &WindowKeyGuard::onOtherProgramPoll);
        app->installEventFilter(this);
    }

    // The guard of the running application, made at the first use.
    static WindowKeyGuard* instance(bool make)
    {
        static QPointer<WindowKeyGuard> guard;
        QCoreApplication* app = QCoreApplication::instance();
        if (!guard && make && app)
            guard = new WindowKeyGuard(app);
        return guard;
    }

    std::vector<Mark> marks;
    int keyPauseMs = kDefaultKeyPauseMs;

    bool unaskedNow() const
    {
        return !marks.empty() && marks.back().unasked && marks.back().level == loopLevel();
    }

    // The control the user is typing into now, if any.
    QWidget* typedIn() const
    {
        return m_typedIn && m_typed.isValid() && m_typed.elapsed() < keyPauseMs ? m_typedIn.data() : nullptr;
    }

    const HeldWindow* heldEntry(const QWidget* window) const
    {
        const auto it = std::find_if(m_held.begin(), m_held.end(), [window](const HeldWindow& h) { return h.window == window; });
        return it == m_held.end() ? nullptr : &*it;
    }

    bool holds(const QWidget* window) const { return heldEntry(window) != nullptr; }

    // Shown without the keyboard: held while the user types, unless it is modal and the typing
    // is this program's (the windows it blocks could not take the keys).
    bool showsWithoutKeyboard(const QWidget* window) const
    {
        const HeldWindow* held = heldEntry(window);
        return held && (held->forOtherProgram || !window->isModal());
    }

    // The window that the keys the X server gives other windows of the program go to now: a held
    // modal window (it passes them on), or a window that takes the keyboard and has not been given
    // it yet.
    QWindow* windowTakingKeys()
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
            if (!it->forOtherProgram && it->window && it->window->isVisible() && it->window->isModal())
                return it->window->windowHandle();
        }
        if (m_taking && m_taking->isVisible() && !isActive(m_taking) && !holds(m_taking))
            return m_taking->windowHandle();
        return nullptr;
    }

    void restartPause()
    {
        if (std::all_of(m_held.begin(), m_held.end(), [](const HeldWindow& h) { return h.forOtherProgram; }))
            return;
        const qint64 left = m_lastKey.isValid() ? keyPauseMs - m_lastKey.elapsed() : 0;
        m_pauseEnd.start(int(std::max<qint64>(left, 0)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (QWidget* widget = WatchedWidget(watched); widget && widget->isWindow())
                onShow(widget);
            return false;
        case QEvent::WindowActivate:
            // The window has the keyboard now. Another window the window manager activates
            // meanwhile (the owner of a question that just closed) does not end the wait: only
            // a click does.
            if (QWidget* widget = m_taking ? WatchedWidget(watched) : nullptr; widget == m_taking)
                m_taking = nullptr;
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (QWidget* widget = WatchedWidget(watched))
                return onKey(widget, static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::MouseButtonPress:
            if (QWidget* widget = WatchedWidget(watched))
                onClick(widget->window());
            return false;
        default:
            return false;
        }
    }

private:
    void onShow(QWidget* window)
    {
        const bool question = isQuestionWindow(window);
        if ((!question && !isMainWindow(window)) || holds(window))
            return;
        // A window that shows without the keyboard by its own choice keeps to it.
        if (window->testAttribute(Qt::WA_ShowWithoutActivating) && !window->property(kShownHeld).toBool())
            return;
        QWidget* typing = typedIn();
        if (question && typing && typing->window() != window) {
            // The keys go on where they were going while the user types.
            QWidget* focus = QApplication::focusWidget();
            QWidget* target = focus && focus->window() != window ? focus : typing;
            if (!window->isModal())
                showWithoutActivating(window, true);
            m_held.append(HeldWindow{window, target});
            restartPause();
            return;
        }
        // The user types in another program (another copy, a terminal): a main window or one
        // that is not modal waits, as the keys never come here. A modal one takes the keyboard
        // all the same: whoever gives the window it blocks the keyboard gives it to the modal one.
        if (!typing && !window->isModal()) {
            if (const std::optional<qint64> since = m_otherProgram.msSinceUserActed(); since && *since < keyPauseMs) {
                showWithoutActivating(window, true);
                m_held.append(HeldWindow{window, nullptr, true});
                m_otherProgramPoll.start();
                return;
            }
        }
        if (window->property(kShownHeld).toBool())
            showWithoutActivating(window, false);
        if (question)
            m_taking = window;
    }

    bool onKey(QWidget* receiver, QKeyEvent* event)
    {
        // An application-wide filter sees a key again at each parent it propagates to: its kind is
        // taken once, by the widget with the keyboard or the window it reached.
        const bool first = receiver == QApplication::focusWidget() || receiver->isWindow();
        QWidget* window = receiver->window();
        if (const HeldWindow* other = heldEntry(window); other && other->forOtherProgram) {
            // The window manager gave it the keyboard all the same: the keys are its own.
            release(window);
        }
        const bool held = holds(window);
        if (event->type() == QEvent::KeyRelease && m_passedKeys.contains(event->key())) {
            if (!held && m_passedTarget && m_passedTarget->window() == window)
                return false;
            m_passedKeys.removeOne(event->key());
            passOn(m_passedTarget, event);
            return true;
        }
        KeyKind kind = KeyKind::Neutral;
        if (event->type() == QEvent::KeyPress && first) {
            // A letter in a menu picks a command.
            kind = isMenu(receiver) ? KeyKind::EndsTyping : kindOf(event);
            m_lastKey.start();
            if (kind == KeyKind::Typing) {
                m_typedIn = held ? targetOf(window) : QApplication::focusWidget();
                m_typed.start();
            } else if (kind == KeyKind::EndsTyping) {
                m_typed.invalidate();
            }
            restartPause();
        }
        if (!held)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken here: no shortcut of the window (a button's mnemonic) answers it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            m_passedTarget = targetOf(window);
            m_passedKeys.append(int(event->key()));
            passOn(m_passedTarget, event);
            // Enter, Esc or a command ends the typing: the window takes the next key.
            if (kind == KeyKind::EndsTyping)
                QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(window)] { release(w); });
        }
        return true;
    }

    void onClick(QWidget* window)
    {
        m_typed.invalidate();
        if (window != m_taking)
            m_taking = nullptr;
        // The user turned to the window: from now on the keys are its own.
        if (holds(window))
            release(window);
    }

    QWidget* targetOf(const QWidget* window) const
    {
        const HeldWindow* held = heldEntry(window);
        return held ? held->target.data() : nullptr;
    }

    static void passOn(QWidget* target, QKeyEvent* event)
    {
        if (!target)
            return;
        QKeyEvent passed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                         event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                         quint16(event->count()));
        QCoreApplication::sendEvent(target, &passed);
    }

    void onPauseEnd()
    {
        if (m_lastKey.isValid() && m_lastKey.elapsed() < keyPauseMs) {
            restartPause();
            return;
        }
        releaseAll(false);
    }

    void onOtherProgramPoll()
    {
        if (const std::optional<qint64> since = m_otherProgram.msSinceUserActed(); since && *since < keyPauseMs)
            return;
        m_otherProgramPoll.stop();
        releaseAll(true);
    }

    // In the order they showed: the last one shown takes the keyboard last, and keeps it.
    void releaseAll(bool forOtherProgram)
    {
        const QList<HeldWindow> held = m_held;
        for (const HeldWindow& window : held) {
            if (window.forOtherProgram == forOtherProgram)
                release(window.window);
        }
    }

    // The window takes the keyboard: the next key is its own.
    void release(const QPointer<QWidget>& window)
    {
        m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                    [&window](const HeldWindow& h) { return !h.window || h.window == window; }),
                     m_held.end());
        if (!window || !window->isVisible())
            return;
        if (window->property(kShownHeld).toBool())
            showWithoutActivating(window, false);
        if (!isActive(window)) {
            window->raise();
            window->activateWindow();
            m_taking = window;
        }
    }

    QPointer<QWidget> m_typedIn;
    QElapsedTimer m_typed;
    QElapsedTimer m_lastKey;
    QList<HeldWindow> m_held;
    QPointer<QWidget> m_taking;
    // Keys whose press went on to another control: their release follows it.
    QPointer<QWidget> m_passedTarget;
    QList<int> m_passedKeys;
    QTimer m_pauseEnd;
    QTimer m_otherProgramPoll;
    OtherProgramTypingX11 m_otherProgram;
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
    WindowKeyGuard* guard = WindowKeyGuard::instance(true);
    guard->marks.push_back({loopLevel(), unasked});
    m_marked = true;
}

UnaskedWork::~UnaskedWork()
{
    if (!m_marked)
        return;
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(false); guard && !guard->marks.empty())
        guard->marks.pop_back();
}

void watchWindowKeys()
{
    if (onUserInterfaceThread())
        WindowKeyGuard::instance(true);
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool isUnaskedNow()
{
    if (!QCoreApplication::instance())
        return false;
    if (!onUserInterfaceThread())
        return true;
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && guard->unaskedNow();
}

bool holdsKeysFrom(const QWidget* window)
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && window && guard->holds(window);
}

bool showsWithoutKeyboard(const QWidget* window)
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard && window && guard->showsWithoutKeyboard(window);
}

int unaskedKeyPauseMs()
{
    const WindowKeyGuard* guard = WindowKeyGuard::instance(false);
    return guard ? guard->keyPauseMs : kDefaultKeyPauseMs;
}

void setUnaskedKeyPauseMsForTests(int ms)
{
    if (WindowKeyGuard* guard = WindowKeyGuard::instance(true)) {
        guard->keyPauseMs = ms > 0 ? ms : kDefaultKeyPauseMs;
        guard->restartPause();
    }
}

} // namespace orv::os
