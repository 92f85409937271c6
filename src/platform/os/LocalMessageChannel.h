#pragma once

#include "FileLock.h"
#include "platform/Win32Types.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class QLocalSocket;

namespace orv::os {

// Stands in for finding a top-level window by its class name and sending it a message: the
// window listens on a local socket named after its class (in the private runtime folder,
// reachable only by this user, apart for each display and profile); a sender connects, sends (message, wParam, payload)
// and waits for the one-byte answer.
//
// Connections are served side by side: one that sends slowly or not at all never holds up the
// others. Each must send its whole request within kRequestTimeoutMs of being accepted or it is
// dropped, and at most kMaxConnections are open at once (a new one replaces the oldest that is
// not being served), so no number of idle peers can use up the process's file descriptors.
class LocalMessageServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, const QByteArray& payload)>;

    explicit LocalMessageServer(QObject* parent = nullptr);
    ~LocalMessageServer() override;

    // Listens under the class name. A socket left by a process that ended is replaced; one
    // that another live process serves is not: this server then waits, on a thread of its own,
    // until that process lets the class go or ends, and listens then (listeningStarted). Of
    // several servers waiting, one takes it and the others wait on. True when listening at once.
    bool listen(const QString& className);
    // Stops listening, or waiting to.
    void close();
    bool isListening() const { return m_server.isListening(); }
    bool isWaitingToListen() const { return m_claim != nullptr; }
    QString errorString() const { return m_server.errorString(); }

    // The handler runs on this object's thread; its result's low byte is the answer. A request
    // whose sender stopped waiting before it was read is dropped without a call.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // While the handler runs: whether the sender of its request still waits for the answer
    // (true outside a handler call).
    bool senderWaiting() const;

    // Connections accepted and not yet closed.
    int openConnections() const { return int(m_connections.size()); }

    static constexpr qsizetype kMaxPayload = 1 << 20;
    static constexpr int kRequestTimeoutMs = 2000;
    static constexpr int kMaxConnections = 64;
    // Connections the system holds for us while this thread is busy; they use no descriptor of
    // this process until accepted.
    static constexpr int kListenBacklog = 512;

signals:
    // A claim that had to wait got the class: the server listens now.
    void listeningStarted();

private:
    struct Claim;
    enum class State { Reading, Serving, Answered };
    struct Connection
    {
        QLocalSocket* socket;
        QDeadlineTimer deadline;
        State state = State::Reading;
    };

    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void dropLateConnections();
    void drop(QLocalSocket* socket);
    Connection* find(QLocalSocket* socket);
    // Listens with the class's lock held.
    bool listenOwning(std::unique_ptr<FileLock> owner);
    // Runs on the claim's own thread.
    static void waitForClaim(const std::shared_ptr<Claim>& claim);
    void claimGranted(const std::shared_ptr<Claim>& claim);
    void abandonClaim();

    QLocalServer m_server;
    std::unique_ptr<FileLock> m_owner; // held while listening: tells a live server from a leftover
    QString m_path;
    std::shared_ptr<Claim> m_claim; // while waiting for another server to let the class go
    Handler m_handler;
    std::list<Connection> m_connections; // oldest first
    QTimer m_sweep;
    QLocalSocket* m_serving = nullptr;
};

// The socket path for a class name; empty when the runtime folder is not available.
QString localMessageSocketPath(const QString& className);

// True when a live server listens under the class name (the window exists).
bool isLocalMessageServerRunning(const QString& className, int connectTimeoutMs = 1000);

// Why a message got no answer.
enum class SendFailure {
    NoServer, // nobody listens (any more): a server that closed left nothing to wait for
    NoAnswer, // the connection or the answer timed out
};

// Sends the message and waits for the answer. Empty when no server listens, the connection
// or the answer times out; failure then tells which. A connection the server closed without
// answering (it dropped the request unread, or stopped listening) is made again while the
// time allows. The answer is waited for until answerTimeoutMs pass in which the server's
// process gets nothing done (it is stopped, or its main thread hangs asleep); while it works on
// or waits for the processor of a busy machine, up to busyAnswerTimeoutMs.
std::optional<quint8> sendLocalMessage(const QString& className, UINT message, WPARAM wParam,
                                       const QByteArray& payload, int connectTimeoutMs,
                                       int answerTimeoutMs, SendFailure* failure = nullptr,
                                       int busyAnswerTimeoutMs = 0);

} // namespace orv::os
