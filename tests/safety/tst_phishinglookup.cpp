#include "safety/PhishingCache.h"
#include "safety/PhishingLookup.h"
#include "updates/UpdateFlags.h"
#include "system/XmlTag.h"
#include "settings/FrameSettings.h"
#include "settings/ServiceAddresses.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "TlsIdentity.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));

bool cached(const QString& url, int* verdict = nullptr)
{
    int position = 0;
    const QString inner = ExtractXmlTag(PhishingCacheText(), PhishingCacheKey(url), position);
    if (verdict)
        *verdict = ParseCacheEntryVerdict(inner);
    return !inner.isEmpty();
}

// The request path for an address, encoded independently of the code under test.
QByteArray expectedTarget(const QByteArray& address)
{
    QByteArray encoded = address.toBase64();
    encoded.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D");
    return "/checkurl/" + encoded;
}

} // namespace

class TestPhishingLookup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_certificates;
    orvtest::TlsIdentity m_identity;
    std::unique_ptr<orvtest::HttpServer> m_https;

    void answer(const orvtest::HttpResponse& response) { m_https->route(QStringLiteral("/checkurl/*"), response); }

private slots:
    void initTestCase()
    {
        m_identity = orvtest::makeSelfSignedIdentity(m_certificates.path());
        QVERIFY2(m_identity.ok(), qPrintable(m_identity.error));
        m_https = std::make_unique<orvtest::HttpServer>(m_identity.certificateFile, m_identity.keyFile);
        QVERIFY(m_https->isListening());
        QVERIFY(SetServiceAddress(ServiceAddress::PhishingLookup, m_https->url("/checkurl/").toString()));
    }

    void init()
    {
        g_Settings.m_bEnableCaching = 1;
        g_Settings.m_iUpdateDays = 5;
        g_Settings.m_iMaxSize = 4000;
        PhishingCacheText().clear();
        SetPhishingClockForTests([] { return kNow; });
        SetPhishingLookupCaFileForTests(m_identity.certificateFile);
        g_bInternetConnected = 1;
        m_https->clearRequests();
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("verified with id") << QByteArray("<in_database>true</in_database><phish_id>77</phish_id>"
                                                        "<verified>true</verified>")
                                          << 2 << true;
        QTest::newRow("verified without id") << QByteArray("<in_database>true</in_database><verified>true</verified>"
                                                           "<phish_id></phish_id>")
                                             << 3 << true;
        QTest::newRow("any verified true counts") << QByteArray("<verified>false</verified><verified>true</verified>")
                                                  << 3 << true;
        QTest::newRow("in database, not verified") << QByteArray("<in_database>true</in_database><verified>false</verified>")
                                                   << 2 << true;
        QTest::newRow("only in_database false") << QByteArray("<in_database>false</in_database>") << 1 << true;
        QTest::newRow("last in_database wins") << QByteArray("<in_database>false</in_database><in_database>true</in_database>")
                                               << 2 << true;
        QTest::newRow("in_database True is not true") << QByteArray("<in_database>True</in_database>") << 1 << true;
        QTest::newRow("neither element is a failure") << QByteArray("<html>maintenance</html>") << 1 << false;
        QTest::newRow("empty answer") << QByteArray() << 1 << false;
        QTest::newRow("tags after byte 1024") << QByteArray(1100, ' ') + "<in_database>false</in_database>" << 1
                                              << false;
        QTest::newRow("tags inside the first 1024 bytes") << QByteArray(980, ' ') + "<in_database>false</in_database>"
                                                          << 1 << true;
    }
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, verdict);
        QFETCH(bool, recorded);
        answer(orvtest::HttpResponse::ok(body, "text/xml"));
        const QString url = QStringLiteral("http://site.example/page");
        QCOMPARE(CheckUrlOnline(url), verdict);
        QCOMPARE(m_https->requestCount(), 1);
        int stored = 0;
        QCOMPARE(cached(url, &stored), recorded);
        if (recorded) {
            QCOMPARE(stored, verdict);
            // Recorded whatever the caching switch says; the next cache lookup answers.
            QCOMPARE(LookupPhishingCache(url), verdict);
        }
        QVERIFY(!g_bPhishingLookupBusy);
    }

    void failedExchangesAreNotCached_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
    }
    void failedExchangesAreNotCached()
    {
        QFETCH(int, status);
        m_https->addPage(QStringLiteral("/elsewhere"), "<in_database>false</in_database>");
        if (status == 302)
            answer(orvtest::HttpResponse::redirect(302, m_https->url("/elsewhere").toEncoded()));
        else
            answer(orvtest::HttpResponse::withStatus(status, "<in_database>false</in_database>"));
        const QString url = QStringLiteral("http://site.example/");
        QCOMPARE(CheckUrlOnline(url), 1);
        QVERIFY(!cached(url));
        QVERIFY(PhishingCacheText().isEmpty());
        QVERIFY(m_https->requestsFor(QStringLiteral("/elsewhere")).isEmpty()); // redirects not followed
        QCOMPARE(CheckUrlOnline(url), 1);
        QCOMPARE(m_https->requestCount(), 2); // asked again: nothing was cached
    }

    void requestIsAnEncodedPost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("sent");
        // ">>>" and "???" give "+", "/" and "=" in Base64.
        QTest::newRow("specials") << "http://a.example/?>>>???" << QByteArray("http://a.example/?>>>???");
        QTest::newRow("credentials and fragment left out")
            << "https://ann:secret@a.example/p#frag" << QByteArray("https://a.example/p");
        QTest::newRow("non-ASCII as UTF-8") << "http://b\u00FCcher.example/" << QByteArray("http://b\xC3\xBC" "cher.example/");
    }
    void requestIsAnEncodedPost()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, sent);
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        QCOMPARE(CheckUrlOnline(url), 1);
        const QList<orvtest::HttpRequest> requests = m_https->requests();
        QCOMPARE(requests.size(), 1);
        const orvtest::HttpRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, expectedTarget(sent));
        QCOMPARE(request.header("User-Agent"), QByteArray("ZI999"));
        QCOMPARE(request.header("Accept"), QByteArray("*/*"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.target.contains("secret"));
        // What the cache keeps is what was looked up.
        QVERIFY(cached(url));
        QVERIFY(!PhishingCacheText().contains(QLatin1String("secret")));
        QVERIFY(!PhishingCacheText().contains(QLatin1String("frag")));
    }

    void addressesThatAreNeverLookedUp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("asked");
        QTest::newRow("drive path") << "C:\\page.htm" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("JAVASCRIPT in capitals") << "JAVASCRIPT:alert(1)" << true;
    }
    void addressesThatAreNeverLookedUp()
    {
        QFETCH(QString, url);
        QFETCH(bool, asked);
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        QCOMPARE(CheckUrlOnline(url), 1);
        QCOMPARE(m_https->requestCount(), asked ? 1 : 0);
        QCOMPARE(cached(url), asked);
    }

    void noLookupWithoutATrustedSecureService_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("trustTestAuthority");
        QTest::addColumn<bool>("connected");
        QTest::newRow("certificate not trusted") << QString() << false << true;
        QTest::newRow("plain http address") << "http" << true << true;
        QTest::newRow("not connected") << QString() << true << false;
    }
    void noLookupWithoutATrustedSecureService()
    {
        QFETCH(QString, base);
        QFETCH(bool, trustTestAuthority);
        QFETCH(bool, connected);
        orvtest::HttpServer plain;
        plain.route(QStringLiteral("/checkurl/*"), orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        if (base == QLatin1String("http"))
            QVERIFY(SetServiceAddress(ServiceAddress::PhishingLookup, plain.url("/checkurl/").toString()));
        SetPhishingLookupCaFileForTests(trustTestAuthority ? m_identity.certificateFile : QString());
        g_bInternetConnected = connected ? 1 : 0;
        const QString url = QStringLiteral("http://site.example/");
        QCOMPARE(CheckUrlOnline(url), 1);
        SetServiceAddress(ServiceAddress::PhishingLookup, m_https->url("/checkurl/").toString());
        QCOMPARE(plain.requestCount(), 0);
        QCOMPARE(m_https->requestCount(), 0); // the handshake failed before any request
        QVERIFY(!cached(url));
    }

    void tooLongAnAddressIsAFailedLookup()
    {
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        const QString longest = "http://a/" + QString(3000 - 9, u'x'); // 4000 Base64 characters
        const QString tooLong = longest + u'x';
        QVERIFY(!BuildLookupRequestUrl(longest).isEmpty());
        QVERIFY(BuildLookupRequestUrl(tooLong).isEmpty());
        QCOMPARE(CheckUrlOnline(tooLong), 1);
        QCOMPARE(m_https->requestCount(), 0);
        QVERIFY(!cached(tooLong));
        QCOMPARE(CheckUrlOnline(longest), 1);
        QVERIFY(cached(longest));
    }

    // While the blocking lookup waits (a check reaching it through a pumped message), a nested
    // check answers 1 at once, asks nothing and records nothing.
    void busyLookupKeepsANestedCheckOut()
    {
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        const QString url = QStringLiteral("http://nested.example/");
        g_bPhishingLookupBusy = true;
        bool called = false;
        QObject context;
        const int blocking = CheckUrlOnline(url);
        const int started = StartUrlCheckOnline(url, &context, [&](int) { called = true; });
        g_bPhishingLookupBusy = false;
        QCOMPARE(blocking, 1);
        QCOMPARE(started, 1);
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QCOMPARE(m_https->requestCount(), 0);
        QVERIFY(!cached(url));
        // Once it is over the same address is asked.
        QCOMPARE(CheckUrlOnline(url), 1);
        QCOMPARE(m_https->requestCount(), 1);
        QVERIFY(cached(url));
    }

    // Checks on workers do not keep each other out: while one answer is held back another
    // check is asked and answered, and the held answer is recorded when it comes.
    void workerChecksRunSideBySide()
    {
        QSignalSpy stalled(m_https.get(), &orvtest::HttpServer::bodyStalled);
        const QByteArray reported = "<in_database>true</in_database><verified>true</verified><phish_id>5</phish_id>";
        m_https->route(QStringLiteral("/checkurl/*"), [reported](const orvtest::HttpRequest& request) {
            const QByteArray address = QByteArray::fromBase64(QByteArray::fromPercentEncoding(request.target.mid(10)));
            if (address.contains("slow"))
                return orvtest::HttpResponse::ok(reported).stallingAfter(10);
            return orvtest::HttpResponse::ok("<in_database>false</in_database>");
        });
        QObject context;
        QList<QPair<QString, int>> verdicts;
        const QString slow = QStringLiteral("http://slow.example/");
        const QString quick = QStringLiteral("http://quick.example/");
        QCOMPARE(StartUrlCheckOnline(slow, &context, [&](int v) { verdicts.append({slow, v}); }), 0);
        QVERIFY(stalled.wait(orvtest::kSlowWorkMs));
        QVERIFY(!g_bPhishingLookupBusy);
        QCOMPARE(StartUrlCheckOnline(quick, &context, [&](int v) { verdicts.append({quick, v}); }), 0);
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.size(), 1, orvtest::kSlowWorkMs);
        QCOMPARE(verdicts.first(), qMakePair(quick, 1));
        QVERIFY(cached(quick));
        QVERIFY(!cached(slow));

        m_https->releaseStalled();
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.size(), 2, orvtest::kSlowWorkMs);
        QCOMPARE(verdicts.last(), qMakePair(slow, 2));
        int stored = 0;
        QVERIFY(cached(slow, &stored));
        QCOMPARE(stored, 2);
        // The newest answer is at the top.
        QVERIFY(PhishingCacheText().indexOf(PhishingCacheKey(slow)) < PhishingCacheText().indexOf(PhishingCacheKey(quick)));
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
    }

    void answerForAGoneContextIsStillRecorded()
    {
        answer(orvtest::HttpResponse::ok("<in_database>false</in_database>"));
        auto context = std::make_unique<QObject>();
        bool called = false;
        const QString url = QStringLiteral("http://gone.example/");
        QCOMPARE(StartUrlCheckOnline(url, context.get(), [&](int) { called = true; }), 0);
        context.reset();
        QTRY_VERIFY_WITH_TIMEOUT(cached(url), orvtest::kSlowWorkMs);
        QVERIFY(!called);
    }
};

ORV_TEST_MAIN(TestPhishingLookup)
#include "tst_phishinglookup.moc"
