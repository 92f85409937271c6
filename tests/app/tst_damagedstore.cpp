#include "app/OrvApp.h"
#include "frame/MainFrame.h"
#include "frame/StartupDlgs.h"
#include "session/CopySessions.h"
#include "settings/FrameSettings.h"
#include "updates/UpdateFlags.h"
#include "system/FolderHelpers.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "FullDisk.h"
#include "HiveFileKit.h"
#include "HttpServer.h"
#include "ScopedEnv.h"
#include "StoreHold.h"
#include "StoreStates.h"
#include "StoredSessions.h"
#include "SupportFileFixture.h"
#include "AppRunFixture.h"
#include "TestEnvironment.h"

#include "options/MouseClicks.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WindowMessages.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValues.h"
#include "tabs/TabOpening.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// The program started on a registry store that is damaged or cannot be written: what still
// reads survives a start and a close, the damaged file is kept aside, the user is told once. A
// store on a disk that fills, or that another program holds: the program reads it as stored,
// tells once, keeps what it could not write and writes it when it can, each tab once.
class TestDamagedStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void damagedPageKeepsTheReadableSession_data();
    void damagedPageKeepsTheReadableSession();
    void unwritableStoreIsToldOnce();
    void startOnAFullDiskResumesAsStored_data();
    void startOnAFullDiskResumesAsStored();
    void diskFillingWhileRunningIsToldOnceAndWrittenLater();
    void storeHeldAtAResumingStart_data();
    void storeHeldAtAResumingStart();
    void storeHeldWhileRunning();
    void storeHeldPastTheCloseIsToldWhatIsLost();

private:
    QString folder() const { return m_registryFolder.isEmpty() ? m_dir->path() + QStringLiteral("/registry") : m_registryFolder; }
    QString hiveFile() const { return folder() + QStringLiteral("/HKCU.db"); }
    // The store from now on in this folder (on a disk of the test's own).
    void useFolder(const QString& path);
    // A session of these addresses that the next start resumes, past the first run.
    QString address(const QString& path) const { return m_server.url(path).toString(); }

    orvtest::HttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<orvtest::ScopedEnv> m_folder;
    QString m_registryFolder;
};

namespace {

const QString kSection = QStringLiteral("MainFrame");
const QString kFillerKey = QStringLiteral("Software\\StoreFixture\\Filler");
constexpr int kFillers = 300;

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QString::fromLatin1(COrvApp::kRegistryKey));
    return p;
}

QString fillerName(int i)
{
    return QStringLiteral("Filler%1").arg(i, 3, 10, QLatin1Char('0'));
}

QString fillerMark(int i)
{
    return QStringLiteral("filler-data-%1-").arg(i, 3, 10, QLatin1Char('0'));
}

QString readFiller(int i)
{
    HKEY key = nullptr;
    QString text;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kFillerKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
        orv::registry::values::readString(key, fillerName(i), &text);
    RegCloseKey(key);
    return text;
}

QStringList tabUrls(const CMainFrame* frame)
{
    QStringList urls;
    for (CMDIChildWnd* child : frame->MDIGetChildren()) {
        auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
        urls << (view && view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QStringLiteral("<no view>"));
    }
    return urls;
}

// The program's start, and its close by the main window as a user closes it.
struct Run : orvtest::AppRun
{
    Run()
    {
        boxes->setAnswerFunction([](const MessageBoxRequest& request) {
            return (request.type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : MessageBoxDefaultResult(request.type);
        });
        start();
    }
};

} // namespace

void TestDamagedStore::initTestCase()
{
    QVERIFY(m_server.isListening());
    m_server.setFallback([](const orvtest::HttpRequest&) {
        return orvtest::HttpResponse::ok("<html><head><title>page</title></head><body>page</body></html>");
    });
}

void TestDamagedStore::init()
{
    // A run of the process before closed its window.
    g_bClosing = false;
    g_Settings = FrameSettings{};
    g_MouseClicks.clear();
    QDir(GetAppDataFolder()).removeRecursively();
    QVERIFY(orvtest::PlaceSupportFiles(GetAppDataFolder()));
    // A store of the test's own, opened afresh as by a new process.
    m_dir = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    QVERIFY(m_dir->isValid());
    orv::registry::store::closeStores();
    m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(folder()));
}

void TestDamagedStore::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orv::registry::store::closeStores();
    m_folder.reset();
    m_registryFolder.clear();
    orv::registry::store::takeNotices();
    m_dir.reset();
}

void TestDamagedStore::damagedPageKeepsTheReadableSession_data()
{
    QTest::addColumn<QString>("damage");
    // A page of other values: those are lost, the session is not.
    QTest::newRow("a page of other values") << "values";
    // The page through which the session's values are found, not the one that holds them: a
    // lookup fails, yet every value still reads.
    QTest::newRow("the page that finds the session") << "lookup";
    // The file's first page (its header and schema) zeroed: nothing reads through SQLite, every
    // value is still on its page.
    QTest::newRow("the first page, zeroed") << "first";
}

void TestDamagedStore::damagedPageKeepsTheReadableSession()
{
    QFETCH(QString, damage);
    const bool lookupPage = damage == QLatin1String("lookup");
    const bool firstPage = damage == QLatin1String("first");
    const QString a = m_server.url(QStringLiteral("/a")).toString();
    const QString b = m_server.url(QStringLiteral("/b")).toString();
    const QString session = a + QLatin1Char(';') + b + QLatin1Char(';');
    CAppProfile p = profile();
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("Startup"), 2));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisited"), session));
    QVERIFY(p.WriteProfileString(kSection, QStringLiteral("LastVisitedState"), QStringLiteral("0;0;")));
    QVERIFY(p.WriteProfileInt(kSection, QStringLiteral("LastVisitedActive"), 1));
    HKEY fillers = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, kFillerKey, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &fillers, nullptr),
             ERROR_SUCCESS);
    for (int i = 0; i < kFillers; ++i)
        QCOMPARE(orv::registry::values::writeString(fillers, fillerName(i), fillerMark(i).repeated(6)), ERROR_SUCCESS);
    RegCloseKey(fillers);
    orv::registry::store::closeStores();

    // Values' rows hold their data and their names as given; the lookup pages hold the upper-case
    // names only.
    const QString hive = folder() + QStringLiteral("/HKCU.db");
    const QByteArray file = hivetest::readFile(hive);
    const QByteArray host = hivetest::utf16(m_server.url(QStringLiteral("/")).host());
    const int size = hivetest::pageSize(file);
    const int number = firstPage ? 1
        : lookupPage             ? hivetest::pageHolding(file, "LASTVISITED", {host, "LastVisited"})
                                 : hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)), {host, "LastVisited", "Startup"});
    QVERIFY(number > 1 || firstPage);
    QList<int> lost;
    for (int i = 0; i < kFillers; ++i) {
        if (hivetest::page(file, number).contains(hivetest::utf16(fillerMark(i))))
            lost << i;
    }
    QCOMPARE(lost.isEmpty(), lookupPage || firstPage);
    QVERIFY(firstPage ? hivetest::overwritePage(hive, 1, QByteArray(size, '\0')) : hivetest::damagePage(hive, number, size));
    const QByteArray damaged = hivetest::readFile(hive);

    {
        Run run;
        QVERIFY(run.started);
        // The session was read, not defaults.
        QCOMPARE(tabUrls(run.frame()), (QStringList{a, b}));
        // Told once, with where the damaged file is now.
        const QStringList aside = QDir(folder()).entryList({QStringLiteral("HKCU-damaged-*.db")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(run.boxes->count(), 1);
        QVERIFY2(run.boxes->last().text.contains(folder() + u'/' + aside.first()), qPrintable(run.boxes->last().text));
        QCOMPARE(hivetest::readFile(folder() + u'/' + aside.first()), damaged);
        run.close();
        QCOMPARE(run.boxes->count(), 1);
    }

    // After the close: the session as it was, every value that read before still reads.
    QCOMPARE(p.GetProfileString(kSection, QStringLiteral("LastVisited")), session);
    QCOMPARE(p.GetProfileString(kSection, QStringLiteral("LastVisitedState")), QStringLiteral("0;0;"));
    QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("LastVisitedActive"), 7), 1u);
    QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("Startup"), 7), 2u);
    for (int i = 0; i < kFillers; ++i)
        QCOMPARE(readFiller(i), lost.contains(i) ? QString() : fillerMark(i).repeated(6));

    // The next start finds a sound store and says nothing.
    Run again;
    QVERIFY(again.started);
    QCOMPARE(again.boxes->count(), 0);
    QCOMPARE(tabUrls(again.frame()), (QStringList{a, b}));
    again.close();
}

void TestDamagedStore::unwritableStoreIsToldOnce()
{
    // Where the registry folder should be there is a file: nothing can be kept.
    QVERIFY(hivetest::writeFile(folder(), "not a folder"));
    {
        Run run;
        QVERIFY(run.started);
        QCOMPARE(run.boxes->count(), 1);
        QVERIFY2(run.boxes->last().text.contains(QStringLiteral("cannot be written")), qPrintable(run.boxes->last().text));
        QVERIFY(run.boxes->last().text.contains(folder()));
        run.close();
        QCOMPARE(run.boxes->count(), 1);
    }
    // The same process starting again is not told again.
    Run again;
    QVERIFY(again.started);
    QCOMPARE(again.boxes->count(), 0);
    again.close();
}

namespace {

// The tabs the store's file holds, as another process reads it: the session the last close left
// and each copy's own.
struct OnDisk
{
    QString session;
    QStringList copies;

    QString all() const { return session + copies.join(QString()); }
    int times(const QString& address) const { return int(all().count(address + u';')); }
};

OnDisk onDisk(const QString& file)
{
    OnDisk found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT k.name, p.name, v.data FROM vals v JOIN keys k ON v.key=k.id "
                               "JOIN keys p ON k.parent=p.id WHERE v.fold='LASTVISITED'",
                               -1, &stmt, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const QByteArray data(static_cast<const char*>(sqlite3_column_blob(stmt, 2)), sqlite3_column_bytes(stmt, 2));
                const QString text = orv::registry::text::decode(data);
                const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                const QString parent = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
                if (parent == QLatin1String("Copies"))
                    found.copies << text;
                else if (key == QLatin1String("MainFrame"))
                    found.session = text;
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return found;
}

// The window of a wait for the store, when one shows: its text.
QString storeWaitShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("StoreWait") && window->isVisible()) {
            const QLabel* text = window->findChild<QLabel*>();
            return text ? text->text() : QStringLiteral("<no text>");
        }
    }
    return QString();
}

// Opens the address in a new tab, as the user's click on a link to a new tab does.
void openTab(const QString& address)
{
    OpenUrlInTab(FALSE, address, FALSE, FALSE, TRUE);
}

constexpr int kStoreWaitMs = 90000;

} // namespace

void TestDamagedStore::useFolder(const QString& path)
{
    orv::registry::store::closeStores();
    m_folder.reset();
    m_registryFolder = path;
    m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(path));
}

void TestDamagedStore::startOnAFullDiskResumesAsStored_data()
{
    QTest::addColumn<orvtest::FullDisk::Kind>("kind");
    // Where the tabs wait: the session the last close left, or the key of a copy that ended
    // without closing (its changes still in the store's log).
    QTest::addColumn<bool>("leftByACrash");
    QTest::newRow("the disk is full") << orvtest::FullDisk::Kind::Tmpfs << false;
    QTest::newRow("no file may grow") << orvtest::FullDisk::Kind::SizeLimit << false;
    QTest::newRow("the disk is full, tabs of a crashed copy") << orvtest::FullDisk::Kind::Tmpfs << true;
    QTest::newRow("no file may grow, tabs of a crashed copy") << orvtest::FullDisk::Kind::SizeLimit << true;
}

// The program starts on a disk without room: its store reads as stored (the session resumes, the
// first run is over), the user is told once that nothing can be saved and why, and the file is
// left as it was.
void TestDamagedStore::startOnAFullDiskResumesAsStored()
{
    QFETCH(orvtest::FullDisk::Kind, kind);
    QFETCH(bool, leftByACrash);
    orvtest::FullDisk disk(kind, m_dir->path() + QStringLiteral("/disk"));
    if (!disk.isReady())
        QSKIP(qPrintable(disk.errorString()));
    useFolder(disk.folder() + QStringLiteral("/registry"));
    const QStringList session{address(QStringLiteral("/a")), address(QStringLiteral("/b"))};
    QVERIFY(apptest::storeSession(session));
    QByteArray crashedFile;
    QByteArray crashedLog;
    QByteArray crashedIndex;
    if (leftByACrash) {
        // A copy resumed the session and was killed: its change is still in the store's log.
        orv::registry::store::closeStores();
        CCopySessions crashed(profile(), kSection);
        QCOMPARE(crashed.TakeLeftTabs(SessionValues{QStringLiteral(""), QStringLiteral(""), 0}).addresses,
                 session.join(u';') + u';');
        QCOMPARE(orvtest::storedCopies().size(), 1);
        crashedFile = hivetest::readFile(hiveFile());
        crashedLog = hivetest::readFile(hiveFile() + QStringLiteral("-wal"));
        crashedIndex = hivetest::readFile(hiveFile() + QStringLiteral("-shm"));
        QVERIFY(!crashedLog.isEmpty());
    }
    QCOMPARE(orvtest::allStoredTabs(), session.join(u';') + u';');
    orv::registry::store::closeStores();
    if (leftByACrash) {
        // As the killed process left them; a close folds the log into the file.
        QVERIFY(hivetest::writeFile(hiveFile(), crashedFile));
        QVERIFY(hivetest::writeFile(hiveFile() + QStringLiteral("-wal"), crashedLog));
        QVERIFY(hivetest::writeFile(hiveFile() + QStringLiteral("-shm"), crashedIndex));
    }
    const QByteArray stored = hivetest::readFile(hiveFile());
    QVERIFY(disk.fill());
    g_Settings.bFirstRun.clear();
    {
        Run run;
        QVERIFY(run.started);
        QCOMPARE(tabUrls(run.frame()), session);
        QCOMPARE(g_Settings.bFirstRun, GetFirstRunVersion());
        // A store whose index is whole opens for writing: its first refused change is told.
        QTRY_COMPARE_WITH_TIMEOUT(run.boxes->count(), 1, kStoreWaitMs);
        const QString told = run.boxes->last().text;
        QVERIFY2(told.contains(hiveFile()) && told.contains(QStringLiteral("be written")), qPrintable(told));
        if (kind == orvtest::FullDisk::Kind::Tmpfs)
            QVERIFY2(told.contains(QStringLiteral("the disk is full")), qPrintable(told));
        openTab(address(QStringLiteral("/c")));
        run.close();
        QCOMPARE(run.boxes->count(), 1);
    }
    disk.free();
    if (!leftByACrash)
        QCOMPARE(hivetest::readFile(hiveFile()), stored);
    // Each tab once for the next resume, none added.
    orv::registry::store::closeStores();
    QCOMPARE(orvtest::allStoredTabs(), session.join(u';') + u';');
}

// The disk fills while the program runs and tabs are opened: the user is told once, the tabs are
// written once the disk has room again, without anything done by the user, and the next start
// has them. (A real full disk: a limit on file sizes would fail the web engine's own files of
// this process too; the registry's tests show the same with such a limit.)
void TestDamagedStore::diskFillingWhileRunningIsToldOnceAndWrittenLater()
{
    orvtest::FullDisk disk(orvtest::FullDisk::Kind::Tmpfs, m_dir->path() + QStringLiteral("/disk"));
    if (!disk.isReady())
        QSKIP(qPrintable(disk.errorString()));
    useFolder(disk.folder() + QStringLiteral("/registry"));
    const QString a = address(QStringLiteral("/a"));
    const QString b = address(QStringLiteral("/b"));
    const QString c = address(QStringLiteral("/c"));
    QVERIFY(apptest::storeSession({a}));
    orv::registry::store::closeStores();
    {
        Run run;
        QVERIFY(run.started);
        QCOMPARE(tabUrls(run.frame()), QStringList{a});
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(hiveFile()).copies, QStringList{a + u';'}, kStoreWaitMs);
        QVERIFY(apptest::emptyTheLog(hiveFile()));
        QVERIFY(disk.fill());
        openTab(b);
        QTRY_COMPARE_WITH_TIMEOUT(run.boxes->count(), 1, kStoreWaitMs);
        const QString told = run.boxes->last().text;
        QVERIFY2(told.contains(hiveFile()) && told.contains(QStringLiteral("could not be written")), qPrintable(told));
        QCOMPARE(onDisk(hiveFile()).times(b), 0);
        openTab(c);
        QTRY_COMPARE_WITH_TIMEOUT(tabUrls(run.frame()), (QStringList{a, b, c}), kStoreWaitMs);

        disk.free();
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(hiveFile()).copies, QStringList{a + u';' + b + u';' + c + u';'}, kStoreWaitMs);
        QCOMPARE(run.boxes->count(), 1);
        run.close();
        QCOMPARE(run.boxes->count(), 1);
    }
    orv::registry::store::closeStores();
    Run again;
    QVERIFY(again.started);
    QCOMPARE(tabUrls(again.frame()), (QStringList{a, b, c}));
    QCOMPARE(again.boxes->count(), 0);
    again.close();
}

void TestDamagedStore::storeHeldAtAResumingStart_data()
{
    QTest::addColumn<bool>("freedWhileWaiting");
    QTest::newRow("free again while the start waits") << true;
    QTest::newRow("held past the start's wait") << false;
}

// Another program holds the store as a start resumes: after a moment a window says why the
// start waits. Freed meanwhile, the start takes the session; held on, it opens the session's
// tabs as stored and takes them from the session once the store is free. Either way the store
// never holds a tab twice, so a crash at any moment brings each back once.
void TestDamagedStore::storeHeldAtAResumingStart()
{
    QFETCH(bool, freedWhileWaiting);
    const QStringList session{address(QStringLiteral("/a")), address(QStringLiteral("/b"))};
    QVERIFY(apptest::storeSession(session));
    orv::registry::store::closeStores();
    orvtest::StoreHold hold(hiveFile());
    QVERIFY(hold.isHeld());
    QString why;
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        const QString shown = storeWaitShown();
        if (shown.isEmpty())
            return;
        why = shown;
        if (freedWhileWaiting)
            hold.release();
    });
    watch.start();
    Run run;
    watch.stop();
    QVERIFY(run.started);
    QVERIFY2(why.contains(hiveFile()) && why.contains(QStringLiteral("another program")), qPrintable(why));
    QCOMPARE(storeWaitShown(), QString());
    QCOMPARE(tabUrls(run.frame()), session);
    if (!freedWhileWaiting) {
        // Not taken: still the session's only.
        const OnDisk meanwhile = onDisk(hiveFile());
        QCOMPARE(meanwhile.session, session.join(u';') + u';');
        QCOMPARE(meanwhile.times(session[0]), 1);
        hold.release();
    }
    const auto takenOnce = [&] {
        const OnDisk now = onDisk(hiveFile());
        return now.session.isEmpty() && now.copies == QStringList{session.join(u';') + u';'};
    };
    QTRY_VERIFY_WITH_TIMEOUT(takenOnce(), kStoreWaitMs);
    QCOMPARE(run.boxes->count(), 0);
    run.close();
    QCOMPARE(onDisk(hiveFile()).session, session.join(u';') + u';');
    QCOMPARE(onDisk(hiveFile()).copies, QStringList());
}

// Another program holds the store while the program runs: the window goes on answering, the
// tabs opened meanwhile read back as kept, and they are written when the store is free.
void TestDamagedStore::storeHeldWhileRunning()
{
    const QString a = address(QStringLiteral("/a"));
    const QString b = address(QStringLiteral("/b"));
    const QString c = address(QStringLiteral("/c"));
    QVERIFY(apptest::storeSession({a}));
    orv::registry::store::closeStores();
    Run run;
    QVERIFY(run.started);
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(hiveFile()).copies, QStringList{a + u';'}, kStoreWaitMs);
    orvtest::StoreHold hold(hiveFile());
    QVERIFY(hold.isHeld());
    openTab(b);
    QTRY_VERIFY_WITH_TIMEOUT(orvtest::allStoredTabs().contains(b), kStoreWaitMs);
    openTab(c);
    QTRY_VERIFY_WITH_TIMEOUT(orvtest::allStoredTabs().contains(c), kStoreWaitMs);
    bool answered = false;
    QMetaObject::invokeMethod(run.frame()->GetSafeHwnd(), [&] { answered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(answered, kStoreWaitMs);
    QCOMPARE(onDisk(hiveFile()).times(b), 0);
    hold.release();
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(hiveFile()).copies, QStringList{a + u';' + b + u';' + c + u';'}, kStoreWaitMs);
    QCOMPARE(run.boxes->count(), 0);
    run.close();
}

// Another program holds the store from before the close to after the end of the process: the
// close and the end wait for it a while, saying why, and the user is told at the end that the
// last changes are lost; what the store held before stays as it was.
void TestDamagedStore::storeHeldPastTheCloseIsToldWhatIsLost()
{
    const QString a = address(QStringLiteral("/a"));
    const QString b = address(QStringLiteral("/b"));
    QVERIFY(apptest::storeSession({a}));
    orv::registry::store::closeStores();
    Run run;
    QVERIFY(run.started);
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(hiveFile()).copies, QStringList{a + u';'}, kStoreWaitMs);
    orvtest::StoreHold hold(hiveFile());
    QVERIFY(hold.isHeld());
    openTab(b);
    QTRY_VERIFY_WITH_TIMEOUT(orvtest::allStoredTabs().contains(b), kStoreWaitMs);
    QString why;
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (const QString shown = storeWaitShown(); !shown.isEmpty())
            why = shown;
    });
    watch.start();
    run.close();
    watch.stop();
    QVERIFY2(why.contains(hiveFile()), qPrintable(why));
    QCOMPARE(run.boxes->count(), 1);
    const QString told = run.boxes->last().text;
    QVERIFY2(told.contains(hiveFile()) && told.contains(QStringLiteral("another program"))
                 && told.contains(QStringLiteral("are lost")),
             qPrintable(told));
    hold.release();
    QCOMPARE(onDisk(hiveFile()).copies, QStringList{a + u';'});
}

ORV_TEST_MAIN(TestDamagedStore)
#include "tst_damagedstore.moc"
