/*
 * Checks HttpServer as raw sockets and QNetworkAccessManager see it: routing, byte ranges, auth
 * challenges, bodies that are cut short, stalled or slowed, redirects, lengths and HEAD, and many
 * open connections, plus the GeneratedContent helpers. Raw exchanges send hand-written requests
 * and parse the reply by hand, so a test sees the exact status, headers and bytes up to the close.
 * When a test must wait on server signals, the blocking exchange runs on a worker thread while the
 * test thread spins its event loop with QSignalSpy::wait.
 */
#include <QtTest>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"

using orvtest::GeneratedContent;
using orvtest::HttpRequest;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// What a client got back, read until the server closed the connection.
struct RawReply
{
    // connected stays false when no connection was made within kSlowWorkMs. closedByServer is true
    // when the socket was no longer connected after reading stopped.
    bool connected = false;
    bool closedByServer = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Returns the first header whose name matches ignoring case. A missing header gives a null
    // QByteArray, which tests compare with empty or check with isNull.
    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// Splits at the first blank line. The status is the second space-separated word of the first line,
// so "HTTP/1.1 206 Partial Content" gives 206. Lines are split on LF and trimmed, which drops each
// CR, and a line whose colon is missing or comes first is skipped. Without a blank line the body
// is empty.
RawReply parseReply(const QByteArray& data)
{
    RawReply reply;
    const qsizetype end = data.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = data.left(end).split('\n');
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    reply.body = end < 0 ? QByteArray() : data.mid(end + 4);
    return reply;
}

// Blocks the calling thread for the whole exchange, as a blocking transfer does.
RawReply blockingExchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    RawReply reply;
    if (!socket.waitForConnected(orvtest::kSlowWorkMs))
        return reply;
    socket.write(request);
    QByteArray data;
    // Reading stops when the server closes or when no byte arrives within kSlowWorkMs. A reply
    // held open longer than that comes back with closedByServer false.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(orvtest::kSlowWorkMs))
        data += socket.readAll();
    // Picks up bytes that arrived together with the close.
    data += socket.readAll();
    reply = parseReply(data);
    reply.connected = true;
    reply.closedByServer = socket.state() != QAbstractSocket::ConnectedState;
    return reply;
}

QByteArray get(const QByteArray& path, const QByteArray& extraHeaders = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

struct QnamReply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// One static manager is shared by all calls. Redirects are not followed, so a 30x comes back as it
// is. The wait is skipped when the reply has already finished, since the spy only records signals
// emitted after it was made. The status is 0 when no HTTP reply came. deleteLater frees the reply
// on a later event loop pass.
QnamReply fetch(QNetworkRequest request, const QByteArray& verb = "GET", const QByteArray& body = {})
{
    static QNetworkAccessManager manager;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(orvtest::kSlowWorkMs);
    QnamReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

} // namespace

class TestHttpServer : public QObject
{
    Q_OBJECT
private slots:
    // addPage must send an HTML content type with a UTF-8 charset. The log must keep the full
    // target with its query, the query on its own, and headers readable by a lower-case name.
    void servesPagesAndLogsRequests()
    {
        HttpServer server;
        QVERIFY(server.isListening());
        server.addPage(QStringLiteral("/index.html"), "<html>hello</html>");
        QNetworkRequest request(server.url(QStringLiteral("/index.html?x=1")));
        request.setRawHeader("X-Probe", "42");
        const QnamReply reply = fetch(request);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("<html>hello</html>"));
        QCOMPARE(reply.header("Content-Type"), QByteArray("text/html; charset=utf-8"));

        const QList<HttpRequest> log = server.requestsFor(QStringLiteral("/index.html"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().method, QByteArray("GET"));
        QCOMPARE(log.first().target, QByteArray("/index.html?x=1"));
        QCOMPARE(log.first().query, QStringLiteral("x=1"));
        QCOMPARE(log.first().header("x-probe"), QByteArray("42"));
        QVERIFY(!log.first().hasHeader("Range"));
    }

    void unknownPathsAndPrefixRoutes()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/files/*"), "any file");
        server.addPage(QStringLiteral("/files/special/*"), "special file");
        QCOMPARE(blockingExchange(server.port(), get("/nothing")).status, 404);
        QCOMPARE(blockingExchange(server.port(), get("/files/a.txt")).body, QByteArray("any file"));
        QCOMPARE(blockingExchange(server.port(), get("/files/special/b")).body, QByteArray("special file"));
        server.setFallback([](const HttpRequest& request) {
            return HttpResponse::ok("fallback for " + request.path.toUtf8());
        });
        QCOMPARE(blockingExchange(server.port(), get("/nothing")).body, QByteArray("fallback for /nothing"));
    }

    void rangesAreHonouredOrIgnored_data()
    {
        QTest::addColumn<bool>("honour");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("contentRange");

        QTest::newRow("middle") << true << QByteArray("bytes=10-19") << 206 << 10ll << 10ll << QByteArray("bytes 10-19/100");
        QTest::newRow("open end") << true << QByteArray("bytes=90-") << 206 << 90ll << 10ll << QByteArray("bytes 90-99/100");
        QTest::newRow("suffix") << true << QByteArray("bytes=-5") << 206 << 95ll << 5ll << QByteArray("bytes 95-99/100");
        QTest::newRow("end past size") << true << QByteArray("bytes=50-500") << 206 << 50ll << 50ll << QByteArray("bytes 50-99/100");
        QTest::newRow("start at size") << true << QByteArray("bytes=100-") << 416 << 0ll << 0ll << QByteArray("bytes */100");
        QTest::newRow("several ranges") << true << QByteArray("bytes=0-1,5-6") << 200 << 0ll << 100ll << QByteArray();
        QTest::newRow("ignored") << false << QByteArray("bytes=10-19") << 200 << 0ll << 100ll << QByteArray();
        QTest::newRow("no range") << true << QByteArray() << 200 << 0ll << 100ll << QByteArray();
    }

    void rangesAreHonouredOrIgnored()
    {
        QFETCH(bool, honour);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, length);
        QFETCH(QByteArray, contentRange);

        HttpServer server;
        HttpResponse response = HttpResponse::generated(100);
        if (!honour)
            response.ignoringRanges();
        server.route(QStringLiteral("/file.bin"), response);
        const RawReply reply = blockingExchange(server.port(),
                                                get("/file.bin", range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n"));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Content-Range"), contentRange);
        QCOMPARE(reply.header("Content-Length"), QByteArray::number(length));
        // The body must equal the generator's slice starting at first. Accept-Ranges must be
        // present exactly when ranges are honoured, and the logged Range must equal what was sent,
        // empty when none was sent.
        QCOMPARE(reply.body, GeneratedContent::bytes(first, length));
        QCOMPARE(reply.header("Accept-Ranges").isEmpty(), !honour);
        QCOMPARE(server.requests().first().header("Range"), range);
    }

    void bodyCutShortClosesEarly()
    {
        HttpServer server;
        // Content-Length still promises 1000 bytes, but only the first 300 arrive before the
        // server closes the connection.
        server.route(QStringLiteral("/cut"), HttpResponse::generated(1000).cutShortAfter(300));
        const RawReply reply = blockingExchange(server.port(), get("/cut"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Length"), QByteArray("1000"));
        QCOMPARE(reply.body, GeneratedContent::bytes(0, 300));
        QVERIFY(reply.closedByServer);
    }

    void stalledBodyWaitsForRelease()
    {
        HttpServer server;
        // After 1200 of the 5000 bytes the server emits bodyStalled with the path and holds the
        // rest.
        server.route(QStringLiteral("/stall"), HttpResponse::generated(5000).stallingAfter(1200));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        RawReply reply;
        // The client blocks a worker thread while this thread runs its event loop.
        std::unique_ptr<QThread> client(QThread::create([&] { reply = blockingExchange(server.port(), get("/stall")); }));
        QSignalSpy clientDone(client.get(), &QThread::finished);
        client->start();
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QCOMPARE(stalled.first().first().toString(), QStringLiteral("/stall"));
        // A 300 ms wait that ends without finished shows the client is still blocked on the held
        // body.
        QVERIFY(!clientDone.wait(300)); // still held
        server.releaseStalled();
        // count() is checked first in case finished was already recorded while releaseStalled ran.
        QVERIFY(clientDone.count() || clientDone.wait(orvtest::kSlowWorkMs));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, GeneratedContent::bytes(0, 5000));
    }

    void stoppingTheServerEndsAStalledBody()
    {
        HttpServer server;
        server.route(QStringLiteral("/stall"), HttpResponse::generated(5000).stallingAfter(100));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        RawReply reply;
        std::unique_ptr<QThread> client(QThread::create([&] { reply = blockingExchange(server.port(), get("/stall")); }));
        QSignalSpy clientDone(client.get(), &QThread::finished);
        client->start();
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        // Stopping during a stall must close the connection. The client keeps the promised length
        // of 5000 but receives fewer bytes, and their start must match the generator.
        server.stop();
        QVERIFY(clientDone.count() || clientDone.wait(orvtest::kSlowWorkMs));
        QVERIFY(reply.closedByServer);
        QCOMPARE(reply.header("Content-Length"), QByteArray("5000"));
        QVERIFY(reply.body.size() < 5000);
        QVERIFY(GeneratedContent::bytes(0, 100).startsWith(reply.body.left(100)));
    }

    void slowBodyArrivesWhole()
    {
        HttpServer server;
        // 200 bytes sent 16 at a time, that is twelve full pieces and one of 8, must still arrive
        // complete and in order.
        server.route(QStringLiteral("/slow"), HttpResponse::generated(200).slowly(16, 5));
        const RawReply reply = blockingExchange(server.port(), get("/slow"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, GeneratedContent::bytes(0, 200));
    }

    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
        QTest::newRow("307") << 307;
    }

    void redirects()
    {
        QFETCH(int, status);
        HttpServer server;
        HttpServer other;
        // The second server only supplies an absolute Location. Because fetch does not follow
        // redirects, the status and Location must come back unchanged for each code.
        server.addRedirect(QStringLiteral("/old"), status, other.url(QStringLiteral("/new")).toEncoded());
        const QnamReply reply = fetch(QNetworkRequest(server.url(QStringLiteral("/old"))));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.header("Location"), other.url(QStringLiteral("/new")).toEncoded());
    }

    void basicAuth_data()
    {
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 401;
        QTest::newRow("wrong password") << QByteArray("ann:nope") << 401;
        QTest::newRow("wrong user") << QByteArray("bob:secret") << 401;
        QTest::newRow("right") << QByteArray("ann:secret") << 200;
    }

    void basicAuth()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(int, status);
        HttpServer server;
        server.route(QStringLiteral("/private"), HttpResponse::ok("inside").requiringBasicAuth("ann", "secret", "Vault"));
        // Credentials are sent Base64-encoded as Basic auth needs. A wrong user and a wrong
        // password must both get 401 with a challenge that names the realm, and never the
        // protected body.
        const QByteArray auth = credentials.isEmpty() ? QByteArray() : "Authorization: Basic " + credentials.toBase64() + "\r\n";
        const RawReply reply = blockingExchange(server.port(), get("/private", auth));
        QCOMPARE(reply.status, status);
        if (status == 401) {
            QCOMPARE(reply.header("WWW-Authenticate"), QByteArray("Basic realm=\"Vault\""));
            QVERIFY(reply.body != "inside");
        } else {
            QCOMPARE(reply.body, QByteArray("inside"));
        }
    }

    void proxyAuth()
    {
        HttpServer proxy;
        proxy.route(QStringLiteral("/page"), HttpResponse::ok("via proxy").requiringProxyAuth("p", "q"));
        // An absolute-form target, as a proxy receives it. Without Proxy-Authorization the answer
        // is 407 with a challenge, and with it 200. The log keeps the bare path apart from the
        // full target.
        const QByteArray absolute = "GET http://example.invalid/page HTTP/1.1\r\nHost: example.invalid\r\n";
        RawReply reply = blockingExchange(proxy.port(), absolute + "\r\n");
        QCOMPARE(reply.status, 407);
        QCOMPARE(reply.header("Proxy-Authenticate"), QByteArray("Basic realm=\"Orvella proxy\""));
        reply = blockingExchange(proxy.port(), absolute + "Proxy-Authorization: Basic " + QByteArray("p:q").toBase64() + "\r\n\r\n");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("via proxy"));
        QCOMPARE(proxy.requests().last().path, QStringLiteral("/page"));
        QCOMPARE(proxy.requests().last().target, QByteArray("http://example.invalid/page"));
    }

    void headersLengthsAndHead()
    {
        HttpServer server;
        // Covers an empty body that still sends Content-Length 0, a body sent without
        // Content-Length and ended by closing, and a HEAD that reports the length of 12345 with no
        // body.
        server.route(QStringLiteral("/empty"), HttpResponse::ok({}, "application/octet-stream")
                                                   .withContentDisposition("attachment; filename=\"report.pdf\""));
        server.route(QStringLiteral("/unsized"), HttpResponse::ok("until close").withoutContentLength());
        server.addGenerated(QStringLiteral("/big"), 12345);

        RawReply reply = blockingExchange(server.port(), get("/empty"));
        QCOMPARE(reply.header("Content-Length"), QByteArray("0"));
        QCOMPARE(reply.header("Content-Disposition"), QByteArray("attachment; filename=\"report.pdf\""));
        QVERIFY(reply.body.isEmpty());

        reply = blockingExchange(server.port(), get("/unsized"));
        QVERIFY(reply.header("Content-Length").isNull());
        QCOMPARE(reply.body, QByteArray("until close"));

        reply = blockingExchange(server.port(), "HEAD /big HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Length"), QByteArray("12345"));
        QVERIFY(reply.body.isEmpty());
    }

    void handlerSeesMethodAndBody()
    {
        HttpServer server;
        server.route(QStringLiteral("/echo"), [](const HttpRequest& request) {
            return HttpResponse::ok(request.method + ' ' + request.body, "text/plain")
                .withHeader("X-Query", request.query.toUtf8());
        });
        QNetworkRequest request(server.url(QStringLiteral("/echo?a=b%20c")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        // The query "a=b%20c" must reach the handler as the decoded "a=b c", and the handler's
        // answer echoes the method and the body.
        const QByteArray payload(5000, 'p'); // large enough for clients that ask "Expect: 100-continue"
        const QnamReply reply = fetch(request, "POST", payload);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, "POST " + payload);
        QCOMPARE(reply.header("X-Query"), QByteArray("a=b c"));
        QCOMPARE(server.requests().first().body, payload);
    }

    void largeGeneratedBodyMatchesTheGenerator()
    {
        HttpServer server;
        // 48 MiB + 7 = 50331655 bytes, compared in full through QNetworkAccessManager.
        const qint64 size = 48ll * 1024 * 1024 + 7;
        server.addGenerated(QStringLiteral("/large.bin"), size);
        const QnamReply reply = fetch(QNetworkRequest(server.url(QStringLiteral("/large.bin"))));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.size(), size);
        QVERIFY(reply.body == GeneratedContent::bytes(0, size));
    }

    void manyConnectionsAtOnce()
    {
        HttpServer server;
        // Each body stalls after 10 of its 64 bytes, which keeps all 80 connections open at the
        // same time.
        server.route(QStringLiteral("/held"), HttpResponse::generated(64).stallingAfter(10));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        constexpr int kClients = 80;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Counts the connections the server has closed; the test waits for all 80 of them after
        // releasing.
        QSignalSpy dummy(&server, &HttpServer::connectionClosed);
        QHash<QTcpSocket*, QByteArray> received;
        for (int i = 0; i < kClients; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = socket.get();
            // Each socket sends its GET as soon as it connects, and every readyRead adds to that
            // socket's entry in received.
            connect(raw, &QTcpSocket::connected, raw, [raw] { raw->write(get("/held")); });
            connect(raw, &QTcpSocket::readyRead, raw, [raw, &received] { received[raw] += raw->readAll(); });
            raw->connectToHost(QHostAddress::LocalHost, server.port());
            sockets.push_back(std::move(socket));
        }
        // Every client holds an open connection at the same time.
        while (stalled.size() < kClients)
            QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        server.releaseStalled();
        while (dummy.size() < kClients)
            QVERIFY(dummy.wait(orvtest::kSlowWorkMs));
        for (const auto& socket : sockets) {
            // A socket still open is given up to 10 s to disconnect. Anything left unread is then
            // added before the reply is parsed and compared with the first 64 generated bytes.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                QVERIFY(socket->waitForDisconnected(10000) || socket->state() == QAbstractSocket::UnconnectedState);
            received[socket.get()] += socket->readAll();
            QCOMPARE(parseReply(received[socket.get()]).body, GeneratedContent::bytes(0, 64));
        }
    }

    void waitingForRequests()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/a"), "a");
        // With no client, waiting for one request must time out after 50 ms. With a client on a
        // worker thread it must succeed, and clearRequests must reset the count to 0.
        QVERIFY(!server.waitForRequests(1, 50));
        std::unique_ptr<QThread> client(QThread::create([&] { blockingExchange(server.port(), get("/a")); }));
        client->start();
        QVERIFY(server.waitForRequests(1));
        client->wait();
        server.clearRequests();
        QCOMPARE(server.requestCount(), 0);
    }

    void generatedFilesAreChecked()
    {
        const QString path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/gen.bin");
        // checkFile must accept the right size and reject one byte less.
        QVERIFY(GeneratedContent::writeFile(path, 100000));
        QCOMPARE(GeneratedContent::checkFile(path, 100000), QString());
        QVERIFY(!GeneratedContent::checkFile(path, 99999).isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(77777);
        char byte = 0;
        file.getChar(&byte);
        file.seek(77777);
        // Flipping the low bit of the byte at 77777 must make checkFile report that offset.
        file.putChar(char(byte ^ 1));
        file.close();
        QVERIFY(GeneratedContent::checkFile(path, 100000).contains(QStringLiteral("77777")));
        // Pieces fit together wherever they are cut.
        QCOMPARE(GeneratedContent::bytes(3, 10) + GeneratedContent::bytes(13, 20), GeneratedContent::bytes(3, 30));
        QVERIFY(GeneratedContent::bytes(0, 8) != GeneratedContent::bytes(8, 8));
    }
};

ORV_TEST_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
