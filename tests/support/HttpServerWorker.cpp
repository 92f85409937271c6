/*
 * Runs the server's thread: a worker owns a TCP or TLS listener and wraps each accepted socket in
 * a connection that reads one request, logs it under the shared mutex, asks the route table for a
 * response and writes it with "Connection: close". A connection moves through Head, Body,
 * optionally Held, Sending, optionally Stalled, then Closing. readyRead drives reading;
 * bytesWritten, the slow timer and release() drive the body pump. The worker forwards each
 * connection's parsed, stalled and closed signals, and release() lets held or stalled replies go
 * on.
 */
#include "HttpServerWorker.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

#include "GeneratedContent.h"

#include <QHostAddress>
#include <QUrl>

namespace orvtest {

namespace {
// Largest single body write in pump().
constexpr qint64 kChunk = 64 * 1024;
// pump() stops writing once this much waits in the socket's buffer and resumes on bytesWritten, so
// a huge generated body is never held in memory at once.
constexpr qint64 kHighWater = 512 * 1024;
// A head that grows past this without its blank line is answered with 431.
constexpr qsizetype kMaxHead = 64 * 1024;

// Used only when the response gives no reason of its own; unknown statuses get the generic
// "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// 1xx, 204 and 304 carry no body, so start() sets the reply length to 0 for them whatever body the
// response holds.
bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

// None means no usable range, so the whole body is sent; first and last are inclusive offsets into
// the body.
struct ByteRange
{
    enum Kind { None, Satisfiable, Unsatisfiable } kind = None;
    qint64 first = 0;
    qint64 last = 0;
};

// A single "bytes=" range; anything else (several ranges, other units, garbage) is ignored,
// which the protocol allows.
ByteRange parseRange(const QByteArray& value, qint64 size)
{
    ByteRange range;
    const QByteArray rangeHeader = value.trimmed();
    if (!rangeHeader.startsWith("bytes=") || rangeHeader.contains(','))
        return range;
    const QByteArray set = rangeHeader.mid(6).trimmed();
    const qsizetype dash = set.indexOf('-');
    if (dash < 0)
        return range;
    const QByteArray a = set.left(dash).trimmed();
    const QByteArray b = set.mid(dash + 1).trimmed();
    bool okA = false;
    bool okB = false;
    // Suffix form "bytes=-N" asks for the last N bytes. With size 1000, "-300" gives 700..999 and
    // "-5000" is clamped to 0..999. "-0", or any suffix on an empty body, is unsatisfiable and
    // becomes 416.
    if (a.isEmpty()) {
        const qint64 suffix = b.toLongLong(&okB);
        if (!okB || suffix < 0)
            return range;
        if (suffix == 0 || size == 0) {
            range.kind = ByteRange::Unsatisfiable;
            return range;
        }
        range.kind = ByteRange::Satisfiable;
        range.first = qMax<qint64>(0, size - suffix);
        range.last = size - 1;
        return range;
    }
    // With size 1000, "bytes=900-" and "bytes=900-2000" both give 900..999, while "bytes=1000-" is
    // unsatisfiable. A last below first drops the header.
    const qint64 first = a.toLongLong(&okA);
    if (!okA || first < 0)
        return range;
    qint64 last = size - 1;
    if (!b.isEmpty()) {
        last = b.toLongLong(&okB);
        if (!okB || last < first)
            return range;
    }
    if (first >= size) {
        range.kind = ByteRange::Unsatisfiable;
        return range;
    }
    range.kind = ByteRange::Satisfiable;
    range.first = first;
    range.last = qMin(last, size - 1);
    return range;
}

// Only the Basic scheme counts, its name matched case-insensitively; an empty or absent header
// never matches.
bool credentialsMatch(const QByteArray& header, const HttpResponse& response)
{
    const QByteArray value = header.trimmed();
    if (!value.left(6).toLower().startsWith("basic "))
        return false;
    const QByteArray decoded = QByteArray::fromBase64(value.mid(6).trimmed());
    return decoded == response.authUser + ':' + response.authPassword;
}
}

HttpHandler HttpServerState::handlerFor(const QString& path) const
{
    QMutexLocker lock(&mutex);
    if (const auto it = routes.constFind(path); it != routes.constEnd())
        return it.value();
    HttpHandler best;
    qsizetype bestLength = -1;
    for (auto it = routes.constBegin(); it != routes.constEnd(); ++it) {
        const QString& key = it.key();
        if (!key.endsWith(QLatin1Char('*')))
            continue;
        const QStringView prefix = QStringView(key).chopped(1);
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = it.value();
            bestLength = prefix.size();
        }
    }
    return best ? best : fallback;
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServerState& state, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(state)
{
    // The socket becomes this object's child and is deleted with it.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pump);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_slowTimer)
            m_slowTimer->stop();
        // Closing makes any later readyRead or pump do nothing while deletion is pending.
        m_phase = Phase::Closing;
        emit closed(m_request.path);
        deleteLater();
    });
}

// Picks up bytes that arrived before readyRead was connected, such as data buffered during a TLS
// handshake.
void HttpConnection::begin()
{
    onReadyRead();
}

void HttpConnection::onReadyRead()
{
    // Input is drained even when ignored, so bytes after the request never stay buffered.
    const QByteArray data = m_socket->readAll();
    if (m_phase != Phase::Head && m_phase != Phase::Body)
        return;
    m_in += data;
    if (m_phase == Phase::Head) {
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHead)
                start(HttpResponse::withStatus(431));
            return;
        }
        if (!parseHead(m_in.left(end))) {
            start(HttpResponse::withStatus(400));
            return;
        }
        // What follows the blank line is already part of the body.
        m_in.remove(0, end + 4);
        m_phase = Phase::Body;
        // The interim 100 is sent only while no body byte has arrived yet, because a client that
        // already sends its body is not waiting for it.
        if (m_expectedBody > 0 && m_request.header("Expect").toLower() == "100-continue"
            && m_in.isEmpty())
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // With no Content-Length the request dispatches at once; bytes beyond the declared length are
    // dropped.
    if (m_in.size() >= m_expectedBody) {
        m_request.body = m_in.left(m_expectedBody);
        m_in.clear();
        dispatch();
    }
}

// Lines are split on LF and trimmed, so CRLF and bare LF heads both parse. Lines without a name
// before a colon are skipped. A missing Content-Length counts as 0, while a non-numeric or
// negative one fails and becomes 400.
bool HttpConnection::parseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/"))
        return false;
    m_request.method = requestLine.at(0);
    m_request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Origin-form targets are split at the first "?" and percent-decoded; an absolute target, as
    // sent to a proxy, is parsed by QUrl.
    if (m_request.target.startsWith('/')) {
        const qsizetype mark = m_request.target.indexOf('?');
        m_request.path = QUrl::fromPercentEncoding(mark < 0 ? m_request.target : m_request.target.left(mark));
        if (mark >= 0)
            m_request.query = QUrl::fromPercentEncoding(m_request.target.mid(mark + 1));
    } else {
        const QUrl url(QString::fromLatin1(m_request.target));
        m_request.path = url.path(QUrl::FullyDecoded);
        m_request.query = url.query(QUrl::FullyDecoded);
    }
    bool ok = true;
    const QByteArray length = m_request.header("Content-Length");
    m_expectedBody = length.isEmpty() ? 0 : length.toLongLong(&ok);
    return ok && m_expectedBody >= 0;
}

// The request is logged before its handler runs, so waitForRequests() sees it even while its reply
// is held.
void HttpConnection::dispatch()
{
    {
        QMutexLocker lock(&m_state.mutex);
        m_state.log.append(m_request);
    }
    emit requestParsed(m_request);
    start(answerFor(m_request));
}

// Authentication is checked after the handler chose its response. On a mismatch the whole response
// becomes 401 or 407 with a Basic challenge, and only answerDelayMs carries over, so a distant
// server is slow to challenge as well.
HttpResponse HttpConnection::answerFor(const HttpRequest& request) const
{
    const HttpHandler handler = m_state.handlerFor(request.path);
    HttpResponse response = handler ? handler(request) : HttpResponse::withStatus(404, "<html><body>Not found</body></html>");
    if (!response.authUser.isEmpty()) {
        const QByteArray given = request.header(response.authIsProxy ? "Proxy-Authorization" : "Authorization");
        if (!credentialsMatch(given, response)) {
            const int status = response.authIsProxy ? 407 : 401;
            const QByteArray challenge = "Basic realm=\"" + response.authRealm + '"';
            const int delayMs = response.answerDelayMs;
            response = HttpResponse::withStatus(status, "<html><body>Authorization required</body></html>");
            response.answerDelayMs = delayMs;
            response.withHeader(status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", challenge);
        }
    }
    return response;
}

void HttpConnection::start(HttpResponse response)
{
    m_response = std::move(response);
    m_phase = Phase::Sending;
    const qint64 size = m_response.bodySize();
    m_bodyStart = 0;
    m_bodyLength = statusHasBody(m_response.status) ? size : 0;
    const bool honour = m_response.status == 200 && m_response.rangeMode == RangeMode::Honour;
    if (honour && m_request.method == "GET" && m_request.hasHeader("Range")) {
        const ByteRange range = parseRange(m_request.header("Range"), size);
        if (range.kind == ByteRange::Satisfiable) {
            m_response.status = 206;
            m_response.withHeader("Content-Range", QStringLiteral("bytes %1-%2/%3")
                                                       .arg(range.first).arg(range.last).arg(size).toLatin1());
            m_bodyStart = range.first;
            m_bodyLength = range.last - range.first + 1;
        } else if (range.kind == ByteRange::Unsatisfiable) {
            HttpResponse refusal = HttpResponse::withStatus(416);
            refusal.withHeader("Content-Range", "bytes */" + QByteArray::number(size));
            m_response = refusal;
            m_bodyLength = 0;
        }
    }
    // honour was decided before any 416 replaced the response, so a refusal also advertises byte
    // ranges.
    if (honour)
        m_response.withHeader("Accept-Ranges", "bytes");
    // A release() that came earlier leaves m_released set, so the answer goes out at once.
    if (m_response.holdAnswer && !m_released) {
        m_phase = Phase::Held;
        return;
    }
    if (m_response.answerDelayMs > 0) {
        m_phase = Phase::Held;
        // The phase check skips sending if the connection closed meanwhile or release() already
        // sent it during the delay.
        QTimer::singleShot(m_response.answerDelayMs, this, [this] {
            if (m_phase == Phase::Held)
                send();
        });
        return;
    }
    send();
}

void HttpConnection::send()
{
    m_phase = Phase::Sending;
    writeHead(m_response, m_bodyLength);
    // HEAD gets the full Content-Length but no body.
    if (m_request.method == "HEAD") {
        finish();
        return;
    }
    // Each timer tick refills the budget to slowChunk and pumps. The interval is at least 1 ms.
    if (m_response.slowChunk > 0) {
        m_slowBudget = m_response.slowChunk;
        m_slowTimer = new QTimer(this);
        m_slowTimer->setInterval(qMax(1, m_response.slowIntervalMs));
        connect(m_slowTimer, &QTimer::timeout, this, [this] {
            m_slowBudget = m_response.slowChunk;
            pump();
        });
        m_slowTimer->start();
    }
    pump();
}

void HttpConnection::writeHead(const HttpResponse& response, qint64 contentLength)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A Content-Length set through the response's headers is kept, and the computed one is left
    // out.
    if (response.sendContentLength && response.status != 204 && response.status != 304
        && response.headerValue("Content-Length").isNull())
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
}

// Offsets are into the whole body source, so a range of generated content asks GeneratedContent
// for just that slice.
QByteArray HttpConnection::bodySlice(qint64 offset, qint64 length) const
{
    if (m_response.generatedSize >= 0)
        return GeneratedContent::bytes(offset, length);
    return m_response.body.mid(offset, length);
}

// Runs from send(), bytesWritten, the slow timer and release(). With stallAfter 4096 on a 1 GiB
// body, one 4096-byte write reaches the stop and reachedStop() stalls. With slowly(1000, 100),
// each tick writes 1000 bytes, then the spent budget breaks the loop.
void HttpConnection::pump()
{
    // While stalled, each bytesWritten checks again whether the held bytes have left the buffer.
    if (m_phase == Phase::Stalled)
        announceStallOnceFlushed();
    if (m_phase != Phase::Sending)
        return;
    // The stop is the smallest of the reply length, cutAfter and, until released, stallAfter.
    qint64 stop = m_bodyLength;
    if (m_response.cutAfter >= 0)
        stop = qMin(stop, m_response.cutAfter);
    if (m_response.stallAfter >= 0 && !m_released)
        stop = qMin(stop, m_response.stallAfter);
    while (m_sent < stop && m_socket->bytesToWrite() < kHighWater) {
        qint64 count = qMin(kChunk, stop - m_sent);
        if (m_response.slowChunk > 0) {
            if (m_slowBudget <= 0)
                break;
            count = qMin(count, m_slowBudget);
            m_slowBudget -= count;
        }
        m_socket->write(bodySlice(m_bodyStart + m_sent, count));
        m_sent += count;
    }
    if (m_sent >= stop)
        reachedStop();
}

void HttpConnection::reachedStop()
{
    // A stall happens only when stallAfter caused the stop and body remains. A full body, or a
    // cutAfter below the declared length, closes instead, so the client gets fewer bytes than
    // announced.
    if (m_sent < m_bodyLength && m_response.stallAfter == m_sent && !m_released) {
        m_phase = Phase::Stalled;
        announceStallOnceFlushed();
        return;
    }
    finish();
}

// Tests act on the hold (cancel, pause, stop the server) only once the client can have the bytes.
void HttpConnection::announceStallOnceFlushed()
{
    // When bytes are still buffered, a later bytesWritten calls pump(), which comes back here.
    if (m_stallAnnounced || m_socket->bytesToWrite() > 0)
        return;
    m_stallAnnounced = true;
    emit stalled(m_request.path);
}

void HttpConnection::finish()
{
    if (m_slowTimer)
        m_slowTimer->stop();
    m_phase = Phase::Closing;
    // Pending bytes are written before the close; the disconnected handler then emits closed and
    // deletes this object.
    m_socket->disconnectFromHost();
}

void HttpConnection::release()
{
    // The flag stays set, so a stall or hold this connection reaches later does not block it.
    m_released = true;
    if (m_phase == Phase::Held) {
        send();
        return;
    }
    if (m_phase == Phase::Stalled) {
        m_phase = Phase::Sending;
        pump();
    }
}

void HttpConnection::abort()
{
    if (m_slowTimer)
        m_slowTimer->stop();
    m_phase = Phase::Closing;
    // Buffered bytes are pushed out as far as possible before the connection is dropped.
    m_socket->flush();
    m_socket->abort();
}

HttpServerWorker::HttpServerWorker(std::shared_ptr<HttpServerState> state)
    : m_state(std::move(state))
{
}

// Returns 0 on any failure: unreadable files, a null certificate or RSA key, an empty authority
// file, or a failed listen; HttpServer treats port 0 as not listening. Without an authority file
// clients are not asked for a certificate; with one, they must present one it issued.
quint16 HttpServerWorker::listen()
{
    if (!m_state->certificateFile.isEmpty()) {
        QFile certificateFile(m_state->certificateFile);
        QFile keyFile(m_state->keyFile);
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return 0;
        const QSslCertificate certificate(&certificateFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || key.isNull())
            return 0;
        auto* server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        if (m_state->clientAuthorityFile.isEmpty()) {
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        } else {
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(m_state->clientAuthorityFile);
            if (authorities.isEmpty())
                return 0;
            configuration.setCaCertificates(authorities);
            configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        }
        server->setSslConfiguration(configuration);
        // A connection becomes pending once its handshake is done.
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &HttpServerWorker::onNewConnection);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &HttpServerWorker::onNewConnection);
    }
    // Port 0 lets the system pick a free port; the large backlog absorbs bursts of simultaneous
    // clients.
    m_server->setListenBacklogSize(512);
    m_server->setMaxPendingConnections(512);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_server->serverPort();
}

void HttpServerWorker::onNewConnection()
{
    // Signals are connected before begin(), so a request already complete on arrival still reaches
    // the worker's listeners. Null pointers belong to deleted connections and are pruned to keep
    // the list short.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new HttpConnection(socket, *m_state, this);
        connect(connection, &HttpConnection::requestParsed, this, &HttpServerWorker::requestParsed);
        connect(connection, &HttpConnection::stalled, this, &HttpServerWorker::stalled);
        connect(connection, &HttpConnection::closed, this, &HttpServerWorker::closed);
        m_connections.removeAll(nullptr);
        m_connections.append(connection);
        connection->begin();
    }
}

// Connections still reading their head are released too, so their later hold or stall will not
// block.
void HttpServerWorker::releaseStalled()
{
    for (const QPointer<HttpConnection>& connection : std::as_const(m_connections)) {
        if (connection)
            connection->release();
    }
}

void HttpServerWorker::closeListening()
{
    if (m_server)
        m_server->close();
}

// Reuses the port given, succeeding at once if already listening; fails when listen() never ran or
// the port is taken.
bool HttpServerWorker::listenAgain(quint16 port)
{
    return m_server && (m_server->isListening() || m_server->listen(QHostAddress::LocalHost, port));
}

void HttpServerWorker::shutdown()
{
    if (m_server)
        m_server->close();
    for (const QPointer<HttpConnection>& connection : std::as_const(m_connections)) {
        if (connection)
            connection->abort();
    }
    // Deletes the remaining connections at once instead of waiting for their deleteLater.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
    m_connections.clear();
}

} // namespace orvtest
