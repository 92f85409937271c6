#include "HttpServer.h"
#include "ProgramProcess.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "platform/registry/RegistryStore.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <memory>

#include <signal.h>

// Several real copies of the executable on one profile, each with its own tabs from the test's
// server: a copy's start, its keeping and its close never take away another copy's tabs; after
// a crash the next start that resumes brings back the tabs of every copy that did not close,
// each once; a copy that closes while another runs leaves the session to it, and the last one
// to close leaves its own. The server asks every page not to be stored, so a tab that comes back
// asks for it again.
class TestCopySessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bothEndTogether_data();
    void bothEndTogether();
    void secondStartLeavesTheFirstCopysTabs_data();
    void secondStartLeavesTheFirstCopysTabs();
    void closeWhileAnotherRunsLeavesItTheSession();
    void lastCloseLeavesItsSession_data();
    void lastCloseLeavesItsSession();
    void crashedRunsLeaveTheResumeOnlyTheLastRunsTabs();
    void brokenLockFolderKeepsTheRunningCopysTabs_data();
    void brokenLockFolderKeepsTheRunningCopysTabs();

private:
    using Copy = std::unique_ptr<orvtest::ProgramProcess>;
    enum class Ending { None, CloseWhenShown };

    // A copy with the test's folders (and so its profile), offscreen, with these arguments.
    Copy start(const QStringList& arguments, Ending ending = Ending::None,
               const QProcessEnvironment& extra = QProcessEnvironment());
    // The first copy: it resumes the session the last close left, a1 and a2, and keeps them.
    Copy startFirstWithTwoTabs();
    bool waitForRequests(const QString& path, int count);
    // Until the store holds each address (for the next resume, running copies included).
    bool waitForStored(const QStringList& paths);
    // How often the store holds the address.
    int timesStored(const QString& path) const;
    QString address(const QString& path) const { return m_server.url(path).toString(); }
    static bool endsCleanly(orvtest::ProgramProcess& copy);

    static QString lockFolder();

    orvtest::HttpServer m_server;
    QStringList m_paths{QStringLiteral("/a1"), QStringLiteral("/a2"), QStringLiteral("/b1")};
    QString m_log;
    QString m_immutable;
};

namespace {
constexpr int kWaitMs = 120000;
const QString kSection = QStringLiteral("MainFrame");
} // namespace

void TestCopySessions::initTestCase()
{
    QVERIFY(orvtest::PlaceSupportFiles());
    for (const QString& path : m_paths + QStringList{QStringLiteral("/c1"), QStringLiteral("/c2"), QStringLiteral("/c3"),
                                                      QStringLiteral("/c4")}) {
        m_server.route(path, orvtest::HttpResponse::ok("<html><head><title>" + path.toUtf8() + "</title></head><body>"
                                                       + path.toUtf8() + "</body></html>")
                                 .withHeader("Cache-Control", "no-store"));
    }
    QVERIFY(m_server.isListening());
}

void TestCopySessions::init()
{
    // A fresh store for each test, with the user's choices: resume the last pages, a second start
    // runs a copy of its own, no questions at the close.
    orv::registry::store::closeStores();
    QDir(orvtest::TestEnvironment::instance()->registryDir()).removeRecursively();
    QVERIFY(QDir().mkpath(orvtest::TestEnvironment::instance()->registryDir()));
    const CAppProfile p = orvtest::programProfile();
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("OneInstance"), 0));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("ConfirmExit"), 0));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("ConfirmCloseAll"), 0));
    // Past the first run, whose page would open a tab of its own.
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("bFirstRun"), QStringLiteral("3.2")));
    QVERIFY(p.WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
    m_server.clearRequests();
    m_log = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/copies.log");
    QFile::remove(m_log);
}

void TestCopySessions::cleanup()
{
    if (!m_immutable.isEmpty())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_immutable});
    m_immutable.clear();
    if (QTest::currentTestFailed()) {
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly))
            qWarning("copies' output:\n%s", log.readAll().constData());
        qWarning("stored: %s", qPrintable(orvtest::allStoredTabs()));
    }
}

TestCopySessions::Copy TestCopySessions::start(const QStringList& arguments, Ending ending,
                                               const QProcessEnvironment& extra)
{
    // The copy's own SIGTERM, as at a logout, whatever the test runner ignores.
    auto copy = std::make_unique<orvtest::ProgramProcess>([] { ::signal(SIGTERM, SIG_DFL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVELLA_REGISTRY_HKLM_READONLY"), QStringLiteral("1"));
    if (ending == Ending::CloseWhenShown)
        env.insert(QStringLiteral("ORVELLA_CLOSE_AFTER_SHOW"), QStringLiteral("1"));
    env.insert(extra);
    copy->setProcessEnvironment(env);
    copy->setStandardOutputFile(m_log, QIODevice::Append);
    copy->setStandardErrorFile(m_log, QIODevice::Append);
    copy->start(orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell"), arguments);
    if (!copy->waitForStarted())
        qWarning("not started: %s", qPrintable(copy->errorString()));
    return copy;
}

TestCopySessions::Copy TestCopySessions::startFirstWithTwoTabs()
{
    const CAppProfile p = orvtest::programProfile();
    p.WriteProfileString(kSection, QStringLiteral("LastVisited"), address(QStringLiteral("/a1")) + u';'
                                                                   + address(QStringLiteral("/a2")) + u';');
    p.WriteProfileString(kSection, QStringLiteral("LastVisitedState"), QStringLiteral("0;0;"));
    p.WriteProfileInt(kSection, QStringLiteral("LastVisitedActive"), 0);
    Copy first = start({});
    if (!waitForRequests(QStringLiteral("/a1"), 1) || !waitForRequests(QStringLiteral("/a2"), 1)
        || !waitForStored({QStringLiteral("/a1"), QStringLiteral("/a2")}))
        return nullptr;
    return first;
}

bool TestCopySessions::waitForRequests(const QString& path, int count)
{
    const QDeadlineTimer deadline(kWaitMs);
    QSignalSpy spy(&m_server, &orvtest::HttpServer::requestReceived);
    while (m_server.requestsFor(path).size() < count) {
        if (deadline.hasExpired()) {
            qWarning("%s asked for %lld times, not %d", qPrintable(path), qlonglong(m_server.requestsFor(path).size()),
                     count);
            return false;
        }
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

bool TestCopySessions::waitForStored(const QStringList& paths)
{
    return QTest::qWaitFor([&] {
        return std::all_of(paths.cbegin(), paths.cend(), [this](const QString& path) { return timesStored(path) > 0; });
    }, kWaitMs);
}

int TestCopySessions::timesStored(const QString& path) const
{
    return int(orvtest::allStoredTabs().count(address(path) + u';'));
}

bool TestCopySessions::endsCleanly(orvtest::ProgramProcess& copy)
{
    return copy.waitForFinished(kWaitMs) && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
}

void TestCopySessions::bothEndTogether_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("killed together (a power cut)") << false;
    // A logout ends every copy at once, through its close.
    QTest::newRow("a logout") << true;
}

// Two copies with their own tabs end together: the next start brings back every tab of both,
// each once, none lost to the copy that happened to close last.
void TestCopySessions::bothEndTogether()
{
    QFETCH(bool, logout);
    Copy first = startFirstWithTwoTabs();
    QVERIFY(first);
    Copy second = start({address(QStringLiteral("/b1"))});
    QVERIFY(waitForRequests(QStringLiteral("/b1"), 1));
    QVERIFY(waitForStored({QStringLiteral("/b1")}));
    if (logout) {
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QCOMPARE(::kill(pid_t(second->processId()), SIGTERM), 0);
        QVERIFY(endsCleanly(*first));
        QVERIFY(endsCleanly(*second));
    } else {
        first->end();
        second->end();
    }

    Copy next = start({});
    for (const QString& path : std::as_const(m_paths))
        QVERIFY(waitForRequests(path, 2));
    // The next start holds them as its own tabs, and nothing else holds them.
    QCOMPARE(orvtest::storedCopies().size(), 1);
    for (const QString& path : std::as_const(m_paths)) {
        QCOMPARE(timesStored(path), 1);
        QCOMPARE(m_server.requestsFor(path).size(), 2);
    }
    QCOMPARE(next->state(), QProcess::Running);
}

void TestCopySessions::secondStartLeavesTheFirstCopysTabs_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<bool>("otherRuntimeFolder");
    QTest::newRow("a start with an address") << true << false;
    QTest::newRow("a start that resumes") << false << false;
    // Another graphical session of the user with the same settings: other named objects, the
    // same store.
    QTest::newRow("a start that resumes on another display") << false << true;
}

// While the first copy runs, a second start keeps its own tabs beside the first copy's and never
// opens them; killed, both come back.
void TestCopySessions::secondStartLeavesTheFirstCopysTabs()
{
    QFETCH(bool, withAddress);
    QFETCH(bool, otherRuntimeFolder);
    Copy first = startFirstWithTwoTabs();
    QVERIFY(first);

    QProcessEnvironment extra;
    QTemporaryDir runtime(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/runtime-XXXXXX"));
    if (otherRuntimeFolder) {
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        extra.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    }
    const QStringList before = orvtest::storedCopies();
    Copy second = start(withAddress ? QStringList{address(QStringLiteral("/b1"))} : QStringList{}, Ending::None, extra);
    // The second copy's tabs are kept beside the first's (or it opened the first copy's tabs).
    if (withAddress) {
        QVERIFY(waitForRequests(QStringLiteral("/b1"), 1));
        QVERIFY(waitForStored({QStringLiteral("/b1")}));
    } else {
        QVERIFY(QTest::qWaitFor([&] {
            return orvtest::storedCopies().size() > before.size() || m_server.requestsFor(QStringLiteral("/a1")).size() > 1;
        }, kWaitMs));
    }
    QCOMPARE(timesStored(QStringLiteral("/a1")), 1);
    QCOMPARE(timesStored(QStringLiteral("/a2")), 1);
    QCOMPARE(m_server.requestsFor(QStringLiteral("/a1")).size(), 1);
    QCOMPARE(m_server.requestsFor(QStringLiteral("/a2")).size(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);

    first->end();
    second->end();
    Copy next = start({});
    QVERIFY(waitForRequests(QStringLiteral("/a1"), 2));
    QVERIFY(waitForRequests(QStringLiteral("/a2"), 2));
    if (withAddress)
        QVERIFY(waitForRequests(QStringLiteral("/b1"), 2));
    QCOMPARE(timesStored(QStringLiteral("/a1")), 1);
    QCOMPARE(timesStored(QStringLiteral("/a2")), 1);
}

// The second copy closes while the first runs: its tabs are not the session. The first is then
// killed: the next start brings back the first copy's tabs, without the closed one's.
void TestCopySessions::closeWhileAnotherRunsLeavesItTheSession()
{
    Copy first = startFirstWithTwoTabs();
    QVERIFY(first);
    Copy second = start({address(QStringLiteral("/b1"))}, Ending::CloseWhenShown);
    QVERIFY(endsCleanly(*second));
    QCOMPARE(timesStored(QStringLiteral("/b1")), 0);
    QCOMPARE(timesStored(QStringLiteral("/a1")), 1);
    QCOMPARE(timesStored(QStringLiteral("/a2")), 1);
    first->end();

    const int asked = int(m_server.requestsFor(QStringLiteral("/b1")).size());
    Copy next = start({});
    QVERIFY(waitForRequests(QStringLiteral("/a1"), 2));
    QVERIFY(waitForRequests(QStringLiteral("/a2"), 2));
    QCOMPARE(orvtest::allStoredTabs(),
             address(QStringLiteral("/a1")) + u';' + address(QStringLiteral("/a2")) + u';');
    QCOMPARE(int(m_server.requestsFor(QStringLiteral("/b1")).size()), asked);
}

void TestCopySessions::lastCloseLeavesItsSession_data()
{
    QTest::addColumn<bool>("firstKilled");
    QTest::newRow("the other copy closed before") << false;
    QTest::newRow("the other copy was killed before") << true;
}

// The copy that closes last leaves the tabs it closes with as the session. A copy killed before
// it started is let go by that start, which did not resume.
void TestCopySessions::lastCloseLeavesItsSession()
{
    QFETCH(bool, firstKilled);
    Copy first = startFirstWithTwoTabs();
    QVERIFY(first);
    QStringList expected;
    if (firstKilled) {
        first->end();
        Copy last = start({address(QStringLiteral("/b1"))}, Ending::CloseWhenShown);
        QVERIFY(endsCleanly(*last));
        QCOMPARE(orvtest::storedSession(), address(QStringLiteral("/b1")) + u';');
        QCOMPARE(orvtest::storedCopies(), QStringList());
        expected = QStringList{QStringLiteral("/b1")};
    } else {
        Copy closed = start({address(QStringLiteral("/b1"))}, Ending::CloseWhenShown);
        QVERIFY(endsCleanly(*closed));
        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(endsCleanly(*first));
        QCOMPARE(orvtest::storedSession(), address(QStringLiteral("/a1")) + u';' + address(QStringLiteral("/a2")) + u';');
        QCOMPARE(orvtest::storedCopies(), QStringList());
        expected = QStringList{QStringLiteral("/a1"), QStringLiteral("/a2")};
    }

    QMap<QString, int> asked;
    for (const QString& path : std::as_const(m_paths))
        asked[path] = int(m_server.requestsFor(path).size());
    Copy next = start({});
    for (const QString& path : std::as_const(expected))
        QVERIFY(waitForRequests(path, asked[path] + 1));
    for (const QString& path : std::as_const(m_paths))
        QCOMPARE(timesStored(path), expected.contains(path) ? 1 : 0);
}

QString TestCopySessions::lockFolder()
{
    return orvtest::TestEnvironment::instance()->registryDir() + QStringLiteral("/copies");
}

// "Open Blank Page": four runs, each with an address of its own, are killed; a run closes. The
// user then chooses to resume the last pages: the next start opens only the blank page the last
// run left, and nothing was left of the killed runs.
void TestCopySessions::crashedRunsLeaveTheResumeOnlyTheLastRunsTabs()
{
    const CAppProfile p = orvtest::programProfile();
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 0));
    for (int run = 1; run <= 4; ++run) {
        const QString path = QStringLiteral("/c%1").arg(run);
        Copy killed = start({address(path)});
        QVERIFY(waitForRequests(path, 1));
        QVERIFY(waitForStored({path}));
        killed->end();
    }
    Copy closed = start({}, Ending::CloseWhenShown);
    QVERIFY(endsCleanly(*closed));
    const QString blank = QStringLiteral("about:blank;");
    QCOMPARE(orvtest::allStoredTabs(), blank);
    QCOMPARE(orvtest::storedCopies(), QStringList());
    QCOMPARE(QDir(lockFolder()).entryList(QDir::Files), QStringList());

    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    Copy resumed = start({});
    // Its key holds what it took, written with the session's emptying.
    QVERIFY(QTest::qWaitFor([] { return !orvtest::storedCopies().isEmpty(); }, kWaitMs));
    QCOMPARE(orvtest::allStoredTabs(), blank);
}

void TestCopySessions::brokenLockFolderKeepsTheRunningCopysTabs_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the folder deleted while the first copy runs") << "deleted";
    QTest::newRow("a file in the folder's place") << "file";
    QTest::newRow("a read-only folder") << "read-only";
}

// The folder of the copies' lock files fails: a second start that resumes leaves the running
// copy's tabs to it.
void TestCopySessions::brokenLockFolderKeepsTheRunningCopysTabs()
{
    QFETCH(QString, failure);
    if (failure == QLatin1String("file")) {
        QFile file(lockFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (failure == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(lockFolder()));
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), lockFolder()}) != 0)
            QSKIP("the folder cannot be made read-only for this user (chattr +i)");
        m_immutable = lockFolder();
    }
    Copy first = startFirstWithTwoTabs();
    QVERIFY(first);
    if (failure == QLatin1String("deleted"))
        QVERIFY(QDir(lockFolder()).removeRecursively());

    const QStringList before = orvtest::storedCopies();
    Copy second = start({});
    QString secondId;
    QVERIFY(QTest::qWaitFor([&] {
        for (const QString& id : orvtest::storedCopies()) {
            if (!before.contains(id))
                secondId = id;
        }
        return !secondId.isEmpty();
    }, kWaitMs));
    for (const QString& id : before)
        QVERIFY2(orvtest::storedCopies().contains(id), qPrintable(orvtest::allStoredTabs()));
    QCOMPARE(orvtest::storedCopyTabs(secondId), QString());
    QCOMPARE(timesStored(QStringLiteral("/a1")), 1);
    QCOMPARE(timesStored(QStringLiteral("/a2")), 1);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
}

ORV_TEST_MAIN(TestCopySessions)
#include "tst_copysessions.moc"
