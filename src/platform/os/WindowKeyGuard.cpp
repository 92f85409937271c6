#include "WindowKeyGuard.h"

#include "WatchedObjects.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orv::os {

namespace {

// How long after a window came up by itself a key still counts as pressed before the person
// could have seen it.
constexpr int kUnseenMs = 400;
// How often the user's typing in another program is looked at while a window waits for its pause.
constexpr int kOtherProgramPollMs = 200;
// Set on a window the guard shows without activation, so that a later show activates it again.
const char* const kShownHeld = "orvShownHeld";
// What the platform window reads when it is mapped.
const char* const kShowWithoutActivating = "_q_showWithoutActivating";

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

std::optional<KeyTime> later(std::optional<KeyTime> known, KeyTime time)
{
    return known && msFrom(*known, time) < 0 ? known : std::optional<KeyTime>(time);
}

} // namespace

WindowKeyGuard::WindowKeyGuard(QCoreApplication* app)
    : QObject(app), keyPauseMs(kDefaultKeyPauseMs), m_moments(this), m_typedAhead(m_moments, this),
      m_blockedKeys([this] { return windowTakingKeys(); })
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        if (m_checkAsked)
            return;
        m_checkAsked = true;
        // Once every key pressed before now has been read.
        m_moments.request(this, [this](KeyTime now) {
            m_checkAsked = false;
            check(now);
        });
    });
    m_otherProgramPoll.setInterval(kOtherProgramPollMs);
    connect(&m_otherProgramPoll, &QTimer::timeout, this, &WindowKeyGuard::onOtherProgramPoll);
    app->installEventFilter(this);
}

WindowKeyGuard::~WindowKeyGuard() = default;

WindowKeyGuard* WindowKeyGuard::instance(bool make)
{
    static QPointer<WindowKeyGuard> guard;
    QCoreApplication* app = QCoreApplication::instance();
    if (!guard && make && app)
        guard = new WindowKeyGuard(app);
    return guard;
}

bool WindowKeyGuard::unaskedNow() const
{
    return !marks.empty() && marks.back().unasked && marks.back().level == loopLevel();
}

const WindowKeyGuard::HeldWindow* WindowKeyGuard::heldEntry(const QWidget* window) const
{
    const auto it = std::find_if(m_held.begin(), m_held.end(), [window](const HeldWindow& h) { return h.window == window; });
    return it == m_held.end() ? nullptr : &*it;
}

WindowKeyGuard::HeldWindow* WindowKeyGuard::heldEntry(const QWidget* window)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(), [window](const HeldWindow& h) { return h.window == window; });
    return it == m_held.end() ? nullptr : &*it;
}

bool WindowKeyGuard::showsWithoutKeyboard(const QWidget* window) const
{
    const HeldWindow* held = heldEntry(window);
    return held && (held->forOtherProgram || !window->isModal());
}

// The window that the keys the X server gives other windows of the program go to now: a held
// modal window (it passes them on), or a window that takes the keyboard and has not been given it
// yet.
QWindow* WindowKeyGuard::windowTakingKeys()
{
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
        if (!it->forOtherProgram && it->window && it->window->isVisible() && it->window->isModal())
            return it->window->windowHandle();
    }
    if (m_taking && m_taking->isVisible() && !isActive(m_taking) && !holds(m_taking))
        return m_taking->windowHandle();
    return nullptr;
}

const QWidget* WindowKeyGuard::answeredPage() const
{
    if (answers.empty() || answers.back().level != loopLevel())
        return nullptr;
    return answers.back().page;
}

void WindowKeyGuard::answerWithNothing(const QWidget* page)
{
    const bool answering = std::any_of(answers.begin(), answers.end(), [page](const Answer& a) { return a.page == page; });
    if (!answering) {
        m_typedAhead.endWithNothing(page);
        return;
    }
    if (!m_answeredByNothing.contains(page))
        m_answeredByNothing.append(page);
}

void WindowKeyGuard::answerScopeEnded(const QWidget* page)
{
    if (std::any_of(answers.begin(), answers.end(), [page](const Answer& a) { return a.page == page; }))
        return;
    if (m_answeredByNothing.removeAll(page) > 0)
        m_typedAhead.endWithNothing(page);
}

bool WindowKeyGuard::otherProgramTyping()
{
    // This program has the keyboard: the user works here (in one of its lists too, which holds the
    // keyboard without being the focus window).
    if (QGuiApplication::focusWindow() || QApplication::activePopupWidget())
        return false;
    const std::optional<qint64> since = m_otherProgram.msSinceUserActed();
    return since && *since < keyPauseMs;
}

void WindowKeyGuard::checkSoon()
{
    m_checkTimer.start(0);
}

bool WindowKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (QWidget* widget = WatchedWidget(watched); widget && widget->isWindow())
            onShow(widget);
        return false;
    case QEvent::WindowActivate:
        // The window has the keyboard now. Another window the window manager activates meanwhile
        // (the owner of a question that just closed) does not end the wait: only a click does.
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
            onClick(widget->window(), m_moments.timeOf(static_cast<QInputEvent*>(event)));
        return false;
    default:
        return false;
    }
}

void WindowKeyGuard::onShow(QWidget* window)
{
    const bool question = isQuestionWindow(window);
    if ((!question && !isMainWindow(window)) || holds(window))
        return;
    // A window that shows without the keyboard by its own choice keeps to it.
    if (window->testAttribute(Qt::WA_ShowWithoutActivating) && !window->property(kShownHeld).toBool())
        return;
    // The user types in another program (another copy, a terminal): the window waits, modal or
    // not, as the keys never come here.
    if (otherProgramTyping()) {
        holdForOtherProgram(window);
        return;
    }
    if (window->property(kShownHeld).toBool())
        showWithoutActivating(window, false);
    if (!question)
        return;
    // The answer to the user's latest action takes what they typed ahead for it.
    if (const QWidget* page = answeredPage(); page && m_typedAhead.answers(page)) {
        m_taking = window;
        m_typedAhead.giveTo(page, window);
        return;
    }
    // Brought by the user's own key, click or command.
    if (!isUnaskedNow()) {
        m_taking = window;
        return;
    }
    holdUntilSeen(window);
}

void WindowKeyGuard::holdForOtherProgram(QWidget* window)
{
    showWithoutActivating(window, true);
    m_held.append(HeldWindow{window, nullptr, true, std::nullopt, std::nullopt});
    m_otherProgramPoll.start();
}

// A window that came by itself: the keys pressed before the person could have seen it, and while
// they go on typing, go where they were going.
void WindowKeyGuard::holdUntilSeen(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus && focus->window() != window ? focus : nullptr;
    if (!target && m_typedIn && m_typedIn->window() != window)
        target = m_typedIn;
    if (!window->isModal())
        showWithoutActivating(window, true);
    m_held.append(HeldWindow{window, target, false, std::nullopt, m_typed});
    const QPointer<QWidget> shown(window);
    m_moments.request(this, [this, shown](KeyTime at) {
        HeldWindow* held = shown ? heldEntry(shown.data()) : nullptr;
        if (!held)
            return;
        held->shownAt = at;
        check(at);
    });
}

bool WindowKeyGuard::onKey(QWidget* receiver, QKeyEvent* event)
{
    // Keys sent on from here are on their way already.
    if (m_passing > 0 || m_typedAhead.handingOn())
        return false;
    // An application-wide filter sees a key again at each parent it propagates to: it is weighed
    // once, by the widget with the keyboard or the window it reached.
    const bool first = receiver == QApplication::focusWidget() || receiver->isWindow();
    QWidget* window = receiver->window();
    if (const HeldWindow* other = heldEntry(window); other && other->forOtherProgram) {
        // The window manager gave it the keyboard all the same: the keys are its own.
        release(window);
    }
    const bool held = holds(window);
    // The release of a key whose press went on elsewhere follows it.
    if (event->type() == QEvent::KeyRelease && m_passedKeys.contains(event->key())) {
        if (!held && m_passedTarget && m_passedTarget->window() == window)
            return false;
        m_passedKeys.removeOne(event->key());
        passOn(m_passedTarget, event);
        return true;
    }
    KeyKind kind = KeyKind::Neutral;
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((event->type() == QEvent::KeyPress || override) && first && !isModifierKey(event->key())) {
        const KeyTime time = m_moments.timeOf(event);
        // Pressed after a held window's wait was over, however late it is read: it is that
        // window's. No shortcut here answers it: its press follows and goes on.
        if (override) {
            if (QWidget* due = dueWindow(time); due && due != window) {
                event->accept();
                return true;
            }
        } else if (QWidget* due = releaseDue(time); due && due != window) {
            m_passedTarget = keyboardOf(due);
            m_passedKeys.append(int(event->key()));
            passOn(m_passedTarget, event);
            return true;
        }
        // A letter in a menu picks a command.
        kind = isMenu(receiver) ? KeyKind::EndsTyping : kindOf(event);
        // A key a shortcut answers (a button's underlined letter, a command's key) never comes as
        // a press: it counts as the user's key at its override, and its press, if one follows,
        // does not count again.
        const WeighedKey weighed{int(event->key()), time};
        if (m_weighed != weighed)
            noteKey(window, holds(window), kind, time);
        m_weighed = weighed;
    }
    if (first && toQuestion(receiver, event))
        return true;
    if (!holds(window))
        return first && m_typedAhead.take(receiver, event);
    return passOnHeld(window, event, kind);
}

// The held window that would take a key pressed at the time: the last of those whose wait was
// over then that shows without the keyboard.
QWidget* WindowKeyGuard::dueWindow(KeyTime time) const
{
    QWidget* takes = nullptr;
    for (const HeldWindow& window : m_held) {
        if (window.forOtherProgram || !window.shownAt || !window.window || msFrom(time, dueTime(window)) > 0)
            continue;
        if (!window.window->isModal())
            takes = window.window;
    }
    return takes;
}

// The held windows whose wait was over when the key was pressed take the keyboard now; the last of
// them that shows without it would have had the key.
QWidget* WindowKeyGuard::releaseDue(KeyTime time)
{
    QWidget* takes = nullptr;
    const QList<HeldWindow> held = m_held;
    for (const HeldWindow& window : held) {
        if (window.forOtherProgram || !window.shownAt || !window.window || msFrom(time, dueTime(window)) > 0)
            continue;
        const bool withoutKeyboard = !window.window->isModal();
        release(window.window);
        if (withoutKeyboard && window.window)
            takes = window.window;
    }
    return takes;
}

KeyTime WindowKeyGuard::dueTime(const HeldWindow& window) const
{
    KeyTime due = *window.shownAt + KeyTime(kUnseenMs);
    if (window.lastKey && msFrom(due, *window.lastKey + KeyTime(keyPauseMs)) > 0)
        due = *window.lastKey + KeyTime(keyPauseMs);
    return due;
}

void WindowKeyGuard::noteKey(QWidget* window, bool held, KeyKind kind, KeyTime time)
{
    if (kind == KeyKind::Typing) {
        m_typedIn = held ? targetOf(window) : QApplication::focusWidget();
        m_typed = time;
    } else if (kind == KeyKind::EndsTyping) {
        m_typed.reset();
    }
    for (HeldWindow& other : m_held) {
        if (other.forOtherProgram)
            continue;
        // Pressed before the person could have seen the window: whatever it is, it was typed for
        // where it went.
        if (!other.shownAt || msFrom(*other.shownAt, time) < kUnseenMs) {
            other.lastKey = later(other.lastKey, time);
        } else if (kind == KeyKind::Typing) {
            other.lastKey = later(other.lastKey, time);
        } else if (kind == KeyKind::EndsTyping) {
            // Enter, Esc or a command ends the typing: once the key has gone its way, the window
            // takes the next.
            QTimer::singleShot(0, this, [this, w = other.window] { release(w); });
        }
    }
}

bool WindowKeyGuard::passOnHeld(QWidget* window, QKeyEvent* event, KeyKind)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken here: no shortcut of the window (a button's mnemonic) answers it.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        m_passedTarget = targetOf(window);
        m_passedKeys.append(int(event->key()));
        passOn(m_passedTarget, event);
    }
    return true;
}

// A page that waits for its own question cannot take keys: they go to the question, which takes
// the keyboard.
bool WindowKeyGuard::toQuestion(QWidget* receiver, QKeyEvent* event)
{
    for (auto it = questions.rbegin(); it != questions.rend(); ++it) {
        QWidget* page = it->page;
        QWidget* question = it->question;
        if (!page || !question || !question->isVisible() || (receiver != page && !page->isAncestorOf(receiver)))
            continue;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        passOn(keyboardOf(question), event);
        if (event->type() == QEvent::KeyPress && holds(question))
            release(question);
        return true;
    }
    return false;
}

void WindowKeyGuard::onClick(QWidget* window, KeyTime time)
{
    m_typed.reset();
    if (window != m_taking)
        m_taking = nullptr;
    // The user acts anew: what waited for an answer to the last action goes its way.
    m_typedAhead.userActed();
    // The user turned to the window: from now on the keys are its own.
    if (holds(window)) {
        release(window);
        return;
    }
    // The user works in another window: a window that waits takes the keyboard only once they
    // pause, never from under the click.
    for (HeldWindow& other : m_held)
        other.lastKey = later(other.lastKey, time);
}

QWidget* WindowKeyGuard::targetOf(const QWidget* window) const
{
    const HeldWindow* held = heldEntry(window);
    return held ? held->target.data() : nullptr;
}

void WindowKeyGuard::passOn(QWidget* target, QKeyEvent* event)
{
    if (!target)
        return;
    const auto passed = copyOfKey(*event);
    ++m_passing;
    QCoreApplication::sendEvent(target, passed.get());
    --m_passing;
}

// Windows whose moment after their show has passed, and whose typing has paused, take the
// keyboard, in the order they showed: the last one shown takes it last, and keeps it.
void WindowKeyGuard::check(KeyTime now)
{
    // A held window that went (closed while it waited) waits for nothing.
    m_held.removeIf([](const HeldWindow& h) { return !h.window; });
    std::optional<qint32> next;
    const QList<HeldWindow> held = m_held;
    for (const HeldWindow& window : held) {
        if (window.forOtherProgram || !window.shownAt || !window.window)
            continue;
        const qint32 wait = msFrom(now, dueTime(window));
        if (wait > 0) {
            next = next ? std::min(*next, wait) : wait;
            continue;
        }
        // The user types in another program meanwhile: the window waits for that typing instead.
        if (otherProgramTyping()) {
            if (HeldWindow* entry = heldEntry(window.window.data())) {
                entry->forOtherProgram = true;
                entry->target = nullptr;
                showWithoutActivating(window.window, true);
                m_otherProgramPoll.start();
            }
            continue;
        }
        release(window.window);
    }
    if (next)
        m_checkTimer.start(*next);
}

void WindowKeyGuard::onOtherProgramPoll()
{
    if (otherProgramTyping())
        return;
    m_otherProgramPoll.stop();
    const QList<HeldWindow> held = m_held;
    for (const HeldWindow& window : held) {
        if (window.forOtherProgram)
            release(window.window);
    }
}

// The window takes the keyboard: the next key is its own.
void WindowKeyGuard::release(const QPointer<QWidget>& window)
{
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [&window](const HeldWindow& h) { return !h.window || h.window == window; }),
                 m_held.end());
    if (!window || !window->isVisible())
        return;
    if (window->property(kShownHeld).toBool())
        showWithoutActivating(window, false);
    if (isActive(window))
        return;
    // A list of the program's that has the keyboard (the address box's matches) closes first: it
    // would keep the keys from the window.
    for (QWidget* popup = QApplication::activePopupWidget(); popup && popup != window;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup)
            break;
        popup = next;
    }
    window->raise();
    window->activateWindow();
    m_taking = window;
}

} // namespace orv::os
