#include "FeedFetch.h"

#include "Feeds.h"

#include "platform/inet/InetTransfer.h"

#include <QCursor>
#include <QGuiApplication>

CFeedFetch::CFeedFetch(QObject* parent) : QObject(parent) {}

CFeedFetch::~CFeedFetch()
{
    if (m_transfer)
        m_transfer->abort();
    if (m_thread.joinable())
        m_thread.join();
    showBusy(false);
}

void CFeedFetch::showBusy(bool busy)
{
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void CFeedFetch::Start(const QString& address, const QString& path, Done done)
{
    m_queue.append({address, path, std::move(done)});
    if (!m_running)
        startNext();
    showBusy(m_running);
}

void CFeedFetch::startNext()
{
    if (m_queue.isEmpty())
        return;
    // The previous thread has posted its result and is ending.
    if (m_thread.joinable())
        m_thread.join();
    m_current = m_queue.takeFirst();
    m_running = true;
    showBusy(true);
    m_transfer = std::make_shared<orv::inet::Transfer>();
    m_thread = std::thread([this, transfer = m_transfer, address = m_current.address, path = m_current.path] {
        QString error;
        const bool ok = DownloadFeedFile(address, path, &error, transfer.get());
        // Delivered only while this object lives; its destructor joins this thread first.
        QMetaObject::invokeMethod(this, [this, ok, error] { finish(ok, error); }, Qt::QueuedConnection);
    });
}

void CFeedFetch::finish(bool ok, const QString& error)
{
    const Done done = std::move(m_current.done);
    m_current = Job();
    m_running = false;
    // The next download starts after the caller has used this one's file.
    if (done)
        done(ok, error);
    if (!m_running)
        startNext();
    showBusy(m_running);
}
