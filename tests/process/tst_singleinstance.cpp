#include "settings/FrameSettings.h"
#include "frame/HandOverListener.h"
#include "frame/MainFrameIds.h"
#include "process/SingleInstance.h"

#include "TestEnvironment.h"

#include "platform/framework/WinApp.h"
#include "platform/os/LocalMessageChannel.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/SharedMemoryBlock.h"

#include <QtTest>

#include <QLocalServer>
#include <QMutex>
#include <QSemaphore>
#include <QWidget>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A running copy's channel on its own thread (the starting copy blocks while it waits): it
// records each request with the text of the shared block at that moment.
class RunningCopy : public QThread
{
public:
    struct Request
    {
        UINT message;
        QString text;
    };

    // Each hand-over takes this long, as opening a tab does in a real frame.
    explicit RunningCopy(int workMs = 0)
        : m_workMs(workMs)
    {
    }

    ~RunningCopy() override
    {
        quit();
        wait();
    }

    bool startListening()
    {
        start();
        m_ready.acquire();
        return m_listening;
    }

    // As a window that restarts the program: at its first request it stops listening, unanswered.
    void closeAtFirstRequest() { m_closeAtFirst = true; }

    // As a first copy still starting: it listens only after this long.
    void startListeningAfter(int delayMs)
    {
        m_delayMs = delayMs;
        start();
    }

    QList<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

protected:
    void run() override
    {
        orv::os::LocalMessageServer server;
        server.setHandler([this, &server](UINT message, WPARAM, const QByteArray&) -> LRESULT {
            if (m_closeAtFirst) {
                server.close();
                return 0;
            }
            QString text;
            orv::os::SharedMemoryBlock block(handover::kSharedBlockName);
            if (block.open())
                text = handover::ReadHandOverBlock(block.constData(), block.size());
            if (message == handover::UM_OPEN_FORWARDED && m_workMs > 0)
                QThread::msleep(m_workMs);
            QMutexLocker lock(&m_mutex);
            m_requests.append({message, text});
            return 1;
        });
        if (m_delayMs > 0)
            QThread::msleep(m_delayMs);
        m_listening = server.listen(handover::kMainWindowClass);
        m_ready.release();
        exec();
    }

private:
    const int m_workMs;
    bool m_closeAtFirst = false;
    int m_delayMs = 0;
    QSemaphore m_ready;
    bool m_listening = false;
    mutable QMutex m_mutex;
    QList<Request> m_requests;
};

CCommandLineInfo openCommand(const QString& argument)
{
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = argument;
    return info;
}

// Hand-overs of a crowd of starts, each on its own thread: the named objects of one process
// conflict as those of two do.
class Crowd
{
public:
    explicit Crowd(const QStringList& arguments)
        : m_results(arguments.size())
    {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            m_threads.emplace_back(QThread::create([this, i, argument = arguments[i]] {
                m_results[i] = handover::HandOverArgument(argument);
            }));
        }
        for (auto& thread : m_threads)
            thread->start();
    }
    ~Crowd() { wait(0); }

    // Waits, running this thread's events, until every start has its result.
    bool wait(int timeoutMs)
    {
        return QTest::qWaitFor([this] {
            return std::all_of(m_threads.begin(), m_threads.end(), [](const auto& t) { return t->wait(0); });
        }, timeoutMs);
    }
    QList<handover::HandOverResult> results() const { return m_results; }

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    QList<handover::HandOverResult> m_results;
};

} // namespace

// The starting copy's side of the hand-over and the format of the shared block.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blockRoundTrip_data();
    void blockRoundTrip();
    void blockRefusesTooLongArgument();
    void blockOverwritesOlderLongerText();
    void readStopsAtTheLimitWithoutZero();
    void readStaysInsideASmallBlock();

    void argumentToHandOver_data();
    void argumentToHandOver();

    void firstCopyGoesOn();
    void oneInstanceOffGoesOn();
    void firstCopyStillStartingIsWaitedFor();
    void firstCopyGoneBeforeListeningLeavesTheStartFirst();
    void windowThatStopsListeningLeavesTheStartToTheNext_data();
    void windowThatStopsListeningLeavesTheStartToTheNext();
    void argumentIsHandedOver_data();
    void argumentIsHandedOver();
    void tooLongArgumentStartsOnItsOwn();
    void withoutArgumentOnlyRaises();
    void silentWindowDoesNotStopTheStart();
    void crowdOfStartsTakesTurns();
    void unansweredTurnEndsTheWaitOfTheOthers();
    void stuckTurnEndsTheWait();
    void restoreKeepsTheStateBeforeMinimising_data();
    void restoreKeepsTheStateBeforeMinimising();

private:
    std::unique_ptr<orv::os::NamedSemaphore> m_otherCopy;
};

void TestSingleInstance::init()
{
    g_Settings.OneInstance = 1;
    // Another copy holds the semaphore.
    m_otherCopy = std::make_unique<orv::os::NamedSemaphore>(handover::kSemaphoreName);
    QVERIFY(m_otherCopy->create());
}

void TestSingleInstance::cleanup()
{
    m_otherCopy.reset();
    g_Settings.OneInstance = 0;
}

void TestSingleInstance::blockRoundTrip_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("address") << QStringLiteral("http://127.0.0.1/a b?c=d");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("/home/u/Überblick/日本語 ☃ \U0001F600.URL");
    QTest::newRow("longest") << QString(handover::kMaxArgumentLength, QLatin1Char('x'));
    QTest::newRow("longest, ending in a surrogate pair")
        << QString(handover::kMaxArgumentLength - 2, QLatin1Char('y')) + QStringLiteral("\U0001F600");
}

void TestSingleInstance::blockRoundTrip()
{
    QFETCH(QString, argument);
    QByteArray block(handover::kSharedBlockSize, '\x7f');
    QVERIFY(handover::WriteHandOverBlock(block.data(), block.size(), argument));
    QCOMPARE(handover::ReadHandOverBlock(block.constData(), block.size()), argument);
    // UTF-16 in the machine's order, a zero character after the text, zero bytes to the end.
    const qsizetype textBytes = argument.size() * 2;
    QCOMPARE(block.left(textBytes), QByteArray(reinterpret_cast<const char*>(argument.utf16()), textBytes));
    QCOMPARE(block.mid(textBytes), QByteArray(block.size() - textBytes, '\0'));
}

void TestSingleInstance::blockRefusesTooLongArgument()
{
    QByteArray block(handover::kSharedBlockSize, '\x7f');
    const QByteArray before = block;
    QVERIFY(!handover::WriteHandOverBlock(block.data(), block.size(),
                                          QString(handover::kMaxArgumentLength + 1, QLatin1Char('x'))));
    QCOMPARE(block, before);
    // A smaller block than the format's holds only what fits with its zero.
    QByteArray small(8, '\0');
    QVERIFY(!handover::WriteHandOverBlock(small.data(), small.size(), QStringLiteral("abcd")));
    QVERIFY(handover::WriteHandOverBlock(small.data(), small.size(), QStringLiteral("abc")));
    QCOMPARE(handover::ReadHandOverBlock(small.constData(), small.size()), QStringLiteral("abc"));
}

void TestSingleInstance::blockOverwritesOlderLongerText()
{
    QByteArray block(handover::kSharedBlockSize, '\0');
    QVERIFY(handover::WriteHandOverBlock(block.data(), block.size(), QStringLiteral("http://a.example/long/address")));
    QVERIFY(handover::WriteHandOverBlock(block.data(), block.size(), QStringLiteral("b")));
    QCOMPARE(handover::ReadHandOverBlock(block.constData(), block.size()), QStringLiteral("b"));
    QCOMPARE(block.mid(2), QByteArray(block.size() - 2, '\0'));
}

void TestSingleInstance::readStopsAtTheLimitWithoutZero()
{
    // A block full of text and no zero anywhere.
    QString full(handover::kSharedBlockSize / 2, QLatin1Char('z'));
    QByteArray block(reinterpret_cast<const char*>(full.utf16()), handover::kSharedBlockSize);
    const QString text = handover::ReadHandOverBlock(block.constData(), block.size());
    QCOMPARE(text.size(), handover::kMaxArgumentLength);
    QCOMPARE(text, QString(handover::kMaxArgumentLength, QLatin1Char('z')));
}

void TestSingleInstance::readStaysInsideASmallBlock()
{
    // Five bytes: two whole characters, no zero; the odd byte is never read as half a character.
    const QByteArray block("a\0b\0c", 5);
    QCOMPARE(handover::ReadHandOverBlock(block.constData(), block.size()), QStringLiteral("ab"));
    QCOMPARE(handover::ReadHandOverBlock(nullptr, 100), QString());
}

void TestSingleInstance::argumentToHandOver_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative file") << "Link.URL" << "/work/here/Link.URL";
    QTest::newRow("relative with dots") << "./sub/../Page.htm" << "/work/here/Page.htm";
    QTest::newRow("relative with a colon") << "notes: one.txt" << "/work/here/notes: one.txt";
    QTest::newRow("absolute file") << "/tmp/a/../b.url" << "/tmp/a/../b.url";
    QTest::newRow("address") << "http://example.com/a/../b" << "http://example.com/a/../b";
    QTest::newRow("file address") << "file:///tmp/x.htm" << "file:///tmp/x.htm";
    QTest::newRow("non-ASCII") << "Überblick/日本語.url" << "/work/here/Überblick/日本語.url";
}

void TestSingleInstance::argumentToHandOver()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(handover::ArgumentToHandOver(argument, QStringLiteral("/work/here")), expected);
}

void TestSingleInstance::firstCopyGoesOn()
{
    m_otherCopy.reset();
    RunningCopy running;
    QVERIFY(running.startListening());
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(QStringLiteral("http://a/"))), TRUE);
    QVERIFY(running.requests().isEmpty());
}

void TestSingleInstance::oneInstanceOffGoesOn()
{
    g_Settings.OneInstance = 0;
    RunningCopy running;
    QVERIFY(running.startListening());
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(QStringLiteral("http://a/"))), TRUE);
    QVERIFY(running.requests().isEmpty());
}

void TestSingleInstance::firstCopyStillStartingIsWaitedFor()
{
    // Many copies started at the same moment: the first holds the semaphore and listens only
    // once its frame is made; the others hand over to it rather than start on their own.
    RunningCopy running;
    running.startListeningAfter(1500);
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(QStringLiteral("http://a/"))), FALSE);
    const auto requests = running.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].message, handover::UM_OPEN_FORWARDED);
    QCOMPARE(requests[0].text, QStringLiteral("http://a/"));
}

void TestSingleInstance::firstCopyGoneBeforeListeningLeavesTheStartFirst()
{
    // The first copy dies before its frame listens: the waiting start becomes the first copy and
    // keeps the semaphore for the next ones.
    std::unique_ptr<QThread> dies(QThread::create([this] {
        QThread::msleep(800);
        m_otherCopy.reset();
    }));
    dies->start();
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(QStringLiteral("http://a/"))), TRUE);
    QVERIFY(dies->wait(orvtest::kSlowWorkMs));
    orv::os::NamedSemaphore next(handover::kSemaphoreName);
    QVERIFY(next.create());
    QVERIFY(next.alreadyExisted());
}

void TestSingleInstance::windowThatStopsListeningLeavesTheStartToTheNext_data()
{
    QTest::addColumn<bool>("withArgument");
    QTest::newRow("address") << true;
    QTest::newRow("no argument") << false;
}

void TestSingleInstance::windowThatStopsListeningLeavesTheStartToTheNext()
{
    // The window stops listening with the start's request unanswered, as one that restarts the
    // program does; the copy that waited for its channel takes the start over.
    QFETCH(bool, withArgument);
    RunningCopy closing;
    closing.closeAtFirstRequest();
    QVERIFY(closing.startListening());
    RunningCopy next;
    QVERIFY(!next.startListening());
    const CCommandLineInfo command = withArgument ? openCommand(QStringLiteral("http://a/")) : CCommandLineInfo();
    QCOMPARE(CheckSingleInstance(nullptr, command), FALSE);
    const auto requests = next.requests();
    QCOMPARE(requests.size(), withArgument ? 2 : 1);
    if (withArgument) {
        QCOMPARE(requests[0].message, handover::UM_OPEN_FORWARDED);
        QCOMPARE(requests[0].text, QStringLiteral("http://a/"));
    }
    QCOMPARE(requests.last().message, handover::kRestoreAndRaiseRequest);
    QVERIFY(closing.requests().isEmpty());
    // The turn it lost to the closed window holds up no later start.
    QVERIFY(orv::os::NamedMutex(handover::kMutexName).tryLock());
}

void TestSingleInstance::argumentIsHandedOver_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address") << "http://127.0.0.1:8/x?y=z" << "http://127.0.0.1:8/x?y=z";
    QTest::newRow("relative shortcut") << "Link.URL" << QDir::current().absoluteFilePath(QStringLiteral("Link.URL"));
    QTest::newRow("non-ASCII path") << "/tmp/Überblick/日本語 \U0001F600.htm" << "/tmp/Überblick/日本語 \U0001F600.htm";
    const QString longest = QStringLiteral("http://h/") + QString(handover::kMaxArgumentLength - 9, QLatin1Char('p'));
    QTest::newRow("2559 characters") << longest << longest;
}

void TestSingleInstance::argumentIsHandedOver()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    RunningCopy running;
    QVERIFY(running.startListening());
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(argument)), FALSE);
    const auto requests = running.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].message, handover::UM_OPEN_FORWARDED);
    QCOMPARE(requests[0].text, expected);
    QCOMPARE(requests[1].message, handover::kRestoreAndRaiseRequest);
    // The block went with the hand-over.
    QVERIFY(!orv::os::SharedMemoryBlock(handover::kSharedBlockName).open());
}

void TestSingleInstance::tooLongArgumentStartsOnItsOwn()
{
    RunningCopy running;
    QVERIFY(running.startListening());
    const QString tooLong = QStringLiteral("http://h/") + QString(handover::kMaxArgumentLength - 8, QLatin1Char('p'));
    QCOMPARE(tooLong.size(), handover::kMaxArgumentLength + 1);
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(tooLong)), TRUE);
    QVERIFY(running.requests().isEmpty());
    // A relative path that only the absolute form makes too long is not cut either.
    const QString relative(handover::kMaxArgumentLength - 1, QLatin1Char('r'));
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(relative)), TRUE);
    QVERIFY(running.requests().isEmpty());
}

void TestSingleInstance::withoutArgumentOnlyRaises()
{
    RunningCopy running;
    QVERIFY(running.startListening());
    CCommandLineInfo noArgument;
    QCOMPARE(CheckSingleInstance(nullptr, noArgument), FALSE);
    const auto requests = running.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].message, handover::kRestoreAndRaiseRequest);
}

void TestSingleInstance::silentWindowDoesNotStopTheStart()
{
    // A window that takes the connection and never answers (its copy hangs).
    QLocalServer silent;
    QVERIFY(silent.listen(orv::os::localMessageSocketPath(handover::kMainWindowClass)));
    QCOMPARE(CheckSingleInstance(nullptr, openCommand(QStringLiteral("http://a/"))), TRUE);
    // This copy goes on, so it keeps neither the mutex nor the block from later starts.
    orv::os::NamedMutex mutex(handover::kMutexName);
    QVERIFY(mutex.tryLock());
    QVERIFY(!orv::os::SharedMemoryBlock(handover::kSharedBlockName).open());
}

void TestSingleInstance::crowdOfStartsTakesTurns()
{
    // Together they take far longer than any one wait of a start.
    constexpr int kStarts = 24;
    RunningCopy running(400);
    QVERIFY(running.startListening());
    QStringList arguments;
    for (int i = 0; i < kStarts; ++i)
        arguments << QStringLiteral("http://127.0.0.1/crowd/%1").arg(i);
    Crowd crowd(arguments);
    QVERIFY(crowd.wait(kStarts * handover::kTurnWaitMs));
    QCOMPARE(crowd.results(), QList<handover::HandOverResult>(kStarts, handover::HandOverResult::Done));
    // Each read its own argument from the block: none lost, none read twice.
    QStringList received;
    for (const RunningCopy::Request& request : running.requests())
        received << request.text;
    received.sort();
    arguments.sort();
    QCOMPARE(received, arguments);
    QVERIFY(!orv::os::SharedMemoryBlock(handover::kSharedBlockName).open());
    QVERIFY(orv::os::NamedMutex(handover::kMutexName).tryLock());
}

void TestSingleInstance::unansweredTurnEndsTheWaitOfTheOthers()
{
    // A window that takes each connection and never answers.
    QLocalServer silent;
    QVERIFY(silent.listen(orv::os::localMessageSocketPath(handover::kMainWindowClass)));
    QSignalSpy connections(&silent, &QLocalServer::newConnection);
    Crowd crowd({QStringLiteral("http://a/"), QStringLiteral("http://b/"), QStringLiteral("http://c/")});
    QVERIFY(crowd.wait(3 * handover::kTurnWaitMs));
    QCOMPARE(crowd.results(), QList<handover::HandOverResult>(3, handover::HandOverResult::NoAnswer));
    // Only the first asked and waited; the others took its answer (none) as theirs.
    QCOMPARE(connections.size(), 1);
}

void TestSingleInstance::stuckTurnEndsTheWait()
{
    RunningCopy running;
    QVERIFY(running.startListening());
    // Another start holds the mutex and never moves on (it was stopped).
    orv::os::NamedMutex stuck(handover::kMutexName);
    QVERIFY(stuck.tryLock());
    Crowd crowd({QStringLiteral("http://a/")});
    QVERIFY(crowd.wait(3 * handover::kTurnWaitMs));
    QCOMPARE(crowd.results(), QList<handover::HandOverResult>{handover::HandOverResult::Busy});
    QVERIFY(running.requests().isEmpty());
}

void TestSingleInstance::restoreKeepsTheStateBeforeMinimising_data()
{
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<Qt::WindowStates>("after");
    QTest::newRow("normal") << Qt::WindowStates(Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("maximised") << (Qt::WindowMinimized | Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("not minimised") << Qt::WindowStates(Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
}

void TestSingleInstance::restoreKeepsTheStateBeforeMinimising()
{
    QFETCH(Qt::WindowStates, before);
    QFETCH(Qt::WindowStates, after);
    QWidget window;
    window.show();
    window.setWindowState(before);
    RestoreAndRaiseWindow(&window);
    QCOMPARE(window.windowState() & ~Qt::WindowActive, after);
    QVERIFY(window.isVisible());
}

ORV_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
