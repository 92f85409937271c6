/*
 * Tests orv::inet::Transfer against local HttpServer instances: each test builds a Request with
 * Get, runs perform into a RecordingSink, and checks what the sink received, what the server saw,
 * and what transfer.error() and transfer.response() report. The sink's callbacks are called in the
 * order response, then blocks, with status steps told along the way, and each records what it got
 * so a test can compare afterwards. Several tests reuse one Transfer for more than one perform, so
 * error() and response() are read right after the perform they belong to. Covered are block size,
 * ranges, redirect limits and schemes, the told steps, where credentials go, realms, short bodies,
 * sink refusals, aborts and refused connections.
 */
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/inet/InetTransfer.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using orvtest::GeneratedContent;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// Keeps what a transfer delivered.
class RecordingSink : public orv::inet::TransferSink
{
public:
    // Counts calls and keeps status and length; returning acceptResponse lets a test refuse the
    // response, which sinkCanStopTheTransfer expects to end the transfer with StoppedBySink before
    // any block arrives.
    bool onResponse(const orv::inet::Response& response) override
    {
        ++responses;
        status = response.status;
        contentLength = response.contentLength;
        return acceptResponse;
    }
    // stepsBeforeBody grows only while body is still empty, so a test that compares it with
    // steps.size() learns whether every step was told before the first body byte.
    void onStatus(orv::inet::TransferStatus status, const QString& information) override
    {
        steps.append({status, information});
        stepsBeforeBody += body.isEmpty();
    }
    // Returning false stops the transfer; stopAfterBytes of -1 never stops it. Example: with 4096
    // and blocks of 1024 bytes, the fourth block brings body to 4096, 4096 < 4096 is false, and
    // exactly 4096 bytes are kept.
    bool onBlock(const char* data, qsizetype size) override
    {
        largestBlock = qMax(largestBlock, size);
        body.append(data, size);
        return stopAfterBytes < 0 || body.size() < stopAfterBytes;
    }

    int responses = 0;
    long status = 0;
    // Starts at -2, a value no test expects, so a length the sink never received fails the
    // comparisons.
    qint64 contentLength = -2;
    qsizetype largestBlock = 0;
    QByteArray body;
    bool acceptResponse = true;
    qint64 stopAfterBytes = -1;
    QList<QPair<orv::inet::TransferStatus, QString>> steps;
    int stepsBeforeBody = 0;
};

// Only the url is set; tests change rangeStart, credentials or maxRedirects on the returned copy
// as needed.
orv::inet::Request Get(const QUrl& url)
{
    orv::inet::Request request;
    request.url = url.toString();
    return request;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    // 100000 generated bytes must come back identical, in blocks no larger than 1024, with one
    // response and no error.
    void bodyArrivesWholeInBlocksOfTheRequestedSize()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/file.bin"), 100000);
        orv::inet::Transfer transfer;
        RecordingSink sink;
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/file.bin"))), sink));
        QCOMPARE(sink.responses, 1);
        QCOMPARE(sink.status, 200L);
        QCOMPARE(sink.contentLength, qint64(100000));
        QCOMPARE(sink.largestBlock, qsizetype(1024));
        QCOMPARE(sink.body, GeneratedContent::bytes(0, 100000));
        QCOMPARE(transfer.error().kind, orv::inet::Error::None);
    }

    // rangeStart 5000 must go out as "bytes=5000-", and the 206 answer must report start 5000 of a
    // 10000-byte total, delivering only the last 5000 bytes.
    void rangeStartAsksForTheRestOfTheFile()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/file.bin"), 10000);
        orv::inet::Transfer transfer;
        RecordingSink sink;
        orv::inet::Request request = Get(server.url(QStringLiteral("/file.bin")));
        request.rangeStart = 5000;
        QVERIFY(transfer.perform(request, sink));
        QCOMPARE(server.requests().last().header("Range"), QByteArray("bytes=5000-"));
        QCOMPARE(sink.status, 206L);
        QCOMPARE(transfer.response().contentRangeStart(), qint64(5000));
        QCOMPARE(transfer.response().contentRangeTotal(), qint64(10000));
        QCOMPARE(sink.body, GeneratedContent::bytes(5000, 5000));
    }

    // After the 302 to /final, status and headers are those of /final: "x-final" is found under
    // the server's "X-Final", and the 302's Location is gone. The later 404 still makes perform
    // return true.
    void statusAndHeadersAreThoseOfTheLastResponse()
    {
        HttpServer server;
        server.route(QStringLiteral("/final"), HttpResponse::ok("done").withHeader("X-Final", "yes"));
        server.addRedirect(QStringLiteral("/start"), 302, "/final");
        orv::inet::Transfer transfer;
        RecordingSink sink;
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/start"))), sink));
        QCOMPARE(sink.status, 200L);
        QCOMPARE(transfer.response().header("x-final"), QByteArray("yes"));
        QVERIFY(!transfer.response().hasHeader("Location"));
        QCOMPARE(sink.body, QByteArray("done"));

        // An error status is a response like any other at this level.
        RecordingSink missing;
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/nothing"))), missing));
        QCOMPARE(transfer.response().status, 404L);
    }

    // A redirect to itself must fail with ERROR_HTTP_REDIRECT_FAILED after at most 11 requests for
    // /loop; redirects to file: and ftp: targets fail with ERROR_INTERNET_UNRECOGNIZED_SCHEME and
    // deliver no body.
    void redirectsAreBoundedAndStayOnTheWeb()
    {
        HttpServer server;
        server.addRedirect(QStringLiteral("/loop"), 302, "/loop");
        server.addRedirect(QStringLiteral("/to-file"), 302, "file:///etc/passwd");
        server.addRedirect(QStringLiteral("/to-ftp"), 302, "ftp://127.0.0.1:1/x");
        orv::inet::Transfer transfer;

        RecordingSink loop;
        QVERIFY(!transfer.perform(Get(server.url(QStringLiteral("/loop"))), loop));
        QCOMPARE(transfer.error().code, orv::inet::ERROR_HTTP_REDIRECT_FAILED);
        QVERIFY(server.requestsFor(QStringLiteral("/loop")).size() <= 11);

        for (const QString& path : {QStringLiteral("/to-file"), QStringLiteral("/to-ftp")}) {
            RecordingSink sink;
            QVERIFY(!transfer.perform(Get(server.url(path)), sink));
            QCOMPARE(transfer.error().code, orv::inet::ERROR_INTERNET_UNRECOGNIZED_SCHEME);
            QVERIFY(sink.body.isEmpty());
        }
    }

    // The steps before the body are told as they happen: the name looked up and what it gave,
    // the connection, a redirection with where it leads, and the next host's steps.
    void stepsBeforeTheBodyAreTold()
    {
        using S = orv::inet::TransferStatus;
        HttpServer other;
        other.addPage(QStringLiteral("/to"), "landed");
        HttpServer server;
        const QByteArray target = "http://localhost:" + QByteArray::number(other.port()) + "/to";
        server.addRedirect(QStringLiteral("/from"), 302, target);
        orv::inet::Transfer transfer;
        RecordingSink sink;
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/from"))), sink));
        QCOMPARE(sink.body, QByteArray("landed"));
        // Equal counts mean no step was told after the first body byte.
        QCOMPARE(sink.stepsBeforeBody, sink.steps.size());

        // "localhost" may be tried at more than one address: one connecting step each.
        QList<QPair<S, QString>> steps;
        // Two or more ConnectingToServer steps in a row collapse into the last of them, so the
        // count below does not depend on how many addresses were tried.
        for (const auto& step : sink.steps) {
            if (!steps.isEmpty() && steps.last().first == S::ConnectingToServer && step.first == S::ConnectingToServer)
                steps.last() = step;
            else
                steps.append(step);
        }
        const QString local = QStringLiteral("127.0.0.1");
        // Nine steps: four for the first host, the redirect with its target, then four for
        // localhost; the text of the second NameResolved is only checked to be non-empty.
        QCOMPARE(steps.size(), 9);
        QCOMPARE(steps.at(0), qMakePair(S::ResolvingName, local));
        QCOMPARE(steps.at(1), qMakePair(S::NameResolved, local));
        QCOMPARE(steps.at(2), qMakePair(S::ConnectingToServer, local));
        QCOMPARE(steps.at(3), qMakePair(S::ConnectedToServer, local));
        QCOMPARE(steps.at(4), qMakePair(S::Redirect, QString::fromLatin1(target)));
        QCOMPARE(steps.at(5), qMakePair(S::ResolvingName, QStringLiteral("localhost")));
        QCOMPARE(steps.at(6).first, S::NameResolved);
        QVERIFY(!steps.at(6).second.isEmpty());
        QCOMPARE(steps.at(7), qMakePair(S::ConnectingToServer, local));
        QCOMPARE(steps.at(8), qMakePair(S::ConnectedToServer, local));

        // Not following redirections, none is told.
        RecordingSink stay;
        orv::inet::Request request = Get(server.url(QStringLiteral("/from")));
        // With maxRedirects 0 the 302 itself is the result: perform succeeds, the sink sees status
        // 302, and no Redirect step is told.
        request.maxRedirects = 0;
        QVERIFY(transfer.perform(request, stay));
        QCOMPARE(stay.status, 302L);
        for (const auto& step : stay.steps)
            QVERIFY(step.first != S::Redirect);
    }

    // The first server demands Basic auth and then redirects to a second server; the login must
    // reach the first server's last request, while the second server's single request carries no
    // Authorization header.
    void credentialsAreNeverSentToAnotherHost()
    {
        HttpServer other;
        other.addPage(QStringLiteral("/landing"), "landed");
        HttpServer server;
        server.route(QStringLiteral("/private"),
                     HttpResponse::redirect(302, other.url(QStringLiteral("/landing")).toEncoded())
                         .requiringBasicAuth("user", "secret"));
        orv::inet::Transfer transfer;
        RecordingSink sink;
        orv::inet::Request request = Get(server.url(QStringLiteral("/private")));
        request.userName = QStringLiteral("user");
        request.password = QStringLiteral("secret");
        request.loginRealm = QStringLiteral("Orvella test");
        QVERIFY(transfer.perform(request, sink));
        QCOMPARE(sink.body, QByteArray("landed"));
        QVERIFY(server.requests().last().hasHeader("Authorization"));
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.requests().first().hasHeader("Authorization"));
    }

    // A login answers only the challenge of the realm it was given for; the server's other
    // realms get the 401 back, never the login.
    void loginAnswersOnlyItsRealm_data()
    {
        // Each challenge value becomes WWW-Authenticate headers, one per line after the split
        // below; answered says whether the login may be sent for realm "Bank A".
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<bool>("answered");
        QTest::newRow("its realm") << QByteArray("Basic realm=\"Bank A\"") << true;
        QTest::newRow("another realm") << QByteArray("Basic realm=\"Other Org\"") << false;
        QTest::newRow("its realm and another") << QByteArray("Basic realm=\"Bank A\", Digest realm=\"Other Org\", nonce=\"1\"")
                                               << false;
        QTest::newRow("no realm") << QByteArray("Basic") << false;
        // Negotiate takes no login (lines are headers of their own): the login answers its realm.
        QTest::newRow("Negotiate, then its realm") << QByteArray("Negotiate\nBasic realm=\"Bank A\"") << true;
        QTest::newRow("its realm, then Negotiate") << QByteArray("Basic realm=\"Bank A\"\nNegotiate") << true;
        QTest::newRow("Negotiate and its realm in one header") << QByteArray("Negotiate, Basic realm=\"Bank A\"") << true;
        QTest::newRow("Negotiate and another realm") << QByteArray("Negotiate\nBasic realm=\"Other Org\"") << false;
    }
    void loginAnswersOnlyItsRealm()
    {
        QFETCH(QByteArray, challenge);
        QFETCH(bool, answered);
        HttpServer server;
        const QByteArray login = "Basic " + QByteArray("ann:secret").toBase64();
        // Answers 200 "statement" only to the exact Basic login for ann:secret; any other request
        // gets 401 with each challenge line as a header of its own.
        server.route(QStringLiteral("/f.bin"), [challenge, login](const orvtest::HttpRequest& request) {
            if (request.header("Authorization") == login)
                return HttpResponse::ok("statement");
            HttpResponse asking = HttpResponse::withStatus(401, "login");
            for (const QByteArray& line : challenge.split('\n'))
                asking.withHeader("WWW-Authenticate", line);
            return asking;
        });
        orv::inet::Transfer transfer;
        RecordingSink sink;
        orv::inet::Request request = Get(server.url(QStringLiteral("/f.bin")));
        request.userName = QStringLiteral("ann");
        request.password = QStringLiteral("secret");
        request.loginRealm = QStringLiteral("Bank A");
        // One response reaches the sink either way: when the login is answered, the 401 that asked
        // for it is not delivered, only the 200.
        QCOMPARE(transfer.perform(request, sink), answered);
        QCOMPARE(sink.status, answered ? 200L : 401L);
        QCOMPARE(transfer.response().status, answered ? 200L : 401L);
        QCOMPARE(sink.responses, 1);
        int sent = 0;
        for (const orvtest::HttpRequest& seen : server.requests())
            sent += seen.hasHeader("Authorization") ? 1 : 0;
        // Never ahead of the challenge.
        QVERIFY(!server.requests().first().hasHeader("Authorization"));
        QCOMPARE(sent, answered ? 1 : 0);
        // The first realm reported must be the text between the first two quotes: "Other Org" for
        // the second row, "Bank A" for the third, and an empty string for "Basic", where both
        // sides are empty.
        if (!answered)
            QCOMPARE(transfer.response().challengeRealms().value(0), QString::fromLatin1(challenge).section(u'"', 1, 1));
    }

    // The server declares 50000 bytes but sends 20000; perform fails with a Receive error and
    // ERROR_INTERNET_CONNECTION_ABORTED, while the sink keeps the 20000 bytes it did get.
    void bodyShorterThanItsLengthFails()
    {
        HttpServer server;
        server.route(QStringLiteral("/short"), HttpResponse::generated(50000).cutShortAfter(20000));
        orv::inet::Transfer transfer;
        RecordingSink sink;
        QVERIFY(!transfer.perform(Get(server.url(QStringLiteral("/short"))), sink));
        QCOMPARE(transfer.error().kind, orv::inet::Error::Receive);
        QCOMPARE(transfer.error().code, orv::inet::ERROR_INTERNET_CONNECTION_ABORTED);
        QCOMPARE(sink.body, GeneratedContent::bytes(0, 20000));
    }

    // A zero-length body still calls onResponse once, with contentLength 0 and no block.
    void emptyBodyStillDeliversTheResponse()
    {
        HttpServer server;
        server.route(QStringLiteral("/empty"), HttpResponse::ok(QByteArray(), "application/octet-stream"));
        orv::inet::Transfer transfer;
        RecordingSink sink;
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/empty"))), sink));
        QCOMPARE(sink.responses, 1);
        QCOMPARE(sink.status, 200L);
        QCOMPARE(sink.contentLength, qint64(0));
        QVERIFY(sink.body.isEmpty());
    }

    // Two ways a sink stops the transfer: onBlock returning false at 4096 bytes, and onResponse
    // returning false before any block; both end with StoppedBySink.
    void sinkCanStopTheTransfer()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/file.bin"), 200000);
        orv::inet::Transfer transfer;
        RecordingSink sink;
        sink.stopAfterBytes = 4096;
        QVERIFY(!transfer.perform(Get(server.url(QStringLiteral("/file.bin"))), sink));
        QCOMPARE(transfer.error().kind, orv::inet::Error::StoppedBySink);
        QCOMPARE(sink.body.size(), qsizetype(4096));

        RecordingSink refuse;
        refuse.acceptResponse = false;
        QVERIFY(!transfer.perform(Get(server.url(QStringLiteral("/file.bin"))), refuse));
        QCOMPARE(transfer.error().kind, orv::inet::Error::StoppedBySink);
        QVERIFY(refuse.body.isEmpty());
    }

    // The server stalls after 8192 bytes and signals bodyStalled; abort is called from the test
    // thread while perform blocks in the worker, which is joined before result is read.
    void abortFromAnotherThreadEndsAStalledBody()
    {
        HttpServer server;
        server.route(QStringLiteral("/stall"), HttpResponse::generated(1000000).stallingAfter(8192));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        orv::inet::Transfer transfer;
        RecordingSink sink;
        bool result = true;
        std::thread worker([&] { result = transfer.perform(Get(server.url(QStringLiteral("/stall"))), sink); });
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        transfer.abort();
        worker.join();
        QVERIFY(!result);
        QCOMPARE(transfer.error().kind, orv::inet::Error::Aborted);
        QCOMPARE(transfer.error().code, orv::inet::ERROR_INTERNET_OPERATION_CANCELLED);
        QVERIFY(sink.body.size() <= 8192);
    }

    // An abort set before perform makes it fail before any request reaches the server; the flag
    // stays set until clearAbort, after which the same Transfer succeeds.
    void abortStaysSetUntilCleared()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/page"), "page");
        orv::inet::Transfer transfer;
        transfer.abort();
        RecordingSink sink;
        QVERIFY(!transfer.perform(Get(server.url(QStringLiteral("/page"))), sink));
        QCOMPARE(transfer.error().kind, orv::inet::Error::Aborted);
        QCOMPARE(server.requestCount(), 0);
        transfer.clearAbort();
        QVERIFY(transfer.perform(Get(server.url(QStringLiteral("/page"))), sink));
        QCOMPARE(sink.body, QByteArray("page"));
    }

    // The port comes from a server already destroyed at the end of the inner scope; connecting to
    // it must fail with a Connect error, ERROR_INTERNET_CANNOT_CONNECT and some text, and no
    // response reaches the sink.
    void refusedConnectionIsAConnectFailure()
    {
        quint16 port = 0;
        {
            HttpServer server;
            port = server.port();
        }
        orv::inet::Transfer transfer;
        RecordingSink sink;
        orv::inet::Request request;
        request.url = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
        QVERIFY(!transfer.perform(request, sink));
        QCOMPARE(transfer.error().kind, orv::inet::Error::Connect);
        QCOMPARE(transfer.error().code, orv::inet::ERROR_INTERNET_CANNOT_CONNECT);
        QVERIFY(!transfer.error().text.isEmpty());
        QCOMPARE(sink.responses, 0);
    }
};

ORV_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
