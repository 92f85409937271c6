/*
 * Checks the FtpServer and HttpServer test helpers against real blocking libcurl clients. Each
 * test starts its own server, stocks it with files or routes, runs transfers through perform, and
 * compares the bodies with what was stored. Generated content is compared byte for byte through
 * GeneratedContent slices. The tests also check the commands or requests that the server logged.
 * libcurl is set up once for the whole case in initTestCase and released in cleanupTestCase, so
 * perform runs only between those two calls.
 */
#include <QtTest>

#include <curl/curl.h>

#include "FtpServer.h"
#include "GeneratedContent.h"
#include "HttpServer.h"
#include "TestEnvironment.h"

using orvtest::FtpServer;
using orvtest::GeneratedContent;

namespace {

struct Transfer
{
    // result is overwritten by each transfer. responseCode stays 0 when no reply arrived, which
    // describe then shows.
    CURLcode result = CURLE_OK;
    long responseCode = 0;
    QByteArray body;
};

// libcurl's write callback. It appends size*count bytes to the QByteArray behind target and
// returns that same count; any other return value would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

struct Upload
{
    QByteArray data;
    // Counts the bytes already handed to libcurl, so the next read starts there.
    qsizetype offset = 0;
};

// libcurl's read callback. It copies at most the buffer's size, or what remains, and advances
// offset; returning 0 ends the upload. For example, 70000 bytes read through a 16384-byte buffer
// give four full reads, one of 4464 bytes, and then 0.
size_t supply(char* buffer, size_t size, size_t count, void* source)
{
    auto* upload = static_cast<Upload*>(source);
    const size_t n = qMin(size * count, size_t(upload->data.size() - upload->offset));
    memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// One blocking libcurl transfer, as the program's own transfers run.
struct CurlOptions
{
    // Given in the "name:password" form that CURLOPT_USERPWD takes. When empty it is not set, and
    // libcurl then logs in anonymously.
    QByteArray user;
    // When false, libcurl uses PASV instead of EPSV for the data connection.
    bool epsv = true;
    curl_off_t resumeFrom = 0;
    bool listOnly = false;
    // Both pointers belong to the caller. The upload is copied inside perform; the post body is
    // handed to libcurl as it is and must live until perform returns.
    const Upload* upload = nullptr;
    const QByteArray* post = nullptr;
};

// Each call makes a fresh easy handle, so no option carries over between transfers. NOPROXY "*"
// keeps proxy variables in the environment from diverting requests meant for the local servers.
// The 60 s timeout bounds a server that hangs.
Transfer perform(const QUrl& url, const CurlOptions& options = {})
{
    Transfer transfer;
    CURL* curl = curl_easy_init();
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer.body);
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, options.epsv ? 1L : 0L);
    if (!options.user.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERPWD, options.user.constData());
    if (options.resumeFrom > 0)
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, options.resumeFrom);
    if (options.listOnly)
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    // This is a local copy because options.upload is const and supply has to advance its offset.
    // It must outlive curl_easy_perform, which it does because the call blocks.
    Upload upload;
    if (options.upload) {
        upload = *options.upload;
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, supply);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    }
    if (options.post) {
        // libcurl does not copy POSTFIELDS, and the size is given explicitly so that the length is
        // not taken from a terminating zero.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.post->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(options.post->size()));
    }
    transfer.result = curl_easy_perform(curl);
    // Read even after a failure. It stays 0 when no server answered.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.responseCode);
    curl_easy_cleanup(curl);
    return transfer;
}

QByteArray describe(const Transfer& transfer)
{
    // Puts libcurl's message for the result together with the response code, for QVERIFY2 failure
    // messages.
    return QByteArray(curl_easy_strerror(transfer.result)) + " (" + QByteArray::number(transfer.responseCode) + ')';
}

} // namespace

class TestFtpServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
    void cleanupTestCase() { curl_global_cleanup(); }

    void anonymousDownloadInPassiveMode_data()
    {
        QTest::addColumn<bool>("epsv");
        QTest::newRow("PASV") << false;
        QTest::newRow("EPSV") << true;
    }

    // Runs once per data row. It expects the server to have logged the passive command chosen by
    // the row, and a RETR of the bare file name, because libcurl first changes into pub.
    void anonymousDownloadInPassiveMode()
    {
        QFETCH(bool, epsv);
        FtpServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.addFile(QStringLiteral("pub/readme.txt"), "read me\n");
        CurlOptions options;
        options.epsv = epsv;
        const Transfer transfer = perform(server.url(QStringLiteral("/pub/readme.txt")), options);
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QCOMPARE(transfer.body, QByteArray("read me\n"));
        const QStringList commands = server.commands();
        QVERIFY(commands.contains(QStringLiteral("USER anonymous")));
        QVERIFY(commands.contains(epsv ? QStringLiteral("EPSV") : QStringLiteral("PASV")));
        QVERIFY(commands.contains(QStringLiteral("RETR readme.txt")));
    }

    void credentialsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("result");
        QTest::newRow("right") << QByteArray("ann:s3cret") << int(CURLE_OK);
        QTest::newRow("wrong password") << QByteArray("ann:nope") << int(CURLE_LOGIN_DENIED);
        QTest::newRow("anonymous refused") << QByteArray() << int(CURLE_LOGIN_DENIED);
    }

    // The server has one account. An empty user makes libcurl log in anonymously, which this
    // server refuses, so it gets CURLE_LOGIN_DENIED just as a wrong password does. The last check
    // requires that the password text appears nowhere in the logged commands.
    void credentialsAreChecked()
    {
        QFETCH(QByteArray, user);
        QFETCH(int, result);
        FtpServer::Options options;
        options.user = QStringLiteral("ann");
        options.password = QStringLiteral("s3cret");
        FtpServer server({}, options);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        server.addFile(QStringLiteral("secret.txt"), "inside");
        CurlOptions curlOptions;
        curlOptions.user = user;
        const Transfer transfer = perform(server.url(QStringLiteral("/secret.txt")), curlOptions);
        QCOMPARE(int(transfer.result), result);
        if (result == CURLE_OK)
            QCOMPARE(transfer.body, QByteArray("inside"));
        QVERIFY(!server.commands().join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));
    }

    void resumeAndLargeFiles()
    {
        const QString root = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/ftp-root");
        FtpServer server(root);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        QCOMPARE(server.root(), root);
        // 5 MiB + 3 = 5242883 bytes.
        const qint64 size = 5 * 1024 * 1024 + 3;
        QCOMPARE(server.addGeneratedFile(QStringLiteral("big.bin"), size), root + QStringLiteral("/big.bin"));

        Transfer transfer = perform(server.url(QStringLiteral("/big.bin")));
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QVERIFY(transfer.body == GeneratedContent::bytes(0, size));

        CurlOptions options;
        // Resuming at 1000 must send REST 1000. It must also return bytes 1000 to 5242882, that is
        // size - 1000 = 5241883 bytes, equal to the generator's slice at that offset.
        options.resumeFrom = 1000;
        transfer = perform(server.url(QStringLiteral("/big.bin")), options);
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QVERIFY(transfer.body == GeneratedContent::bytes(1000, size - 1000));
        QVERIFY(server.commands().contains(QStringLiteral("REST 1000")));
    }

    void missingFilesAndListings()
    {
        FtpServer server;
        server.addFile(QStringLiteral("docs/a.txt"), "a");
        server.addFile(QStringLiteral("docs/b.txt"), "b");
        Transfer transfer = perform(server.url(QStringLiteral("/docs/none.txt")));
        // A missing file must map to CURLE_REMOTE_FILE_NOT_FOUND rather than to a general error.
        QCOMPARE(transfer.result, CURLE_REMOTE_FILE_NOT_FOUND);
        CurlOptions options;
        options.listOnly = true;
        // listOnly on a URL that ends in a slash asks for bare names. The names are split on any
        // run of CR or LF and sorted, so their order on the server does not matter.
        transfer = perform(server.url(QStringLiteral("/docs/")), options);
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QStringList names = QString::fromUtf8(transfer.body).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    void uploadsOnlyWhenWritable_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << true;
        QTest::newRow("read-only") << false;
    }

    void uploadsOnlyWhenWritable()
    {
        QFETCH(bool, writable);
        FtpServer::Options options;
        options.writable = writable;
        FtpServer server({}, options);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        Upload upload;
        // 70000 bytes, more than one read buffer, so supply runs several times. A writable server
        // must store the data unchanged, which checkFile confirms, while a read-only one must fail
        // the transfer and leave no file behind.
        upload.data = GeneratedContent::bytes(0, 70000);
        CurlOptions curlOptions;
        curlOptions.upload = &upload;
        const Transfer transfer = perform(server.url(QStringLiteral("/up.bin")), curlOptions);
        const QString stored = server.root() + QStringLiteral("/up.bin");
        if (writable) {
            QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
            QCOMPARE(GeneratedContent::checkFile(stored, 70000), QString());
        } else {
            QVERIFY(transfer.result != CURLE_OK);
            QVERIFY(!QFile::exists(stored));
        }
    }

    void throttledDownloadStillArrivesWhole()
    {
        FtpServer::Options options;
        options.downloadBytesPerSecond = 256 * 1024;
        FtpServer server({}, options);
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        // At 256 KiB/s, 300 KiB takes about 1.17 s, which shows throttling still delivers every
        // byte within perform's 60 s timeout.
        server.addGeneratedFile(QStringLiteral("slow.bin"), 300 * 1024);
        const Transfer transfer = perform(server.url(QStringLiteral("/slow.bin")));
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QVERIFY(transfer.body == GeneratedContent::bytes(0, 300 * 1024));
    }

    void stoppedServerRefusesConnections()
    {
        FtpServer server;
        server.addFile(QStringLiteral("a.txt"), "a");
        // The URL is taken while the server runs. After stop, the same address must refuse
        // connections, giving CURLE_COULDNT_CONNECT.
        const QUrl url = server.url(QStringLiteral("/a.txt"));
        server.stop();
        QVERIFY(!server.isRunning());
        QCOMPARE(perform(url).result, CURLE_COULDNT_CONNECT);
    }

    // The HTTP server answers a blocking libcurl transfer on a worker thread while this thread
    // waits in its event loop, and one that blocks this thread.
    void httpServerServesBlockingCurlClients()
    {
        orvtest::HttpServer server;
        // 300000 bytes sent slowly in 65536-byte steps.
        server.route(QStringLiteral("/f.bin"), orvtest::HttpResponse::generated(300000).slowly(65536, 1));
        Transfer onWorker;
        std::unique_ptr<QThread> worker(QThread::create([&] { onWorker = perform(server.url(QStringLiteral("/f.bin"))); }));
        QSignalSpy done(worker.get(), &QThread::finished);
        worker->start();
        // QSignalSpy::wait runs this thread's event loop while the worker's transfer blocks.
        QVERIFY(done.wait(orvtest::kSlowWorkMs));
        QVERIFY2(onWorker.result == CURLE_OK, describe(onWorker));
        QCOMPARE(onWorker.responseCode, 200L);
        QVERIFY(onWorker.body == GeneratedContent::bytes(0, 300000));

        CurlOptions options;
        options.resumeFrom = 1234;
        // This transfer blocks the test thread itself. Resuming at 1234 must give a 206, a body of
        // 300000 - 1234 = 298766 bytes, and a logged Range of "bytes=1234-".
        const Transfer here = perform(server.url(QStringLiteral("/f.bin")), options);
        QVERIFY2(here.result == CURLE_OK, describe(here));
        QCOMPARE(here.responseCode, 206L);
        QVERIFY(here.body == GeneratedContent::bytes(1234, 300000 - 1234));
        QCOMPARE(server.requests().last().header("Range"), QByteArray("bytes=1234-"));
    }

    // libcurl asks "Expect: 100-continue" before a large body and waits for the go-ahead.
    void httpServerTakesLargePostsFromCurl()
    {
        orvtest::HttpServer server;
        server.route(QStringLiteral("/form"), [](const orvtest::HttpRequest& request) {
            return orvtest::HttpResponse::ok(QByteArray::number(request.body.size()), "text/plain");
        });
        // 3 MiB = 3145728 bytes. The handler answers with the size it received, so the body must
        // read "3145728" and the logged request must hold the whole payload.
        const QByteArray payload = GeneratedContent::bytes(0, 3 * 1024 * 1024);
        CurlOptions options;
        options.post = &payload;
        const Transfer transfer = perform(server.url(QStringLiteral("/form")), options);
        QVERIFY2(transfer.result == CURLE_OK, describe(transfer));
        QCOMPARE(transfer.body, QByteArray::number(payload.size()));
        QVERIFY(server.requests().first().body == payload);
    }
};

ORV_TEST_MAIN(TestFtpServer)
#include "tst_ftpserver.moc"
