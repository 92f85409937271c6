#include "DesktopWindows.h"
#include "HttpServer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/os/LocalMessageChannel.h"
#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <list>
#include <memory>

#include <signal.h>

// One user's copies of the program on two displays, as in two graphical sessions of one account:
// they share the runtime folder, yet a start reaches only the copy on its own display.
class TestHandOverDisplays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void eachDisplayKeepsItsOwnWindow();

private:
    struct Copy
    {
        std::unique_ptr<orvtest::ProgramProcess> process;
        QString log;
    };

    Copy& start(const QString& display, const QStringList& arguments);
    static QStringList lines(const Copy& copy);
    static bool waitForLine(const Copy& copy, const QString& line);
    // The copy made its frame, or ended: what it reported first.
    static QString firstLine(const Copy& copy);
    static bool waitForRequest(orvtest::HttpServer& server, const QString& path);
    // Answered once the copy on the display has dealt with every request that reached it before.
    static bool ping(const QString& display);
    // The program's main windows shown on the display; its dialogs (a fresh profile's Startup
    // dialog comes a moment after the window) are not counted.
    static QStringList windowsOn(const QString& display);

    std::list<Copy> m_copies;
    QTemporaryDir m_logs;
};

namespace {

constexpr int kStartMs = 120000;

} // namespace

void TestHandOverDisplays::initTestCase()
{
    ORV_REQUIRE_VIRTUAL_DISPLAY();
    QVERIFY(m_logs.isValid());
    QVERIFY(orvtest::PlaceSupportFiles());
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OneInstance"), 1));
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OpenLinks"), 1));
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("Startup"), 0));
}

void TestHandOverDisplays::cleanup()
{
    // Killed, never closed: a closing copy ends every copy of the program.
    m_copies.clear();
}

TestHandOverDisplays::Copy& TestHandOverDisplays::start(const QString& display, const QStringList& arguments)
{
    Copy copy;
    copy.log = m_logs.filePath(QStringLiteral("copy-%1.log").arg(m_copies.size()));
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_TEST_HANDOVER_LOG"), copy.log);
    copy.process = std::make_unique<orvtest::ProgramProcess>([] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
    copy.process->setProcessEnvironment(env);
    copy.process->setStandardOutputFile(QProcess::nullDevice());
    copy.process->setStandardErrorFile(copy.log + QStringLiteral(".err"));
    copy.process->start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), arguments);
    copy.process->waitForStarted();
    m_copies.push_back(std::move(copy));
    return m_copies.back();
}

QStringList TestHandOverDisplays::lines(const Copy& copy)
{
    QFile log(copy.log);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TestHandOverDisplays::waitForLine(const Copy& copy, const QString& line)
{
    return QTest::qWaitFor([&] { return lines(copy).contains(line); }, kStartMs);
}

QString TestHandOverDisplays::firstLine(const Copy& copy)
{
    const bool reported = QTest::qWaitFor(
        [&] { return !lines(copy).isEmpty() || copy.process->state() == QProcess::NotRunning; }, kStartMs);
    if (!reported)
        return QStringLiteral("(nothing yet)");
    return lines(copy).value(0, QStringLiteral("(ended with status %1)").arg(copy.process->exitCode()));
}

bool TestHandOverDisplays::waitForRequest(orvtest::HttpServer& server, const QString& path)
{
    const QDeadlineTimer deadline(kStartMs);
    QSignalSpy spy(&server, &orvtest::HttpServer::requestReceived);
    while (server.requestsFor(path).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

bool TestHandOverDisplays::ping(const QString& display)
{
    // This process on that display: it meets the named objects of the copies there.
    const orvtest::ScopedEnv on("DISPLAY", display.toLatin1());
    return orv::os::sendLocalMessage(QStringLiteral("OrvellaMainWindow"), 0, 0, {}, kStartMs, kStartMs).has_value();
}

QStringList TestHandOverDisplays::windowsOn(const QString& display)
{
    // The tools this process starts look at that display.
    const orvtest::ScopedEnv on("DISPLAY", display.toLatin1());
    QStringList frames;
    const QStringList shown = orvtest::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--classname"), QStringLiteral("^ondrell$")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& window : shown) {
        if (orvtest::isNormalWindow(window))
            frames << window;
    }
    return frames;
}

void TestHandOverDisplays::eachDisplayKeepsItsOwnWindow()
{
    const QString here = orvtest::VirtualDisplay::instance()->display();
    const orvtest::RealDisplay second;
    QVERIFY2(second.screen.isRunning(), qPrintable(second.screen.errorString()));
    const QString there = second.screen.display();

    orvtest::HttpServer server;
    for (const char* path : {"/there", "/there-again"})
        server.addPage(QLatin1String(path), "<html><body>there</body></html>");
    const QString address = server.url(QStringLiteral("/there")).toString();
    const QString again = server.url(QStringLiteral("/there-again")).toString();

    Copy& first = start(here, {});
    QCOMPARE(firstLine(first), QStringLiteral("frame listening 1"));
    QVERIFY(ping(here));

    // A start on the other display with the same profile opens its own window there.
    Copy& other = start(there, {address});
    QCOMPARE(firstLine(other), QStringLiteral("frame listening 1"));
    QVERIFY(waitForRequest(server, QStringLiteral("/there")));
    QVERIFY(ping(there));
    QCOMPARE(lines(first), QStringList{QStringLiteral("frame listening 1")});
    QVERIFY(QTest::qWaitFor([&] { return windowsOn(here).size() == 1 && windowsOn(there).size() == 1; }, kStartMs));

    // A further start on that display hands over to the copy there and ends.
    Copy& next = start(there, {again});
    QVERIFY(next.process->waitForFinished(kStartMs));
    QCOMPARE(next.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.process->exitCode(), 0);
    QVERIFY2(lines(next).isEmpty(), qPrintable(lines(next).join(u'|')));
    QVERIFY(waitForLine(other, QStringLiteral("address ") + again));
    QVERIFY(waitForLine(other, QStringLiteral("raised")));
    QVERIFY(waitForRequest(server, QStringLiteral("/there-again")));
    QCOMPARE(lines(first), QStringList{QStringLiteral("frame listening 1")});
    QCOMPARE(windowsOn(there).size(), 1);
    QCOMPARE(first.process->state(), QProcess::Running);
    QCOMPARE(other.process->state(), QProcess::Running);
}

ORV_TEST_MAIN_X11(TestHandOverDisplays)
#include "tst_handoverdisplays.moc"
