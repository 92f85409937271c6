#pragma once

// Downloads feeds into feed files on a thread of its own, one after the other, and tells each
// caller on the user-interface thread, so the window never waits for a feed's server; the busy
// cursor shows meanwhile. Going away aborts the running download and waits for its thread; the
// callers then hear nothing.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace orv::inet {
class Transfer;
}

class CFeedFetch : public QObject
{
    Q_OBJECT
public:
    // ok tells whether the file now holds the feed; error says why not.
    using Done = std::function<void(bool ok, const QString& error)>;

    explicit CFeedFetch(QObject* parent = nullptr);
    ~CFeedFetch() override;

    // Queued behind the downloads not yet reported.
    void Start(const QString& address, const QString& path, Done done);
    bool IsBusy() const { return m_running; }

private:
    struct Job
    {
        QString address;
        QString path;
        Done done;
    };
    void startNext();
    void finish(bool ok, const QString& error);
    void showBusy(bool busy);

    QList<Job> m_queue;
    Job m_current;
    bool m_running = false;
    bool m_busyCursor = false;
    std::shared_ptr<orv::inet::Transfer> m_transfer;
    std::thread m_thread;
};
