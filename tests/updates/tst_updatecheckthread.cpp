// The background check against a local server: a signed newer release reports an update, an
// unsigned or older one does not; the alert check hands its values over; Stop() interrupts the
// waits and a running transfer.

#include "updates/UpdateCheckThread.h"
#include "updates/UpdateFlags.h"
#include "updates/UpdateTransfer.h"

#include "HttpServer.h"
#include "TestEnvironment.h"
#include "UpdateSigning.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using orvtest::HttpResponse;
using orvtest::HttpServer;

namespace {

// One release whose version is newer than the programVersion 2011.05.20 set by settings().
const QByteArray kReleases = "<updates><release><date>2011.06.01</date><version>2011.06.01</version></release></updates>";

// These signals give the thread's callbacks something QSignalSpy can wait on.
class Results : public QObject
{
    Q_OBJECT
signals:
    void updateFound();
    void alertFetched(const QString& date, const QString& image, const QString& url);
};

} // namespace

class TestUpdateCheckThread : public QObject
{
    Q_OBJECT

private:
    TestSigningKey m_key;
    QTemporaryDir m_temp;

    // Points both checks at the local server and sets every delay to 0 so the tests do not wait.
    // Tests that need a delay override it.
    BackgroundCheckSettings settings(const HttpServer& server)
    {
        BackgroundCheckSettings s;
        s.programVersion = QStringLiteral("2011.05.20");
        s.updateAddress = server.url(QStringLiteral("/installs/info.xml")).toString();
        s.alertAddress = server.url(QStringLiteral("/alerts/info.xml")).toString();
        s.tempFolder = m_temp.path() + QLatin1Char('/');
        s.startDelayMs = 0;
        s.alertDelayMs = 0;
        s.stepDelayMs = 0;
        return s;
    }

private slots:
    void init()
    {
        // Each test starts with the connection flag on and cancellation off, and hands the thread
        // the test key's public half.
        g_bInternetConnected = 1;
        g_bUpdateCancelled = 0;
        SetUpdateSigningKey(m_key.publicKey());
    }

    void updateCheck_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("checkOnStart");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("requests");
        // A requests value of 2 counts the description and its .sig. With the check off, no
        // request is made at all.
        QTest::newRow("signed newer") << kReleases << m_key.sign(kReleases) << 1 << true << 2;
        // A signature over other data does not verify, so no update is found even though the
        // version is newer.
        QTest::newRow("bad signature") << kReleases << m_key.sign("other") << 1 << false << 2;
        QTest::newRow("no signature") << kReleases << QByteArray() << 1 << false << 2;
        const QByteArray older = QByteArray(kReleases).replace("2011.06.01", "2011.05.20");
        // With the version set to the program's own, the release is equal and not an update.
        QTest::newRow("same version") << older << m_key.sign(older) << 1 << false << 2;
        QTest::newRow("check off: no request") << kReleases << m_key.sign(kReleases) << 0 << false << 0;
    }
    void updateCheck()
    {
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, signature);
        QFETCH(int, checkOnStart);
        HttpServer server;
        server.addPage(QStringLiteral("/installs/info.xml"), description, "text/xml");
        // Without a signature the .sig page is not added, yet the row still expects two requests.
        if (!signature.isEmpty())
            server.addPage(QStringLiteral("/installs/info.xml.sig"), signature, "application/octet-stream");
        BackgroundCheckSettings s = settings(server);
        s.UpdateCheckOnStart = checkOnStart;
        // Alerts are off so that only the update check can make requests.
        s.DisplayAlerts = 0;
        CUpdateAlertThread thread(nullptr, s, {}, {});
        QTEST(thread.BackgroundUpdateCheck(), "found");
        QTEST(server.requestCount(), "requests");
    }

    // The whole thread: update found, then the alert with its image, each by a queued call.
    void threadReportsByQueuedCalls()
    {
        HttpServer server;
        server.addPage(QStringLiteral("/installs/info.xml"), kReleases, "text/xml");
        server.addPage(QStringLiteral("/installs/info.xml.sig"), m_key.sign(kReleases), "application/octet-stream");
        // Only the first notification is used. Its date has spaces around it, which must be
        // trimmed, and its image points back at the local server.
        server.addPage(QStringLiteral("/alerts/info.xml"),
                       "<alerts><notification><date> 2012-01-01 </date><image>" + server.url("/a.png").toEncoded()
                           + "</image><url>http://example.com/offer</url></notification>"
                             "<notification><date>later</date></notification></alerts>",
                       "text/xml");
        server.addPage(QStringLiteral("/a.png"), "PNGDATA", "image/png");
        Results results;
        QSignalSpy updates(&results, &Results::updateFound);
        QSignalSpy alerts(&results, &Results::alertFetched);
        const QThread* uiThread = QThread::currentThread();
        // Each callback checks that it runs on the test's thread, which shows the thread reports
        // through queued calls rather than calling the callbacks directly.
        CUpdateAlertThread thread(&results, settings(server), [&] {
            QCOMPARE(QThread::currentThread(), uiThread);
            emit results.updateFound();
        }, [&](const AlertInfo& alert) {
            QCOMPARE(QThread::currentThread(), uiThread);
            QFile image(alert.imagePath);
            QVERIFY(image.open(QIODevice::ReadOnly));
            QCOMPARE(image.readAll(), QByteArray("PNGDATA"));
            emit results.alertFetched(alert.date, alert.imageUrl, alert.url);
        });
        thread.Start();
        // Waiting for the alert covers the update as well, since the update is reported first.
        QVERIFY(alerts.wait(orvtest::kSlowWorkMs));
        QCOMPARE(updates.count(), 1);
        QCOMPARE(alerts.first().at(0).toString(), QStringLiteral("2012-01-01"));
        QCOMPARE(alerts.first().at(2).toString(), QStringLiteral("http://example.com/offer"));
        thread.Stop();
        // The wizard's and the checks' files are not the same.
        QVERIFY(!QFile::exists(m_temp.filePath("info.xml")));
    }

    void alertWithoutImageIsDropped()
    {
        HttpServer server;
        // A notification without an image is not reported, even with alerts on.
        server.addPage(QStringLiteral("/alerts/info.xml"), "<alerts><notification><date>d</date><url>http://x/</url></notification></alerts>");
        BackgroundCheckSettings s = settings(server);
        CUpdateAlertThread thread(nullptr, s, {}, {});
        AlertInfo alert;
        QVERIFY(!thread.BackgroundAlertCheck(alert));
        s.DisplayAlerts = 0;
        CUpdateAlertThread off(nullptr, s, {}, {});
        server.clearRequests();
        // With DisplayAlerts off, the check returns false without making any request.
        QVERIFY(!off.BackgroundAlertCheck(alert));
        QCOMPARE(server.requestCount(), 0);
    }

    void parseAlert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("date");
        QTest::newRow("first notification") << "<alerts><notification><date>a</date></notification><notification><date>b</date></notification></alerts>"
                                            << true << "a";
        // A notification outside an alerts element is ignored, and date stays empty.
        QTest::newRow("outside alerts") << "<notification><date>a</date></notification>" << false << "";
        QTest::newRow("empty") << "<alerts></alerts>" << false << "";
    }
    void parseAlert()
    {
        QFETCH(QString, text);
        AlertInfo alert;
        QTEST(ParseAlertDescription(text, alert), "found");
        QTEST(alert.date, "date");
    }

    // Stop() at the close ends the long waits and a stalled transfer at once.
    void stopInterruptsWaitsAndTransfers_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("waiting") << false;
        QTest::newRow("stalled transfer") << true;
    }
    void stopInterruptsWaitsAndTransfers()
    {
        QFETCH(bool, stalled);
        HttpServer server;
        // The page promises 100000 bytes but stops sending after 100, so the transfer hangs until
        // it is stopped.
        server.route(QStringLiteral("/installs/info.xml"), HttpResponse::generated(100000).stallingAfter(100));
        QSignalSpy stalledSpy(&server, &HttpServer::bodyStalled);
        BackgroundCheckSettings s = settings(server);
        // The waiting row uses a start delay of 600000 ms, ten minutes, which Stop must cut short.
        // The stalled row starts at once and stops only after the server reports the stall.
        s.startDelayMs = stalled ? 0 : 600000;
        bool reported = false;
        QObject receiver;
        {
            CUpdateAlertThread thread(&receiver, s, [&] { reported = true; }, [&](const AlertInfo&) { reported = true; });
            thread.Start();
            if (stalled)
                QVERIFY(stalledSpy.wait(orvtest::kSlowWorkMs));
            thread.Stop();
            // Stop returns only after the thread has ended.
            QVERIFY(!thread.IsRunning());
        }
        // Processing events delivers any queued callback, and none may arrive after Stop.
        QCoreApplication::processEvents();
        QVERIFY(!reported);
    }
};

ORV_TEST_MAIN(TestUpdateCheckThread)
#include "tst_updatecheckthread.moc"
