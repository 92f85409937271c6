#include "LocalMessageChannel.h"

#include "FileLock.h"
#include "Processes.h"
#include "UnaskedWindows.h"

#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

namespace orv::os {

namespace {

// Request: message (4 bytes), wParam (8 bytes), payload size (4 bytes), all little-endian,
// then the payload. Answer: one byte.
constexpr qsizetype kHeaderSize = 16;
constexpr int kSweepIntervalMs = 200;
// Pause before a sender connects again after its request was dropped unread.
constexpr int kRetryPauseMs = 20;

QByteArray encodeRequest(UINT message, WPARAM wParam, const QByteArray& payload)
{
    QByteArray data(kHeaderSize, '\0');
    qToLittleEndian<quint32>(message, data.data());
    qToLittleEndian<quint64>(wParam, data.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), data.data() + 12);
    return data + payload;
}

// A sender closes its end when it stops waiting; the request it left may still be readable.
bool peerStillThere(const QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return false;
    pollfd descriptor{int(socket->socketDescriptor()), POLLRDHUP, 0};
    if (::poll(&descriptor, 1, 0) < 0)
        return false;
    return (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

// The process that listens on the other end of a connected socket.
qint64 serverProcess(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}

// The wait for one answer: it ends once the server's process has got nothing done for the quiet
// time, and at the latest at the limit however busy it is.
class AnswerWait
{
public:
    AnswerWait(qint64 server, int quietMs, int limitMs)
        : m_server(server)
        , m_quietMs(quietMs)
        , m_quiet(quietMs)
        , m_limit(std::max(quietMs, limitMs))
    {
    }

    bool expired()
    {
        if (m_server.advancedSinceLastLook())
            m_quiet.setRemainingTime(m_quietMs);
        return m_quiet.hasExpired() || m_limit.hasExpired();
    }
    // How long to wait before looking at the server again.
    int nextLookMs() const
    {
        return std::min({kLookIntervalMs, remainingMs(m_quiet), remainingMs(m_limit)});
    }

private:
    static constexpr int kLookIntervalMs = 250;
    MainThreadActivity m_server;
    const int m_quietMs;
    QDeadlineTimer m_quiet;
    const QDeadlineTimer m_limit;
};

} // namespace

QString localMessageSocketPath(const QString& className)
{
    return namedObjectPath(QStringLiteral("wnd"), className);
}

LocalMessageServer::LocalMessageServer(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setListenBacklogSize(kListenBacklog);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalMessageServer::acceptConnections);
    m_sweep.setInterval(kSweepIntervalMs);
    connect(&m_sweep, &QTimer::timeout, this, &LocalMessageServer::dropLateConnections);
}

LocalMessageServer::~LocalMessageServer() { close(); }

// A claim that waits for the lock of a class another live server holds. Its thread blocks in the
// lock call, so nothing polls: the system wakes it when the holder lets go or ends. The server
// gives a claim up by clearing `server`; a lock its thread gets after that is let go at once.
struct LocalMessageServer::Claim
{
    std::mutex mutex;
    LocalMessageServer* server = nullptr;
    std::unique_ptr<FileLock> lock;
    bool done = false; // the thread's lock call has returned
    bool locked = false;
};

bool LocalMessageServer::listen(const QString& className)
{
    close();
    m_path = localMessageSocketPath(className);
    if (m_path.isEmpty())
        return false;
    // Only one live server per class; the lock of a process that ended is gone with it, and
    // its socket file is then replaced.
    auto owner = std::make_unique<FileLock>(m_path + QStringLiteral(".lock"));
    if (!owner->open())
        return false;
    if (owner->tryLock(FileLock::Mode::Exclusive))
        return listenOwning(std::move(owner));
    auto claim = std::make_shared<Claim>();
    claim->server = this;
    claim->lock = std::move(owner);
    try {
        std::thread(&LocalMessageServer::waitForClaim, claim).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_claim = std::move(claim);
    return false;
}

void LocalMessageServer::waitForClaim(const std::shared_ptr<Claim>& claim)
{
    const bool locked = claim->lock->lock(FileLock::Mode::Exclusive);
    const std::lock_guard guard(claim->mutex);
    claim->done = true;
    claim->locked = locked;
    if (!claim->server) {
        claim->lock.reset();
        return;
    }
    // The server cannot go while the mutex is held: it clears `server` under it first. A call
    // still queued when it goes is dropped with it, and the lock with the claim.
    QMetaObject::invokeMethod(claim->server, [server = claim->server, claim] { server->claimGranted(claim); },
                              Qt::QueuedConnection);
}

void LocalMessageServer::claimGranted(const std::shared_ptr<Claim>& claim)
{
    if (claim != m_claim)
        return;
    m_claim.reset();
    std::unique_ptr<FileLock> owner;
    {
        const std::lock_guard guard(claim->mutex);
        claim->server = nullptr;
        if (claim->locked)
            owner = std::move(claim->lock);
        claim->lock.reset();
    }
    if (owner && listenOwning(std::move(owner)))
        emit listeningStarted();
}

void LocalMessageServer::abandonClaim()
{
    if (!m_claim)
        return;
    {
        const std::lock_guard guard(m_claim->mutex);
        m_claim->server = nullptr;
        // A lock already got goes now; one still waited for goes when the thread gets it.
        if (m_claim->done)
            m_claim->lock.reset();
    }
    m_claim.reset();
}

bool LocalMessageServer::listenOwning(std::unique_ptr<FileLock> owner)
{
    QLocalServer::removeServer(m_path);
    if (!m_server.listen(m_path))
        return false;
    m_owner = std::move(owner);
    m_sweep.start();
    return true;
}

void LocalMessageServer::close()
{
    abandonClaim();
    if (m_server.isListening())
        m_server.close();
    m_owner.reset();
    m_sweep.stop();
    while (!m_connections.empty())
        drop(m_connections.front().socket);
}

bool LocalMessageServer::senderWaiting() const
{
    return !m_serving || peerStillThere(m_serving);
}

LocalMessageServer::Connection* LocalMessageServer::find(QLocalSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const Connection& c) { return c.socket == socket; });
    return it == m_connections.end() ? nullptr : &*it;
}

void LocalMessageServer::drop(QLocalSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const Connection& c) { return c.socket == socket; });
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    socket->disconnect(this);
    // The descriptor goes now; the object once control is back in the event loop.
    if (socket->state() != QLocalSocket::UnconnectedState)
        socket->abort();
    socket->deleteLater();
}

void LocalMessageServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (int(m_connections.size()) >= kMaxConnections) {
            const auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                                             [](const Connection& c) { return c.state != State::Serving; });
            if (oldest == m_connections.end()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            drop(oldest->socket);
        }
        m_connections.push_back({socket, QDeadlineTimer(kRequestTimeoutMs)});
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void LocalMessageServer::readRequest(QLocalSocket* socket)
{
    Connection* connection = find(socket);
    if (!connection || connection->state != State::Reading || socket->bytesAvailable() < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    const auto payloadSize = static_cast<qsizetype>(qFromLittleEndian<quint32>(header.constData() + 12));
    if (payloadSize > kMaxPayload) {
        drop(socket);
        return;
    }
    if (socket->bytesAvailable() < kHeaderSize + payloadSize)
        return;
    socket->read(kHeaderSize);
    const QByteArray payload = socket->read(payloadSize);
    const UINT message = qFromLittleEndian<quint32>(header.constData());
    const WPARAM wParam = static_cast<WPARAM>(qFromLittleEndian<quint64>(header.constData() + 4));
    // Read only now (this thread was busy or stopped): its sender has moved on without it.
    if (!peerStillThere(socket)) {
        drop(socket);
        return;
    }
    connection->state = State::Serving;

    // The handler may run an event loop of its own, in which other requests are served and
    // this server may even be closed.
    const QPointer<QLocalSocket> guard(socket);
    QLocalSocket* const outer = m_serving;
    m_serving = socket;
    LRESULT result = 0;
    if (m_handler) {
        // A hand-over comes whatever the user is doing in this program's windows.
        const UnaskedWork unasked;
        result = m_handler(message, wParam, payload);
    }
    m_serving = outer;
    if (!guard)
        return;
    connection = find(socket);
    if (!connection)
        return;
    connection->state = State::Answered;
    connection->deadline.setRemainingTime(kRequestTimeoutMs);
    const char answer = static_cast<char>(static_cast<quint8>(result));
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
}

void LocalMessageServer::dropLateConnections()
{
    QList<QPointer<QLocalSocket>> late;
    for (const Connection& connection : m_connections) {
        if (connection.state != State::Serving && connection.deadline.hasExpired())
            late.append(connection.socket);
    }
    for (const QPointer<QLocalSocket>& socket : late) {
        if (!socket)
            continue;
        Connection* connection = find(socket);
        if (!connection || connection->state == State::Serving)
            continue;
        // A whole request may have come in while this thread was busy: serve it rather than
        // drop it (reading it calls readRequest).
        if (connection->state == State::Reading)
            socket->waitForReadyRead(0);
        if (!socket)
            continue;
        connection = find(socket);
        if (connection && connection->state != State::Serving)
            drop(socket);
    }
}

bool isLocalMessageServerRunning(const QString& className, int connectTimeoutMs)
{
    const QString path = localMessageSocketPath(className);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(connectTimeoutMs);
    socket.abort();
    return connected;
}

std::optional<quint8> sendLocalMessage(const QString& className, UINT message, WPARAM wParam,
                                       const QByteArray& payload, int connectTimeoutMs,
                                       int answerTimeoutMs, SendFailure* failure, int busyAnswerTimeoutMs)
{
    const auto fail = [failure](SendFailure why) {
        if (failure)
            *failure = why;
        return std::optional<quint8>();
    };
    const QString path = localMessageSocketPath(className);
    if (path.isEmpty())
        return fail(SendFailure::NoServer);
    if (payload.size() > LocalMessageServer::kMaxPayload)
        return fail(SendFailure::NoAnswer);
    const QByteArray request = encodeRequest(message, wParam, payload);
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(remainingMs(connectDeadline))) {
            const QLocalSocket::LocalSocketError error = socket.error();
            socket.abort();
            const bool nobody =
                error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
            return fail(nobody ? SendFailure::NoServer : SendFailure::NoAnswer);
        }
        socket.write(request);
        AnswerWait wait(serverProcess(socket), answerTimeoutMs, busyAnswerTimeoutMs);
        bool dropped = false;
        while (!dropped && (socket.bytesToWrite() > 0 || socket.bytesAvailable() < 1) && !wait.expired()) {
            const bool writing = socket.bytesToWrite() > 0;
            const bool progressed = writing ? socket.waitForBytesWritten(wait.nextLookMs())
                                            : socket.waitForReadyRead(wait.nextLookMs());
            if (!progressed)
                dropped = socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() < 1;
        }
        if (socket.bytesAvailable() >= 1) {
            char answer = 0;
            socket.read(&answer, 1);
            socket.abort();
            return static_cast<quint8>(answer);
        }
        socket.abort();
        // Dropped unread (the server had too many open, was busy past its read time-out, or
        // stopped listening): connect again while the connection time allows.
        if (!dropped || connectDeadline.hasExpired())
            return fail(SendFailure::NoAnswer);
        QThread::msleep(kRetryPauseMs);
    }
}

} // namespace orv::os
