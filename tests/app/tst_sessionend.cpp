#include "HttpServer.h"
#include "ProgramProcess.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstddef>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    void signalWhileStartingEndsCleanly();
    void killedRunKeepsTheTabsItStartedWith();

private:
    static CAppProfile profile();
    // The copy's environment: offscreen, the test's own folders.
    static QProcessEnvironment environment();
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

QProcessEnvironment TestSessionEnd::environment()
{
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    return env;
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
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), {server.url(page).toString()});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const auto ended = [&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(orvtest::kSlowWorkMs);
        }
    };
    // The tab is open once its page was asked for.
    if (!server.waitForRequestsFor(page, 1, kWaitMs)) {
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

// A session end that comes while the program is still loading, before its window: the start
// goes on and the close runs as for any session end, with status 0. The copy is held inside the
// making of its application object: the display it connects to is the test's socket, which
// answers nothing until the signal was taken and then goes, so that the copy goes on offscreen.
void TestSessionEnd::signalWhileStartingEndsCleanly()
{
    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("Startup"), 0));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("OneInstance"), 0));

    // A display number no server uses: its socket in the abstract namespace, where the X library
    // looks first, is free.
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([&listener] {
        if (listener >= 0)
            ::close(listener);
    });
    int display = 0;
    for (int number = 700 + int(::getpid() % 200); number < 1000 && display == 0; ++number) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(name.cbegin(), name.cend(), address.sun_path + 1);
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            display = number;
    }
    QVERIFY(display > 0);
    QCOMPARE(::listen(listener, 4), 0);

    orvtest::ProgramProcess process([] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb;offscreen"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"));
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const pid_t pid = pid_t(process.processId());

    int connection = -1;
    QVERIFY(QTest::qWaitFor([&] {
        connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return connection >= 0 || process.state() == QProcess::NotRunning;
    }, kWaitMs));
    QVERIFY2(connection >= 0, process.readAll().constData());
    const auto closeConnection = qScopeGuard([&connection] {
        if (connection >= 0)
            ::close(connection);
    });
    QCOMPARE(::kill(pid, SIGTERM), 0);
    // The display goes once the copy has taken the signal (or has ended of it).
    const auto signalTaken = [pid] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return true;
        const quint64 bit = quint64(1) << (SIGTERM - 1);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
                && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit))
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || signalTaken(); }, kWaitMs));
    // Refused from now on, also the second connection the offscreen platform tries for its GL.
    ::close(connection);
    connection = -1;
    ::close(listener);
    listener = -1;

    const bool finished = process.state() == QProcess::NotRunning || process.waitForFinished(kWaitMs);
    const QByteArray output = process.readAll();
    QVERIFY2(finished, output.constData());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, output.constData());
    QCOMPARE(process.exitCode(), 0);
}

// A run that opened an address given on the command line is killed: the next start of a
// session restore brings back that run's tab, not the older session the store held before.
void TestSessionEnd::killedRunKeepsTheTabsItStartedWith()
{
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/old.html"), "<html><head><title>Old</title></head><body>old</body></html>");
    server.addPage(QStringLiteral("/new.html"), "<html><head><title>New</title></head><body>new</body></html>");
    QVERIFY(server.isListening());
    const QString oldPage = server.url(QStringLiteral("/old.html")).toString();
    const QString newPage = server.url(QStringLiteral("/new.html")).toString();

    const CAppProfile p = profile();
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("Startup"), 2)); // Resume Last Visited
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("OneInstance"), 0));
    const QString program = orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell");

    // An earlier run, past its first-run page (which would open a tab of its own), ended at a
    // logout; it left the older session.
    {
        orvtest::ProgramProcess earlier([] { ::signal(SIGTERM, SIG_DFL); });
        earlier.setProcessEnvironment(environment());
        earlier.setProcessChannelMode(QProcess::MergedChannels);
        earlier.start(program);
        QVERIFY2(earlier.waitForStarted(), qPrintable(earlier.errorString()));
        QVERIFY2(QTest::qWaitFor([&] { return !p.GetProfileString(section, QStringLiteral("bFirstRun"), QString()).isEmpty(); },
                                 kWaitMs),
                 earlier.readAll().constData());
        QCOMPARE(::kill(pid_t(earlier.processId()), SIGTERM), 0);
        QVERIFY2(earlier.waitForFinished(kWaitMs), earlier.readAll().constData());
    }
    QVERIFY(p.WriteProfileString(section, QStringLiteral("LastVisited"), QStringLiteral("about:blank;") + oldPage + u';'));
    QVERIFY(p.WriteProfileString(section, QStringLiteral("LastVisitedState"), QStringLiteral("0;0;")));
    QVERIFY(p.WriteProfileInt(section, QStringLiteral("LastVisitedActive"), 1));

    orvtest::ProgramProcess first;
    first.setProcessEnvironment(environment());
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program, {newPage});
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    QVERIFY2(server.waitForRequestsFor(QStringLiteral("/new.html"), 1, kWaitMs), first.readAll().constData());
    // The running copy writes its tabs within a second, as they stand.
    QString session;
    const bool written = QTest::qWaitFor([&] {
        session = orvtest::copiesTabs();
        return session.contains(newPage);
    }, 60000);
    first.end(); // SIGKILL: no close, nothing saved at the end
    QVERIFY2(written, qPrintable(session));
    QVERIFY2(!session.contains(oldPage), qPrintable(session));

    orvtest::ProgramProcess next;
    next.setProcessEnvironment(environment());
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(program);
    QVERIFY2(next.waitForStarted(), qPrintable(next.errorString()));
    QVERIFY2(server.waitForRequestsFor(QStringLiteral("/new.html"), 2, kWaitMs), next.readAll().constData());
    QVERIFY(server.requestsFor(QStringLiteral("/old.html")).isEmpty());
}

ORV_TEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
