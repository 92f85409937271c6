#pragma once

// Posted and sent window messages. A receiver is any object that implements WindowProc and
// names the QObject that stands for its window; PostMessage and SendMessage find it by that
// object, the way a window handle finds its window procedure.

#include "WindowMessages.h"

#include <QEvent>
#include <QHash>
#include <QString>

class QObject;

namespace orv::framework { class MessagePort; }

// The event that carries a posted message to its receiver.
class CWndMessageEvent : public QEvent
{
public:
    CWndMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
    static QEvent::Type eventType();

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Posted by work the user did not ask for then (another thread, a timer, a page): what its
    // handler opens opens by itself.
    bool unasked = false;
};

class CMessageReceiver
{
public:
    // self is the object callers post to (usually the widget that derives from this class).
    explicit CMessageReceiver(QObject* self);
    virtual ~CMessageReceiver();
    CMessageReceiver(const CMessageReceiver&) = delete;
    CMessageReceiver& operator=(const CMessageReceiver&) = delete;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    QObject* receiverObject() const { return m_self; }

    // Per-window timers by id: WindowProc receives WM_TIMER with the id in wParam every
    // elapse milliseconds until KillTimer. Setting an id again restarts it with the new delay.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);
    bool HasTimer(UINT_PTR id) const;

    // The receiver behind an object, or null when none is registered for it.
    static CMessageReceiver* FromObject(const QObject* object);

private:
    friend class orv::framework::MessagePort;
    friend BOOL PostMessage(QObject*, UINT, WPARAM, LPARAM);
    friend LRESULT SendMessage(QObject*, UINT, WPARAM, LPARAM);
    void onQtTimer(int qtTimerId);

    QObject* m_self;
    orv::framework::MessagePort* m_port;
    QHash<UINT_PTR, int> m_timers; // our id -> Qt timer id
};

// Queues the message for the receiver behind target and returns at once; safe from any thread.
// FALSE when target has no receiver (never made or already destroyed).
BOOL PostMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Calls the receiver's WindowProc and returns its answer. From another thread than the
// receiver's, the call waits until the receiver's thread has handled it. 0 when target has
// no receiver.
LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// TRUE while target has a live receiver.
BOOL IsWindow(const QObject* target);

// The number of the message registered under name (compared ignoring case), in
// WM_REGISTERED_FIRST..WM_REGISTERED_LAST; the same name always gives the same number.
// 0 for an empty name.
UINT RegisterWindowMessage(const QString& name);
