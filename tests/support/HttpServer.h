#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include "TestEnvironment.h"

#include <functional>
#include <memory>

namespace orvtest {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it, kept in the server's log.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // as sent: "/a/b?c=d", or the absolute form when the client speaks to a proxy
    QString path;       // decoded, without the query
    QString query;      // decoded, without "?"
    HttpHeaders headers; // in order, names as sent
    QByteArray body;

    QByteArray header(QByteArrayView name) const; // first value, case-insensitive; empty if absent
    bool hasHeader(QByteArrayView name) const;
};

enum class RangeMode {
    Honour, // single "bytes=" ranges answered with 206 and Content-Range, 416 when past the end
    Ignore, // the whole body with 200, as servers without range support do
};

// What the server answers. Build one with the factories and the chainable setters:
//   HttpResponse::generated(1 << 30).stallingAfter(4096)
//   HttpResponse::ok("<html>").withHeader("Set-Cookie", "a=b")
struct HttpResponse
{
    int status = 200;
    QByteArray reason;   // empty: the usual phrase for the status
    HttpHeaders headers; // a "Content-Length" given here replaces the computed one
    QByteArray body;
    qint64 generatedSize = -1; // >= 0: the body is GeneratedContent of this size, made while sending
    RangeMode rangeMode = RangeMode::Honour;
    bool sendContentLength = true; // false: the body ends when the connection closes
    qint64 cutAfter = -1;          // >= 0: declare the full length, send this many body bytes, close
    qint64 stallAfter = -1;        // >= 0: send this many body bytes, then hold the connection open
                                   // until HttpServer::releaseStalled() or the server stops
    bool holdAnswer = false;       // true: send nothing at all, not even the status line, until
                                   // HttpServer::releaseStalled() (a server slow to answer)
    int answerDelayMs = 0;         // > 0: send nothing for this long, a challenge for a login too
                                   // (a distant server)
    qint64 slowChunk = 0;          // > 0: send the body `slowChunk` bytes every `slowIntervalMs`
    int slowIntervalMs = 0;
    QByteArray authUser;           // non-empty: basic credentials required (401 without them)
    QByteArray authPassword;
    QByteArray authRealm;
    bool authIsProxy = false;      // ask as a proxy (407, Proxy-Authorization) instead

    static HttpResponse ok(const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8");
    static HttpResponse withStatus(int status, const QByteArray& body = {},
                                   const QByteArray& contentType = "text/html; charset=utf-8");
    // 301, 302, 303, 307 or 308 to `location` (relative or absolute).
    static HttpResponse redirect(int status, const QByteArray& location);
    static HttpResponse generated(qint64 size, const QByteArray& contentType = "application/octet-stream");

    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
    HttpResponse& withContentDisposition(const QByteArray& value); // e.g. "attachment; filename=\"a.zip\""
    HttpResponse& ignoringRanges();
    HttpResponse& withoutContentLength();
    HttpResponse& cutShortAfter(qint64 bytes);
    HttpResponse& stallingAfter(qint64 bytes);
    HttpResponse& answeringOnRelease();
    HttpResponse& answeringAfter(int ms);
    HttpResponse& slowly(qint64 bytesPerInterval, int intervalMs);
    HttpResponse& requiringBasicAuth(const QByteArray& user, const QByteArray& password,
                                     const QByteArray& realm = "Orvella test");
    HttpResponse& requiringProxyAuth(const QByteArray& user, const QByteArray& password,
                                     const QByteArray& realm = "Orvella proxy");

    qint64 bodySize() const { return generatedSize >= 0 ? generatedSize : body.size(); }
    QByteArray headerValue(QByteArrayView name) const;
};

// Decides the answer to a request. Runs on the server's own thread: touch only thread-safe state.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServerWorker;
struct HttpServerState;

// HTTP/1.1 server on 127.0.0.1 with a random port. It runs on its own thread, so clients may
// block the test's thread or run on workers. Every reply closes its connection.
// Unknown paths get 404. Routes may be changed at any time.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(QObject* parent = nullptr);
    // HTTPS with the identity (see TlsIdentity.h); url() then gives "https:" addresses.
    HttpServer(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr);
    // HTTPS that asks every client for a certificate and serves only one that the authority in
    // clientAuthorityFile issued (see ClientIdentity in TlsIdentity.h).
    HttpServer(const QString& certificateFile, const QString& keyFile, const QString& clientAuthorityFile,
               QObject* parent = nullptr);
    ~HttpServer() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString authority() const;                     // "127.0.0.1:port", e.g. for a proxy setting
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // `path` matches the request's decoded path exactly; a path ending in "*" matches every path
    // starting with what precedes it (longest such prefix wins).
    void route(const QString& path, const HttpResponse& response);
    void route(const QString& path, HttpHandler handler);
    void removeRoute(const QString& path);
    // Answers requests no route matches (404 without it).
    void setFallback(HttpHandler handler);

    // Short forms of route().
    void addPage(const QString& path, const QByteArray& body,
                 const QByteArray& contentType = "text/html; charset=utf-8");
    void addRedirect(const QString& path, int status, const QByteArray& location);
    void addStatus(const QString& path, int status, const QByteArray& body = {});
    void addGenerated(const QString& path, qint64 size);

    // Lets every connection now held by stallingAfter() or answeringOnRelease() send the rest of
    // its reply.
    void releaseStalled();
    // Closes the listening socket and every connection; the destructor does it too.
    void stop();
    // A server that is down for a while: its port refuses connections until it listens on it
    // again. False when the port could not be taken again.
    void refuseConnections();
    bool acceptConnections();

    QList<HttpRequest> requests() const;
    QList<HttpRequest> requestsFor(const QString& path) const;
    int requestCount() const;
    void clearRequests();
    // Waits (running the caller's event loop) until the log holds at least `count` requests.
    bool waitForRequests(int count, int timeoutMs = kSlowWorkMs);
    // The same for the requests of one path.
    bool waitForRequestsFor(const QString& path, int count, int timeoutMs = kSlowWorkMs);

signals:
    // Delivered on the thread that owns this object.
    void requestReceived(const orvtest::HttpRequest& request);
    // A stallingAfter() body reached its hold point; the bytes before it have left the server.
    void bodyStalled(const QString& path);
    void connectionClosed(const QString& path);

private:
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    std::shared_ptr<HttpServerState> m_state;
    QThread m_thread;
    HttpServerWorker* m_worker = nullptr;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace orvtest
