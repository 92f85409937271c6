#include "HttpServer.h"
#include "LocalSocketPeer.h"
#include "ProgramProcess.h"
#include "ScopedEnv.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "process/SingleInstance.h"

#include "platform/os/LocalMessageChannel.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryStore.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    void crowdOfStartsEndsInTheOneWindow();
    void pipeInPlaceOfAShortcutIsRefusedAtOnce();
    void idleConnectionsDoNotExhaustTheWindow();
    void coldCrowdGivesOneWindowWithEveryAddress();
    void fullRuntimeDiskGivesAWorkingSecondCopy();
    void killedWindowRestoresItsTabs();
    void defaultBrowserQuestionHoldsNothing();
    void eachProfileKeepsItsOwnWindow();

private:
    struct Copy
    {
        std::unique_ptr<orvtest::ProgramProcess> process;
        QString log;
    };

    // Startup 0 opens a blank page, 2 the last session.
    static void writeSettings(int oneInstance, int openLinks, int startup = 0);
    // A descriptor limit above 0 is the copy's limit of open files. A wrapper is a command that
    // runs the program (its path is added after the wrapper's words). The copy's environment is
    // the test's with the variables of `variables` set over it.
    Copy& start(const QStringList& arguments, const QString& workingFolder = QString(), int descriptorLimit = 0,
                const QStringList& wrapper = {}, const QProcessEnvironment& variables = {});
    // The lines the copy reported so far.
    static QStringList lines(const Copy& copy);
    // How an ended copy ended and what it wrote to its error output, for a failure's message.
    static QString ending(const Copy& copy);
    static bool waitForLine(const Copy& copy, const QString& line);
    // The stored session's addresses, once it holds every one given.
    static bool waitForSession(const QStringList& addresses);
    // Waits for the first copy's channel before the second start.
    Copy& startFirst(int descriptorLimit = 0);
    // Answered once every request that reached the copy before it has been dealt with.
    static bool ping();
    // Until each start has ended or made a window of its own: every one that does gives the
    // others the whole time again, however long the crowd takes on a busy machine.
    static bool waitWhileTheCrowdMoves(const std::vector<Copy*>& crowd);
    // The starts still on their way and where each one is, for a failure's message.
    static QString crowdLeft(const std::vector<Copy*>& crowd);
    // The crowd's addresses (a start's at its index) each opened once: in a new tab of the
    // window, or in a window a start made of its own once the window left its hand-over
    // unanswered for the start's whole wait. None lost, none twice, whatever the machine's speed.
    static void verifyEveryAddressOpenedOnce(const Copy& window, const std::vector<Copy*>& crowd,
                                             const QStringList& addresses);

    std::list<Copy> m_copies;
    QTemporaryDir m_logs;
};

namespace {
constexpr int kStartMs = 120000;
const QString kWindowClass = QStringLiteral("OrvellaMainWindow");

// The processor time the main thread of a process has had, and whether it runs or waits for the
// processor now.
struct MainThreadSample
{
    std::chrono::nanoseconds ran{0};
    bool runnable = false;
};

MainThreadSample sampleMainThread(qint64 pid)
{
    MainThreadSample sample;
    const QString task = QStringLiteral("/proc/%1/task/%1/").arg(pid);
    QFile times(task + QStringLiteral("schedstat"));
    if (times.open(QIODevice::ReadOnly))
        sample.ran = std::chrono::nanoseconds(times.readAll().split(' ').value(0).toLongLong());
    QFile stat(task + QStringLiteral("stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        sample.runnable = end > 0 && text.mid(end + 2, 1) == "R";
    }
    return sample;
}

// Keeps a process stopped most of the time, as a window busy with a large session is: it is
// stopped for a while, then let run until its main thread has had a moment of processor time or
// has nothing to do. However busy the machine, it gets on with every request, yet a crowd of
// starts takes many seconds to get through.
class BusyWindow
{
public:
    explicit BusyWindow(qint64 pid)
        : m_thread([pid](std::stop_token stop) {
            using namespace std::chrono_literals;
            // A copy that is not running has no id: kill(0, ...) would stop this test's own group.
            while (pid > 0 && !stop.stop_requested()) {
                ::kill(pid_t(pid), SIGSTOP);
                std::this_thread::sleep_for(400ms);
                const auto before = sampleMainThread(pid).ran;
                const auto continued = std::chrono::steady_clock::now();
                ::kill(pid_t(pid), SIGCONT);
                for (;;) {
                    std::this_thread::sleep_for(5ms);
                    const MainThreadSample now = sampleMainThread(pid);
                    if (stop.stop_requested() || now.ran - before >= 40ms
                        || (std::chrono::steady_clock::now() - continued >= 40ms && !now.runnable))
                        break;
                }
            }
        })
    {
    }

private:
    std::jthread m_thread;
};
// A second profile of the same user: data, config and registry folders of its own, the runtime
// folder shared with the test's profile, as two profiles' copies on one desktop share it.
class OtherProfile
{
public:
    OtherProfile()
    {
        for (const char* sub : {"home", "data", "config", "cache", "registry"})
            QDir().mkpath(m_root.filePath(QLatin1String(sub)));
    }

    bool isValid() const { return m_root.isValid(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("ORVELLA_REGISTRY_DIR"), m_root.filePath(QStringLiteral("registry")));
        return env;
    }

    // Runs work in this process as if it were a copy of this profile.
    template <typename Work>
    auto as(Work work) const
    {
        const QProcessEnvironment env = environment();
        std::vector<std::unique_ptr<orvtest::ScopedEnv>> scope;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ORVELLA_REGISTRY_DIR"})
            scope.push_back(std::make_unique<orvtest::ScopedEnv>(name, QFile::encodeName(env.value(QLatin1String(name)))));
        orv::registry::store::closeStores();
        const auto result = work();
        // The next registry call opens the test's own store again.
        orv::registry::store::closeStores();
        return result;
    }

private:
    QTemporaryDir m_root;
};

} // namespace

void TestHandOver::initTestCase()
{
    QVERIFY(m_logs.isValid());
    QVERIFY(orvtest::PlaceSupportFiles());
}

void TestHandOver::cleanup()
{
    // Each copy is killed with what it started, stopped or not, never closed: a closing copy
    // ends every copy of the program.
    m_copies.clear();
}

void TestHandOver::writeSettings(int oneInstance, int openLinks, int startup)
{
    CAppProfile profile;
    profile.SetProfileName(QStringLiteral("Orvella"));
    profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    const QString section = QStringLiteral("MainFrame");
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OneInstance"), oneInstance));
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("OpenLinks"), openLinks));
    // A blank start page (or the session): no copy goes to the network on its own.
    QVERIFY(profile.WriteProfileInt(section, QStringLiteral("Startup"), startup));
}

TestHandOver::Copy& TestHandOver::start(const QStringList& arguments, const QString& workingFolder,
                                        int descriptorLimit, const QStringList& wrapper,
                                        const QProcessEnvironment& variables)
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
    // The pages handed over all come from one local server: one page process serves them all.
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QStringLiteral(" --process-per-site"));
    for (const QString& name : variables.keys())
        env.insert(name, variables.value(name));
    copy.process = std::make_unique<orvtest::ProgramProcess>([descriptorLimit] {
        // A signal the test runner ignores (nohup) would stay ignored in the copy.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        if (descriptorLimit > 0) {
            const rlimit limit{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
    copy.process->setProcessEnvironment(env);
    copy.process->setStandardOutputFile(QProcess::nullDevice());
    copy.process->setStandardErrorFile(copy.log + QStringLiteral(".err"));
    if (!workingFolder.isEmpty())
        copy.process->setWorkingDirectory(workingFolder);
    const QString program = orvtest::TestEnvironment::binaryDir() + QStringLiteral("/bin/Ondrell");
    if (wrapper.isEmpty())
        copy.process->start(program, arguments);
    else
        copy.process->start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
    copy.process->waitForStarted();
    m_copies.push_back(std::move(copy));
    return m_copies.back();
}

TestHandOver::Copy& TestHandOver::startFirst(int descriptorLimit)
{
    Copy& first = start({}, QString(), descriptorLimit);
    [&] {
        QVERIFY2(waitForLine(first, QStringLiteral("frame listening 1")), qPrintable(lines(first).join(u'|')));
        // A request it does not know comes back once the copy runs its event loop: its start is over.
        QVERIFY(ping());
    }();
    return first;
}

bool TestHandOver::ping()
{
    return orv::os::sendLocalMessage(kWindowClass, 0, 0, {}, kStartMs, kStartMs).has_value();
}

bool TestHandOver::waitWhileTheCrowdMoves(const std::vector<Copy*>& crowd)
{
    const auto settled = [&crowd] {
        return std::count_if(crowd.begin(), crowd.end(), [](const Copy* copy) {
            return copy->process->state() == QProcess::NotRunning || !lines(*copy).isEmpty();
        });
    };
    qsizetype done = settled();
    while (done < qsizetype(crowd.size())) {
        qsizetype now = done;
        if (!QTest::qWaitFor([&] { return (now = settled()) > done; }, kStartMs))
            return false;
        done = now;
    }
    return true;
}

QString TestHandOver::crowdLeft(const std::vector<Copy*>& crowd)
{
    QString left;
    for (size_t i = 0; i < crowd.size(); ++i) {
        const Copy& copy = *crowd[i];
        if (copy.process->state() == QProcess::NotRunning || !lines(copy).isEmpty())
            continue;
        const qint64 pid = copy.process->processId();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
        const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll().simplified() : QByteArray();
        const QByteArray waits = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
        QFile errors(copy.log + QStringLiteral(".err"));
        const QByteArray written = errors.open(QIODevice::ReadOnly) ? errors.readAll().right(500) : QByteArray();
        left += QStringLiteral("\nstart %1 pid %2: %3 | waits in %4 | %5")
                    .arg(i)
                    .arg(pid)
                    .arg(QString::fromLatin1(state.mid(state.lastIndexOf(')') + 2, 1)), QString::fromLatin1(waits),
                         QString::fromUtf8(written));
    }
    return left;
}

void TestHandOver::verifyEveryAddressOpenedOnce(const Copy& window, const std::vector<Copy*>& crowd,
                                                const QStringList& addresses)
{
    QCOMPARE(qsizetype(crowd.size()), addresses.size());
    // Every request that reached the window before this one has been dealt with.
    QVERIFY(ping());
    QStringList opened;
    int ownWindows = 0;
    bool leftUnanswered = false;
    bool afterAnother = false;
    const QRegularExpression gaveUp(QStringLiteral("^on its own after (\\d+) ms$"));
    for (size_t i = 0; i < crowd.size(); ++i) {
        const Copy& copy = *crowd[i];
        if (copy.process->state() == QProcess::NotRunning) {
            // Handed over: it made no frame and ended as a start does.
            QVERIFY2(lines(copy).isEmpty(), qPrintable(lines(copy).join(u'|') + ending(copy)));
            QVERIFY2(copy.process->exitStatus() == QProcess::NormalExit && copy.process->exitCode() == 0,
                     qPrintable(ending(copy)));
            continue;
        }
        // Its own window, only once its whole wait for the answer (or for a turn) went by, or
        // once the start before it got no answer.
        QVERIFY(waitForLine(copy, QStringLiteral("frame listening 0")));
        const QStringList told = lines(copy);
        QCOMPARE(told.size(), 2);
        const QRegularExpressionMatch match = gaveUp.match(told.first());
        if (match.hasMatch()) {
            QVERIFY2(match.captured(1).toLongLong() >= handover::kAnswerWaitMs, qPrintable(told.first()));
            leftUnanswered = true;
        } else {
            QCOMPARE(told.first(), QStringLiteral("on its own: the start before got no answer"));
            afterAnother = true;
        }
        opened << addresses[qsizetype(i)];
        ++ownWindows;
    }
    QVERIFY2(leftUnanswered || !afterAnother, "a start went on on its own after an answer nobody waited for");
    const QRegularExpression newTab(QStringLiteral("^opened 1 tabs (\\d+) -> (\\d+)$"));
    int openings = 0;
    for (const QString& line : lines(window)) {
        if (line.startsWith(QLatin1String("opened "))) {
            const QRegularExpressionMatch match = newTab.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(2).toInt(), match.captured(1).toInt() + 1);
            ++openings;
        } else if (line.startsWith(QLatin1String("address "))) {
            opened << line.mid(8);
        }
    }
    QCOMPARE(openings, addresses.size() - ownWindows);
    opened.sort();
    QStringList expected = addresses;
    expected.sort();
    QCOMPARE(opened, expected);
    if (ownWindows > 0)
        qInfo("%d of %lld starts made a window of their own", ownWindows, qlonglong(crowd.size()));
}

QStringList TestHandOver::lines(const Copy& copy)
{
    QFile log(copy.log);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString TestHandOver::ending(const Copy& copy)
{
    QFile errors(copy.log + QStringLiteral(".err"));
    const QByteArray written = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
    return QStringLiteral("\n%1 %2, error output:\n%3")
        .arg(copy.process->exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                 : QStringLiteral("crash, exit code"))
        .arg(copy.process->exitCode())
        .arg(QString::fromUtf8(written.left(3000)));
}

bool TestHandOver::waitForLine(const Copy& copy, const QString& line)
{
    return QTest::qWaitFor([&] { return lines(copy).contains(line); }, kStartMs);
}

bool TestHandOver::waitForSession(const QStringList& addresses)
{
    QString session;
    const bool held = QTest::qWaitFor([&] {
        session = orvtest::allStoredTabs();
        return std::all_of(addresses.begin(), addresses.end(),
                           [&](const QString& address) { return session.contains(address + QLatin1Char(';')); });
    }, kStartMs);
    if (!held)
        qWarning("session: %s", qPrintable(session));
    return held;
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

    QVERIFY(server.waitForRequestsFor(QStringLiteral("/handed-over"), 1, kStartMs));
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
    QVERIFY(first.process->waitForFinished(orvtest::kSlowWorkMs));

    Copy& next = start({server.url(QStringLiteral("/own")).toString()});
    QVERIFY(waitForLine(next, QStringLiteral("frame listening 1")));
    // It opened its own argument.
    QVERIFY(server.waitForRequestsFor(QStringLiteral("/own"), 1, kStartMs));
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
    // A copy that did not start has no id, and kill(0, ...) would stop this test's own group.
    QVERIFY(first.process->processId() > 0);
    QCOMPARE(::kill(pid_t(first.process->processId()), SIGSTOP), 0);

    // The second start gets no answer and goes on as a copy of its own.
    const QStringList arguments = withArgument ? QStringList{server.url(QStringLiteral("/own")).toString()} : QStringList();
    Copy& second = start(arguments);
    QVERIFY(waitForLine(second, QStringLiteral("frame listening 0")));
    if (withArgument)
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/own"), 1, kStartMs));

    QCOMPARE(::kill(pid_t(first.process->processId()), SIGCONT), 0);
    // Woken up, the first copy drops the request whose sender gave up: it neither opens the
    // argument a second time nor comes to the front over the second window.
    QVERIFY(ping());
    QCOMPARE(lines(first), QStringList{QStringLiteral("frame listening 1")});
    if (withArgument)
        QCOMPARE(server.requestsFor(QStringLiteral("/own")).size(), 1);
    QCOMPARE(first.process->state(), QProcess::Running);
    QCOMPARE(second.process->state(), QProcess::Running);
}

void TestHandOver::crowdOfStartsEndsInTheOneWindow()
{
    // As a file manager opening many files at once.
    constexpr int kStarts = 50;
    orvtest::HttpServer server;
    writeSettings(1, 1);
    Copy& first = startFirst();
    QStringList addresses;
    std::vector<Copy*> crowd;
    for (int i = 0; i < kStarts; ++i) {
        const QString path = QStringLiteral("/crowd/%1").arg(i);
        server.addPage(path, "<html><body>crowd</body></html>");
        addresses << server.url(path).toString();
    }
    {
        BusyWindow busy(first.process->processId());
        for (const QString& address : addresses)
            crowd.push_back(&start({address}));
        // Each either ends or makes a window of its own.
        QVERIFY2(waitWhileTheCrowdMoves(crowd), qPrintable(crowdLeft(crowd)));
    }
    verifyEveryAddressOpenedOnce(first, crowd, addresses);
    if (QTest::currentTestFailed())
        return;
    // Each handed over address opened in a new tab of the first window, and comes from the server.
    for (const QString& address : addresses)
        QVERIFY(server.waitForRequestsFor(QUrl(address).path(), 1, kStartMs));
    QCOMPARE(first.process->state(), QProcess::Running);
}

// A named pipe in a shortcut's place (nothing ever writes to it) is refused at once: the window
// never hangs in its read, the start ends there without a window of its own, and the window goes
// on answering.
void TestHandOver::pipeInPlaceOfAShortcutIsRefusedAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString shortcut = folder.filePath(QStringLiteral("Slow.url"));
    QCOMPARE(::mkfifo(QFile::encodeName(shortcut).constData(), 0600), 0);

    writeSettings(1, 1);
    Copy& first = startFirst();
    Copy& second = start({QStringLiteral("Slow.url")}, folder.path());
    QVERIFY(QTest::qWaitFor([&] { return second.process->state() == QProcess::NotRunning; }, kStartMs));
    QVERIFY2(lines(second).isEmpty(), qPrintable(lines(second).join(u'|') + ending(second)));
    QVERIFY2(second.process->exitStatus() == QProcess::NormalExit && second.process->exitCode() == 0,
             qPrintable(ending(second)));
    QVERIFY(ping());
    QCOMPARE(first.process->state(), QProcess::Running);
}

void TestHandOver::idleConnectionsDoNotExhaustTheWindow()
{
    // Far fewer descriptors than peers: a window that kept every connection open would run out.
    constexpr int kDescriptorLimit = 1024;
    constexpr int kIdle = 2 * kDescriptorLimit;
    rlimit own{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
    if (own.rlim_cur < rlim_t(kIdle + 256)) {
        own.rlim_cur = std::min<rlim_t>(own.rlim_max, kIdle + 256);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &own) == 0);
    }
    QVERIFY2(own.rlim_cur >= rlim_t(kIdle + 256), "this test needs more open files than the system allows");

    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/through"), "<html><body>through</body></html>");
    writeSettings(1, 1);
    Copy& first = startFirst(kDescriptorLimit);
    const qint64 pid = first.process->processId();

    // Each sends the first bytes of a request and nothing more.
    std::vector<orvtest::LocalSocketPeer> idle(kIdle);
    const QString socketPath = orv::os::localMessageSocketPath(kWindowClass);
    for (orvtest::LocalSocketPeer& peer : idle) {
        QVERIFY(peer.connectTo(socketPath));
        QVERIFY(peer.send(QByteArray("\x0a\x04\0", 3)));
    }

    // A start while they are all open still reaches the window.
    const QString address = server.url(QStringLiteral("/through")).toString();
    Copy& next = start({address});
    QVERIFY(next.process->waitForFinished(kStartMs));
    QCOMPARE(next.process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(lines(next).isEmpty(), qPrintable(lines(next).join(u'|')));
    QVERIFY(waitForLine(first, QStringLiteral("address ") + address));
    QVERIFY(waitForLine(first, QStringLiteral("raised")));
    QVERIFY(server.waitForRequestsFor(QStringLiteral("/through"), 1, kStartMs));

    // The window closes them all in time and keeps running with room to spare.
    const QDeadlineTimer deadline(kStartMs);
    for (orvtest::LocalSocketPeer& peer : idle)
        QVERIFY(peer.waitForClose(deadline));
    QVERIFY(ping());
    QCOMPARE(first.process->state(), QProcess::Running);
    const int descriptors = orvtest::openDescriptors(pid);
    QVERIFY2(descriptors > 0 && descriptors < kDescriptorLimit / 2, qPrintable(QString::number(descriptors)));
}

void TestHandOver::coldCrowdGivesOneWindowWithEveryAddress()
{
    // Many copies started at the same moment with none running (a file manager opening many
    // files): the first one's window opens every address, each in a tab of its own; only a start
    // it leaves unanswered past the start's wait opens its address in a window of its own.
    constexpr int kStarts = 40;
    orvtest::HttpServer server;
    writeSettings(1, 1);
    QStringList addresses;
    for (int i = 0; i < kStarts; ++i) {
        const QString path = QStringLiteral("/cold/%1").arg(i);
        server.addPage(path, "<html><body>cold</body></html>");
        addresses << server.url(path).toString();
    }
    std::vector<Copy*> copies;
    for (const QString& address : addresses)
        copies.push_back(&start({address}));

    // One makes the window and opens its own address; every other one hands its address over and
    // ends (or, left unanswered, opens it in a window of its own).
    QVERIFY2(waitWhileTheCrowdMoves(copies), qPrintable(crowdLeft(copies)));
    qsizetype firstIndex = -1;
    for (size_t i = 0; i < copies.size(); ++i) {
        if (lines(*copies[i]).contains(QStringLiteral("frame listening 1"))) {
            QCOMPARE(firstIndex, qsizetype(-1));
            firstIndex = qsizetype(i);
        }
    }
    QVERIFY(firstIndex >= 0);
    Copy* first = copies[size_t(firstIndex)];
    QVERIFY(server.waitForRequestsFor(QUrl(addresses[firstIndex]).path(), 1, kStartMs));
    std::vector<Copy*> others = copies;
    others.erase(others.begin() + firstIndex);
    QStringList handed = addresses;
    handed.removeAt(firstIndex);
    verifyEveryAddressOpenedOnce(*first, others, handed);
    if (QTest::currentTestFailed())
        return;
    for (const QString& address : addresses)
        QVERIFY(server.waitForRequestsFor(QUrl(address).path(), 1, kStartMs));

    // The window's session holds every address it opened.
    QStringList inWindow{addresses[firstIndex]};
    for (const QString& line : lines(*first)) {
        if (line.startsWith(QLatin1String("address ")))
            inWindow << line.mid(8);
    }
    QStringList missing;
    QVERIFY(QTest::qWaitFor([&] {
        const QString session = orvtest::allStoredTabs();
        missing.clear();
        for (const QString& address : std::as_const(inWindow)) {
            if (!session.contains(address + QLatin1Char(';')))
                missing << address;
        }
        return missing.isEmpty();
    }, kStartMs));
    QCOMPARE(first->process->state(), QProcess::Running);
}

void TestHandOver::fullRuntimeDiskGivesAWorkingSecondCopy()
{
    // The first copy's runtime folder is a small disk of its own, private to its processes.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("mount -t tmpfs -o size=64k none \"$0\""), runtime.path()});
    if (!probe.waitForFinished(orvtest::kSlowWorkMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no mount namespace here to make a full disk in");

    orvtest::HttpServer server;
    server.addPage(QStringLiteral("/own"), "<html><body>own</body></html>");
    writeSettings(1, 1);
    const QString script = QStringLiteral("mount -t tmpfs -o size=256k,mode=0700 none \"$0\" || exit 3\n"
                                          "XDG_RUNTIME_DIR=\"$0\" exec \"$@\"\n");
    Copy& first = start({}, QString(), 0, {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                                           QStringLiteral("-c"), script, runtime.path()});
    QVERIFY2(waitForLine(first, QStringLiteral("frame listening 1")), qPrintable(lines(first).join(u'|')));
    const QString pid = QString::number(first.process->processId());

    // The disk fills up to its last byte.
    QProcess fill;
    fill.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), pid, QStringLiteral("-m"), QStringLiteral("sh"),
                                           QStringLiteral("-c"), QStringLiteral("dd if=/dev/zero of=\"$0/fill\" bs=4k 2>/dev/null; df -k \"$0\""),
                                           runtime.path()});
    QVERIFY(fill.waitForFinished(orvtest::kSlowWorkMs));
    QVERIFY2(fill.readAllStandardOutput().contains(" 100% "), "the disk did not fill");

    // A second start cannot hand its address over: it opens it in a window of its own.
    const QString address = server.url(QStringLiteral("/own")).toString();
    Copy& second = start({address}, QString(), 0,
                         {QStringLiteral("nsenter"), QStringLiteral("-t"), pid, QStringLiteral("-m"), QStringLiteral("env"),
                          QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()});
    QVERIFY2(waitForLine(second, QStringLiteral("frame listening 0")), qPrintable(lines(second).join(u'|')));
    QVERIFY(server.waitForRequestsFor(QStringLiteral("/own"), 1, kStartMs));
    QCOMPARE(second.process->state(), QProcess::Running);
    QCOMPARE(first.process->state(), QProcess::Running);
    QVERIFY(!lines(first).join(u'|').contains(QLatin1String("address")));
}

void TestHandOver::killedWindowRestoresItsTabs()
{
    // The session of the last start is restored: whatever was open when the window was killed.
    orvtest::HttpServer server;
    writeSettings(1, 1, 2);
    Copy& first = startFirst();
    QStringList addresses;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/kept/%1").arg(i);
        server.addPage(path, "<html><body>kept</body></html>");
        addresses << server.url(path).toString();
        Copy& opener = start({addresses.last()});
        QVERIFY(opener.process->waitForFinished(kStartMs));
        QVERIFY(server.waitForRequestsFor(path, 1, kStartMs));
    }
    // Within a second the window writes its session as it stands.
    QString session;
    QVERIFY2(QTest::qWaitFor([&] {
        session = orvtest::allStoredTabs();
        return std::all_of(addresses.begin(), addresses.end(),
                           [&](const QString& address) { return session.contains(address + QLatin1Char(';')); });
    }, kStartMs), qPrintable(session));

    first.process->kill(); // no close, nothing saved at the end
    QVERIFY(first.process->waitForFinished(orvtest::kSlowWorkMs));

    Copy& next = start({});
    QVERIFY(waitForLine(next, QStringLiteral("frame listening 1")));
    for (int i = 0; i < 3; ++i)
        QVERIFY(server.waitForRequestsFor(QStringLiteral("/kept/%1").arg(i), 2, kStartMs));
    QCOMPARE(next.process->state(), QProcess::Running);
}

void TestHandOver::defaultBrowserQuestionHoldsNothing()
{
    // The desktop names another default browser, so every start asks; nobody answers here.
    QTemporaryDir desktop;
    QVERIFY(desktop.isValid());
    QFile tool(desktop.filePath(QStringLiteral("xdg-settings")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\ncase \"$1\" in check) echo no ;; esac\nexit 0\n");
    tool.close();
    QVERIFY(tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const orvtest::ScopedEnv path("PATH", QFile::encodeName(desktop.path()) + ':' + qgetenv("PATH"));

    orvtest::HttpServer server;
    writeSettings(1, 1);
    Copy& first = startFirst();
    // Addresses handed over while the question is open load and are kept in the session.
    QStringList addresses;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/behind/%1").arg(i);
        server.addPage(path, "<html><body>behind the question</body></html>");
        addresses << server.url(path).toString();
        Copy& opener = start({addresses.last()});
        QVERIFY(opener.process->waitForFinished(kStartMs));
        QVERIFY2(lines(opener).isEmpty(), qPrintable(lines(opener).join(u'|')));
        QVERIFY(server.waitForRequestsFor(path, 1, kStartMs));
    }
    QVERIFY(waitForSession(addresses));

    // A logout ends the window through its close, question and all.
    QCOMPARE(::kill(pid_t(first.process->processId()), SIGTERM), 0);
    QVERIFY(first.process->waitForFinished(kStartMs));
    QCOMPARE(first.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process->exitCode(), 0);
    QVERIFY(waitForSession(addresses));
}

void TestHandOver::eachProfileKeepsItsOwnWindow()
{
    // One user runs two profiles on one display: a start reaches the window of its own profile
    // only, never the other profile's tabs.
    orvtest::HttpServer server;
    for (const char* path : {"/mine", "/theirs", "/theirs-again"})
        server.addPage(QLatin1String(path), "<html><body>profile</body></html>");
    const QString mine = server.url(QStringLiteral("/mine")).toString();
    const QString theirs = server.url(QStringLiteral("/theirs")).toString();
    const QString theirsAgain = server.url(QStringLiteral("/theirs-again")).toString();

    OtherProfile other;
    QVERIFY(other.isValid());
    QVERIFY(orvtest::PlaceSupportFiles(other.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Orvella")));
    QVERIFY(other.as([] {
        writeSettings(1, 1);
        return !QTest::currentTestFailed();
    }));
    writeSettings(1, 1);

    Copy& first = startFirst();
    Copy& second = start({theirs}, QString(), 0, {}, other.environment());
    // A window of its own, its address opened there.
    QVERIFY(QTest::qWaitFor([&] { return !lines(second).isEmpty() || second.process->state() == QProcess::NotRunning; },
                            kStartMs));
    QCOMPARE(lines(second), QStringList{QStringLiteral("frame listening 1")});
    QVERIFY(server.waitForRequestsFor(QStringLiteral("/theirs"), 1, kStartMs));
    QVERIFY(other.as([] { return ping(); }));
    QVERIFY(ping());
    QCOMPARE(lines(first), QStringList{QStringLiteral("frame listening 1")});

    // Later starts of each profile hand over to the window of that profile.
    Copy& mineStart = start({mine});
    QVERIFY(mineStart.process->waitForFinished(kStartMs));
    QCOMPARE(mineStart.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mineStart.process->exitCode(), 0);
    QVERIFY2(lines(mineStart).isEmpty(), qPrintable(lines(mineStart).join(u'|')));
    QVERIFY(waitForLine(first, QStringLiteral("address ") + mine));

    Copy& theirsStart = start({theirsAgain}, QString(), 0, {}, other.environment());
    QVERIFY(theirsStart.process->waitForFinished(kStartMs));
    QCOMPARE(theirsStart.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(theirsStart.process->exitCode(), 0);
    QVERIFY2(lines(theirsStart).isEmpty(), qPrintable(lines(theirsStart).join(u'|')));
    QVERIFY(waitForLine(second, QStringLiteral("address ") + theirsAgain));
    QVERIFY(server.waitForRequestsFor(QStringLiteral("/theirs-again"), 1, kStartMs));

    QVERIFY(!lines(first).join(u'|').contains(QLatin1String("/theirs")));
    QVERIFY(!lines(second).join(u'|').contains(mine));
    QCOMPARE(first.process->state(), QProcess::Running);
    QCOMPARE(second.process->state(), QProcess::Running);
}

ORV_TEST_MAIN(TestHandOver)
#include "tst_handover.moc"
