/*
 * Drives CCloakingRule with a fake clock in seconds and a callback that records each transparency
 * percent it applies. OnIdle fires only when more than CloakingWaitValue minutes, clamped to
 * 0..600, have passed since the last stamp. Firing moves the stamp and returns true.
 * CloakingDeviceBI then picks the effect: 0 applies 0 and clears CloakingDeviceEnable, 1 applies
 * 100 and stores it as the transparency, and other values apply nothing.
 */
#include "app/CloakingRule.h"
#include "settings/FrameSettings.h"

#include "TestEnvironment.h"

#include <QtTest>
#include <QWidget>

// The inactivity rule against a clock the test moves.
class TestCloakingRule : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void firesOncePerWait();
    void inputPostpones();
    void withoutWindowOnlyStamps();
    void clockPastThirtyTwoBits();
};

namespace {

struct Fixture
{
    FrameSettings settings;
    qint64 now = 1000;
    QList<int> applied;
    // Declared after settings, now and applied, so those members are already initialized when the
    // rule is built with lambdas that capture this.
    CCloakingRule rule{settings, [this] { return now; }, [this](QWidget*, int percent) { applied.append(percent); }};
};

} // namespace

// The wait is strict: 5 minutes is 300 seconds, so 300 elapsed stays quiet and 301 fires. A wait
// of 100000 clamps to 600 minutes, so 36001 seconds fire.
void TestCloakingRule::rule_data()
{
    QTest::addColumn<int>("bi");
    QTest::addColumn<int>("waitMinutes");
    QTest::addColumn<int>("elapsedSeconds");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<QList<int>>("applied");
    QTest::addColumn<int>("enableAfter");
    QTest::addColumn<int>("transparencyAfter");

    // CloakingDeviceEnable starts at 1 and CloakingTransparencyValue at 40 in every row.
    QTest::newRow("0 after the wait: opaque, off") << 0 << 5 << 301 << true << QList<int>{0} << 0 << 40;
    QTest::newRow("1 after the wait: fully transparent") << 1 << 5 << 301 << true << QList<int>{100} << 1 << 100;
    QTest::newRow("2 after the wait: nothing") << 2 << 5 << 301 << true << QList<int>{} << 1 << 40;
    QTest::newRow("other value: nothing") << 7 << 5 << 301 << true << QList<int>{} << 1 << 40;
    QTest::newRow("exactly the wait: not yet") << 1 << 5 << 300 << false << QList<int>{} << 1 << 40;
    QTest::newRow("wait 0, same second: not yet") << 1 << 0 << 0 << false << QList<int>{} << 1 << 40;
    QTest::newRow("wait 0, next second") << 1 << 0 << 1 << true << QList<int>{100} << 1 << 100;
    QTest::newRow("stored wait above 600 clamps to 600") << 0 << 100000 << 600 * 60 + 1 << true << QList<int>{0}
                                                         << 0 << 40;
    QTest::newRow("negative wait clamps to 0") << 0 << -30 << 0 << false << QList<int>{} << 1 << 40;
    QTest::newRow("negative wait clamps to 0, next second") << 0 << -30 << 1 << true << QList<int>{0} << 0 << 40;
}

void TestCloakingRule::rule()
{
    QFETCH(int, bi);
    QFETCH(int, waitMinutes);
    QFETCH(int, elapsedSeconds);
    QFETCH(bool, fires);
    QFETCH(QList<int>, applied);
    QFETCH(int, enableAfter);
    QFETCH(int, transparencyAfter);

    Fixture f;
    f.settings.CloakingDeviceBI = bi;
    f.settings.CloakingWaitValue = waitMinutes;
    f.settings.CloakingDeviceEnable = 1;
    f.settings.CloakingTransparencyValue = 40;
    f.rule.Stamp();
    f.now += elapsedSeconds;
    QWidget window;
    QCOMPARE(f.rule.OnIdle(&window), fires);
    QCOMPARE(f.applied, applied);
    QCOMPARE(f.settings.CloakingDeviceEnable, enableAfter);
    QCOMPARE(f.settings.CloakingTransparencyValue, transparencyAfter);
    // Firing moves the stamp to the current time; otherwise it stays where Stamp put it,
    // elapsedSeconds earlier.
    QCOMPARE(f.rule.GetStamp(), fires ? f.now : f.now - elapsedSeconds);
}

void TestCloakingRule::firesOncePerWait()
{
    Fixture f;
    f.settings.CloakingDeviceBI = 1;
    f.settings.CloakingWaitValue = 1;
    QWidget window;
    f.now += 61;
    QVERIFY(f.rule.OnIdle(&window));
    // The stamp moved to the firing time: the next idle moments stay quiet for another minute.
    f.now += 30;
    QVERIFY(!f.rule.OnIdle(&window));
    f.now += 31;
    QVERIFY(f.rule.OnIdle(&window));
    QCOMPARE(f.applied, (QList<int>{100, 100}));
}

void TestCloakingRule::inputPostpones()
{
    Fixture f;
    f.settings.CloakingDeviceBI = 0;
    f.settings.CloakingWaitValue = 1;
    QWidget window;
    f.now += 50;
    // A fresh Stamp, made as input would make one, at 1050 restarts the wait: at 1100 only 50 of
    // the 60 seconds have passed.
    f.rule.Stamp();
    f.now += 50;
    QVERIFY(!f.rule.OnIdle(&window));
    QVERIFY(f.applied.isEmpty());
}

void TestCloakingRule::withoutWindowOnlyStamps()
{
    Fixture f;
    f.settings.CloakingDeviceBI = 1;
    f.settings.CloakingWaitValue = 0;
    f.now += 5;
    // Without a window it still fires and moves the stamp, but it applies nothing and leaves the
    // transparency at FrameSettings' starting 75.
    QVERIFY(f.rule.OnIdle(nullptr));
    QCOMPARE(f.rule.GetStamp(), f.now);
    QVERIFY(f.applied.isEmpty());
    QCOMPARE(f.settings.CloakingTransparencyValue, 75);
}

void TestCloakingRule::clockPastThirtyTwoBits()
{
    // After 49.7 days a 32-bit millisecond count wraps; the seconds here keep counting.
    Fixture f;
    // 2^33 seconds does not fit in 32 bits; 299 seconds later stays quiet and 301 fires.
    f.now = qint64(1) << 33;
    f.rule.Stamp();
    f.settings.CloakingDeviceBI = 1;
    f.settings.CloakingWaitValue = 5;
    QWidget window;
    f.now += 299;
    QVERIFY(!f.rule.OnIdle(&window));
    f.now += 2;
    QVERIFY(f.rule.OnIdle(&window));
}

ORV_TEST_MAIN(TestCloakingRule)
#include "tst_cloakingrule.moc"
