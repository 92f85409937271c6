#include "HttpServer.h"
#include "ProgramProcess.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>

#include <signal.h>

// A real copy of the executable gets what a desktop sends at logout (SIGTERM) or a closed
// terminal (SIGHUP): it runs its close without asking anything and exits, and the tab it opened
// in that run is in the saved session.
class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalSavesTheSession_data();
    void signalSavesTheSession();

private:
    static CAppProfile profile();
    static bool waitForRequest(orvtest::HttpServer& server, const QString& path);
};

namespace {
constexpr int kWaitMs = 120000;
}

CAppProfile TestSessionEnd::profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

bool TestSessionEnd::waitForRequest(orvtest::HttpServer& server, const QString& path)
{
    const QDeadlineTimer deadline(kWaitMs);
    QSignalSpy spy(&server, &orvtest::HttpServer::requestReceived);
    while (server.requestsFor(path).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void TestSessionEnd::initTestCase()
{
    QVERIFY(orvtest::PlaceSupportFiles());
}

void TestSessionEnd::signalSavesTheSession_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("page");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "/page.html";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "/page.html";
    QTest::newRow("SIGTERM, page asking again after every OK") << int(SIGTERM) << "/loop.html";
    QTest::newRow("SIGTERM, page waiting for a login") << int(SIGTERM) << "/login.html";
}

void TestSessionEnd::signalSavesTheSession()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, page);
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/page.html"), "<html><head><title>Page</title></head><body>page</body></html>");
    server.addPage(QStringLiteral("/loop.html"),
                   "<html><head><title>Loop</title><script>"
                   "onload = function() { setTimeout(function() { for (;;) alert('again'); }, 0); };"
                   "</script></head><body>loop</body></html>");
    server.route(QStringLiteral("/login.html"),
                 orvtest::HttpResponse::ok("<html><head><title>In</title></head><body>in</body></html>")
                     .requiringBasicAuth("user", "pass"));
    QVERIFY(server.isListening());

    // The default questions stay on (exit, close several tabs): a close that asked would wait
    // for ever. A blank start page besides the address makes two tabs.
    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(p.WriteProfileString(section, QStringLiteral("LastVisited"), QStringLiteral("")));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("Startup"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("OneInstance"), 0));

    // A signal the test runner ignores (nohup) would stay ignored in the copy, as it should.
    orvtest::ProgramProcess process([] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), {server.url(page).toString()});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const auto ended = [&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    };
    // The tab is open once its page was asked for.
    if (!waitForRequest(server, page)) {
        ended();
        QFAIL(process.readAll().constData());
    }

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    const bool finished = process.waitForFinished(kWaitMs);
    const QByteArray output = process.readAll();
    ended();
    QVERIFY2(finished, output.constData());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, output.constData());
    QCOMPARE(process.exitCode(), 0);

    const QString session = p.GetProfileString(section, QStringLiteral("LastVisited"), QString());
    QVERIFY2(session.contains(server.url(page).path()), qPrintable(session));
}

ORV_TEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
