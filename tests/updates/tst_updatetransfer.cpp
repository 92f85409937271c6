// The update transfers against a local server: only the whole body of a 200 answer is success,
// redirects are not followed, cancel stops between blocks; the signature and hash checks; the
// once-per-day download.

#include "updates/UpdateFlags.h"
#include "updates/UpdateTransfer.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "UpdateSigning.h"

#include "platform/os/KnownFolders.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;

// Registering HttpResponse as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(orvtest::HttpResponse)

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so a removed file is told apart
// from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed open only returns from this helper. Nothing is written, and the test goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestUpdateTransfer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test slot. The connected and cancelled globals are reset so
    // that one test's cancel does not carry into the next.
    void init()
    {
        g_bInternetConnected = 1;
        g_bUpdateCancelled = 0;
    }

    void getUrlToFile_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("content");
        // The body is 5003 bytes, long enough to span several blocks.
        const QByteArray body = QByteArray(5000, 'b') + "end";
        QTest::newRow("200") << HttpResponse::ok(body, "text/xml") << int(UpdateFetchResult::Ok) << body;
        // A 200 with an empty body is success and leaves an empty file, replacing "old content".
        QTest::newRow("200 empty body") << HttpResponse::ok({}, "text/xml") << int(UpdateFetchResult::Ok) << QByteArray();
        // A redirect is a Status failure. The old file is gone afterwards.
        QTest::newRow("302 not followed") << HttpResponse::redirect(302, "/other") << int(UpdateFetchResult::Status)
                                          << QByteArray("<missing>");
        QTest::newRow("404") << HttpResponse::withStatus(404, "gone") << int(UpdateFetchResult::Status)
                             << QByteArray("<missing>");
        // The server stops after 3000 bytes. The result is Network, and the 3000 bytes already
        // received stay in the file.
        QTest::newRow("short body") << HttpResponse::ok(body, "text/xml").cutShortAfter(3000)
                                    << int(UpdateFetchResult::Network) << body.left(3000);
    }
    void getUrlToFile()
    {
        QFETCH(HttpResponse, response);
        QFETCH(int, result);
        HttpServer server;
        server.route(QStringLiteral("/info.xml"), response);
        server.addPage(QStringLiteral("/other"), "redirected");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("info.xml"));
        writeFile(path, "old content");
        // FetchUrlToFile returns the detailed result, and GetUrlToFile returns true only for Ok.
        // The file is checked after the second of the two requests.
        QCOMPARE(int(FetchUrlToFile(server.url(QStringLiteral("/info.xml")).toString(), path)), result);
        QCOMPARE(GetUrlToFile(server.url(QStringLiteral("/info.xml")).toString(), path), result == int(UpdateFetchResult::Ok));
        QTEST(readAll(path), "content");
        // No request ever reached /other, so the redirect was not followed.
        QVERIFY(server.requestsFor(QStringLiteral("/other")).isEmpty());
        const auto requests = server.requestsFor(QStringLiteral("/info.xml"));
        QVERIFY(!requests.isEmpty());
        // Each request must carry exactly these User-Agent and Accept headers.
        QCOMPARE(requests.first().header("User-Agent"), QByteArray("ZI999"));
        QCOMPARE(requests.first().header("Accept"), QByteArray("*/*"));
    }

    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<int>("connected");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("result");
        QTest::newRow("not connected") << 0 << "/info.xml" << int(UpdateFetchResult::NotConnected);
        // Addresses that are not http or https are refused as BadAddress without contacting
        // anything.
        QTest::newRow("file address") << 1 << "file:///etc/passwd" << int(UpdateFetchResult::BadAddress);
        QTest::newRow("ftp address") << 1 << "ftp://127.0.0.1/x" << int(UpdateFetchResult::BadAddress);
    }
    void refusedBeforeAnyRequest()
    {
        QFETCH(int, connected);
        QFETCH(QString, address);
        HttpServer server;
        server.addPage(QStringLiteral("/info.xml"), "x");
        g_bInternetConnected = connected;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, "old");
        // A path starting with "/" is turned into an address on the local server. Other addresses
        // are used as given.
        const QString url = address.startsWith(u'/') ? server.url(address).toString() : address;
        QTEST(int(FetchUrlToFile(url, path)), "result");
        // Zero requests shows that each refusal happened before sending.
        QCOMPARE(server.requestCount(), 0);
    }

    // The cancel flag stops the transfer between blocks; the part written stays.
    void cancelBetweenBlocks()
    {
        HttpServer server;
        // The server produces a 200000-byte body.
        server.addGenerated(QStringLiteral("/big"), 200000);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big"));
        int blocks = 0;
        UpdateFetchOptions options;
        // onBlock receives each block's size, at most 1024 bytes. Raising the cancel flag on the
        // third call stops the fetch before a fourth block.
        options.onBlock = [&blocks](qsizetype size) {
            QVERIFY(size <= 1024);
            if (++blocks == 3)
                g_bUpdateCancelled = 1;
        };
        QCOMPARE(FetchUrlToFile(server.url(QStringLiteral("/big")).toString(), path, options), UpdateFetchResult::Cancelled);
        QCOMPARE(blocks, 3);
        // The partial file stays: it is larger than 0 and smaller than the full 200000 bytes.
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(QFileInfo(path).size() < 200000);
    }

    void cancelBeforeSend()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/f"), "x");
        QTemporaryDir dir;
        g_bUpdateCancelled = 1;
        UpdateFetchOptions options;
        // With cancelBeforeSend, the flag is tested before any request goes out.
        options.cancelBeforeSend = true;
        QCOMPARE(FetchUrlToFile(server.url(QStringLiteral("/f")).toString(), dir.filePath("f"), options),
                 UpdateFetchResult::Cancelled);
        QCOMPARE(server.requestCount(), 0);
        // Without the early test the request is sent and the answer refused after it.
        QCOMPARE(FetchUrlToFile(server.url(QStringLiteral("/f")).toString(), dir.filePath("f")), UpdateFetchResult::Cancelled);
        QCOMPARE(server.requestCount(), 1);
        // The answer refused after cancelling leaves no file behind.
        QVERIFY(!QFile::exists(dir.filePath("f")));
    }

    void fileCannotBeCreated()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/f"), "x");
        QTemporaryDir dir;
        // Missing parent folders are not created here, so the result is FileCreate.
        QCOMPARE(FetchUrlToFile(server.url(QStringLiteral("/f")).toString(), dir.filePath("no/such/folder/f")),
                 UpdateFetchResult::FileCreate);
    }

    void signature_data()
    {
        QTest::addColumn<QByteArray>("signedText");
        QTest::addColumn<QByteArray>("checked");
        QTest::addColumn<bool>("base64");
        QTest::addColumn<bool>("valid");
        const QByteArray text = "<updates><release><version>9</version></release></updates>";
        QTest::newRow("raw") << text << text << false << true;
        QTest::newRow("base64") << text << text << true << true;
        // Changing one character of the signed text makes the check fail.
        QTest::newRow("changed text") << text << QByteArray(text).replace('9', '8') << false << false;
        QTest::newRow("other text") << QByteArray("x") << text << false << false;
    }
    void signature()
    {
        QFETCH(QByteArray, signedText);
        QFETCH(QByteArray, checked);
        QFETCH(bool, base64);
        TestSigningKey key;
        QByteArray signature = key.sign(signedText);
        // The test key's signature is 64 bytes.
        QCOMPARE(signature.size(), 64);
        // A base64 form with a trailing newline is also accepted.
        if (base64)
            signature = signature.toBase64() + "\n";
        SetUpdateSigningKey(key.publicKey());
        QTEST(VerifyUpdateSignature(checked, signature), "valid");
        // The built-in key does not accept what the test key signed.
        SetUpdateSigningKey({});
        QVERIFY(!VerifyUpdateSignature(checked, signature));
    }

    void descriptionFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<bool>("valid");
        QTest::newRow("signed") << QByteArray("<updates/>") << false << true;
        QTest::newRow("tampered") << QByteArray("<updates/>") << true << false;
        // A file over 20000 bytes is refused even with a signature over its full content.
        QTest::newRow("longer than read") << QByteArray(20001, 'x') << false << false;
        // Empty content is paired with a signature file that holds plain text, not a signature.
        QTest::newRow("garbage signature") << QByteArray() << false << false;
    }
    void descriptionFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, tamper);
        TestSigningKey key;
        SetUpdateSigningKey(key.publicKey());
        QTemporaryDir dir;
        const QString path = dir.filePath("info.xml");
        // Tampering appends one space after signing.
        writeFile(path, tamper ? content + " " : content);
        writeFile(path + ".sig", content.isEmpty() ? QByteArray("not a signature") : key.sign(content));
        QTEST(VerifyDescriptionFile(path, path + ".sig"), "valid");
        // A missing signature file means the check fails.
        QVERIFY(!VerifyDescriptionFile(path, dir.filePath("missing.sig")));
        // The empty key restores the built-in key for later tests.
        SetUpdateSigningKey({});
    }

    void sha256()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("f"), "abc");
        // The SHA-256 of "abc" comes back as 64 lower-case hex characters.
        QCOMPARE(Sha256OfFile(dir.filePath("f")),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // A missing file gives an empty string.
        QVERIFY(Sha256OfFile(dir.filePath("none")).isEmpty());
    }

    // Written today (UTC): no request; written yesterday: fetched and replaced; a failed fetch
    // keeps the old file.
    void oncePerDay()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/list"), "new list");
        server.addStatus(QStringLiteral("/gone"), 404);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        writeFile(path, "old list");
        const QString url = server.url(QStringLiteral("/list")).toString();
        // The file was just written, so it counts as fetched today: the call returns 0 and sends
        // no request.
        QCOMPARE(DownloadToFileOncePerDay(url, path), 0L);
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(readAll(path), QByteArray("old list"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Setting the modification time one day back in UTC makes the file due for a fresh
        // download.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
        file.close();
        // A 404 gives a nonzero result, and the old file is kept.
        QVERIFY(DownloadToFileOncePerDay(server.url(QStringLiteral("/gone")).toString(), path) != 0);
        QCOMPARE(readAll(path), QByteArray("old list"));
        // The failed attempt did not count as today's download: the next call still fetches and
        // replaces the file.
        QCOMPARE(DownloadToFileOncePerDay(url, path), 0L);
        QCOMPARE(readAll(path), QByteArray("new list"));
    }

    void serviceAddressesDefaultToHttps()
    {
        for (UpdateService service : {UpdateService::ReleaseDescription, UpdateService::AlertDescription})
            QVERIFY(UpdateServiceAddress(service).startsWith(QLatin1String("https://")));
        QVERIFY(UpdateServiceAddress(UpdateService::ReleaseDescription).endsWith(QLatin1String("/product_updates/installs/orvella/info.xml")));
        QVERIFY(UpdateServiceAddress(UpdateService::AlertDescription).endsWith(QLatin1String("/product_updates/alerts/orvella/info.xml")));
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("http") << "http://example.com/a" << true;
        // The scheme is matched regardless of case.
        QTest::newRow("https upper") << "HTTPS://example.com/" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///tmp/x" << false;
        // An http address with no host is not a web address.
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddresses()
    {
        QFETCH(QString, address);
        QTEST(IsWebAddress(address), "web");
    }
};

ORV_TEST_MAIN(TestUpdateTransfer)
#include "tst_updatetransfer.moc"
