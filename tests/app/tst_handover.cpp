#include "HttpServer.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/os/LocalMessageChannel.h"
#include "platform/registry/AppProfile.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <list>

#include <signal.h>

// Two real copies of the program: the second start hands over to the first, or starts on its
// own when it should.
class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void oneInstanceOffGivesTwoWindows();
    void secondStartWithoutArgumentRaisesTheFirst();
    void shortcutOpensInTheFirstCopy_data();
    void shortcutOpensInTheFirstCopy();
    void plainFileOpensDirectlyInTheFirstCopy();
    void killedCopyDoesNotStopTheNextStart();
    void stoppedCopyDoesNotHangTheNextStart_data();
    void stoppedCopyDoesNotHangTheNextStart();

private:
    struct Copy
    {
        std::unique_ptr<QProcess> process;
        QString log;
    };

    static void writeSettings(int oneInstance, int openLinks);
    Copy& start(const QStringList& arguments, const QString& workingFolder = QString());
    // The lines the copy reported so far.
    static QStringList lines(const Copy& copy);
    static bool waitForLine(const Copy& copy, const QString& line);
    static bool waitForRequests(orvtest::HttpServer& server, const QString& path, int count);
    // Waits for the first copy's channel before the second start.
    Copy& startFirst();

    std::list<Copy> m_copies;
    QTemporaryDir m_logs;
};

namespace {
constexpr int kStartMs = 120000;
}

void TestHandOver::initTestCase()
{
    QVERIFY(m_logs.isValid());
    QVERIFY(orvtest::PlaceSupportFiles());
}

void TestHandOver::cleanup()
{
    for (Copy& copy : m_copies) {
        if (copy.process->state() == QProcess::NotRunning)
            continue;
        ::kill(pid_t(copy.process->processId()), SIGCONT);
        // Killed, never closed: a closing copy ends every copy of the program.
        copy.process->kill();
        copy.process->waitForFinished(30000);
    }
    m_copies.clear();
}

void TestHandOver::writeSettings(int oneInstance, int openLinks)
{
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OneInstance"), oneInstance));
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OpenLinks"), openLinks));
    // A blank start page: no copy goes to the network on its own.
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("Startup"), 0));
}

TestHandOver::Copy& TestHandOver::start(const QStringList& arguments, const QString& workingFolder)
{
    Copy copy;
    copy.log = m_logs.filePath(QStringLiteral("%1-%2.log")
                                   .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                   .arg(m_copies.size()));
    QFile::remove(copy.log);
    // The test's HOME, XDG folders and registry folder are already in this process's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVELLA_TEST_HANDOVER_LOG"), copy.log);
    copy.process = std::make_unique<QProcess>();
    copy.process->setProcessEnvironment(env);
    copy.process->setStandardOutputFile(QProcess::nullDevice());
    copy.process->setStandardErrorFile(copy.log + QStringLiteral(".err"));
    if (!workingFolder.isEmpty())
        copy.process->setWorkingDirectory(workingFolder);
    copy.process->start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), arguments);
    copy.process->waitForStarted();
    m_copies.push_back(std::move(copy));
    return m_copies.back();
}

TestHandOver::Copy& TestHandOver::startFirst()
{
    Copy& first = start({});
    [&] {
        QVERIFY2(waitForLine(first, QStringLiteral("frame listening 1")), qPrintable(lines(first).join(u'|')));
        // A request it does not know comes back once the copy runs its event loop: its start is over.
        QVERIFY(orv::os::sendLocalMessage(QStringLiteral("OrvellaMainWindow"), 0, 0, {}, kStartMs, kStartMs));
    }();
    return first;
}

QStringList TestHandOver::lines(const Copy& copy)
{
    QFile log(copy.log);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TestHandOver::waitForLine(const Copy& copy, const QString& line)
{
    return QTest::qWaitFor([&] { return lines(copy).contains(line); }, kStartMs);
}

bool TestHandOver::waitForRequests(orvtest::HttpServer& server, const QString& path, int count)
{
    const QDeadlineTimer deadline(kStartMs);
    QSignalSpy spy(&server, &orvtest::HttpServer::requestReceived);
    while (server.requestsFor(path).size() < count) {
        if (deadline.hasExpired())
            return false;
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void TestHandOver::oneInstanceOffGivesTwoWindows()
{
    writeSettings(0, 1);
    Copy& first = startFirst();
    Copy& second = start({});
    // The second made its own frame; the channel stays with the first.
    QVERIFY(waitForLine(second, QStringLiteral("frame listening 0")));
    QCOMPARE(first.process->state(), QProcess::Running);
    QCOMPARE(second.process->state(), QProcess::Running);
    QCOMPARE(lines(first), QStringList{QStringLiteral("frame listening 1")});
}

void TestHandOver::secondStartWithoutArgumentRaisesTheFirst()
{
    writeSettings(1, 1);
    Copy& first = startFirst();
    Copy& second = start({});
    QVERIFY(second.process->waitForFinished(kStartMs));
    QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
    // It made no frame of its own.
    QVERIFY(lines(second).isEmpty());
    QVERIFY(waitForLine(first, QStringLiteral("raised")));
    QCOMPARE(first.process->state(), QProcess::Running);
    // Nothing was handed over.
    QVERIFY(!lines(first).join(u'|').contains(QLatin1String("opened")));
}

void TestHandOver::shortcutOpensInTheFirstCopy_data()
{
    QTest::addColumn<int>("openLinks");
    QTest::addColumn<int>("newTabs");
    QTest::newRow("new tab") << 1 << 1;
    QTest::newRow("active tab") << 2 << 0;
}

void TestHandOver::shortcutOpensInTheFirstCopy()
{
    QFETCH(int, openLinks);
    QFETCH(int, newTabs);
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/handed-over"), "<html><body>handed over</body></html>");
    QVERIFY(server.isListening());

    // The shortcut sits in the second copy's own folder and is named relative to it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile shortcut(folder.filePath(QStringLiteral("Link.URL")));
    QVERIFY(shortcut.open(QIODevice::WriteOnly));
    shortcut.write("[InternetShortcut]\r\nURL=" + server.url(QStringLiteral("/handed-over")).toEncoded() + "\r\n");
    shortcut.close();

    writeSettings(1, openLinks);
    Copy& first = startFirst();
    Copy& second = start({QStringLiteral("Link.URL")}, folder.path());
    QVERIFY(second.process->waitForFinished(kStartMs));
    QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
    QVERIFY(lines(second).isEmpty());

    QVERIFY(waitForRequests(server, QStringLiteral("/handed-over"), 1));
    QVERIFY(waitForLine(first, QStringLiteral("raised")));
    const QStringList reported = lines(first);
    QCOMPARE(reported.size(), 4);
    QCOMPARE(reported[2], QStringLiteral("address ") + server.url(QStringLiteral("/handed-over")).toString());
    const QRegularExpression opened(QStringLiteral("^opened 1 tabs (\\d+) -> (\\d+)$"));
    const QRegularExpressionMatch match = opened.match(reported[1]);
    QVERIFY2(match.hasMatch(), qPrintable(reported[1]));
    QVERIFY(match.captured(1).toInt() >= 1);
    QCOMPARE(match.captured(2).toInt() - match.captured(1).toInt(), newTabs);
    QCOMPARE(first.process->state(), QProcess::Running);
}

void TestHandOver::plainFileOpensDirectlyInTheFirstCopy()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile page(folder.filePath(QStringLiteral("Page.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>page</body></html>");
    page.close();

    writeSettings(1, 1);
    Copy& first = startFirst();
    Copy& second = start({QStringLiteral("Page.htm")}, folder.path());
    QVERIFY(second.process->waitForFinished(kStartMs));
    QVERIFY(lines(second).isEmpty());
    QVERIFY(waitForLine(first, QStringLiteral("raised")));
    // The path made absolute by the second copy, opened as it is: no "file://" in front.
    const QStringList reported = lines(first);
    QCOMPARE(reported.size(), 4);
    const QRegularExpression newTab(QStringLiteral("^opened 1 tabs (\\d+) -> (\\d+)$"));
    const QRegularExpressionMatch match = newTab.match(reported[1]);
    QVERIFY2(match.hasMatch(), qPrintable(reported[1]));
    QCOMPARE(match.captured(2).toInt(), match.captured(1).toInt() + 1);
    QCOMPARE(reported[2], QStringLiteral("address ") + QFileInfo(page).absoluteFilePath());
}

void TestHandOver::killedCopyDoesNotStopTheNextStart()
{
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/own"), "<html><body>own</body></html>");
    writeSettings(1, 1);
    Copy& first = startFirst();
    // Killed: its semaphore, its channel's socket and lock stay behind as files.
    first.process->kill();
    QVERIFY(first.process->waitForFinished(30000));

    Copy& next = start({server.url(QStringLiteral("/own")).toString()});
    QVERIFY(waitForLine(next, QStringLiteral("frame listening 1")));
    // It opened its own argument.
    QVERIFY(waitForRequests(server, QStringLiteral("/own"), 1));
    QCOMPARE(next.process->state(), QProcess::Running);
}

void TestHandOver::stoppedCopyDoesNotHangTheNextStart_data()
{
    QTest::addColumn<bool>("withArgument");
    QTest::newRow("address") << true;
    QTest::newRow("no argument") << false;
}

void TestHandOver::stoppedCopyDoesNotHangTheNextStart()
{
    QFETCH(bool, withArgument);
    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/own"), "<html><body>own</body></html>");
    writeSettings(1, 1);
    Copy& first = startFirst();
    QCOMPARE(::kill(pid_t(first.process->processId()), SIGSTOP), 0);

    // The second start gets no answer and goes on as a copy of its own.
    const QStringList arguments = withArgument ? QStringList{server.url(QStringLiteral("/own")).toString()} : QStringList();
    Copy& second = start(arguments);
    QVERIFY(waitForLine(second, QStringLiteral("frame listening 0")));
    if (withArgument)
        QVERIFY(waitForRequests(server, QStringLiteral("/own"), 1));

    QCOMPARE(::kill(pid_t(first.process->processId()), SIGCONT), 0);
    if (withArgument) {
        // Woken up, the first copy finds the request whose sender gave up, and opens nothing.
        const QRegularExpression nothingOpened(QStringLiteral("^opened 0 tabs (\\d+) -> \\1$"));
        QVERIFY(QTest::qWaitFor([&] { return !lines(first).filter(nothingOpened).isEmpty(); }, kStartMs));
        QCOMPARE(server.requestsFor(QStringLiteral("/own")).size(), 1);
    } else {
        QVERIFY(waitForLine(first, QStringLiteral("raised")));
    }
    QCOMPARE(first.process->state(), QProcess::Running);
    QCOMPARE(second.process->state(), QProcess::Running);
}

ORV_TEST_MAIN(TestHandOver)
#include "tst_handover.moc"
