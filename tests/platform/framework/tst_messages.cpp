/*
 * Tests the message layer built on Qt's event system. PostMessage queues a message for a
 * CMessageReceiver that is delivered only when posted events are processed; order is kept across
 * receivers and for each posting thread. SendMessage calls the receiver's WindowProc at once on
 * its own thread, or waits for the receiver's thread when called from a worker. Handles to
 * receivers that have been deleted are refused or dropped. The file also checks that registered
 * message numbers are stable for each name and distinct across names, and that timers deliver
 * WM_TIMER by id until they are killed or replaced.
 */
#include "TestEnvironment.h"

#include "platform/framework/Messages.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

namespace {

// Two private message numbers above WM_USER; UM_ANSWER is the one whose handler returns a computed
// value.
constexpr UINT UM_TEST = WM_USER + 7;
constexpr UINT UM_ANSWER = WM_USER + 8;

struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QThread* thread;
};

// Records every message with the thread it arrived on, then runs an optional per-test hook.
class Receiver : public QObject, public CMessageReceiver
{
public:
    // Binds the receiver to this QObject, whose pointer is the handle passed to PostMessage and
    // SendMessage.
    Receiver() : CMessageReceiver(this) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back({message, wParam, lParam, QThread::currentThread()});
        if (onMessage)
            onMessage(message, wParam, lParam);
        // Lets send results be checked by value: wParam 20 and lParam 2 give 20*2+2 = 42, and 5
        // and 1 give 11.
        return message == UM_ANSWER ? LRESULT(wParam * 2 + lParam) : 0;
    }

    std::vector<Received> received;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
};

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void postedMessagesArriveInOrder()
    {
        Receiver receiver;
        for (WPARAM i = 0; i < 5; ++i)
            QVERIFY(PostMessage(&receiver, UM_TEST, i, LPARAM(-1) - LPARAM(i)));
        QCOMPARE(receiver.received.size(), size_t(0)); // posting never delivers at once
        // Delivery only happens when this thread processes its posted events.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(receiver.received.size(), size_t(5));
        for (WPARAM i = 0; i < 5; ++i) {
            QCOMPARE(receiver.received[i].message, UM_TEST);
            QCOMPARE(receiver.received[i].wParam, i);
            QCOMPARE(receiver.received[i].lParam, LPARAM(-1) - LPARAM(i));
        }
    }

    void postedMessagesKeepOrderAcrossReceivers()
    {
        Receiver first;
        Receiver second;
        std::vector<int> order;
        first.onMessage = [&](UINT, WPARAM w, LPARAM) { order.push_back(int(w)); };
        second.onMessage = [&](UINT, WPARAM w, LPARAM) { order.push_back(int(w)); };
        PostMessage(&first, UM_TEST, 1);
        PostMessage(&second, UM_TEST, 2);
        PostMessage(&first, UM_TEST, 3);
        QCoreApplication::sendPostedEvents();
        // Posts to different receivers share one queue, so they arrive in the order they were
        // posted: 1, 2, 3.
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    void sendMessageCallsAtOnceAndReturnsTheAnswer()
    {
        Receiver receiver;
        PostMessage(&receiver, UM_TEST, 1);
        // A send on the receiver's own thread skips the queue and returns WindowProc's result.
        QCOMPARE(SendMessage(&receiver, UM_ANSWER, 20, 2), LRESULT(42));
        // The sent message was handled before the one posted earlier.
        QCOMPARE(receiver.received.size(), size_t(1));
        QCOMPARE(receiver.received[0].message, UM_ANSWER);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(receiver.received.size(), size_t(2));
    }

    void postingFromWorkerThreadsDeliversOnTheReceiversThread()
    {
        Receiver receiver;
        constexpr int threads = 4;
        constexpr int perThread = 250;
        std::vector<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value so that each worker posts its own wParam; all workers share
            // the one receiver.
            workers.push_back(QThread::create([&receiver, t] {
                for (int i = 0; i < perThread; ++i)
                    PostMessage(&receiver, UM_TEST, WPARAM(t), LPARAM(i));
            }));
            workers.back()->start();
        }
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(orvtest::kSlowWorkMs));
            delete worker;
        }
        QCoreApplication::sendPostedEvents();
        QCOMPARE(receiver.received.size(), size_t(threads * perThread));
        // next[w] holds the lParam expected next from worker w. Order within each worker is
        // checked, but not how the workers interleave.
        std::vector<LPARAM> next(threads, 0);
        for (const Received& r : receiver.received) {
            QCOMPARE(r.thread, QThread::currentThread());
            // Each worker's messages arrive in the order it posted them.
            QCOMPARE(r.lParam, next[r.wParam]);
            ++next[r.wParam];
        }
    }

    void sendMessageFromWorkerWaitsForTheUiThread()
    {
        Receiver receiver;
        std::atomic<LRESULT> answer{-1};
        QThread* worker = QThread::create([&] { answer = SendMessage(&receiver, UM_ANSWER, 5, 1); });
        worker->start();
        // QTRY_COMPARE turns the event loop, which lets this thread handle the send the worker is
        // waiting on.
        QTRY_COMPARE(answer.load(), LRESULT(11));
        QVERIFY(worker->wait(orvtest::kSlowWorkMs));
        delete worker;
        QCOMPARE(receiver.received.size(), size_t(1));
        QCOMPARE(receiver.received[0].thread, QThread::currentThread());
    }

    void messagesToAGoneReceiverAreDropped()
    {
        auto* receiver = new Receiver;
        // A stale handle, as a caller may keep one after the window is gone.
        volatile quintptr address = quintptr(static_cast<QObject*>(receiver));
        int delivered = 0;
        receiver->onMessage = [&](UINT, WPARAM, LPARAM) { ++delivered; };
        QVERIFY(IsWindow(receiver));
        QVERIFY(PostMessage(receiver, UM_TEST));
        delete receiver;
        auto* handle = reinterpret_cast<QObject*>(quintptr(address));
        QCoreApplication::sendPostedEvents();
        // The message was posted while the receiver existed, but it is dropped because the
        // receiver is gone at delivery.
        QCOMPARE(delivered, 0);
        QVERIFY(!IsWindow(handle));
        QVERIFY(!PostMessage(handle, UM_TEST));
        // A send to a gone receiver returns 0 without calling anything.
        QCOMPARE(SendMessage(handle, UM_ANSWER, 1, 1), LRESULT(0));
        QVERIFY(!PostMessage(nullptr, UM_TEST));
    }

    void sendFromWorkerToAReceiverThatGoesAwayReturns()
    {
        auto* receiver = new Receiver;
        std::atomic<bool> returned{false};
        QThread* worker = QThread::create([&] {
            // Blocks until the send is handled or dropped; the test only requires that it returns
            // once the receiver is deleted.
            SendMessage(receiver, UM_ANSWER, 1, 1);
            returned = true;
        });
        worker->start();
        // Let the send be queued, then remove the receiver without handling it.
        QTest::qWait(50);
        delete receiver;
        QVERIFY(worker->wait(orvtest::kSlowWorkMs));
        delete worker;
        QVERIFY(returned);
    }

    void registeredMessagesAreStableAndDistinct()
    {
        const QStringList names = {
            QStringLiteral("MGMS-{5E11C944-1412-4b52-8C86-DB293CB4BE93}"), QStringLiteral("FileTreeCtrlUpdateChange"),
            QStringLiteral("WM_XLISTCTRL_COMBO_SELECTION"), QStringLiteral("WM_XLISTCTRL_EDIT_END"),
            QStringLiteral("WM_XLISTCTRL_CHECKBOX_CLICKED"), QStringLiteral("WM_XCOMBOLIST_COMPLETE"),
            QStringLiteral("WM_XCOMBOLIST_VK_ESCAPE"), QStringLiteral("WM_XEDIT_KILL_FOCUS"),
            QStringLiteral("WM_XEDIT_VK_ESCAPE"), QStringLiteral("WM_XCOMBOLIST_VK_RETURN"),
            QStringLiteral("WM_XCOMBOLIST_KEYDOWN"), QStringLiteral("WM_XCOMBOLIST_LBUTTONUP")};
        QSet<UINT> numbers;
        for (const QString& name : names) {
            const UINT number = RegisterWindowMessage(name);
            // Each registered number must fall in 0xC000 to 0xFFFF, above the fixed message
            // numbers.
            QVERIFY(number >= 0xC000 && number <= 0xFFFF);
            QCOMPARE(RegisterWindowMessage(name), number);
            // The lowercase form of a name returns the same number.
            QCOMPARE(RegisterWindowMessage(name.toLower()), number); // names ignore case
            numbers.insert(number);
        }
        // Each of the twelve names gets its own number.
        QCOMPARE(numbers.size(), names.size());
        // An empty name is refused with 0.
        QCOMPARE(RegisterWindowMessage(QString()), 0u);
        // Derived from the name alone, so another process (the second copy) finds the same.
        QCOMPARE(RegisterWindowMessage(QStringLiteral("FileTreeCtrlUpdateChange")), 0xF553u);
        QCOMPARE(RegisterWindowMessage(QStringLiteral("MGMS-{5E11C944-1412-4b52-8C86-DB293CB4BE93}")), 0xC78Cu);
    }

    void manyRegisteredNamesNeverShareANumber()
    {
        QSet<UINT> numbers;
        // 3000 names spread over the 16384 numbers in the range would give about 3000²/(2·16384) ≈
        // 275 clashes if taken at random, yet all 3000 must differ.
        for (int i = 0; i < 3000; ++i)
            numbers.insert(RegisterWindowMessage(QStringLiteral("orv-collision-probe-%1").arg(i)));
        QCOMPARE(numbers.size(), 3000);
    }

    void registeredMessagesReachTheirHandlers()
    {
        Receiver receiver;
        const UINT message = RegisterWindowMessage(QStringLiteral("FileTreeCtrlUpdateChange"));
        // A registered number is delivered like any other message.
        PostMessage(&receiver, message);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(receiver.received.size(), size_t(1));
        QCOMPARE(receiver.received[0].message, message);
    }

    void timersFireByIdUntilKilled()
    {
        Receiver receiver;
        QHash<WPARAM, int> ticks;
        receiver.onMessage = [&](UINT message, WPARAM id, LPARAM) {
            if (message == WM_TIMER)
                ++ticks[id];
        };
        // SetTimer returns the id it was given, and each id runs its own timer.
        QCOMPARE(receiver.SetTimer(102, 10), UINT_PTR(102));
        QCOMPARE(receiver.SetTimer(120, 10), UINT_PTR(120));
        QTRY_VERIFY(ticks.value(102) >= 2 && ticks.value(120) >= 2);
        QVERIFY(receiver.KillTimer(102));
        // Killing an id that is no longer running returns false.
        QVERIFY(!receiver.KillTimer(102));
        QVERIFY(!receiver.HasTimer(102));
        const int stopped = ticks.value(102);
        const int running = ticks.value(120);
        // Waits for three more ticks of timer 120, long enough to show that timer 102 has stopped.
        QTRY_VERIFY(ticks.value(120) >= running + 3);
        QCOMPARE(ticks.value(102), stopped);
        // Every WM_TIMER arrives with lParam 0; the id is passed in wParam.
        for (const Received& r : receiver.received)
            QCOMPARE(r.lParam, LPARAM(0));
    }

    void settingATimerAgainReplacesIt()
    {
        Receiver receiver;
        int ticks = 0;
        receiver.onMessage = [&](UINT message, WPARAM, LPARAM) {
            if (message == WM_TIMER)
                ++ticks;
        };
        receiver.SetTimer(7, 60000);
        // Setting the same id again replaces the 60-second timer; if it stayed in place, two ticks
        // would not come before QTRY_VERIFY times out.
        receiver.SetTimer(7, 10); // the long delay is gone
        QTRY_VERIFY(ticks >= 2);
        QVERIFY(receiver.KillTimer(7));
    }
};

ORV_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
