#pragma once

// When the person pressed a key, against when a window showed or a page opened, on one clock:
// the X server's, which stamps every key and click as it is given. A busy program reads the keys
// late, but the order of the times stays the person's. A moment of the program (a window shown,
// a page opened, a pause's end) is taken on the same clock by a change of a property of a window
// of its own: the X server stamps the change and hands it in after every key and click given
// before it, so once the moment comes back, every key pressed before it has been read. Where there
// is no X display, times are those of the reading.

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QInputEvent;

namespace orv::os {

// Milliseconds on the X server's clock, which wraps after 49 days.
using KeyTime = quint32;

// How long after from the time to is (negative when it is before).
inline qint32 msFrom(KeyTime from, KeyTime to)
{
    return qint32(to - from);
}

class KeyMoments : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit KeyMoments(QObject* parent);
    ~KeyMoments() override;

    // When the person gave the key or click: its own time, or for one the program made up (a test's
    // or one passed on) the latest time seen.
    KeyTime timeOf(const QInputEvent* event);

    // done gets the time of now once every key and click given before now has been read and
    // handed out; never when context has gone.
    void request(QObject* context, std::function<void(KeyTime)> done);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(KeyTime)> done;
    };
    bool openX11();
    KeyTime readTime() const;
    void answer(KeyTime time);

    QElapsedTimer m_readClock;
    KeyTime m_latest = 0;
    bool m_x11 = false;
    quint32 m_window = 0;
    quint32 m_atom = 0;
    std::deque<Pending> m_pending;
};

} // namespace orv::os
