#pragma once

#include "HttpServer.h"

#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace orvtest {

// What the test's thread and the server's thread share, behind one lock.
struct HttpServerState
{
    mutable QMutex mutex;
    QHash<QString, HttpHandler> routes;
    HttpHandler fallback;
    QList<HttpRequest> log;
    QString certificateFile; // both set: the server speaks HTTPS with this identity
    QString keyFile;
    QString clientAuthorityFile; // non-empty: only clients with a certificate it issued

    HttpHandler handlerFor(const QString& path) const;
};

// One client connection: reads one request, answers it, closes.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, HttpServerState& state, QObject* parent);

    // Reads what already arrived; call once the signals are connected.
    void begin();
    void release();
    void abort();

signals:
    void requestParsed(const orvtest::HttpRequest& request);
    void stalled(const QString& path);
    void closed(const QString& path);

private:
    enum class Phase { Head, Body, Held, Sending, Stalled, Closing };

    void onReadyRead();
    bool parseHead(const QByteArray& head);
    void dispatch();
    HttpResponse answerFor(const HttpRequest& request) const;
    void start(HttpResponse response);
    void send();
    void writeHead(const HttpResponse& response, qint64 contentLength);
    void pump();
    void reachedStop();
    void announceStallOnceFlushed();
    void finish();
    QByteArray bodySlice(qint64 offset, qint64 length) const;

    QTcpSocket* m_socket;
    HttpServerState& m_state;
    Phase m_phase = Phase::Head;
    QByteArray m_in;
    qint64 m_expectedBody = 0;
    HttpRequest m_request;

    HttpResponse m_response;
    qint64 m_bodyStart = 0;  // first byte of the body source that is sent (range start)
    qint64 m_bodyLength = 0; // bytes the reply carries
    qint64 m_sent = 0;
    bool m_released = false;
    bool m_stallAnnounced = false;
    qint64 m_slowBudget = 0;
    QTimer* m_slowTimer = nullptr;
};

class HttpServerWorker : public QObject
{
    Q_OBJECT
public:
    explicit HttpServerWorker(std::shared_ptr<HttpServerState> state);

public slots:
    quint16 listen();
    void closeListening();
    bool listenAgain(quint16 port);
    void shutdown();
    void releaseStalled();

signals:
    void requestParsed(const orvtest::HttpRequest& request);
    void stalled(const QString& path);
    void closed(const QString& path);

private:
    void onNewConnection();

    std::shared_ptr<HttpServerState> m_state;
    QTcpServer* m_server = nullptr;
    QList<QPointer<HttpConnection>> m_connections;
};

} // namespace orvtest
