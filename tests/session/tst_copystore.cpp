#include "session/CopySessions.h"

#include "AppRunFixture.h"
#include "HttpServer.h"
#include "NamedPipe.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "TestEnvironment.h"

#include "settings/FrameSettings.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"

#include "platform/framework/MessageBox.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// The running copies' tabs in the store, each copy one object as each process holds one: its
// key and its lock file beside the store. A copy that goes without its close is a crash: the
// lock is dropped as the kernel drops a killed process's, and its key stays.
class TestCopyStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void crashedRunsDoNotPileUp_data();
    void crashedRunsDoNotPileUp();
    void resumeKeepsTheOrderTabsWereWritten();
    void restartWhoseNewCopyEnded_data();
    void restartWhoseNewCopyEnded();
    void restartWhoseNewCopyIsLate_data();
    void restartWhoseNewCopyIsLate();
    void lockFileReplaced_data();
    void lockFileReplaced();
    void lockFolderThatFails_data();
    void lockFolderThatFails();
    void windowThatCannotMarkItselfSaysSoOnce();

private:
    QString m_immutable;
};

namespace {

using Copy = std::unique_ptr<CCopySessions>;

const QString kMainFrame = QStringLiteral("MainFrame");

Copy startCopy()
{
    return std::make_unique<CCopySessions>(orvtest::programProfile(), kMainFrame);
}

QString lockFolder()
{
    return orv::registry::store::userStoreFolder() + QStringLiteral("/copies");
}

QStringList lockFiles()
{
    return QDir(lockFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString page(const QString& name)
{
    return QStringLiteral("https://%1.example/").arg(name);
}

// Tabs as the frame collects them: "address;" and "0;" for each.
SessionValues tabsOf(const QStringList& names)
{
    SessionValues values{QStringLiteral(""), QStringLiteral(""), 0};
    for (const QString& name : names) {
        values.addresses += page(name) + u';';
        values.marks += QStringLiteral("0;");
    }
    return values;
}

QString listOf(const QStringList& names)
{
    return tabsOf(names).addresses;
}

bool setImmutable(const QString& path, bool on)
{
    const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
    return !chattr.isEmpty()
        && QProcess::execute(chattr, {on ? QStringLiteral("+i") : QStringLiteral("-i"), path}) == 0;
}

} // namespace

void TestCopyStore::init()
{
    orv::registry::store::closeStores();
    QDir(orvtest::TestEnvironment::instance()->registryDir()).removeRecursively();
    QVERIFY(QDir().mkpath(orvtest::TestEnvironment::instance()->registryDir()));
}

void TestCopyStore::cleanup()
{
    if (!m_immutable.isEmpty())
        setImmutable(m_immutable, false);
    m_immutable.clear();
    if (QTest::currentTestFailed())
        qWarning("stored: %s; lock files: %s", qPrintable(orvtest::allStoredTabs()), qPrintable(lockFiles().join(u' ')));
}

void TestCopyStore::crashedRunsDoNotPileUp_data()
{
    QTest::addColumn<bool>("besideRunningCopy");
    QTest::newRow("each run alone") << false;
    QTest::newRow("beside a copy that runs throughout") << true;
}

// Ten runs that do not resume end without their close, half of them before their tabs were
// kept; then a run closes. What each crash left goes at the next start, so the store never holds
// more than the last crash's key and lock file and, once the run closed, only the running copy's.
void TestCopyStore::crashedRunsDoNotPileUp()
{
    QFETCH(bool, besideRunningCopy);
    Copy running;
    if (besideRunningCopy) {
        running = startCopy();
        running->Keep(tabsOf({QStringLiteral("running")}));
    }
    const int others = besideRunningCopy ? 1 : 0;
    for (int run = 0; run < 10; ++run) {
        Copy crashed = startCopy();
        if (run % 2 == 0)
            crashed->Keep(tabsOf({QStringLiteral("run%1").arg(run)}));
        crashed.reset();
        QVERIFY2(orvtest::storedCopies().size() <= 1 + others, qPrintable(orvtest::storedCopies().join(u' ')));
        QVERIFY2(lockFiles().size() <= 2 + others, qPrintable(lockFiles().join(u' ')));
    }
    Copy last = startCopy();
    last->Keep(tabsOf({QStringLiteral("last")}));
    last->Leave(tabsOf({QStringLiteral("last")}), false);
    last.reset();

    QCOMPARE(orvtest::storedCopies().size(), others);
    QCOMPARE(lockFiles().size(), others);
    QCOMPARE(orvtest::copiesTabs(), besideRunningCopy ? listOf({QStringLiteral("running")}) : QString());
    // A resume now brings back what the last close left, and never a running copy's tabs.
    Copy resumed = startCopy();
    QCOMPARE(resumed->TakeLeftTabs(tabsOf({})).addresses,
             besideRunningCopy ? QString() : listOf({QStringLiteral("last")}));
}

// The session of the last close comes first, then the tabs of each copy that ended without
// closing in the order the copies first wrote them, whatever their keys are named and however
// often they wrote since.
void TestCopyStore::resumeKeepsTheOrderTabsWereWritten()
{
    QVERIFY(orvtest::programProfile().WriteProfileString(kMainFrame, QStringLiteral("LastVisited"),
                                                         listOf({QStringLiteral("closed")})));
    std::vector<Copy> copies;
    copies.push_back(startCopy());
    QCOMPARE(copies.front()->TakeLeftTabs(tabsOf({})).addresses, listOf({QStringLiteral("closed")}));
    copies.front()->Keep(tabsOf({QStringLiteral("closed"), QStringLiteral("copy0")}));
    QStringList expected{QStringLiteral("closed"), QStringLiteral("copy0")};
    for (int i = 1; i < 7; ++i) {
        copies.push_back(startCopy());
        copies.back()->Keep(tabsOf({QStringLiteral("copy%1").arg(i)}));
        expected << QStringLiteral("copy%1").arg(i);
    }
    // The first copy's tabs change last.
    expected.insert(2, QStringLiteral("copy0b"));
    copies.front()->Keep(tabsOf(expected.mid(0, 3)));
    while (!copies.empty())
        copies.pop_back();

    Copy resumed = startCopy();
    QCOMPARE(resumed->TakeLeftTabs(tabsOf({})).addresses, listOf(expected));
}

void TestCopyStore::restartWhoseNewCopyEnded_data()
{
    QTest::addColumn<bool>("took");
    QTest::addColumn<bool>("crashBefore");
    QTest::addColumn<bool>("lockLetGoLate");
    QTest::newRow("before it took the tabs") << false << false << false;
    QTest::newRow("after it took the tabs") << true << false << false;
    QTest::newRow("after it took the tabs and a crashed copy's") << true << true << false;
    // The system lets go of a killed process's files a moment after it stops running.
    QTest::newRow("its lock let go after the old copy first looked") << true << false << true;
}

// The self-restart hands the tabs over; the new copy ends before the hand-shake, having taken
// them or not. The old copy runs on with its tabs and closes: the next resume brings back each
// tab once, and what the new copy took from a crash is left for it as before.
void TestCopyStore::restartWhoseNewCopyEnded()
{
    QFETCH(bool, took);
    QFETCH(bool, crashBefore);
    QFETCH(bool, lockLetGoLate);
    const SessionValues open = tabsOf({QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(orvtest::programProfile().WriteProfileString(kMainFrame, QStringLiteral("LastVisited"), open.addresses));
    Copy old = startCopy();
    QCOMPARE(old->TakeLeftTabs(tabsOf({})).addresses, open.addresses);
    old->Keep(open);
    QStringList expected{QStringLiteral("a"), QStringLiteral("b")};
    if (crashBefore) {
        Copy crashed = startCopy();
        crashed->Keep(tabsOf({QStringLiteral("c")}));
        crashed.reset();
        expected << QStringLiteral("c");
    }

    old->HandOver(open);
    const QStringList before = orvtest::storedCopies();
    Copy fresh = startCopy();
    if (took) {
        const SessionValues taken = fresh->TakeLeftTabs(tabsOf({}));
        QCOMPARE(taken.addresses, listOf(expected));
        fresh->Keep(taken);
    }
    std::thread ending;
    QString freshLock;
    if (lockLetGoLate) {
        for (const QString& key : orvtest::storedCopies()) {
            if (!before.contains(key))
                freshLock = lockFolder() + u'/' + key + QStringLiteral(".lock");
        }
        const int watch = ::inotify_init1(IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(freshLock).constData(), IN_OPEN) >= 0);
        // The copy's lock goes once another process opened its file to look at it.
        ending = std::thread([watch, &fresh] {
            char event[sizeof(inotify_event) + NAME_MAX + 1];
            while (::read(watch, event, sizeof event) < 0 && errno == EINTR) {
            }
            fresh.reset();
            ::close(watch);
        });
    } else {
        fresh.reset(); // killed
    }
    old->TakeBack(open, true);
    if (ending.joinable()) {
        // Opened here too, should the old copy never have looked.
        QFile(freshLock).open(QIODevice::ReadOnly);
        ending.join();
    }
    old->Keep(open);
    old->Leave(open, false);
    old.reset();

    Copy next = startCopy();
    QCOMPARE(next->TakeLeftTabs(tabsOf({})).addresses, listOf(expected));
    QCOMPARE(orvtest::storedCopies().size(), 1);
    QCOMPARE(lockFiles().size(), 1);
}

void TestCopyStore::restartWhoseNewCopyIsLate_data()
{
    QTest::addColumn<bool>("tookBeforeTheWaitRanOut");
    QTest::addColumn<bool>("oldCopyCloses");
    QTest::newRow("took the tabs; both end without closing") << true << false;
    QTest::newRow("took the tabs; the old copy closes, the new one ends without closing") << true << true;
    QTest::newRow("takes only after the wait ran out; both end without closing") << false << false;
}

// The new copy of a restart is slower than the old copy's hand-shake: the wait runs out while the
// new copy still starts, before or after it took the tabs, and it goes on later. Whatever the
// order, one copy has the tabs: the new one when it took them first (the old copy then keeps
// none and closes), else the old one (the new copy's resume finds them no more). After a crash
// the next resume brings each tab back once.
void TestCopyStore::restartWhoseNewCopyIsLate()
{
    QFETCH(bool, tookBeforeTheWaitRanOut);
    QFETCH(bool, oldCopyCloses);
    const SessionValues open = tabsOf({QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(orvtest::programProfile().WriteProfileString(kMainFrame, QStringLiteral("LastVisited"), open.addresses));
    Copy old = startCopy();
    QCOMPARE(old->TakeLeftTabs(tabsOf({})).addresses, open.addresses);
    old->Keep(open);

    old->HandOver(open);
    Copy fresh = startCopy();
    if (tookBeforeTheWaitRanOut) {
        const SessionValues taken = fresh->TakeLeftTabs(tabsOf({}));
        QCOMPARE(taken.addresses, open.addresses);
        fresh->Keep(taken);
    }
    // The wait ran out while the new copy runs.
    const bool tookBack = old->TakeBack(open, false);
    // The old copy's keeping as its window goes on.
    old->Keep(open);
    old->KeepMark();
    if (!tookBeforeTheWaitRanOut) {
        // The new copy's start goes on: the tabs are the old copy's again.
        const SessionValues taken = fresh->TakeLeftTabs(tabsOf({}));
        QCOMPARE(taken.addresses, QString());
        fresh->Keep(taken);
    }
    QCOMPARE(orvtest::allStoredTabs(), open.addresses);
    QCOMPARE(tookBack, !tookBeforeTheWaitRanOut);
    if (oldCopyCloses)
        old->Leave(open, false);
    old.reset();
    fresh.reset();

    Copy next = startCopy();
    QCOMPARE(next->TakeLeftTabs(tabsOf({})).addresses, open.addresses);
    QCOMPARE(orvtest::allStoredTabs(), open.addresses);
}

void TestCopyStore::lockFileReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a socket") << "socket";
    QTest::newRow("a link to a free lock file") << "link";
}

// A running copy's lock file is replaced by something else of the same name: nobody can tell
// whether the copy runs. A start that resumes never takes its tabs, and neither that nor a
// start that does not resume waits on what has the name or removes it; the copy says once that
// it cannot mark itself.
void TestCopyStore::lockFileReplaced()
{
    QFETCH(QString, kind);
    const SessionValues open = tabsOf({QStringLiteral("a"), QStringLiteral("b")});
    Copy running = startCopy();
    running->Keep(open);
    QCOMPARE(lockFiles().size(), 1);
    const QString lock = lockFolder() + u'/' + lockFiles().first();
    QVERIFY(QFile::remove(lock));
    QLocalServer socket;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        socket.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(socket.listen(lock));
    } else {
        const QString free = lockFolder() + QStringLiteral("/free");
        QFile file(free);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(free, lock));
    }

    const auto stillInPlace = [&lock] {
        struct stat named {};
        return ::lstat(QFile::encodeName(lock).constData(), &named) == 0 && !S_ISREG(named.st_mode);
    };
    // A pipe would hold whoever opens it until something writes to it.
    QString resumedTabs = QStringLiteral("not resumed");
    QVERIFY(orvtest::returnsWithoutWriter(lock, [&resumedTabs] {
        Copy resumed = startCopy();
        resumedTabs = resumed->TakeLeftTabs(tabsOf({})).addresses;
        resumed->Leave(tabsOf({}), false);
    }));
    QCOMPARE(resumedTabs, QString());
    QVERIFY(orvtest::returnsWithoutWriter(lock, [] {
        Copy fresh = startCopy();
        fresh->Keep(tabsOf({QStringLiteral("c")}));
        fresh->Leave(tabsOf({QStringLiteral("c")}), false);
    }));
    QCOMPARE(orvtest::copiesTabs(), open.addresses);
    QVERIFY(stillInPlace());

    // The copy finds its mark gone and cannot make it again while the name is taken.
    QVERIFY(orvtest::returnsWithoutWriter(lock, [&running] { running->KeepMark(); }));
    const QString notice = running->TakeNotice();
    QVERIFY2(notice.contains(QDir::toNativeSeparators(lockFolder())), qPrintable(notice));
    running->KeepMark();
    QCOMPARE(running->TakeNotice(), QString());
}

void TestCopyStore::lockFolderThatFails_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("deleted while the copy runs") << "deleted";
    QTest::newRow("a file in its place") << "file";
    QTest::newRow("read-only") << "read-only";
}

// The folder of the lock files fails: a start that resumes never takes a running copy's tabs.
// A copy that cannot hold its lock says so once; one whose file went makes it again, and its
// tabs come back after its crash.
void TestCopyStore::lockFolderThatFails()
{
    QFETCH(QString, failure);
    const SessionValues open = tabsOf({QStringLiteral("a"), QStringLiteral("b")});
    Copy running;
    if (failure == QLatin1String("deleted")) {
        running = startCopy();
        running->Keep(open);
        QVERIFY(QDir(lockFolder()).removeRecursively());
    } else if (failure == QLatin1String("file")) {
        QFile file(lockFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        running = startCopy();
        running->Keep(open);
    } else {
        QVERIFY(QDir().mkpath(lockFolder()));
        if (!setImmutable(lockFolder(), true))
            QSKIP("the folder cannot be made read-only for this user (chattr +i)");
        m_immutable = lockFolder();
        running = startCopy();
        running->Keep(open);
    }

    Copy second = startCopy();
    QCOMPARE(second->TakeLeftTabs(tabsOf({})).addresses, QString());
    QCOMPARE(orvtest::allStoredTabs().count(page(QStringLiteral("a"))), 1);

    const bool markable = failure == QLatin1String("deleted");
    for (const Copy* copy : {&running, &second}) {
        const QString notice = (*copy)->TakeNotice();
        QCOMPARE(notice.isEmpty(), markable);
        if (!markable)
            QVERIFY2(notice.contains(QDir::toNativeSeparators(lockFolder())), qPrintable(notice));
    }
    // The keeping looks again every second: said once in the run.
    running->KeepMark();
    running->Keep(open);
    QCOMPARE(running->TakeNotice(), QString());
    QCOMPARE(second->TakeNotice(), QString());

    running.reset();
    second->Leave(tabsOf({}), false);
    second.reset();
    Copy next = startCopy();
    // A copy that held its mark is known to have ended; one that never could is not.
    QCOMPARE(next->TakeLeftTabs(tabsOf({})).addresses, markable ? open.addresses : QString());
    QCOMPARE(orvtest::allStoredTabs().count(page(QStringLiteral("a"))), 1);
}

// A window started while the folder of the lock files cannot hold its lock tells the user once
// in a box of its own, however often its tabs are kept after.
void TestCopyStore::windowThatCannotMarkItselfSaysSoOnce()
{
    g_Settings = FrameSettings{};
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    const CAppProfile profile = orvtest::programProfile();
    QVERIFY(profile.WriteProfileInt(QStringLiteral("General"), QStringLiteral("TestDefaultWebBrowser"), 0));
    QVERIFY(profile.WriteProfileInt(kMainFrame, QStringLiteral("Startup"), 0));
    QVERIFY(QDir().mkpath(orv::registry::store::userStoreFolder()));
    QFile file(lockFolder());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    orvtest::AppRun run;
    run.start();
    QVERIFY(run.started);
    const auto told = [&run] {
        QList<MessageBoxRequest> boxes;
        for (const MessageBoxRequest& box : run.boxes->requests()) {
            if (box.text.contains(QDir::toNativeSeparators(lockFolder())))
                boxes << box;
        }
        return boxes;
    };
    QTRY_COMPARE_WITH_TIMEOUT(told().size(), 1, 60000);
    // Kept twice more after the box.
    orvtest::HttpServer server;
    QVERIFY(server.isListening());
    for (const QString& name : {QStringLiteral("/one"), QStringLiteral("/two")}) {
        server.addPage(name, "<html><head><title>page</title></head><body>page</body></html>");
        const QString address = server.url(name).toString();
        QVERIFY(OpenUrlInTab(FALSE, address, FALSE, FALSE, TRUE));
        QTRY_VERIFY_WITH_TIMEOUT(orvtest::copiesTabs().contains(address), 60000);
    }
    QCOMPARE(told().size(), 1);
}

ORV_TEST_MAIN(TestCopyStore)
#include "tst_copystore.moc"
