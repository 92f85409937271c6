/*
 * Tests the cross-process named objects: NamedSemaphore, NamedMutex, SharedMemoryBlock and the
 * local message channel (LocalMessageServer and sendLocalMessage). Most tests start the helper
 * program through ostest::Helper in a role chosen by its first argument and read its one-line
 * reply, so that a second process holds or creates the object. Names come from ostest::uniqueName,
 * so tests do not meet each other's objects. The checks cover which process sees itself as first,
 * cleanup after a killed holder, separation by display and profile, handing the class to a waiting
 * server, timeouts on silent or stopped peers, the connection cap and the socket's permissions.
 */
#include "platform/os/LocalMessageChannel.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/NamedSemaphore.h"
#include "platform/os/SharedMemoryBlock.h"

#include "LocalSocketPeer.h"
#include "OsTestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QtTest>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <signal.h>

using namespace orv::os;


class TestNamedObjects : public QObject
{
    Q_OBJECT
private slots:
    void semaphoreReportsAnotherHolder()
    {
        const QString name = ostest::uniqueName("Orvella");
        ostest::Helper holder;
        // The helper reports "created" when it made the semaphore, or "existed" when one was
        // already there, and then keeps holding it.
        QCOMPARE(holder.startHelper({"semaphore", name}), QByteArray("created"));
        NamedSemaphore mine(name);
        QVERIFY(mine.create());
        QVERIFY(mine.alreadyExisted());
        // Another process sees the semaphore as long as this one holds it.
        holder.kill();
        ostest::Helper second;
        QCOMPARE(second.startHelper({"semaphore", name}), QByteArray("existed"));
    }

    // The killed holder leaves files behind, and create must not count those as an existing
    // semaphore.
    void semaphoreOfAKilledHolderIsGone()
    {
        const QString name = ostest::uniqueName("Orvella");
        {
            ostest::Helper holder;
            QCOMPARE(holder.startHelper({"semaphore", name}), QByteArray("created"));
            holder.kill(); // the object's files stay behind
        }
        NamedSemaphore mine(name);
        QVERIFY(mine.create());
        QVERIFY(!mine.alreadyExisted());
        // A second object in the same process does count as existing.
        NamedSemaphore again(name);
        QVERIFY(again.create());
        QVERIFY(again.alreadyExisted());
        mine.close();
        again.close();
        // Once both handles are closed, a new create is first again.
        NamedSemaphore afterClose(name);
        QVERIFY(afterClose.create());
        QVERIFY(!afterClose.alreadyExisted());
    }

    void copiesStartingTogetherSeeExactlyOneFirst()
    {
        const QString name = ostest::uniqueName("Orvella");
        // Six copies start at once, and exactly one of them may report "created".
        constexpr int kCopies = 6;
        QProcess copies[kCopies];
        for (QProcess& copy : copies)
            copy.start(ostest::helperPath(), {"semaphore", name});
        int created = 0;
        for (QProcess& copy : copies) {
            while (!copy.canReadLine())
                QVERIFY(copy.waitForReadyRead(orvtest::kSlowWorkMs));
            if (copy.readLine().trimmed() == "created")
                ++created;
        }
        QCOMPARE(created, 1);
        for (QProcess& copy : copies) {
            copy.kill();
            copy.waitForFinished();
        }
    }

    // Two sessions of one user share the runtime folder: a copy meets the named objects of
    // another only on the same display with the same data and config folders.
    void objectsAreApartForEachDisplayAndProfile_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("seen");
        // "seen" is what the third process must report. ":91.0" names a screen of display ":91",
        // so it still counts as the same display.
        QTest::newRow("same display and profile") << QString() << QString() << QByteArray("existed");
        QTest::newRow("same display, screen named") << "DISPLAY" << ":91.0" << QByteArray("existed");
        QTest::newRow("another X display") << "DISPLAY" << ":92" << QByteArray("created");
        QTest::newRow("a Wayland display") << "QT_QPA_PLATFORM" << "wayland" << QByteArray("created");
        QTest::newRow("no display") << "QT_QPA_PLATFORM" << "offscreen" << QByteArray("created");
        QTest::newRow("another data folder") << "XDG_DATA_HOME" << "/other/data" << QByteArray("created");
        QTest::newRow("another config folder") << "XDG_CONFIG_HOME" << "/other/config" << QByteArray("created");
    }

    void objectsAreApartForEachDisplayAndProfile()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QByteArray, seen);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The base environment pins the X11 platform on display ":91", with a Wayland display name
        // also set, so the holder and the server share one display and profile.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":91"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-91"));
        const QString name = ostest::uniqueName("Orvella");
        const QString className = ostest::uniqueName("OrvellaMainWindow");
        ostest::Helper holder;
        holder.process().setProcessEnvironment(env);
        QCOMPARE(holder.startHelper({"semaphore", name}), QByteArray("created"));
        ostest::Helper window;
        window.process().setProcessEnvironment(env);
        QCOMPARE(window.startHelper({"server", className}), QByteArray("listening"));

        // Only the third process and the sender get the changed variable.
        if (!variable.isEmpty())
            env.insert(variable, value);
        ostest::Helper next;
        next.process().setProcessEnvironment(env);
        QCOMPARE(next.startHelper({"semaphore", name}), seen);
        // The window's channel likewise: reached from its own display and profile only.
        QProcess sender;
        sender.setProcessEnvironment(env);
        sender.start(ostest::helperPath(), {"send", className});
        QVERIFY(sender.waitForFinished(orvtest::kSlowWorkMs));
        // The sender says "answered" exactly when the semaphore was seen as existing, so the
        // message channel is separated the same way.
        QCOMPARE(sender.readAllStandardOutput().trimmed(), QByteArray(seen == "existed" ? "answered" : "nobody"));
    }

    void mutexIsHeldAcrossProcessesUntilTheOwnerDies()
    {
        const QString name = ostest::uniqueName("OrvellaMutex");
        ostest::Helper owner;
        QCOMPARE(owner.startHelper({"mutex", name}), QByteArray("owned"));
        NamedMutex mutex(name);
        QVERIFY(mutex.open());
        // While the owner lives, a 50 ms wait fails.
        QVERIFY(!mutex.lock(50));
        owner.kill();
        // The dead owner does not leave the mutex held, so the lock is taken within 5 s.
        QVERIFY(mutex.lock(5000));
        // Taken twice, released once: still owned.
        QVERIFY(mutex.lock());
        QVERIFY(mutex.unlock());
        NamedMutex other(name);
        QVERIFY(!other.tryLock());
        // The second unlock releases the mutex; a third unlock fails because it is no longer held,
        // and only then can the other handle take it.
        QVERIFY(mutex.unlock());
        QVERIFY(!mutex.unlock());
        QVERIFY(other.tryLock());
    }

    void sharedMemoryHasTheExactSizeAndContent()
    {
        const QString name = ostest::uniqueName("ORVELLASHARE");
        ostest::Helper writer;
        // The helper creates a 5120-byte block holding the given text.
        QCOMPARE(writer.startHelper({"shm", name, "5120", "http://example.org/"}), QByteArray("created"));
        SharedMemoryBlock block(name);
        QVERIFY(block.createOrOpen(5120));
        QVERIFY(block.alreadyExisted());
        QCOMPARE(block.size(), 5120);
        // The text is read up to its first zero byte, so the block must hold a zero right after
        // the text.
        QCOMPARE(QByteArray(static_cast<const char*>(block.constData())), QByteArray("http://example.org/"));
        SharedMemoryBlock openOnly(name);
        QVERIFY(openOnly.open());
        QCOMPARE(openOnly.size(), 5120);

        SharedMemoryBlock odd(ostest::uniqueName("odd"));
        // 123 bytes is an odd size, and size() must report exactly 123.
        QVERIFY(odd.createOrOpen(123));
        QVERIFY(!odd.alreadyExisted());
        QCOMPARE(odd.size(), 123);
        // Opening a name that nobody created fails.
        QVERIFY(!SharedMemoryBlock(ostest::uniqueName("none")).open());
    }

    void leftoverBlockOfAKilledProcessDoesNotStopTheNextStart()
    {
        const QString name = ostest::uniqueName("ORVELLASHARE");
        {
            ostest::Helper writer;
            QCOMPARE(writer.startHelper({"shm", name, "100", "stale text"}), QByteArray("created"));
            writer.kill(); // leaves the segment and its key file
        }
        SharedMemoryBlock block(name);
        // open must not attach to the killed writer's leftover block.
        QVERIFY(!block.open());
        // The block is made again at the new size, 5120 bytes instead of 100, and contains only
        // zero bytes, so the stale text is not seen.
        QVERIFY2(block.createOrOpen(5120), qPrintable(block.errorString()));
        QVERIFY(!block.alreadyExisted());
        QCOMPARE(block.size(), 5120);
        const QByteArray bytes(static_cast<const char*>(block.constData()), block.size());
        QCOMPARE(bytes, QByteArray(5120, '\0'));
        // Closed by its last user, the block is gone too.
        block.close();
        QVERIFY(!SharedMemoryBlock(name).open());
    }

    // The runtime folder's disk is full: the block is refused when it is made, never mapped
    // without room and the process then ended by its first write (SIGBUS).
    void blockOnAFullDiskIsRefused()
    {
        const QString name = ostest::uniqueName("ORVELLASHARE");
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        // A disk of its own, private to the helper: a small memory disk, filled to the last byte.
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=64k,mode=0700 none \"$0\" || exit 3\n"
            "mkdir -m 0700 \"$0/orvella\" || exit 3\n"
            "dd if=/dev/zero of=\"$0/fill\" bs=4k 2>/dev/null\n"
            "XDG_RUNTIME_DIR=\"$0\" exec \"$1\" shm-fill \"$2\" 5120\n");
        QProcess helper;
        // unshare -m gives the script a mount namespace of its own. After the script, the first
        // argument becomes $0 (the mount point), then $1 (the helper) and $2 (the name). dd writes
        // until the 64 KiB disk is full. Exit code 3 means the setup failed.
        helper.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                 mountPoint.path(), ostest::helperPath(), name});
        QVERIFY(helper.waitForFinished(orvtest::kSlowWorkMs));
        if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 3)
            QSKIP("no mount namespace here to make a full disk in");
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        // The helper prints "refused" and exits normally with code 0, rather than being ended by a
        // signal.
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("refused"));
        QCOMPARE(helper.exitCode(), 0);
    }

    void messageRoundTripBetweenProcesses()
    {
        const QString className = ostest::uniqueName("OrvellaMainWindow");
        // No server exists for a fresh class name.
        QVERIFY(!isLocalMessageServerRunning(className));
        ostest::Helper window;
        QCOMPARE(window.startHelper({"server", className}), QByteArray("listening"));
        QVERIFY(isLocalMessageServerRunning(className));
        // The arguments are the class, message 1034, parameter 7, the text "hello" and two
        // timeouts in milliseconds.
        const auto answer = sendLocalMessage(className, 1034, 7, "hello", orvtest::kSlowWorkMs, orvtest::kSlowWorkMs);
        QVERIFY(answer.has_value());
        // The expected answer is 5, the length of "hello"; every expected answer in this file
        // equals the length of the text sent.
        QCOMPARE(*answer, quint8(5));
        // The helper prints the message, the parameter and the text it received.
        QCOMPARE(window.nextLine(), QByteArray("1034 7 hello"));
        // A second window of the same class waits while the first lives.
        LocalMessageServer second;
        // The spy is connected before listen, so a start signal emitted during the wait is caught.
        QSignalSpy started(&second, &LocalMessageServer::listeningStarted);
        QVERIFY(!second.listen(className));
        QVERIFY(second.isWaitingToListen());
        QVERIFY(!second.isListening());
        // The socket left by the killed server is taken over.
        window.kill();
        QVERIFY(started.wait(orvtest::kSlowWorkMs));
        QVERIFY(second.isListening());
        QVERIFY(!second.isWaitingToListen());
        QVERIFY(isLocalMessageServerRunning(className));
    }

    // Several windows wait for the class: when its server ends, one of them takes it and the
    // others wait on, each in turn.
    void waitingServersTakeTheClassInTurn()
    {
        const QString className = ostest::uniqueName("Waiting");
        ostest::Helper holder;
        QCOMPARE(holder.startHelper({"server", className}), QByteArray("listening"));
        // Each of the three extra servers reports "waiting" while the holder lives.
        std::vector<std::unique_ptr<ostest::Helper>> waiting;
        for (int i = 0; i < 3; ++i) {
            waiting.push_back(std::make_unique<ostest::Helper>());
            QCOMPARE(waiting.back()->startHelper({"server", className}), QByteArray("waiting"));
        }
        holder.kill();
        for (int turn = 0; turn < 3; ++turn) {
            ostest::Helper* taker = nullptr;
            // On each turn, the first waiting helper with a line ready is taken as the one that
            // got the class, and that line must be "listening".
            QVERIFY(QTest::qWaitFor([&] {
                for (const auto& helper : waiting) {
                    if (helper->isRunning() && helper->process().canReadLine()) {
                        taker = helper.get();
                        return true;
                    }
                }
                return false;
            }, orvtest::kSlowWorkMs));
            QCOMPARE(taker->nextLine(), QByteArray("listening"));
            // It serves the class, and no other waiting server has said a word.
            QCOMPARE(sendLocalMessage(className, 1034, turn, "turn", orvtest::kSlowWorkMs, orvtest::kSlowWorkMs), std::optional<quint8>(4));
            QCOMPARE(taker->nextLine(), QByteArray("1034 %1 turn").replace("%1", QByteArray::number(turn)));
            for (const auto& helper : waiting) {
                if (helper.get() != taker && helper->isRunning())
                    QVERIFY(!helper->process().canReadLine() && helper->process().bytesAvailable() == 0);
            }
            // Killing the taker hands the class to the next waiter. After three turns none is
            // left, so no server runs.
            taker->kill();
        }
        QVERIFY(!isLocalMessageServerRunning(className));
    }

    // A window that gives up waiting (it closes) never takes the class, and keeps no other
    // window from it.
    void closedWaitingServerLetsTheNextOneListen()
    {
        const QString className = ostest::uniqueName("GaveUp");
        ostest::Helper holder;
        QCOMPARE(holder.startHelper({"server", className}), QByteArray("listening"));
        LocalMessageServer gaveUp;
        QSignalSpy gaveUpStarted(&gaveUp, &LocalMessageServer::listeningStarted);
        // listen fails while the holder lives, which puts gaveUp into waiting. close then ends
        // that wait.
        QVERIFY(!gaveUp.listen(className));
        gaveUp.close();
        QVERIFY(!gaveUp.isWaitingToListen());
        holder.kill();
        LocalMessageServer next;
        QSignalSpy nextStarted(&next, &LocalMessageServer::listeningStarted);
        // next may get the class at once if the holder is already gone, or later through
        // listeningStarted.
        QVERIFY(next.listen(className) || nextStarted.wait(orvtest::kSlowWorkMs));
        QVERIFY(next.isListening());
        QVERIFY(isLocalMessageServerRunning(className));
        QCOMPARE(gaveUpStarted.count(), 0);
        QVERIFY(!gaveUp.isListening());
    }

    // A server that stops listening before it answers (its window restarts the program): the
    // sender learns that nobody listens any more, not that the window did not answer.
    void senderTellsAClosedServerFromASilentOne()
    {
        const QString className = ostest::uniqueName("Closing");
        LocalMessageServer closing;
        // The handler closes its own server while handling the request, and returns 1.
        closing.setHandler([&closing](UINT, WPARAM, const QByteArray&) -> LRESULT {
            closing.close();
            return 1;
        });
        QVERIFY(closing.listen(className));
        std::optional<quint8> answer;
        SendFailure failure = SendFailure::NoAnswer;
        // The send runs on its own thread because the server handles requests on this thread's
        // event loop, which qWaitFor keeps running. failure starts as NoAnswer, so the check below
        // shows that it was set.
        std::thread sender([&] { answer = sendLocalMessage(className, 1034, 0, "late", 5000, 20000, &failure); });
        QVERIFY(QTest::qWaitFor([&] { return !closing.isListening(); }, orvtest::kSlowWorkMs));
        sender.join();
        QVERIFY(!answer.has_value());
        QCOMPARE(failure, SendFailure::NoServer);

        // One that listens and does not answer is another matter.
        const QString silentName = ostest::uniqueName("Quiet");
        QLocalServer silent;
        // A plain QLocalServer on the channel's socket path accepts the connection but never reads
        // or answers.
        QVERIFY(silent.listen(localMessageSocketPath(silentName)));
        QVERIFY(!sendLocalMessage(silentName, 1034, 0, "x", 2000, 300, &failure).has_value());
        QCOMPARE(failure, SendFailure::NoAnswer);
    }

    void silentPeerTimesOut()
    {
        const QString className = ostest::uniqueName("Silent");
        QLocalServer silent; // accepts and never answers
        QVERIFY(silent.listen(localMessageSocketPath(className)));
        QElapsedTimer clock;
        clock.start();
        // The second timeout is 300 ms, and the failed send must return well before kSlowWorkMs.
        QVERIFY(!sendLocalMessage(className, 1034, 0, "x", 2000, 300).has_value());
        QVERIFY2(clock.elapsed() < orvtest::kSlowWorkMs, qPrintable(QString::number(clock.elapsed())));
    }

    void idlePeersAreDroppedAndCapped()
    {
        const QString className = ostest::uniqueName("Crowded");
        ostest::Helper window;
        QCOMPARE(window.startHelper({"server", className}), QByteArray("listening"));
        // The helper's open descriptors before any connection serve as the baseline.
        const int before = orvtest::openDescriptors(window.pid());
        QVERIFY(before > 0);

        // Three times as many half-sent requests as may be open at once.
        constexpr int kIdle = 3 * LocalMessageServer::kMaxConnections;
        std::vector<orvtest::LocalSocketPeer> idle(kIdle);
        for (orvtest::LocalSocketPeer& peer : idle) {
            QVERIFY(peer.connectTo(localMessageSocketPath(className)));
            // Each peer connects and sends five bytes, then stops.
            QVERIFY(peer.send(QByteArray("\x12\x04\0\0\0", 5)));
        }
        // A whole request still gets through while they are open; answered, it was accepted
        // after every one of them.
        const auto answer = sendLocalMessage(className, 1034, 0, "ok", orvtest::kSlowWorkMs, orvtest::kSlowWorkMs);
        QVERIFY(answer.has_value());
        // 2 is the length of "ok".
        QCOMPARE(*answer, quint8(2));
        QCOMPARE(window.nextLine(), QByteArray("1034 0 ok"));
        // At most the capped connections plus one more are open, the extra one being this
        // request's connection.
        QVERIFY2(orvtest::openDescriptors(window.pid()) <= before + LocalMessageServer::kMaxConnections + 1,
                 qPrintable(QString::number(orvtest::openDescriptors(window.pid()) - before)));

        // Each is closed by the server: replaced by a newer one or out of time.
        const QDeadlineTimer deadline(orvtest::kSlowWorkMs);
        for (orvtest::LocalSocketPeer& peer : idle)
            QVERIFY(peer.waitForClose(deadline));
        QVERIFY(window.isRunning());
        // With the idle peers closed, the helper is back to at most one descriptor above the
        // baseline, and it still serves requests.
        QVERIFY(orvtest::openDescriptors(window.pid()) <= before + 1);
        QVERIFY(sendLocalMessage(className, 1034, 0, "again", orvtest::kSlowWorkMs, orvtest::kSlowWorkMs).has_value());
    }

    void requestOfASenderThatGaveUpIsNotServed()
    {
        const QString className = ostest::uniqueName("Stopped");
        ostest::Helper window;
        QCOMPARE(window.startHelper({"server", className}), QByteArray("listening"));
        // The stopped helper cannot answer, so a send with a 300 ms second timeout gives up.
        QCOMPARE(::kill(pid_t(window.pid()), SIGSTOP), 0);
        QVERIFY(!sendLocalMessage(className, 1034, 0, "late", 5000, 300).has_value());
        QCOMPARE(::kill(pid_t(window.pid()), SIGCONT), 0);
        const auto answer = sendLocalMessage(className, 1034, 0, "now", orvtest::kSlowWorkMs, orvtest::kSlowWorkMs);
        QVERIFY(answer.has_value());
        // 3 is the length of "now".
        QCOMPARE(*answer, quint8(3));
        // The request left behind was read first, and dropped.
        QCOMPARE(window.nextLine(), QByteArray("1034 0 now"));
    }

    // The answer of a window that works on past the quiet time, as on a busy machine, is waited
    // for; one that is stopped, or hangs asleep, is given up after the quiet time.
    void onlyAWindowThatGetsOnIsWaitedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answered");
        QTest::newRow("working") << "working" << true;
        QTest::newRow("asleep") << "asleep" << false;
        QTest::newRow("stopped") << "stopped" << false;
    }
    void onlyAWindowThatGetsOnIsWaitedFor()
    {
        QFETCH(QString, kind);
        QFETCH(bool, answered);
        constexpr int kQuietMs = 400;
        constexpr int kLimitMs = 120000;
        const QString className = ostest::uniqueName("Slow");
        ostest::Helper window;
        // The "stopped" row runs the working behaviour but pauses the helper with SIGSTOP.
        const QString behaviour = kind == QLatin1String("stopped") ? QStringLiteral("working") : kind;
        // The helper takes 8 × 400 = 3200 ms per request, eight times the quiet time.
        QCOMPARE(window.startHelper({"server-slow", className, QString::number(8 * kQuietMs), behaviour}),
                 QByteArray("listening"));
        if (kind == QLatin1String("stopped"))
            QCOMPARE(::kill(pid_t(window.pid()), SIGSTOP), 0);
        QElapsedTimer clock;
        clock.start();
        SendFailure failure = SendFailure::NoServer;
        // The quiet time is 400 ms and the limit is 120000 ms; the working helper's answer after
        // 3200 ms must still arrive.
        const auto answer = sendLocalMessage(className, 1034, 0, "slow", 5000, kQuietMs, &failure, kLimitMs);
        QCOMPARE(answer.has_value(), answered);
        if (!answered) {
            QCOMPARE(failure, SendFailure::NoAnswer);
            // Given up after the quiet time, not at the limit.
            QVERIFY2(clock.elapsed() < kLimitMs / 2, qPrintable(QString::number(clock.elapsed())));
        }
        if (kind == QLatin1String("stopped"))
            QCOMPARE(::kill(pid_t(window.pid()), SIGCONT), 0);
    }

    void socketIsReachableOnlyByThisUser()
    {
        const QString className = ostest::uniqueName("Private");
        LocalMessageServer server;
        QVERIFY(server.listen(className));
        const QFileInfo socket(localMessageSocketPath(className));
        QVERIFY(socket.exists());
        // The socket grants no read or write rights to group or others.
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
        QFileInfo folder(socket.absolutePath());
        // The socket's folder grants no search rights to group or others, so they cannot reach any
        // entry in it.
        QCOMPARE(folder.permissions() & (QFile::ExeOther | QFile::ExeGroup), QFile::Permissions());
    }
};

ORV_TEST_MAIN(TestNamedObjects)
#include "tst_namedobjects.moc"
