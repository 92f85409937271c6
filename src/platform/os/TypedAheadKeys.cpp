#include "TypedAheadKeys.h"

#include "KeyKinds.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace orv::os {

namespace {

// How long keys wait for the answer at most: a server that has not answered by then keeps the
// user's typing no longer.
constexpr int kWaitLimitMs = 3000;

} // namespace

QWidget* keyboardOf(QWidget* window)
{
    if (QWidget* focus = window->focusWidget())
        return focus;
    // A window shown without the keyboard has not chosen its control yet: the one its activation
    // would choose, the first that takes the keyboard with Tab.
    for (QWidget* next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (next->window() == window && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(window)) {
            next->setFocus(Qt::TabFocusReason);
            return next;
        }
    }
    return window;
}

struct TypedAheadKeys::Key
{
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 virtualKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;
    quint16 count;
    quint64 timestamp;

    explicit Key(const QKeyEvent& event)
        : type(event.type()), key(event.key()), modifiers(event.modifiers()), scanCode(event.nativeScanCode()),
          virtualKey(event.nativeVirtualKey()), nativeModifiers(event.nativeModifiers()), text(event.text()),
          autoRepeat(event.isAutoRepeat()), count(quint16(event.count())), timestamp(event.timestamp())
    {
    }

    bool samePhysicalKey(const QKeyEvent& event) const
    {
        return key == event.key() && scanCode == event.nativeScanCode();
    }

    void sendTo(QWidget* target) const
    {
        QKeyEvent event(type, key, modifiers, scanCode, virtualKey, nativeModifiers, text, autoRepeat, count);
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(target, &event);
    }
};

struct TypedAheadKeys::Hold
{
    QPointer<QWidget> page;
    QPointer<QWidget> window;
    // The window that answers, once it shows: its keys wait too until those typed ahead are in.
    QPointer<QWidget> answer;
    std::vector<Key> keys;
    // Presses that wait: their releases follow them.
    std::vector<Key> pressed;
    TypedAhead typed = TypedAhead::Nothing;
    bool waiting = true;  // keys wait
    bool answered = false; // a window took the action's answer
    bool acted = false;    // the user did something else since
    QTimer limit;
};

TypedAheadKeys::TypedAheadKeys(KeyMoments& moments, QObject* parent) : QObject(parent), m_moments(moments)
{
}

TypedAheadKeys::~TypedAheadKeys() = default;

TypedAheadKeys::Hold* TypedAheadKeys::holdFor(const QWidget* page) const
{
    for (auto it = m_holds.rbegin(); it != m_holds.rend(); ++it) {
        if ((*it)->page == page)
            return it->get();
    }
    return nullptr;
}

TypedAheadKeys::Hold* TypedAheadKeys::heldIn(const QWidget* window) const
{
    for (auto it = m_holds.rbegin(); it != m_holds.rend(); ++it) {
        const Hold& hold = **it;
        if (window && !hold.acted && (hold.window == window || (hold.waiting && hold.answer == window)))
            return it->get();
    }
    return nullptr;
}

void TypedAheadKeys::begin(QWidget* page)
{
    if (!page)
        return;
    // A new action: what waited for an earlier one goes on first.
    prune();
    userActed();
    if (Hold* earlier = holdFor(page))
        remove(earlier);
    auto hold = std::make_unique<Hold>();
    hold->page = page;
    hold->window = page->window();
    hold->limit.setSingleShot(true);
    Hold* made = hold.get();
    connect(&hold->limit, &QTimer::timeout, this, [this, made] {
        if (made->waiting && made->window)
            handOn(*made, made->window);
    });
    hold->limit.start(kWaitLimitMs);
    m_holds.push_back(std::move(hold));
}

bool TypedAheadKeys::answers(const QWidget* page) const
{
    const Hold* hold = page ? holdFor(page) : nullptr;
    return hold && !hold->answered && !hold->acted;
}

void TypedAheadKeys::prune()
{
    // A page that went (its tab closed) answers nothing: its keys go on.
    std::vector<Hold*> gone;
    for (const auto& hold : m_holds) {
        if (!hold->page)
            gone.push_back(hold.get());
    }
    for (Hold* hold : gone) {
        if (hold->waiting && hold->window)
            handOn(*hold, hold->window);
        remove(hold);
    }
}

bool TypedAheadKeys::take(QWidget* receiver, QKeyEvent* event)
{
    if (m_handingOn > 0)
        return false;
    prune();
    Hold* hold = heldIn(receiver->window());
    if (!hold)
        return false;
    // What the user typed first tells whether they typed on or turned to the page, also past the
    // wait.
    if (event->type() == QEvent::KeyPress && hold->typed == TypedAhead::Nothing && !hold->answered
        && !isModifierKey(event->key()) && !isCommandKey(event))
        hold->typed = isPageKey(event) ? TypedAhead::PageKeys : TypedAhead::Typing;
    if (!hold->waiting)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A command acts now, after what was typed before it; no shortcut answers a key that waits.
        if (isCommandKey(event)) {
            userActed();
            return false;
        }
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (isCommandKey(event)) {
            userActed();
            return false;
        }
        hold->keys.emplace_back(*event);
        hold->pressed.emplace_back(*event);
        return true;
    case QEvent::KeyRelease: {
        // The release of a key pressed before the wait goes its way.
        const auto press = std::find_if(hold->pressed.begin(), hold->pressed.end(),
                                        [event](const Key& key) { return key.samePhysicalKey(*event); });
        if (press == hold->pressed.end())
            return false;
        hold->pressed.erase(press);
        hold->keys.emplace_back(*event);
        return true;
    }
    default:
        return false;
    }
}

void TypedAheadKeys::userActed()
{
    for (const auto& hold : m_holds) {
        hold->acted = true;
        if (hold->waiting && hold->window)
            handOn(*hold, hold->answer ? hold->answer.data() : hold->window.data());
    }
}

void TypedAheadKeys::giveTo(const QWidget* page, QWidget* window)
{
    Hold* hold = holdFor(page);
    if (!hold || hold->answered || hold->acted || !window)
        return;
    hold->answered = true;
    hold->answer = window;
    if (!hold->waiting)
        return;
    // After the show, once the window has chosen the control that takes its keys; keys that come
    // meanwhile, to it or to the page's window, wait behind those typed ahead.
    const QPointer<QWidget> into(window);
    QTimer::singleShot(0, this, [this, hold, into] {
        const auto alive = std::find_if(m_holds.begin(), m_holds.end(), [hold](const auto& h) { return h.get() == hold; });
        if (alive == m_holds.end() || !hold->waiting)
            return;
        handOn(*hold, into && into->isVisible() ? into.data() : hold->window.data());
    });
}

void TypedAheadKeys::handOn(Hold& hold, QWidget* into)
{
    hold.waiting = false;
    hold.limit.stop();
    std::vector<Key> keys = std::exchange(hold.keys, {});
    hold.pressed.clear();
    if (!into)
        return;
    const QPointer<QWidget> window(into->window());
    ++m_handingOn;
    for (const Key& key : keys) {
        if (!window)
            break;
        // Each key goes to what has the window's keyboard as it comes: a Tab moves it on.
        key.sendTo(keyboardOf(window));
    }
    --m_handingOn;
}

void TypedAheadKeys::endWithPage(const QWidget* page, QObject* context, std::function<bool(TypedAhead)> beforeKeys)
{
    Hold* hold = holdFor(page);
    if (!hold) {
        QTimer::singleShot(0, context, [beforeKeys = std::move(beforeKeys)] { beforeKeys(TypedAhead::Nothing); });
        return;
    }
    // Keys pressed before the page opened may not have been read yet: they wait with the others.
    const QPointer<QObject> guard(context);
    m_moments.request(this, [this, hold, guard, beforeKeys = std::move(beforeKeys)](KeyTime) {
        const auto alive = std::find_if(m_holds.begin(), m_holds.end(), [hold](const auto& h) { return h.get() == hold; });
        if (alive == m_holds.end())
            return;
        // What was typed into the window that answered is no typing in the page's window.
        const bool now = !guard || beforeKeys(hold->answered ? TypedAhead::Nothing : hold->typed);
        // Keys for the page wait until it can take them, and those typed on meanwhile with them.
        if (!now && hold->waiting) {
            hold->answered = true;
            return;
        }
        if (hold->waiting && hold->window)
            handOn(*hold, hold->window);
        remove(hold);
    });
}

void TypedAheadKeys::endWithNothing(const QWidget* page)
{
    Hold* hold = holdFor(page);
    if (!hold)
        return;
    if (hold->waiting && hold->window)
        handOn(*hold, hold->answer ? hold->answer.data() : hold->window.data());
    remove(hold);
}

void TypedAheadKeys::remove(Hold* hold)
{
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(), [hold](const auto& h) { return h.get() == hold; }),
                  m_holds.end());
}

} // namespace orv::os
