#include "HttpServer.h"

#include "HttpServerWorker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace orvtest {

namespace {
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray firstValue(const HttpHeaders& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}
}

QByteArray HttpRequest::header(QByteArrayView name) const
{
    return firstValue(headers, name);
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& entry : headers) {
        if (sameName(entry.first, name))
            return true;
    }
    return false;
}

HttpResponse HttpResponse::ok(const QByteArray& body, const QByteArray& contentType)
{
    return withStatus(200, body, contentType);
}

HttpResponse HttpResponse::withStatus(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    if (!contentType.isEmpty())
        response.withHeader("Content-Type", contentType);
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse response = withStatus(status, "<html><body>Moved</body></html>");
    response.withHeader("Location", location);
    return response;
}

HttpResponse HttpResponse::generated(qint64 size, const QByteArray& contentType)
{
    HttpResponse response = withStatus(200, {}, contentType);
    response.generatedSize = size;
    return response;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

HttpResponse& HttpResponse::withContentDisposition(const QByteArray& value)
{
    return withHeader("Content-Disposition", value);
}

HttpResponse& HttpResponse::ignoringRanges()
{
    rangeMode = RangeMode::Ignore;
    return *this;
}

HttpResponse& HttpResponse::withoutContentLength()
{
    sendContentLength = false;
    return *this;
}

HttpResponse& HttpResponse::cutShortAfter(qint64 bytes)
{
    cutAfter = bytes;
    return *this;
}

HttpResponse& HttpResponse::stallingAfter(qint64 bytes)
{
    stallAfter = bytes;
    return *this;
}

HttpResponse& HttpResponse::answeringOnRelease()
{
    holdAnswer = true;
    return *this;
}

HttpResponse& HttpResponse::answeringAfter(int ms)
{
    answerDelayMs = ms;
    return *this;
}

HttpResponse& HttpResponse::slowly(qint64 bytesPerInterval, int intervalMs)
{
    slowChunk = bytesPerInterval;
    slowIntervalMs = intervalMs;
    return *this;
}

HttpResponse& HttpResponse::requiringBasicAuth(const QByteArray& user, const QByteArray& password,
                                               const QByteArray& realm)
{
    authUser = user;
    authPassword = password;
    authRealm = realm;
    authIsProxy = false;
    return *this;
}

HttpResponse& HttpResponse::requiringProxyAuth(const QByteArray& user, const QByteArray& password,
                                               const QByteArray& realm)
{
    requiringBasicAuth(user, password, realm);
    authIsProxy = true;
    return *this;
}

QByteArray HttpResponse::headerValue(QByteArrayView name) const
{
    return firstValue(headers, name);
}

HttpServer::HttpServer(QObject* parent)
    : HttpServer(QString(), QString(), parent)
{
}

HttpServer::HttpServer(const QString& certificateFile, const QString& keyFile, QObject* parent)
    : HttpServer(certificateFile, keyFile, QString(), parent)
{
}

HttpServer::HttpServer(const QString& certificateFile, const QString& keyFile, const QString& clientAuthorityFile,
                       QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<HttpServerState>())
    , m_tls(!certificateFile.isEmpty())
{
    m_state->certificateFile = certificateFile;
    m_state->keyFile = keyFile;
    m_state->clientAuthorityFile = clientAuthorityFile;
    m_thread.setObjectName(QStringLiteral("orvtest-http"));
    m_worker = new HttpServerWorker(m_state);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &HttpServerWorker::requestParsed, this, &HttpServer::requestReceived);
    connect(m_worker, &HttpServerWorker::stalled, this, &HttpServer::bodyStalled);
    connect(m_worker, &HttpServerWorker::closed, this, &HttpServer::connectionClosed);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &HttpServerWorker::listen, Qt::BlockingQueuedConnection, &m_port);
    if (m_port == 0)
        qWarning("orvtest::HttpServer: cannot listen on 127.0.0.1");
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::stop()
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(m_worker, &HttpServerWorker::shutdown, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
    m_port = 0;
}

void HttpServer::refuseConnections()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &HttpServerWorker::closeListening, Qt::BlockingQueuedConnection);
}

bool HttpServer::acceptConnections()
{
    bool listening = false;
    HttpServerWorker* worker = m_worker;
    const quint16 port = m_port;
    if (worker)
        QMetaObject::invokeMethod(worker, [&] { listening = worker->listenAgain(port); }, Qt::BlockingQueuedConnection);
    return listening;
}

QString HttpServer::authority() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QUrl HttpServer::url(const QString& pathAndQuery) const
{
    QString tail = pathAndQuery;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    return QUrl((m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + authority() + tail);
}

void HttpServer::route(const QString& path, const HttpResponse& response)
{
    route(path, [response](const HttpRequest&) { return response; });
}

void HttpServer::route(const QString& path, HttpHandler handler)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.insert(path, std::move(handler));
}

void HttpServer::removeRoute(const QString& path)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->routes.remove(path);
}

void HttpServer::setFallback(HttpHandler handler)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->fallback = std::move(handler);
}

void HttpServer::addPage(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    route(path, HttpResponse::ok(body, contentType));
}

void HttpServer::addRedirect(const QString& path, int status, const QByteArray& location)
{
    route(path, HttpResponse::redirect(status, location));
}

void HttpServer::addStatus(const QString& path, int status, const QByteArray& body)
{
    route(path, HttpResponse::withStatus(status, body));
}

void HttpServer::addGenerated(const QString& path, qint64 size)
{
    route(path, HttpResponse::generated(size));
}

void HttpServer::releaseStalled()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &HttpServerWorker::releaseStalled, Qt::QueuedConnection);
}

QList<HttpRequest> HttpServer::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->log;
}

QList<HttpRequest> HttpServer::requestsFor(const QString& path) const
{
    QList<HttpRequest> result;
    for (const HttpRequest& request : requests()) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

int HttpServer::requestCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->log.size());
}

void HttpServer::clearRequests()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->log.clear();
}

bool HttpServer::waitForRequests(int count, int timeoutMs)
{
    return waitUntil([this, count] { return requestCount() >= count; }, timeoutMs);
}

bool HttpServer::waitForRequestsFor(const QString& path, int count, int timeoutMs)
{
    return waitUntil([this, &path, count] { return requestsFor(path).size() >= count; }, timeoutMs);
}

bool HttpServer::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &HttpServer::requestReceived, &loop, &QEventLoop::quit);
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return true;
}

} // namespace orvtest
