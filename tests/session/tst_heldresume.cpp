#include "session/CopySessions.h"

#include "StoreHold.h"
#include "StoredSessions.h"
#include "TestEnvironment.h"

#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QtTest>

// A resume while another program holds the store past the resume's wait: the copy gets what a
// resume takes (the session and the tabs of a copy that ended without closing) as they read,
// keeps nothing of them in its key while they are still where they were, and takes them from
// there once the store is free. At no moment does the store hold a tab twice.
class TestHeldResume : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void resumeTakesLaterWhatItOpened();
};

namespace {

const QString kSection = QStringLiteral("MainFrame");

SessionValues tabs(const QString& addresses)
{
    return {addresses, QStringLiteral("0;").repeated(int(addresses.count(u';'))), 0};
}

} // namespace

void TestHeldResume::init()
{
    orv::registry::store::closeStores();
    QDir(orvtest::TestEnvironment::instance()->registryDir()).removeRecursively();
    QVERIFY(QDir().mkpath(orvtest::TestEnvironment::instance()->registryDir()));
}

void TestHeldResume::resumeTakesLaterWhatItOpened()
{
    const CAppProfile profile = orvtest::programProfile();
    QVERIFY(profile.WriteProfileString(kSection, QStringLiteral("LastVisited"), QStringLiteral("http://s1/;")));
    {
        // A copy that resumes and ends without closing: its tabs stay in its key.
        CCopySessions crashed(profile, kSection);
        QCOMPARE(crashed.TakeLeftTabs(tabs(QStringLiteral("http://k1/;"))).addresses, QStringLiteral("http://s1/;"));
    }
    // The session another copy left at its close since.
    QVERIFY(profile.WriteProfileString(kSection, QStringLiteral("LastVisited"), QStringLiteral("http://s2/;")));
    const QStringList crashedIds = orvtest::storedCopies();
    QCOMPARE(orvtest::copiesTabs(), QStringLiteral("http://k1/;http://s1/;"));

    orvtest::StoreHold hold(orvtest::TestEnvironment::instance()->registryDir() + QStringLiteral("/HKCU.db"));
    QVERIFY(hold.isHeld());
    CCopySessions copy(profile, kSection);
    const SessionValues opened = copy.TakeLeftTabs(tabs(QStringLiteral("http://n1/;")));
    QCOMPARE(opened.addresses, QStringLiteral("http://s2/;http://k1/;http://s1/;"));
    const SessionValues open = tabs(QStringLiteral("http://n1/;") + opened.addresses);
    // Still held: nothing kept, nothing moved.
    QVERIFY(!copy.Keep(open));
    QCOMPARE(orvtest::storedSession(), QStringLiteral("http://s2/;"));
    QCOMPARE(orvtest::storedCopies(), crashedIds);

    hold.release();
    QVERIFY(copy.Keep(open));
    QCOMPARE(orvtest::storedSession(), QString());
    QCOMPARE(orvtest::allStoredTabs(), open.addresses);
    QVERIFY(!orvtest::storedCopies().contains(crashedIds.value(0)));
    // The copy's own tabs from now on, as at any keeping.
    QVERIFY(copy.Keep(tabs(QStringLiteral("http://n2/;"))));
    QCOMPARE(orvtest::allStoredTabs(), QStringLiteral("http://n2/;"));
}

ORV_TEST_MAIN(TestHeldResume)
#include "tst_heldresume.moc"
