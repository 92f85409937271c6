#include "LocalMessageChannel.h"

#include "FileLock.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QtEndian>

namespace orv::os {

namespace {

// Request: message (4 bytes), wParam (8 bytes), payload size (4 bytes), all little-endian,
// then the payload. Answer: one byte.
constexpr qsizetype kHeaderSize = 16;

QByteArray encodeRequest(UINT message, WPARAM wParam, const QByteArray& payload)
{
    QByteArray data(kHeaderSize, '\0');
    qToLittleEndian<quint32>(message, data.data());
    qToLittleEndian<quint64>(wParam, data.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), data.data() + 12);
    return data + payload;
}

} // namespace

QString localMessageSocketPath(const QString& className)
{
    return namedObjectPath(QStringLiteral("wnd"), className);
}

LocalMessageServer::LocalMessageServer(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalMessageServer::acceptConnections);
}

LocalMessageServer::~LocalMessageServer() { close(); }

bool LocalMessageServer::listen(const QString& className)
{
    close();
    const QString path = localMessageSocketPath(className);
    if (path.isEmpty())
        return false;
    // Only one live server per class; the lock of a process that ended is gone with it, and
    // its socket file is then replaced.
    auto owner = std::make_unique<FileLock>(path + QStringLiteral(".lock"));
    if (!owner->open() || !owner->tryLock(FileLock::Mode::Exclusive))
        return false;
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        return false;
    m_owner = std::move(owner);
    return true;
}

void LocalMessageServer::close()
{
    if (m_server.isListening())
        m_server.close();
    m_owner.reset();
}

void LocalMessageServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void LocalMessageServer::readRequest(QLocalSocket* socket)
{
    if (socket->property("answered").toBool() || socket->bytesAvailable() < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    const auto payloadSize = static_cast<qsizetype>(qFromLittleEndian<quint32>(header.constData() + 12));
    if (payloadSize > kMaxPayload) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderSize + payloadSize)
        return;
    socket->read(kHeaderSize);
    const QByteArray payload = socket->read(payloadSize);
    const UINT message = qFromLittleEndian<quint32>(header.constData());
    const WPARAM wParam = static_cast<WPARAM>(qFromLittleEndian<quint64>(header.constData() + 4));
    socket->setProperty("answered", true);
    const LRESULT result = m_handler ? m_handler(message, wParam, payload) : 0;
    const char answer = static_cast<char>(static_cast<quint8>(result));
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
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
                                       int answerTimeoutMs)
{
    const QString path = localMessageSocketPath(className);
    if (path.isEmpty() || payload.size() > LocalMessageServer::kMaxPayload)
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs))
        return std::nullopt;
    socket.write(encodeRequest(message, wParam, payload));
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    }
    char answer = 0;
    socket.read(&answer, 1);
    socket.abort();
    return static_cast<quint8>(answer);
}

} // namespace orv::os
