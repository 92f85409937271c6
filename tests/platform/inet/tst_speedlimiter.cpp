#include "TestEnvironment.h"
#include "platform/inet/SpeedLimiter.h"

#include <QtTest>

#include <atomic>

namespace {

// Time stands still unless the limiter sleeps; every sleep is recorded.
class FakeClock : public orv::inet::Clock
{
public:
    quint64 nowMs() const override { return now; }
    void sleepMs(quint64 ms) override
    {
        slices.append(ms);
        now += ms;
        if (onSleep)
            onSleep();
    }

    quint64 now = 1000000;
    QList<quint64> slices;
    std::function<void()> onSleep;
};

quint64 Sum(const QList<quint64>& values)
{
    quint64 total = 0;
    for (quint64 v : values)
        total += v;
    return total;
}

} // namespace

class TestSpeedLimiter : public QObject
{
    Q_OBJECT
private slots:
    void pauseFollowsTheAverageRate_data()
    {
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("elapsed");
        QTest::addColumn<double>("limit");
        QTest::addColumn<quint64>("pause");
        QTest::newRow("20000 bytes in 1000 ms at 10 KB/s") << quint64(20000) << quint64(1000) << 10.0 << quint64(1000);
        QTest::newRow("exactly at the limit") << quint64(10000) << quint64(1000) << 10.0 << quint64(0);
        QTest::newRow("below the limit") << quint64(5000) << quint64(1000) << 10.0 << quint64(0);
        QTest::newRow("no time elapsed yet") << quint64(1024) << quint64(0) << 10.0 << quint64(102);
        QTest::newRow("fraction truncated") << quint64(10005) << quint64(1000) << 10.0 << quint64(0);
        QTest::newRow("no limit") << quint64(1u << 30) << quint64(1) << 0.0 << quint64(0);
        QTest::newRow("fractional limit") << quint64(3000) << quint64(1000) << 1.5 << quint64(1000);
        QTest::newRow("beyond 4 GiB") << (quint64(5) << 32) << quint64(1000) << 1024.0 << quint64(20970520);
    }

    void pauseFollowsTheAverageRate()
    {
        QFETCH(quint64, done);
        QFETCH(quint64, elapsed);
        QFETCH(double, limit);
        QFETCH(quint64, pause);
        QCOMPARE(orv::inet::SpeedLimiter::pauseMs(done, elapsed, limit), pause);
    }

    void throttleSleepsInShortSlicesUntilTheAverageIsAtTheLimit()
    {
        FakeClock clock;
        orv::inet::SpeedLimiter limiter(clock);
        limiter.start();
        clock.now += 1000;
        QVERIFY(limiter.throttle(20000, 10.0, [] { return false; }));
        QCOMPARE(Sum(clock.slices), quint64(1000));
        for (quint64 slice : clock.slices)
            QVERIFY(slice <= orv::inet::SpeedLimiter::kSliceMs);
        // The average is now at the limit: the same count asks for no further sleep.
        clock.slices.clear();
        QVERIFY(limiter.throttle(20000, 10.0, [] { return false; }));
        QVERIFY(clock.slices.isEmpty());
    }

    // A limit set during a transfer counts from there: 8 MB that came in 100 ms without one do
    // not hold the transfer for minutes; the next block waits what the new limit asks of it.
    void newLimitCountsFromWhereItWasSet()
    {
        FakeClock clock;
        orv::inet::SpeedLimiter limiter(clock);
        limiter.start();
        quint64 done = 0;
        for (int block = 0; block < 100; ++block) {
            done += 80000;
            clock.now += 1;
            QVERIFY(limiter.throttle(done, 0.0, [] { return false; }));
        }
        QVERIFY(clock.slices.isEmpty());
        done += 1024;
        QVERIFY(limiter.throttle(done, 10.0, [] { return false; }));
        QCOMPARE(Sum(clock.slices), quint64(102));
        // Raised later, the new limit counts from there too.
        clock.slices.clear();
        done += 2048;
        QVERIFY(limiter.throttle(done, 1024.0, [] { return false; }));
        QCOMPARE(Sum(clock.slices), quint64(2));
        // The same limit keeps its average.
        clock.slices.clear();
        done += 1024 * 1024;
        QVERIFY(limiter.throttle(done, 1024.0, [] { return false; }));
        QCOMPARE(Sum(clock.slices), quint64(1024)); // (2048 + 1 MiB) / 1024 - the 2 ms slept
    }

    void abortEndsTheSleepWithinOneSlice()
    {
        FakeClock clock;
        orv::inet::SpeedLimiter limiter(clock);
        limiter.start();
        std::atomic<bool> aborted{false};
        clock.onSleep = [&] {
            if (clock.slices.size() == 3)
                aborted = true;
        };
        QVERIFY(!limiter.throttle(100000, 1.0, [&] { return aborted.load(); }));
        QCOMPARE(clock.slices.size(), 3);
        QVERIFY(Sum(clock.slices) < 100000);
    }
};

ORV_TEST_MAIN(TestSpeedLimiter)
#include "tst_speedlimiter.moc"
