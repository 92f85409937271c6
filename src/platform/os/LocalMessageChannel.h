#pragma once

#include "FileLock.h"
#include "platform/Win32Types.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace orv::os {

// Stands in for finding a top-level window by its class name and sending it a message: the
// window listens on a per-user local socket named after its class (in the private runtime
// folder, reachable only by this user); a sender connects, sends (message, wParam, payload)
// and waits for the one-byte answer.
class LocalMessageServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, const QByteArray& payload)>;

    explicit LocalMessageServer(QObject* parent = nullptr);
    ~LocalMessageServer() override;

    // Listens under the class name. A socket left by a process that ended is replaced; one
    // that another live process serves is not. False when not listening.
    bool listen(const QString& className);
    void close();
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_server.errorString(); }

    // The handler runs on this object's thread; its result's low byte is the answer.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    static constexpr qsizetype kMaxPayload = 1 << 20;

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QLocalServer m_server;
    std::unique_ptr<FileLock> m_owner; // held while listening: tells a live server from a leftover
    Handler m_handler;
};

// The socket path for a class name; empty when the runtime folder is not available.
QString localMessageSocketPath(const QString& className);

// True when a live server listens under the class name (the window exists).
bool isLocalMessageServerRunning(const QString& className, int connectTimeoutMs = 1000);

// Sends the message and waits for the answer. Empty when no server listens, the connection
// or the answer times out, or the peer closes without answering.
std::optional<quint8> sendLocalMessage(const QString& className, UINT message, WPARAM wParam,
                                       const QByteArray& payload, int connectTimeoutMs,
                                       int answerTimeoutMs);

} // namespace orv::os
