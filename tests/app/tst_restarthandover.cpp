#include "DesktopWindows.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "platform/os/LocalMessageChannel.h"
#include "platform/registry/RegistryStore.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>

#include <signal.h>

// "Run Only One Instance" on, then Tools > Compatibility View, which restarts the program with
// its tabs: the new copy's window takes the hand-over, so a start with an address, after the
// restart or while it runs, opens the address there and ends. Real copies on a virtual display,
// driven by keys as a user drives them.
class TestRestartHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startOpensInTheRestartedWindow_data();
    void startOpensInTheRestartedWindow();

private:
    // A copy on the display; the window's reports go to the log (the new copy of a restart
    // inherits the old one's, so one log tells what the window did across the restart).
    std::unique_ptr<orvtest::ProgramProcess> start(const QStringList& arguments, const QString& log);
    static QStringList lines(const QString& log);
    // The copies started with this log, the new copy of a restart among them.
    static QList<qint64> copiesWith(const QString& log);
    static QString program() { return orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"); }

    QTemporaryDir m_logs;
    QStringList m_usedLogs;
    // Each test's own settings store, as a fresh profile has it.
    std::unique_ptr<QTemporaryDir> m_store;
    std::optional<orvtest::ScopedEnv> m_storeFolder;
};

namespace {

constexpr int kStartMs = 120000;
const QString kMainFrame = QStringLiteral("MainFrame");

int stored(const QString& name)
{
    return int(orvtest::programProfile().GetProfileInt(kMainFrame, name, 99));
}

} // namespace

void TestRestartHandOver::initTestCase()
{
    ORV_REQUIRE_XDOTOOL();
    QVERIFY(m_logs.isValid());
    QVERIFY(orvtest::PlaceSupportFiles());
}

void TestRestartHandOver::init()
{
    m_store = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    QVERIFY(m_store->isValid());
    orv::registry::store::closeStores();
    m_storeFolder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(m_store->path()));
}

void TestRestartHandOver::cleanup()
{
    // The new copy of a restart runs outside the test's groups: it is ended here as at a logout,
    // so it stores what it took over from the old copy (the next row starts from a fresh profile's
    // start-up dialog); killed only when it does not end.
    const auto allGone = [this] {
        return std::all_of(m_usedLogs.begin(), m_usedLogs.end(), [](const QString& log) { return copiesWith(log).isEmpty(); });
    };
    const auto signalAll = [this](int signal) {
        for (const QString& log : m_usedLogs) {
            for (const qint64 pid : copiesWith(log))
                ::kill(pid_t(pid), signal);
        }
    };
    signalAll(SIGTERM);
    if (!QTest::qWaitFor(allGone, kStartMs)) {
        signalAll(SIGKILL);
        QVERIFY(QTest::qWaitFor(allGone, kStartMs));
        QFAIL("a copy did not end at SIGTERM");
    }
    m_usedLogs.clear();
    orv::registry::store::closeStores();
    m_storeFolder.reset();
    m_store.reset();
}

std::unique_ptr<orvtest::ProgramProcess> TestRestartHandOver::start(const QStringList& arguments, const QString& log)
{
    m_usedLogs << log;
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_TEST_HANDOVER_LOG"), log);
    auto process = std::make_unique<orvtest::ProgramProcess>([] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(log + QStringLiteral(".err"));
    process->start(program(), arguments);
    process->waitForStarted();
    return process;
}

QStringList TestRestartHandOver::lines(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<qint64> TestRestartHandOver::copiesWith(const QString& log)
{
    return orvtest::runningCopies(program(), "ORVELLA_TEST_HANDOVER_LOG=" + QFile::encodeName(log));
}

void TestRestartHandOver::startOpensInTheRestartedWindow_data()
{
    QTest::addColumn<bool>("duringTheRestart");
    QTest::newRow("start after the restart") << false;
    QTest::newRow("start while the restart runs") << true;
}

void TestRestartHandOver::startOpensInTheRestartedWindow()
{
    QFETCH(bool, duringTheRestart);
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/x.html"), "<html><head><title>Handed Over</title></head><body>x</body></html>");
    QVERIFY(server.isListening());
    const QString address = server.url(QStringLiteral("/x.html")).toString();

    const QString windowLog = m_logs.filePath(QStringLiteral("window-%1.log").arg(duringTheRestart));
    const auto first = start({}, windowLog);
    const QString window = orvtest::waitForWindow(QStringLiteral("Orvella$"), false);
    QVERIFY(!window.isEmpty());
    QVERIFY(orvtest::pressKeys(orvtest::waitForWindow(QStringLiteral("^Startup$"), true), {QStringLiteral("Escape")}));

    // Tools > Options, General: "Run Only One Instance" on, OK.
    QVERIFY(orvtest::pressKeys(window, {QStringLiteral("alt+t"), QStringLiteral("o")}));
    const QString options = orvtest::waitForWindow(QStringLiteral("^Options$"), true);
    QVERIFY(orvtest::pressKeys(options, {QStringLiteral("alt+o"), QStringLiteral("Return")}));
    QVERIFY(QTest::qWaitFor([] { return stored(QStringLiteral("OneInstance")) == 1; }, kStartMs));

    // Tools > Compatibility View: the program restarts itself.
    QVERIFY(orvtest::pressKeys(window, {QStringLiteral("alt+t"), QStringLiteral("v")}));
    QElapsedTimer clock;
    if (duringTheRestart) {
        // The old copy has saved its session and waits for the new one.
        QVERIFY(QTest::qWaitFor([] { return stored(QStringLiteral("reload_mode_")) == 1; }, kStartMs));
    } else {
        // The old window has gone and the new one shows.
        QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(kStartMs));
        QVERIFY(!orvtest::waitForWindow(QStringLiteral("Orvella$"), false).isEmpty());
        QCOMPARE(copiesWith(windowLog).size(), 1);
    }
    clock.start();
    const QString secondLog = m_logs.filePath(QStringLiteral("second-%1.log").arg(duringTheRestart));
    const auto second = start({address}, secondLog);
    // It ends, or makes a window of its own.
    QVERIFY(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning || !lines(secondLog).isEmpty(); },
                            kStartMs));
    QVERIFY2(lines(secondLog).isEmpty(), qPrintable(lines(secondLog).join(u'|')));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    qInfo("second start ended after %lld ms", clock.elapsed());

    // The old copy has ended; the new one took the address, loaded it and came to the front.
    QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(kStartMs));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return lines(windowLog).contains(QStringLiteral("address ") + address); }, kStartMs));
    QVERIFY(lines(windowLog).contains(QStringLiteral("raised")));
    QSignalSpy requests(&server, &orvtest::HttpServer::requestReceived);
    QVERIFY(!server.requestsFor(QStringLiteral("/x.html")).isEmpty() || requests.wait(kStartMs));
    QCOMPARE(copiesWith(windowLog).size(), 1);
    QVERIFY(orvtest::waitForWindow(QStringLiteral("^Handed Over - Orvella$"), false) != QString());
    QCOMPARE(orvtest::windowsNamed(QStringLiteral("Orvella$"), false).size(), 1);
    QCOMPARE(stored(QStringLiteral("OneInstance")), 1);
}

ORV_TEST_MAIN_X11(TestRestartHandOver)
#include "tst_restarthandover.moc"
