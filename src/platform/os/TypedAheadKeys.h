#pragma once

// The keys a person types on after an action of theirs whose answer is still to come: an address
// entered or a link clicked in a page, whose server may answer with a login, a download's Save As
// or the page itself. Until the answer comes the keys typed in the page's window wait, in their
// order: a window that answers the action takes them as if typed into it (a login typed ahead
// arrives whole, its Enter included, and nothing of it stays in or leaves from a box); a page or
// no answer at all lets them go on where they were going. Another click or command key of the
// user's, or the limit of the wait, lets them go on at once: the action is then no longer the
// user's latest.

#include "KeyMoments.h"
#include "UnaskedWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace orv::os {

// What takes the window's keys: the control with its keyboard, or the window itself.
QWidget* keyboardOf(QWidget* window);

class TypedAheadKeys : public QObject
{
public:
    TypedAheadKeys(KeyMoments& moments, QObject* parent);
    ~TypedAheadKeys() override;

    // The user's action started what the page answers next; keys wait from now on.
    void begin(QWidget* page);
    // Whether a window shown now answers the page's action: it is the user's latest and has no
    // answer yet.
    bool answers(const QWidget* page) const;
    // The key reached the receiver: true when it waits (the caller drops it). A command key lets
    // every waiting key go on first.
    bool take(QWidget* receiver, QKeyEvent* event);
    // The user clicked: the keys waiting go on first, and no window answers the earlier action.
    void userActed();
    // The window answers the page's action: the keys typed ahead go into it, in order.
    void giveTo(const QWidget* page, QWidget* window);
    void endWithPage(const QWidget* page, QObject* context, std::function<bool(TypedAhead)> beforeKeys);
    void endWithNothing(const QWidget* page);
    // Keys handed on from here are the user's as they were typed: the guard lets them be.
    bool handingOn() const { return m_handingOn > 0; }

private:
    struct Key;
    struct Hold;
    Hold* holdFor(const QWidget* page) const;
    // The latest hold of the user's action in the window, or in the window that answers it while
    // the keys typed ahead are on their way there.
    Hold* heldIn(const QWidget* window) const;
    void handOn(Hold& hold, QWidget* into);
    void prune();
    void remove(Hold* hold);

    KeyMoments& m_moments;
    std::vector<std::unique_ptr<Hold>> m_holds;
    int m_handingOn = 0;
};

} // namespace orv::os
