/*
 * Tests CHttpDownloader against a local HttpServer whose routes serve generated bytes, fixed
 * statuses, login demands, ignored or misplaced ranges, and cut-short or stalling bodies. Each
 * slot sets m_strUrl, an optional m_strLocalFile and an optional m_nResumeOffset on a
 * RecordingDownloader, then calls Download. It inspects the result, LastErrorText, the local file,
 * the recorded progress calls and the requests the server saw. RecordingDownloader logs each
 * OnProgress call and can abort at a byte count. It can also answer OnAuthFailure through
 * authAnswer, so a test can supply credentials or capture the login question. Abort tests show the
 * abort flag stays set across calls until ClearAbort.
 */
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "downloads/HttpDownloader.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using orvtest::GeneratedContent;
using orvtest::HttpRequest;
using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// The arguments of one OnProgress call, kept in call order.
struct ProgressCall
{
    ULONGLONG done;
    bool totalKnown;
    ULONGLONG total;
};

class RecordingDownloader : public CHttpDownloader
{
public:
    // A plain list: the one threaded test reads it only after join.
    QList<ProgressCall> progress;
    int authFailures = 0;
    // When set, it replaces the base handling and its return value becomes OnAuthFailure's result.
    // Tests return true after filling in credentials so the request is sent again.
    std::function<bool(DWORD&)> authAnswer;
    ULONGLONG abortAt = 0; // above 0: abort once this much of the body was written

protected:
    void OnProgress(ULONGLONG done, bool totalKnown, ULONGLONG total) override
    {
        progress.append({done, totalKnown, total});
        // Right after a block was written, where an abort from another thread can land too.
        if (abortAt > 0 && done >= abortAt)
            Abort();
    }
    bool OnAuthFailure(DWORD& error) override
    {
        ++authFailures;
        return authAnswer ? authAnswer(error) : CHttpDownloader::OnAuthFailure(error);
    }
};

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper, so the calling test continues after a failed
// write.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

} // namespace

class TestHttpDownloader : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // The local file already holds the first 5000 bytes, so only the rest is asked for.
    void resumeAppendsWhenTheServerHonoursTheRange()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/f.bin"), 10000);
        const QString local = path(QStringLiteral("honoured.bin"));
        WriteAll(local, GeneratedContent::bytes(0, 5000));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = 5000;
        QVERIFY(http.Download());
        QCOMPARE(server.requests().last().header("Range"), QByteArray("bytes=5000-"));
        QCOMPARE(GeneratedContent::checkFile(local, 10000), QString());
        // done counts the bytes of this response (5000) while total is the whole file (5000 + 5000
        // = 10000).
        QCOMPARE(http.progress.last().done, ULONGLONG(5000));
        QCOMPARE(http.progress.last().total, ULONGLONG(10000));
    }

    // The server answers the Range request with the full body.
    void resumeRewritesWhenTheServerIgnoresTheRange()
    {
        HttpServer server;
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(10000).ignoringRanges());
        const QString local = path(QStringLiteral("ignored.bin"));
        WriteAll(local, QByteArray(5000, 'x'));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = 5000;
        QVERIFY(http.Download());
        // Ignoring the range sends the download back to byte 0. checkFile passing shows the five
        // thousand 'x' bytes were overwritten, not kept.
        QCOMPARE(http.m_nResumeOffset, ULONGLONG(0));
        QCOMPARE(GeneratedContent::checkFile(local, 10000), QString());
        QCOMPARE(http.progress.last().total, ULONGLONG(10000));
    }

    void noRangeHeaderWithoutAnOffset()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/f.bin"), 3000);
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = path(QStringLiteral("plain.bin"));
        QVERIFY(http.Download());
        QVERIFY(!server.requests().last().hasHeader("Range"));
        QCOMPARE(GeneratedContent::checkFile(http.m_strLocalFile, 3000), QString());
    }

    // The 206 answer starts at byte 0 though byte 4000 was asked for; the downloader must drop it
    // and fetch again without a range.
    void misplacedRangeRestartsFromTheStart()
    {
        HttpServer server;
        server.route(QStringLiteral("/f.bin"), [](const HttpRequest& request) {
            if (!request.hasHeader("Range"))
                return HttpResponse::generated(10000);
            // A partial answer that does not begin where it was asked to.
            HttpResponse wrong = HttpResponse::withStatus(206, GeneratedContent::bytes(0, 10000),
                                                          "application/octet-stream");
            wrong.withHeader("Content-Range", "bytes 0-9999/10000");
            return wrong;
        });
        const QString local = path(QStringLiteral("misplaced.bin"));
        WriteAll(local, GeneratedContent::bytes(0, 4000));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = 4000;
        QVERIFY(http.Download());
        // Exactly two requests: the ranged one that was rejected and one plain retry.
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(!server.requests().last().hasHeader("Range"));
        QCOMPARE(GeneratedContent::checkFile(local, 10000), QString());
    }

    // The resume offset equals the full size, so the file is taken as complete; one progress call
    // reports it unchanged.
    void rangeBeyondACompleteFileCountsAsDone()
    {
        HttpServer server;
        server.addGenerated(QStringLiteral("/f.bin"), 10000);
        const QString local = path(QStringLiteral("complete.bin"));
        QVERIFY(GeneratedContent::writeFile(local, 10000));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = 10000;
        QVERIFY(http.Download());
        QCOMPARE(GeneratedContent::checkFile(local, 10000), QString());
        QCOMPARE(http.progress.size(), 1);
        QCOMPARE(http.progress.last().total, ULONGLONG(10000));
    }

    void errorStatusesFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fileExisted");
        QTest::newRow("404, new file") << 404 << false;
        QTest::newRow("404, partial file") << 404 << true;
        QTest::newRow("500, new file") << 500 << false;
        QTest::newRow("500, partial file") << 500 << true;
    }

    // An existing partial file stays as it was, byte for byte; a new file is never created; and no
    // progress is reported before the status is rejected.
    void errorStatusesFail()
    {
        QFETCH(int, status);
        QFETCH(bool, fileExisted);
        HttpServer server;
        server.addStatus(QStringLiteral("/f.bin"), status, "no");
        const QString local = path(QStringLiteral("status-%1-%2.bin").arg(status).arg(fileExisted));
        if (fileExisted)
            WriteAll(local, QByteArray(700, 'p'));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = fileExisted ? 700 : 0;
        QVERIFY(!http.Download());
        QCOMPARE(http.LastErrorText(),
                 QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:%1").arg(status));
        QCOMPARE(QFile::exists(local), fileExisted);
        if (fileExisted)
            QCOMPARE(ReadAll(local), QByteArray(700, 'p'));
        QVERIFY(http.progress.isEmpty());
    }

    void loginRequestsEndSilentlyWithoutCredentials_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::newRow("401 from the server") << false;
        QTest::newRow("407 from the proxy") << true;
    }

    void loginRequestsEndSilentlyWithoutCredentials()
    {
        QFETCH(bool, proxy);
        HttpServer server;
        HttpResponse response = HttpResponse::generated(2000);
        if (proxy)
            response.requiringProxyAuth("puser", "ppass");
        else
            response.requiringBasicAuth("user", "pass");
        server.route(QStringLiteral("/f.bin"), response);
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        if (proxy) {
            // With the proxy pointed at the test server itself, the same server returns the 407.
            http.m_nAccessType = 2;
            http.m_strProxyServer = server.authority();
        }
        http.m_strLocalFile = path(QStringLiteral("login-%1.bin").arg(proxy));
        QVERIFY(!http.Download());
        // With no credentials, the base OnAuthFailure is called once, and the failure carries no
        // error text.
        QCOMPARE(http.authFailures, 1);
        QCOMPARE(http.LastErrorText(), QString());
        QVERIFY(!QFile::exists(http.m_strLocalFile));

        // The prompt supplies the credentials and the request is sent again.
        RecordingDownloader prompted;
        prompted.m_strUrl = http.m_strUrl;
        prompted.m_nAccessType = http.m_nAccessType;
        prompted.m_strProxyServer = http.m_strProxyServer;
        prompted.m_strLocalFile = http.m_strLocalFile;
        // Fills in whichever credentials were demanded and returns true, so the request is
        // repeated once and succeeds.
        prompted.authAnswer = [&](DWORD&) {
            if (proxy) {
                prompted.m_strProxyUserName = QStringLiteral("puser");
                prompted.m_strProxyPassword = QStringLiteral("ppass");
            } else {
                prompted.m_strUserName = QStringLiteral("user");
                prompted.m_strPassword = QStringLiteral("pass");
            }
            return true;
        };
        QVERIFY(prompted.Download());
        QCOMPARE(prompted.authFailures, 1);
        QCOMPARE(GeneratedContent::checkFile(prompted.m_strLocalFile, 2000), QString());

        // Without the prompt the status itself is reported.
        RecordingDownloader unprompted;
        unprompted.m_strUrl = http.m_strUrl;
        unprompted.m_nAccessType = http.m_nAccessType;
        unprompted.m_strProxyServer = http.m_strProxyServer;
        // With both prompts off, OnAuthFailure is never reached.
        unprompted.m_bPromptServerLogin = false;
        unprompted.m_bPromptProxyLogin = false;
        QVERIFY(!unprompted.Download());
        QCOMPARE(unprompted.authFailures, 0);
        QVERIFY(unprompted.LastErrorText().endsWith(proxy ? QStringLiteral(":407") : QStringLiteral(":401")));
    }

    // A login the user gave during the run for the server and realm that ask is sent there once
    // without a question; refused, the question comes and says so; for another realm it is not
    // sent at all.
    void knownLoginIsTriedOnceForItsRealm_data()
    {
        QTest::addColumn<QString>("knownRealm");
        QTest::addColumn<QString>("knownPassword");
        QTest::addColumn<int>("asked");
        QTest::newRow("same realm") << "Staff" << "pass" << 0;
        QTest::newRow("same realm, refused") << "Staff" << "old" << 1;
        QTest::newRow("other realm") << "Guests" << "pass" << 1;
    }
    void knownLoginIsTriedOnceForItsRealm()
    {
        QFETCH(QString, knownRealm);
        QFETCH(QString, knownPassword);
        QFETCH(int, asked);
        HttpServer server;
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(1500).requiringBasicAuth("user", "pass", "Staff"));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = path(QStringLiteral("known.bin"));
        QList<QUrl> askedBy;
        // Gets the asking address and realm. Refusing for a realm other than the one the server
        // names keeps the login from being sent there.
        http.m_knownLogins = [&](const QUrl& asking, const QString& realm, QString& user, QString& password) {
            askedBy << asking;
            if (realm != knownRealm)
                return false;
            user = QStringLiteral("user");
            password = knownPassword;
            return true;
        };
        LoginQuestion question;
        // Records the question the prompt would show, then declines so Download ends.
        http.authAnswer = [&](DWORD&) {
            question = http.QueryLoginQuestion();
            return false;
        };
        QCOMPARE(http.Download(), asked == 0);
        QCOMPARE(http.authFailures, asked);
        // The lookup happens once per Download, and the asking address carries the server's port.
        QCOMPARE(askedBy.size(), 1);
        QCOMPARE(askedBy.first().port(), int(server.port()));
        if (asked == 0)
            QCOMPARE(GeneratedContent::checkFile(http.m_strLocalFile, 1500), QString());
        else
            QCOMPARE(question.refused, knownRealm == QLatin1String("Staff"));
        // The header the known login would produce: "Basic " plus base64 of "user:password".
        const QByteArray known = "Basic " + (QStringLiteral("user:") + knownPassword).toUtf8().toBase64();
        int sent = 0;
        for (const orvtest::HttpRequest& request : server.requests())
            sent += request.header("Authorization") == known ? 1 : 0;
        // The known login goes out once for the matching realm, and never for another realm.
        QCOMPARE(sent, knownRealm == QLatin1String("Staff") ? 1 : 0);
    }

    void bodyCutShortIsAFailure()
    {
        HttpServer server;
        // The body stops after 30000 of 50000 bytes, so the download must fail.
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(50000).cutShortAfter(30000));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = path(QStringLiteral("cut-new.bin"));
        QVERIFY(!http.Download());
        QVERIFY(http.LastErrorText().startsWith(QStringLiteral("An error occurred while downloading the file")));
        QVERIFY(!QFile::exists(http.m_strLocalFile));

        // A partial file from before stays, with what arrived, to be resumed.
        const QString partial = path(QStringLiteral("cut-partial.bin"));
        WriteAll(partial, GeneratedContent::bytes(0, 1000));
        http.m_strLocalFile = partial;
        http.m_nResumeOffset = 1000;
        // 1000 bytes resumed plus 20000 received before the cut leave bytes 0 to 21000 on disk.
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(50000).cutShortAfter(20000));
        QVERIFY(!http.Download());
        QVERIFY(QFile::exists(partial));
        QCOMPARE(ReadAll(partial), GeneratedContent::bytes(0, 21000));
    }

    void stalledBodyIsAbortedFromAnotherThread()
    {
        HttpServer server;
        // The body stops after 10240 bytes and the server emits bodyStalled, so Download sits
        // blocked in a read until Abort arrives.
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(1 << 20).stallingAfter(10240));
        QSignalSpy stalled(&server, &HttpServer::bodyStalled);
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = path(QStringLiteral("stalled.bin"));
        // Starts as true so that a false proves Download itself reported failure.
        bool result = true;
        std::thread worker([&] { result = http.Download(); });
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        http.Abort();
        worker.join();
        QVERIFY(!result);
        QVERIFY(!QFile::exists(http.m_strLocalFile));
        // The flag stays until cleared.
        QVERIFY(!http.Download());
        // The second call failed without reaching the server.
        QCOMPARE(server.requestCount(), 1);
        http.ClearAbort();
        // After ClearAbort, a working route downloads normally.
        server.route(QStringLiteral("/f.bin"), HttpResponse::generated(5000));
        QVERIFY(http.Download());
    }

    void abortRightAfterABlockEndsAsAborted_data()
    {
        QTest::addColumn<qint64>("partial"); // bytes in the local file before, resumed from
        QTest::addColumn<qint64>("abortAt"); // bytes of the body written when the abort comes
        QTest::newRow("first block of a new file") << qint64(0) << qint64(1);
        QTest::newRow("last block of a new file") << qint64(0) << qint64(20000);
        // With 4000 bytes resumed and an abort after at least 5000 body bytes, the file must hold
        // the generated bytes up to 4000 plus what was written.
        QTest::newRow("resumed file keeps what came") << qint64(4000) << qint64(5000);
    }

    void abortRightAfterABlockEndsAsAborted()
    {
        QFETCH(qint64, partial);
        QFETCH(qint64, abortAt);
        HttpServer server;
        server.addGenerated(QStringLiteral("/f.bin"), 20000);
        const QString local = path(QStringLiteral("aborted-%1-%2.bin").arg(partial).arg(abortAt));
        if (partial > 0)
            WriteAll(local, GeneratedContent::bytes(0, partial));
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = local;
        http.m_nResumeOffset = ULONGLONG(partial);
        http.abortAt = ULONGLONG(abortAt);
        QVERIFY(!http.Download());
        QVERIFY(http.LastErrorText().startsWith(QStringLiteral("An error occurred while downloading the file")));
        QVERIFY(!http.progress.isEmpty());
        const ULONGLONG written = http.progress.last().done;
        QVERIFY(written >= ULONGLONG(abortAt));
        // A file that did not exist before is removed on abort.
        if (partial == 0)
            QVERIFY(!QFile::exists(local));
        else
            QCOMPARE(ReadAll(local), GeneratedContent::bytes(0, partial + qint64(written)));
        http.ClearAbort();
    }

    void emptyFileWithContentLengthZero()
    {
        HttpServer server;
        server.route(QStringLiteral("/empty"), HttpResponse::ok(QByteArray(), "application/octet-stream"));
        const QString local = path(QStringLiteral("empty.bin"));
        // The old content proves the empty answer truncates the file rather than leaving it.
        WriteAll(local, "old");
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/empty")).toString();
        http.m_strLocalFile = local;
        QVERIFY(http.Download());
        QCOMPARE(QFileInfo(local).size(), qint64(0));
        // An empty body still gives exactly one progress call, reporting 0 of a known 0.
        QCOMPARE(http.progress.size(), 1);
        QCOMPARE(http.progress.last().done, ULONGLONG(0));
        QVERIFY(http.progress.last().totalKnown);
        QCOMPARE(http.progress.last().total, ULONGLONG(0));
    }

    void progressAfterEveryBlockAndOnceAtTheEnd()
    {
        HttpServer server;
        // 10340 bytes in blocks of at most 1024 bytes give at least 11 block reports plus a final
        // one, hence at least 12.
        server.addGenerated(QStringLiteral("/f.bin"), 10 * 1024 + 100);
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        QVERIFY(http.Download()); // no local file: the data is only reported
        QVERIFY(http.progress.size() >= 12);
        ULONGLONG previous = 0;
        for (const ProgressCall& call : std::as_const(http.progress)) {
            QVERIFY(call.done >= previous);
            QVERIFY(call.done - previous <= 1024);
            QVERIFY(call.totalKnown);
            QCOMPARE(call.total, ULONGLONG(10 * 1024 + 100));
            previous = call.done;
        }
        QCOMPARE(http.progress.last().done, ULONGLONG(10 * 1024 + 100));
        // The final call repeats the figure of the last block.
        QCOMPARE(http.progress.at(http.progress.size() - 2).done, http.progress.last().done);
    }

    void addressWithoutSchemeIsTriedAsHttp()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/page"), "hello");
        RecordingDownloader http;
        // Only host:port/path is given, with no scheme.
        http.m_strUrl = server.authority() + QStringLiteral("/page");
        http.m_strLocalFile = path(QStringLiteral("noscheme.html"));
        QVERIFY(http.Download());
        QCOMPARE(ReadAll(http.m_strLocalFile), QByteArray("hello"));

        // Not an address even with the scheme in front: refused without a report or a request.
        http.m_strUrl = QStringLiteral("bad host/page");
        http.m_strLocalFile = path(QStringLiteral("unparsable.html"));
        QVERIFY(!http.Download());
        QCOMPARE(http.LastErrorText(), QString());
        // The unparsable address never became a request; the count still shows only the page
        // fetch.
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(!QFile::exists(http.m_strLocalFile));
    }

    void speedLimitHoldsTheAverageRate()
    {
        // One real run: 200000 bytes at 100 bytes per millisecond cannot end before 2000 ms.
        HttpServer server;
        server.addGenerated(QStringLiteral("/f.bin"), 200000);
        RecordingDownloader http;
        http.m_strUrl = server.url(QStringLiteral("/f.bin")).toString();
        http.m_strLocalFile = path(QStringLiteral("limited.bin"));
        // The test's own comment reads this as 100 bytes per millisecond.
        http.m_dSpeedLimit = 100.0;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(http.Download());
        const qint64 elapsed = timer.elapsed();
        // 1990 leaves 10 ms of slack below the 2000 ms the limit requires; the upper bound catches
        // a hang.
        QVERIFY2(elapsed >= 1990, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
        QCOMPARE(GeneratedContent::checkFile(http.m_strLocalFile, 200000), QString());
    }
};

ORV_TEST_MAIN(TestHttpDownloader)
#include "tst_httpdownloader.moc"
