#include "Messages.h"

#include "platform/os/UnaskedWindows.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <memory>

namespace orv::framework {

// The object that posted messages and timers are delivered to. It lives in the receiver's
// thread and dies with the receiver, so Qt discards whatever is still queued for it.
class MessagePort : public QObject
{
public:
    explicit MessagePort(CMessageReceiver* receiver) : m_receiver(receiver) {}

    bool event(QEvent* e) override;

private:
    CMessageReceiver* m_receiver;
};

namespace {

struct ReceiverTable
{
    QMutex mutex;
    QHash<const QObject*, CMessageReceiver*> receivers;
};

ReceiverTable& receiverTable()
{
    static ReceiverTable table;
    return table;
}

// A message sent from another thread: the sender waits until the event has been handled
// or discarded (the receiver went away), whichever comes first.
struct SendState
{
    QSemaphore done;
    LRESULT result = 0;
};

class SendEvent : public CWndMessageEvent
{
public:
    SendEvent(UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendState> state)
        : CWndMessageEvent(message, wParam, lParam), m_state(std::move(state))
    {
    }
    ~SendEvent() override { m_state->done.release(); }

    void setResult(LRESULT result) { m_state->result = result; }

private:
    std::shared_ptr<SendState> m_state;
};

// Win32 raises shorter delays to this minimum; callers never rely on anything faster.
constexpr UINT kMinimumTimerDelay = 10;

} // namespace

bool MessagePort::event(QEvent* e)
{
    if (e->type() == CWndMessageEvent::eventType()) {
        auto* message = static_cast<CWndMessageEvent*>(e);
        const orv::os::UnaskedWork work(message->unasked);
        const LRESULT result = m_receiver->WindowProc(message->message, message->wParam, message->lParam);
        if (auto* sent = dynamic_cast<SendEvent*>(message))
            sent->setResult(result);
        return true;
    }
    if (e->type() == QEvent::Timer) {
        // A timer fires whatever the user is doing.
        const orv::os::UnaskedWork work;
        m_receiver->onQtTimer(static_cast<QTimerEvent*>(e)->timerId());
        return true;
    }
    return QObject::event(e);
}

bool IsMessagePort(const QObject* object)
{
    return dynamic_cast<const MessagePort*>(object) != nullptr;
}

} // namespace orv::framework

using namespace orv::framework;

CWndMessageEvent::CWndMessageEvent(UINT message_, WPARAM wParam_, LPARAM lParam_)
    : QEvent(eventType()), message(message_), wParam(wParam_), lParam(lParam_)
{
}

QEvent::Type CWndMessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

CMessageReceiver::CMessageReceiver(QObject* self)
    : m_self(self), m_port(new MessagePort(this))
{
    Q_ASSERT(self);
    auto& table = receiverTable();
    QMutexLocker lock(&table.mutex);
    table.receivers.insert(self, this);
}

CMessageReceiver::~CMessageReceiver()
{
    {
        auto& table = receiverTable();
        QMutexLocker lock(&table.mutex);
        if (table.receivers.value(m_self) == this)
            table.receivers.remove(m_self);
    }
    // Deleting the port drops every message still queued for this receiver.
    delete m_port;
}

CMessageReceiver* CMessageReceiver::FromObject(const QObject* object)
{
    if (!object)
        return nullptr;
    auto& table = receiverTable();
    QMutexLocker lock(&table.mutex);
    return table.receivers.value(object);
}

UINT_PTR CMessageReceiver::SetTimer(UINT_PTR id, UINT elapse)
{
    KillTimer(id);
    const int qtId = m_port->startTimer(int(std::max(elapse, kMinimumTimerDelay)));
    if (qtId == 0)
        return 0;
    m_timers.insert(id, qtId);
    return id;
}

BOOL CMessageReceiver::KillTimer(UINT_PTR id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    m_port->killTimer(it.value());
    m_timers.erase(it);
    return TRUE;
}

bool CMessageReceiver::HasTimer(UINT_PTR id) const
{
    return m_timers.contains(id);
}

void CMessageReceiver::onQtTimer(int qtTimerId)
{
    const UINT_PTR id = m_timers.key(qtTimerId, UINT_PTR(-1));
    if (id != UINT_PTR(-1))
        WindowProc(WM_TIMER, WPARAM(id), 0);
}

BOOL PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& table = receiverTable();
    QMutexLocker lock(&table.mutex);
    CMessageReceiver* receiver = target ? table.receivers.value(target) : nullptr;
    if (!receiver)
        return FALSE;
    // Posted under the lock so the receiver cannot go away between the look-up and the post.
    auto* event = new CWndMessageEvent(message, wParam, lParam);
    event->unasked = orv::os::isUnaskedNow();
    QCoreApplication::postEvent(receiver->m_port, event);
    return TRUE;
}

LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& table = receiverTable();
    QMutexLocker lock(&table.mutex);
    CMessageReceiver* receiver = target ? table.receivers.value(target) : nullptr;
    if (!receiver)
        return 0;
    if (receiver->m_port->thread() == QThread::currentThread()) {
        lock.unlock();
        return receiver->WindowProc(message, wParam, lParam);
    }
    auto state = std::make_shared<SendState>();
    auto* event = new SendEvent(message, wParam, lParam, state);
    event->unasked = true;
    QCoreApplication::postEvent(receiver->m_port, event);
    lock.unlock();
    state->done.acquire();
    return state->result;
}

BOOL IsWindow(const QObject* target)
{
    return CMessageReceiver::FromObject(target) ? TRUE : FALSE;
}

UINT RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    struct Registry
    {
        QMutex mutex;
        QHash<QString, UINT> byName;
        QHash<UINT, QString> byNumber;
    };
    static Registry registry;

    const QString key = name.toCaseFolded();
    QMutexLocker lock(&registry.mutex);
    if (const auto it = registry.byName.constFind(key); it != registry.byName.constEnd())
        return it.value();

    // FNV-1a of the folded name: the same name gets the same number in every process
    // unless two names collide, which moves the later one to the next free number.
    std::uint32_t hash = 2166136261u;
    for (const char byte : key.toUtf8()) {
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    constexpr UINT span = WM_REGISTERED_LAST - WM_REGISTERED_FIRST + 1;
    UINT number = WM_REGISTERED_FIRST + hash % span;
    while (registry.byNumber.contains(number))
        number = number == WM_REGISTERED_LAST ? WM_REGISTERED_FIRST : number + 1;
    registry.byName.insert(key, number);
    registry.byNumber.insert(number, key);
    return number;
}
