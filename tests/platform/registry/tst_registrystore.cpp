#include <QtTest>

#include "FileModes.h"
#include "FullDisk.h"
#include "HiveFileKit.h"
#include "NamedPipe.h"
#include "ScopedEnv.h"
#include "StoreHold.h"
#include "TestEnvironment.h"
#include "platform/registry/HivePages.h"
#include "platform/registry/HiveSql.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValues.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using orv::registry::store::Notice;
namespace values = orv::registry::values;

namespace {

const QString Fixture = QStringLiteral("Software\\StoreTest");
constexpr int Fillers = 300;

QString fillerName(int i)
{
    return QStringLiteral("Filler%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Each value's text names it, so a page shows whose data it holds.
QString fillerMark(int i)
{
    return QStringLiteral("filler-data-%1-").arg(i, 3, 10, QLatin1Char('0'));
}

QString fillerText(int i)
{
    return fillerMark(i).repeated(6);
}

const QString SessionText = QStringLiteral("http://session.example/a;http://session.example/b;");

HKEY createKey(const QString& path, HKEY root = HKEY_CURRENT_USER)
{
    HKEY key = nullptr;
    RegCreateKeyEx(root, path, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    return key;
}

// The REG_SZ value's text, or null when it does not read.
QString readText(const QString& path, const QString& name, HKEY root = HKEY_CURRENT_USER)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return QString();
    QString text;
    const bool read = values::readString(key, name, &text);
    RegCloseKey(key);
    return read ? text : QString();
}

LONG writeText(const QString& path, const QString& name, const QString& text, HKEY root = HKEY_CURRENT_USER)
{
    HKEY key = createKey(path, root);
    if (!key)
        return ERROR_ACCESS_DENIED;
    const LONG rc = values::writeString(key, name, text);
    RegCloseKey(key);
    return rc;
}

// A session and enough other values for several pages of each table.
bool writeFixture(HKEY root = HKEY_CURRENT_USER)
{
    if (writeText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited"), SessionText, root) != ERROR_SUCCESS)
        return false;
    HKEY filler = createKey(Fixture + QStringLiteral("\\Filler"), root);
    bool written = filler != nullptr;
    for (int i = 0; written && i < Fillers; ++i)
        written = values::writeString(filler, fillerName(i), fillerText(i)) == ERROR_SUCCESS;
    RegCloseKey(filler);
    return written;
}


// A store as a user's settings fill it over the years: several keys, a few hundred values of
// every kind, some large enough for overflow pages, and enough of them that both tables have
// inner pages (the values' tree three levels deep). Every value has a name of its own, so a page
// shows whose row it holds.
struct StoreEntry
{
    QString key;
    QString name;
    DWORD type;
    QByteArray data;
    QStringList keyNames; // the keys of its path that the fixture made one by one
};

const QString Keys = Fixture + QStringLiteral("\\Keys");
constexpr int KeyCount = 150;
constexpr int LargeCount = 8;
constexpr int WideCount = 560;

QString keyName(int i)
{
    return QStringLiteral("Key%1-settings-of-one-feature").arg(i, 3, 10, QLatin1Char('0'));
}

QString belowName(int i)
{
    return QStringLiteral("Below%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Bytes whose runs never spell a name.
QByteArray pattern(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int j = 0; j < size; ++j)
        bytes[j] = char((seed * 31 + j * 7) & 0xff);
    return bytes;
}

QList<StoreEntry> wideEntries()
{
    QList<StoreEntry> entries;
    entries.append({Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited"), REG_SZ,
                    orv::registry::text::encode(SessionText), {}});
    for (int i = 0; i < Fillers; ++i)
        entries.append({Fixture + QStringLiteral("\\Filler"), fillerName(i), REG_SZ,
                        orv::registry::text::encode(fillerText(i)), {}});
    for (int i = 0; i < KeyCount; ++i) {
        const QString key = Keys + u'\\' + keyName(i);
        const quint32 number = quint32(i) * 1000 + 7;
        entries.append({key, QStringLiteral("Mark%1").arg(i, 3, 10, QLatin1Char('0')), REG_DWORD,
                        QByteArray(reinterpret_cast<const char*>(&number), 4), {keyName(i)}});
        if (i % 30 == 0)
            entries.append({key + u'\\' + belowName(i), QStringLiteral("Deep%1").arg(i, 3, 10, QLatin1Char('0')), REG_SZ,
                            orv::registry::text::encode(QStringLiteral("deep value %1").arg(i)),
                            {keyName(i), belowName(i)}});
    }
    for (int i = 0; i < LargeCount; ++i)
        entries.append({Fixture + QStringLiteral("\\Large"), QStringLiteral("Large%1").arg(i, 2, 10, QLatin1Char('0')),
                        REG_BINARY, pattern(i, 9000 + 1500 * i), {}});
    for (int i = 0; i < WideCount; ++i)
        entries.append({Fixture + QStringLiteral("\\Wide"), QStringLiteral("Wide%1").arg(i, 3, 10, QLatin1Char('0')),
                        REG_BINARY, pattern(i + 100, 2100), {}});
    return entries;
}

// What a later session changes, kept in the write-ahead log only; the sizes stay, so the rows
// change in place and the pages above them stay as they were.
void changeEntries(QList<StoreEntry>* entries)
{
    for (StoreEntry& entry : *entries) {
        if (entry.name.startsWith(QLatin1String("Filler01")) || entry.name.startsWith(QLatin1String("Wide10")))
            entry.data = pattern(10, int(entry.data.size()));
    }
}

LONG writeEntry(const StoreEntry& entry)
{
    HKEY key = createKey(entry.key);
    if (!key)
        return ERROR_ACCESS_DENIED;
    const LONG rc = RegSetValueEx(key, entry.name, 0, entry.type,
                                  reinterpret_cast<const BYTE*>(entry.data.constData()), DWORD(entry.data.size()));
    RegCloseKey(key);
    return rc;
}

// The page numbers a query of the file gives (dbstat and sqlite_master know the pages' kinds).
QList<int> pagesOf(const QString& path, const char* sql)
{
    QList<int> pages;
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                pages.append(sqlite3_column_int(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return pages;
}

// A table leaf page whose cells lie: lengths past the page, overflow chains into themselves and
// across the file, records with headers longer than they are.
QByteArray hostileLeaf(QRandomGenerator& random, int size, int number, int pages)
{
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    const int cells = 40;
    p[0] = 0x0D;
    p[3] = 0;
    p[4] = cells;
    for (int i = 0; i < cells; ++i) {
        const int at = 200 + i * 90;
        p[8 + 2 * i] = uchar(at >> 8);
        p[9 + 2 * i] = uchar(at);
        // payload length 0x3fff..., rowid, then a record header that claims a blob and texts
        p[at] = 0x80 | uchar(random.bounded(128));
        p[at + 1] = uchar(random.bounded(128));
        p[at + 2] = uchar(1 + i);
        p[at + 3] = uchar(random.bounded(16));
        const quint32 next = i % 3 == 0 ? quint32(number) : quint32(random.bounded(pages + 3));
        for (int b = 0; b < 4 && at + 80 + b < size; ++b)
            p[at + 80 + b] = uchar(next >> (24 - 8 * b));
    }
    return bytes;
}

} // namespace

class TestRegistryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void damagedPageKeepsWhatStillReads();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void failedReadIsNotWrittenOver();
    void anotherProcessSetsItAside();
    void damagedStoreThatCannotBeSetAsideIsOnlyRead();
    void zeroedPageLosesOnlyItsOwnRows_data();
    void zeroedPageLosesOnlyItsOwnRows();
    void pageReadingSurvivesHostileFiles();
    void pageReadingSkipsFreePages();
    void unwritableStoreSaysSoOnce_data();
    void unwritableStoreSaysSoOnce();
    void pipeInTheStoresPlaceIsRefusedAtOnce_data();
    void pipeInTheStoresPlaceIsRefusedAtOnce();
    void filesArePrivate_data();
    void filesArePrivate();
    void configFoldersOfOursArePrivate_data();
    void configFoldersOfOursArePrivate();
    void refusedChangesAreKeptUntilWritten_data();
    void refusedChangesAreKeptUntilWritten();
    void storeOnAFullDiskIsReadAsItIs_data();
    void storeOnAFullDiskIsReadAsItIs();
    void changeTogetherOnAFailingDiskIsWholeOrNone_data();
    void changeTogetherOnAFailingDiskIsWholeOrNone();
    void patientChangeWaitsForAHeldStore();

private:
    QString folder() const { return m_dir->path() + QStringLiteral("/registry"); }
    QString hive() const { return folder() + QStringLiteral("/HKCU.db"); }
    // Points the hives at another folder from the next call on.
    void useFolder(const QString& path);
    static bool runPeer(const QStringList& arguments, QByteArray* output = nullptr);
    // The wide store, written once for all rows: as closed, and with later changes in its log.
    bool makeWideStore();

    struct WideStore
    {
        QByteArray closed;
        QByteArray logged;
        QByteArray log;
        int valuesRoot = 0;
        int keysRoot = 0;
        QList<int> valuesInner; // inner pages of the values' tree below its root
        QList<int> valuesLeaves;
        QList<int> keysLeaves;
    };
    std::optional<WideStore> m_wide;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<orvtest::ScopedEnv> m_folder;
};

void TestRegistryStore::init()
{
    // Each test has a store of its own, opened afresh as by a new process.
    m_dir = std::make_unique<QTemporaryDir>(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/store-XXXXXX"));
    QVERIFY(m_dir->isValid());
    useFolder(folder());
}

void TestRegistryStore::cleanup()
{
    orv::registry::store::closeStores();
    m_folder.reset();
    orv::registry::store::takeNotices();
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_dir.reset();
}

void TestRegistryStore::useFolder(const QString& path)
{
    orv::registry::store::closeStores();
    m_folder.reset();
    m_folder.emplace("ORVELLA_REGISTRY_DIR", QFile::encodeName(path));
}

bool TestRegistryStore::runPeer(const QStringList& arguments, QByteArray* output)
{
    QProcess peer;
    peer.start(QStringLiteral(REGISTRY_PEER), arguments);
    if (!peer.waitForFinished(orvtest::kSlowWorkMs))
        return false;
    if (output)
        *output = peer.readAllStandardOutput();
    return peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0;
}

void TestRegistryStore::damagedPageKeepsWhatStillReads()
{
    QVERIFY(writeFixture());
    orv::registry::store::closeStores();
    QVERIFY(!QFile::exists(hive() + QStringLiteral("-wal"))); // all of it in the file

    // A page of filler values, none of the session's.
    QByteArray file = hivetest::readFile(hive());
    const int number = hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)),
                                             {hivetest::utf16(QStringLiteral("session.example")), "LastVisited"});
    QVERIFY(number > 1);
    QSet<int> lost;
    for (int i = 0; i < Fillers; ++i) {
        if (hivetest::page(file, number).contains(hivetest::utf16(fillerMark(i))))
            lost.insert(i);
    }
    QVERIFY(!lost.isEmpty());
    QVERIFY(hivetest::damagePage(hive(), number, hivetest::pageSize(file)));
    file = hivetest::readFile(hive());

    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::SetAside);
    QCOMPARE(notices[0].file, hive());
    QCOMPARE(QFileInfo(notices[0].setAside).absolutePath(), folder());
    QVERIFY2(QFileInfo(notices[0].setAside).fileName().startsWith(QLatin1String("HKCU-damaged-")),
             qPrintable(notices[0].setAside));
    // Set aside exactly as it was, never repaired in place.
    QCOMPARE(hivetest::readFile(notices[0].setAside), file);
    QCOMPARE(notices[0].recovered, 1 + Fillers - int(lost.size()));

    // What read before reads now; only the damaged page's values are gone.
    QCOMPARE(readText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited")), SessionText);
    for (int i = 0; i < Fillers; ++i)
        QCOMPARE(readText(Fixture + QStringLiteral("\\Filler"), fillerName(i)), lost.contains(i) ? QString() : fillerText(i));
    QVERIFY(orv::registry::store::takeNotices().isEmpty());

    // The new store takes changes and is sound when opened again.
    QCOMPARE(writeText(Fixture + QStringLiteral("\\Filler"), fillerName(*lost.cbegin()), QStringLiteral("again")),
             ERROR_SUCCESS);
    orv::registry::store::closeStores();
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    QCOMPARE(readText(Fixture + QStringLiteral("\\Filler"), fillerName(*lost.cbegin())), QStringLiteral("again"));
    QCOMPARE(hivetest::readFile(notices[0].setAside), file);
}

void TestRegistryStore::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("cut short inside a page") << "cut";
    QTest::newRow("header only") << "header";
}

void TestRegistryStore::unreadableFileIsSetAside()
{
    QFETCH(QString, kind);
    QByteArray bytes;
    if (kind == QLatin1String("random")) {
        QVERIFY(QDir().mkpath(folder()));
        QRandomGenerator random(7);
        bytes.resize(8192);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    } else {
        QVERIFY(writeFixture());
        orv::registry::store::closeStores();
        const QByteArray store = hivetest::readFile(hive());
        QVERIFY(store.size() > 8 * hivetest::pageSize(store));
        const int pageSize = hivetest::pageSize(store);
        bytes = kind == QLatin1String("cut") ? store.left(store.size() / pageSize / 2 * pageSize + 100) : store.left(100);
    }
    QVERIFY(hivetest::writeFile(hive(), bytes));

    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::SetAside);
    QVERIFY(notices[0].recovered < 1 + Fillers);
    QCOMPARE(hivetest::readFile(notices[0].setAside), bytes);
    // What it says it kept reads, with the text it had.
    int reading = readText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited")) == SessionText ? 1 : 0;
    for (int i = 0; i < Fillers; ++i) {
        const QString text = readText(Fixture + QStringLiteral("\\Filler"), fillerName(i));
        QVERIFY2(text.isNull() || text == fillerText(i), qPrintable(QString::number(i) + u' ' + text.left(40)));
        reading += text.isNull() ? 0 : 1;
    }
    QCOMPARE(reading, notices[0].recovered);
    if (kind == QLatin1String("cut"))
        QVERIFY(reading > 0);
    QCOMPARE(QDir(folder()).entryList({QStringLiteral("HKCU-damaged-*.db")}, QDir::Files).size(), 1);

    // A working store in its place.
    QCOMPARE(writeText(Fixture, QStringLiteral("After"), QStringLiteral("written")), ERROR_SUCCESS);
    orv::registry::store::closeStores();
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    QCOMPARE(readText(Fixture, QStringLiteral("After")), QStringLiteral("written"));
}

void TestRegistryStore::failedReadIsNotWrittenOver()
{
    const QString list = Fixture + QStringLiteral("\\Filler");
    const QString other = Fixture + QStringLiteral("\\Other");
    QVERIFY(writeFixture());
    QCOMPARE(writeText(other, QStringLiteral("Kept"), QStringLiteral("before")), ERROR_SUCCESS);
    orv::registry::store::closeStores();
    // Opened and checked while still sound.
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    // Another process changes the store, so this one reads the file again instead of what it
    // holds in memory ...
    QVERIFY(runPeer({QStringLiteral("set"), Fixture + QStringLiteral("\\Peer"), QStringLiteral("Touch"), QStringLiteral("x")}));
    // ... and a page in the middle of the list goes bad underneath.
    const QByteArray file = hivetest::readFile(hive());
    const int number = hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)),
                                             {hivetest::utf16(fillerMark(0)), hivetest::utf16(fillerMark(Fillers - 1))});
    QVERIFY(number > 1);
    QVERIFY(hivetest::damagePage(hive(), number, hivetest::pageSize(file)));

    HKEY key = createKey(list);
    QVERIFY(key);
    DWORD count = 0;
    QCOMPARE(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                             nullptr, nullptr),
             ERROR_REGISTRY_IO_FAILED);
    QString text;
    QVERIFY(!values::readString(key, fillerName(150), &text));

    // The list did not read whole: nothing in it is changed, not even a value on a sound page
    // or a new one, so nothing the caller could not see is replaced.
    QCOMPARE(values::writeString(key, fillerName(150), QString()), ERROR_REGISTRY_IO_FAILED);
    QCOMPARE(values::writeString(key, fillerName(0), QString()), ERROR_REGISTRY_IO_FAILED);
    QCOMPARE(values::writeString(key, QStringLiteral("Added"), QString()), ERROR_REGISTRY_IO_FAILED);
    QCOMPARE(RegDeleteValue(key, fillerName(1)), ERROR_REGISTRY_IO_FAILED);
    QCOMPARE(RegDeleteTree(HKEY_CURRENT_USER, Fixture), ERROR_REGISTRY_IO_FAILED);
    RegCloseKey(key);
    // The rest of the store takes changes.
    QCOMPARE(writeText(other, QStringLiteral("Kept"), QStringLiteral("after")), ERROR_SUCCESS);

    // The next start finds the damage and keeps what reads, as it was.
    orv::registry::store::closeStores();
    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::SetAside);
    QCOMPARE(readText(list, fillerName(0)), fillerText(0));
    QCOMPARE(readText(list, fillerName(1)), fillerText(1));
    QCOMPARE(readText(other, QStringLiteral("Kept")), QStringLiteral("after"));
}

void TestRegistryStore::anotherProcessSetsItAside()
{
    QVERIFY(writeFixture());
    orv::registry::store::closeStores();
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    const QString session = Fixture + QStringLiteral("\\Session");
    QCOMPARE(readText(session, QStringLiteral("LastVisited")), SessionText);

    // Damage this process does not see; the next process to start does, and sets the file aside.
    const QByteArray file = hivetest::readFile(hive());
    const int number = hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)),
                                             {hivetest::utf16(QStringLiteral("session.example"))});
    QVERIFY(number > 1);
    QVERIFY(hivetest::damagePage(hive(), number, hivetest::pageSize(file)));
    QByteArray output;
    QVERIFY(runPeer({QStringLiteral("get"), session, QStringLiteral("LastVisited")}, &output));
    QCOMPARE(QString::fromUtf8(output), SessionText);
    const QStringList aside = QDir(folder()).entryList({QStringLiteral("HKCU-damaged-*.db")}, QDir::Files);
    QCOMPARE(aside.size(), 1);

    // This process goes on with the new store: its changes are where the next process reads.
    QCOMPARE(writeText(session, QStringLiteral("LastVisited"), QStringLiteral("changed")), ERROR_SUCCESS);
    QVERIFY(runPeer({QStringLiteral("get"), session, QStringLiteral("LastVisited")}, &output));
    QCOMPARE(QString::fromUtf8(output), QStringLiteral("changed"));
    QVERIFY(!hivetest::readFile(folder() + u'/' + aside.first()).contains(hivetest::utf16(QStringLiteral("changed"))));
    QVERIFY(orv::registry::store::takeNotices().isEmpty()); // the other process told its user
}

void TestRegistryStore::damagedStoreThatCannotBeSetAsideIsOnlyRead()
{
    // The machine's store, read-only to this user.
    const QString machine = folder() + QStringLiteral("/HKLM.db");
    QVERIFY(writeFixture(HKEY_LOCAL_MACHINE));
    orv::registry::store::closeStores();
    const QByteArray file = hivetest::readFile(machine);
    const int number = hivetest::pageHolding(file, hivetest::utf16(fillerMark(150)),
                                             {hivetest::utf16(QStringLiteral("session.example"))});
    QVERIFY(number > 1);
    QVERIFY(hivetest::damagePage(machine, number, hivetest::pageSize(file)));
    const QByteArray damaged = hivetest::readFile(machine);
    orvtest::ScopedEnv readOnly("ORVELLA_REGISTRY_HKLM_READONLY", "1");

    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::Damaged);
    QCOMPARE(notices[0].file, machine);
    // What reads is read; the file stays as it is, where it is.
    const QString session = Fixture + QStringLiteral("\\Session");
    QCOMPARE(readText(session, QStringLiteral("LastVisited"), HKEY_LOCAL_MACHINE), SessionText);
    QCOMPARE(readText(Fixture + QStringLiteral("\\Filler"), fillerName(0), HKEY_LOCAL_MACHINE), fillerText(0));
    QVERIFY(readText(Fixture + QStringLiteral("\\Filler"), fillerName(150), HKEY_LOCAL_MACHINE).isNull());
    QCOMPARE(hivetest::readFile(machine), damaged);
    QVERIFY(QDir(folder()).entryList({QStringLiteral("HKLM-damaged-*")}, QDir::Files).isEmpty());
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
}

bool TestRegistryStore::makeWideStore()
{
    if (m_wide)
        return true;
    const QString place = m_dir->path() + QStringLiteral("/wide");
    useFolder(place);
    const QString path = place + QStringLiteral("/HKCU.db");
    WideStore wide;
    bool written = true;
    for (const StoreEntry& entry : wideEntries())
        written = written && writeEntry(entry) == ERROR_SUCCESS;
    orv::registry::store::closeStores();
    wide.closed = hivetest::readFile(path);
    // A later session's changes, copied while it runs: in the log, not yet in the file.
    QList<StoreEntry> changed = wideEntries();
    changeEntries(&changed);
    const QList<StoreEntry> before = wideEntries();
    for (qsizetype i = 0; i < changed.size(); ++i) {
        if (changed[i].data != before[i].data)
            written = written && writeEntry(changed[i]) == ERROR_SUCCESS;
    }
    wide.logged = hivetest::readFile(path);
    wide.log = hivetest::readFile(path + QStringLiteral("-wal"));
    orv::registry::store::closeStores();
    useFolder(folder());
    if (!written || wide.log.isEmpty() || wide.logged != wide.closed)
        return false;

    const QString copy = m_dir->path() + QStringLiteral("/wide-copy.db");
    if (!hivetest::writeFile(copy, wide.closed))
        return false;
    const QList<int> valuesRoot = pagesOf(copy, "SELECT rootpage FROM sqlite_master WHERE name='vals'");
    const QList<int> keysRoot = pagesOf(copy, "SELECT rootpage FROM sqlite_master WHERE name='keys'");
    if (valuesRoot.size() != 1 || keysRoot.size() != 1)
        return false;
    wide.valuesRoot = valuesRoot[0];
    wide.keysRoot = keysRoot[0];
    wide.valuesInner = pagesOf(copy, "SELECT pageno FROM dbstat WHERE name='vals' AND pagetype='internal' "
                                     "AND path<>'/' ORDER BY pageno");
    wide.valuesLeaves = pagesOf(copy, "SELECT pageno FROM dbstat WHERE name='vals' AND pagetype='leaf' ORDER BY pageno");
    wide.keysLeaves = pagesOf(copy, "SELECT pageno FROM dbstat WHERE name='keys' AND pagetype='leaf' ORDER BY pageno");
    QFile::remove(copy);
    m_wide = wide;
    return true;
}

void TestRegistryStore::zeroedPageLosesOnlyItsOwnRows_data()
{
    QTest::addColumn<QString>("damage");
    // Pages on the way to the rows: every row still comes back.
    QTest::newRow("first page") << "first";
    QTest::newRow("root of the values") << "valuesRoot";
    QTest::newRow("inner page of the values") << "valuesInner";
    QTest::newRow("root of the keys") << "keysRoot";
    // The pages that hold rows: those rows are gone, and no more.
    QTest::newRow("a page of values") << "valuesLeaf";
    QTest::newRow("a page of keys") << "keysLeaf";
    // Later changes still in the write-ahead log come back as changed.
    QTest::newRow("root of the values, changes in the log") << "logged";
    QTest::newRow("random and lying pages") << "garbage";
}

// A store with one page zeroed (or a few overwritten) as the program finds it at its start: the
// values of every page that is still whole are carried into the new store with their data.
void TestRegistryStore::zeroedPageLosesOnlyItsOwnRows()
{
    QFETCH(QString, damage);
    QVERIFY(makeWideStore());
    const WideStore& wide = *m_wide;
    QVERIFY2(!wide.valuesInner.isEmpty(), "the values' tree is three levels deep");
    QVERIFY2(wide.keysLeaves.size() > 2, "the keys' tree has inner pages");
    const bool logged = damage == QLatin1String("logged");
    const QByteArray file = logged ? wide.logged : wide.closed;
    const int size = hivetest::pageSize(file);
    const int pageCount = int(file.size() / size);
    QList<StoreEntry> entries = wideEntries();
    if (logged)
        changeEntries(&entries);

    // The keys the fixture made whose rows a page holds.
    const auto keysOn = [](const QByteArray& page) {
        QSet<QString> names;
        for (int i = 0; i < KeyCount; ++i) {
            for (const QString& name : {keyName(i), belowName(i)}) {
                if (page.contains(name.toUtf8()))
                    names.insert(name);
            }
        }
        return names;
    };
    const QList<QByteArray> fixtureKeys = {"StoreTest", "Session", "Filler", "Large", "Wide", "Keys"};
    const auto ownKeysOn = [&](int number) {
        for (const QByteArray& name : fixtureKeys) {
            if (hivetest::page(file, number).contains(name))
                return true;
        }
        return false;
    };

    QMap<int, QByteArray> overwrite; // page number -> its new bytes
    const QByteArray zeros(size, '\0');
    if (damage == QLatin1String("first")) {
        overwrite.insert(1, zeros);
    } else if (damage == QLatin1String("valuesRoot") || logged) {
        overwrite.insert(wide.valuesRoot, zeros);
    } else if (damage == QLatin1String("valuesInner")) {
        overwrite.insert(wide.valuesInner[wide.valuesInner.size() / 2], zeros);
    } else if (damage == QLatin1String("keysRoot")) {
        overwrite.insert(wide.keysRoot, zeros);
    } else if (damage == QLatin1String("valuesLeaf")) {
        for (int number : wide.valuesLeaves) {
            if (hivetest::page(file, number).contains(fillerName(150).toUtf8()))
                overwrite.insert(number, zeros);
        }
    } else if (damage == QLatin1String("keysLeaf")) {
        for (int number : wide.keysLeaves) {
            if (!keysOn(hivetest::page(file, number)).isEmpty() && !ownKeysOn(number)) {
                overwrite.insert(number, zeros);
                break;
            }
        }
    } else {
        QRandomGenerator random(48);
        const auto noise = [&] {
            QByteArray bytes(size, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
            return bytes;
        };
        overwrite.insert(1, noise());
        overwrite.insert(wide.valuesRoot, noise());
        overwrite.insert(wide.valuesLeaves[5], noise());
        overwrite.insert(wide.valuesLeaves[wide.valuesLeaves.size() / 2], noise());
        for (int number : {wide.valuesLeaves[7], wide.valuesLeaves[wide.valuesLeaves.size() - 3]})
            overwrite.insert(number, hostileLeaf(random, size, number, pageCount));
        for (int number : wide.keysLeaves) {
            if (!keysOn(hivetest::page(file, number)).isEmpty() && !ownKeysOn(number)) {
                overwrite.insert(number, noise());
                break;
            }
        }
    }
    QVERIFY(!overwrite.isEmpty());

    // What the overwritten pages held is lost: the rows on them, and what lies below lost keys.
    QSet<QString> lostKeys;
    QList<QByteArray> lostPages;
    for (auto it = overwrite.cbegin(); it != overwrite.cend(); ++it) {
        lostPages.append(hivetest::page(file, it.key()));
        lostKeys.unite(keysOn(lostPages.last()));
    }
    const auto isLost = [&](const StoreEntry& entry) {
        for (const QString& key : entry.keyNames) {
            if (lostKeys.contains(key))
                return true;
        }
        for (const QByteArray& page : std::as_const(lostPages)) {
            if (page.contains(entry.name.toUtf8()))
                return true;
        }
        return false;
    };

    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(hivetest::writeFile(hive(), file));
    if (logged)
        QVERIFY(hivetest::writeFile(hive() + QStringLiteral("-wal"), wide.log));
    for (auto it = overwrite.cbegin(); it != overwrite.cend(); ++it)
        QVERIFY(hivetest::overwritePage(hive(), it.key(), it.value()));
    const QByteArray damaged = hivetest::readFile(hive());

    // Found damaged at the start, kept aside as it was.
    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::SetAside);
    QCOMPARE(hivetest::readFile(notices[0].setAside), damaged);

    // Every value of a whole page reads with its type and data; a lost one does not read at all.
    int kept = 0;
    for (const StoreEntry& entry : std::as_const(entries)) {
        const bool lost = isLost(entry);
        HKEY key = nullptr;
        DWORD type = REG_NONE;
        QByteArray data;
        LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, entry.key, 0, KEY_READ, &key);
        if (rc == ERROR_SUCCESS)
            rc = values::readValue(key, entry.name, &type, &data);
        RegCloseKey(key);
        if (lost) {
            QVERIFY2(rc == ERROR_FILE_NOT_FOUND, qPrintable(entry.key + u' ' + entry.name));
            continue;
        }
        QVERIFY2(rc == ERROR_SUCCESS, qPrintable(entry.key + u' ' + entry.name + u' ' + QString::number(rc)));
        QCOMPARE(type, entry.type);
        QVERIFY2(data == entry.data, qPrintable(entry.name));
        ++kept;
    }
    QCOMPARE(notices[0].recovered, kept);
    if (damage == QLatin1String("valuesLeaf") || damage == QLatin1String("keysLeaf") || damage == QLatin1String("garbage"))
        QVERIFY(kept < entries.size());
    else
        QCOMPARE(kept, entries.size());

    // The new store is sound and takes changes.
    QCOMPARE(writeText(Fixture, QStringLiteral("After"), QStringLiteral("written")), ERROR_SUCCESS);
    orv::registry::store::closeStores();
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    QCOMPARE(readText(Fixture, QStringLiteral("After")), QStringLiteral("written"));
}

// Pages read straight from a file of any content: the reading ends, and finds nothing that is
// not there. Run under the sanitizers, this is where a length taken from the file would show.
void TestRegistryStore::pageReadingSurvivesHostileFiles()
{
    QVERIFY(makeWideStore());
    const QByteArray sound = m_wide->closed;
    const int size = hivetest::pageSize(sound);
    const int pageCount = int(sound.size() / size);
    QCOMPARE(orv::registry::pages::readRows(sound).values.size(), qsizetype(wideEntries().size()));

    QRandomGenerator random(4848);
    for (int round = 0; round < 60; ++round) {
        QByteArray file = sound;
        QByteArray log;
        switch (round % 6) {
        case 0: // scattered bytes
            for (int i = 0; i < 200; ++i)
                file[random.bounded(int(file.size()))] = char(random.bounded(256));
            break;
        case 1: // pages that lie, the header too
            for (int i = 0; i < 12; ++i) {
                const int number = 1 + random.bounded(pageCount);
                file.replace(qsizetype(number - 1) * size, size, hostileLeaf(random, size, number, pageCount));
            }
            break;
        case 2: // cut anywhere, the header's page size wrong
            file.truncate(random.bounded(int(file.size())));
            if (file.size() > 17)
                file[16 + random.bounded(2)] = char(random.bounded(256));
            break;
        case 3: // no header, every page size is tried
            file.replace(0, size, QByteArray(size, '\0'));
            for (int i = 0; i < 50; ++i)
                file[random.bounded(int(file.size()))] = char(random.bounded(256));
            break;
        case 4: // a log of random frames behind a valid-looking header
            log = m_wide->log;
            for (int i = 0; i < 300 && !log.isEmpty(); ++i)
                log[random.bounded(int(log.size()))] = char(random.bounded(256));
            break;
        default: // nothing but noise
            file = QByteArray(size * 8, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(file.data()), file.size() / 4);
            break;
        }
        const orv::registry::pages::Rows rows = orv::registry::pages::readRows(file, log);
        // Whatever was found is a row the store wrote.
        for (const orv::registry::pages::ValueRow& row : rows.values)
            QVERIFY(row.id >= 1);
        if (round % 6 == 5)
            QVERIFY(rows.keys.isEmpty() && rows.values.isEmpty());
    }
}

// Rows deleted from the store stay on its free pages where SQLite does not clear them (it does
// where built with secure delete, as Debian's is): they are not taken for the store's rows.
void TestRegistryStore::pageReadingSkipsFreePages()
{
    const QString path = m_dir->path() + QStringLiteral("/free.db");
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, orv::registry::sql::SchemaSql, nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "BEGIN;"
                          "INSERT INTO keys(id, parent, name, fold) VALUES(2, 1, 'Kept', 'KEPT');"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                          "INSERT INTO vals(id, key, name, fold, type, data) "
                          "SELECT i, 2, printf('Gone%03d', i), printf('GONE%03d', i), 3, zeroblob(500) FROM n;"
                          "COMMIT;"
                          "DELETE FROM vals WHERE id>100;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
    const QByteArray file = hivetest::readFile(path);
    QVERIFY2(file.contains("Gone350"), "the deleted rows are still in the file");

    const orv::registry::pages::Rows rows = orv::registry::pages::readRows(file);
    QCOMPARE(rows.values.size(), 100);
    QCOMPARE(rows.values.last().id, 100);
    QCOMPARE(rows.values.first().data, QByteArray(500, '\0'));
    QCOMPARE(rows.keys.size(), 2); // the root and Kept
    QCOMPARE(rows.lastValueId, 400);
}

void TestRegistryStore::unwritableStoreSaysSoOnce_data()
{
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("the folder is a file") << true;
    QTest::newRow("the folder may not be written") << false;
}

void TestRegistryStore::unwritableStoreSaysSoOnce()
{
    QFETCH(bool, folderIsFile);
    QString expectedFile = hive();
    if (folderIsFile) {
        QVERIFY(QDir().mkpath(m_dir->path()));
        QVERIFY(hivetest::writeFile(folder(), "not a folder"));
    } else {
        if (::geteuid() == 0)
            QSKIP("the superuser writes any folder");
        QCOMPARE(writeText(Fixture, QStringLiteral("Stored"), QStringLiteral("before")), ERROR_SUCCESS);
        orv::registry::store::closeStores();
        QVERIFY(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written")));
    // What is stored still reads.
    QCOMPARE(readText(Fixture, QStringLiteral("Stored")), folderIsFile ? QString() : QStringLiteral("before"));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(writeText(Fixture, QStringLiteral("Stored"), QStringLiteral("after")) != ERROR_SUCCESS);
        QVERIFY(writeText(Fixture, QStringLiteral("Other"), QStringLiteral("after")) != ERROR_SUCCESS);
        const QList<Notice> notices = orv::registry::store::takeNotices();
        if (round == 1) {
            QVERIFY(notices.isEmpty()); // told once
            break;
        }
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, Notice::Kind::NotWritable);
        QCOMPARE(notices[0].file, expectedFile);
        QVERIFY(!notices[0].reason.isEmpty());
    }
    QCOMPARE(readText(Fixture, QStringLiteral("Stored")), folderIsFile ? QString() : QStringLiteral("before"));
}

// A pipe in place of the store or of its log (another program's, or a mistake): the store is
// not read, never waited on; the defaults stand in, once said, and the pipe stays as it was.
void TestRegistryStore::pipeInTheStoresPlaceIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("the store") << QString();
    QTest::newRow("its log") << QStringLiteral("-wal");
}

void TestRegistryStore::pipeInTheStoresPlaceIsRefusedAtOnce()
{
    QFETCH(QString, suffix);
    if (!suffix.isEmpty()) {
        QCOMPARE(writeText(Fixture, QStringLiteral("Stored"), QStringLiteral("before")), ERROR_SUCCESS);
        orv::registry::store::closeStores();
        QFile::remove(hive() + suffix);
    }
    QVERIFY(QDir().mkpath(folder()));
    const QString pipe = hive() + suffix;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    QString read = QStringLiteral("unread");
    QVERIFY2(orvtest::returnsWithoutWriter(pipe, [&] { read = readText(Fixture, QStringLiteral("Stored")); }),
             "the store waited for a writer of the pipe");
    QCOMPARE(read, QString());
    QVERIFY(writeText(Fixture, QStringLiteral("Stored"), QStringLiteral("after")) != ERROR_SUCCESS);
    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::NotWritable);
    QVERIFY2(notices[0].reason.contains(pipe), qPrintable(notices[0].reason));
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
}

void TestRegistryStore::filesArePrivate_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("made new") << false;
    QTest::newRow("existing ones, readable by all") << true;
}

void TestRegistryStore::filesArePrivate()
{
    QFETCH(bool, existing);
    orvtest::ScopedUmask umask(022);
    if (existing) {
        // A store left with the side files of a process that ended without closing it.
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(runPeer({QStringLiteral("set"), Fixture, QStringLiteral("Peer"), QStringLiteral("x")}));
        QVERIFY(QFile::exists(hive() + QStringLiteral("-wal")));
        for (const QString& path : {folder(), hive(), hive() + QStringLiteral("-wal"), hive() + QStringLiteral("-shm")})
            QVERIFY(orvtest::setMode(path, path == folder() ? 0755 : 0644));
        orv::registry::store::closeStores(); // as at the next start
    }
    QCOMPARE(writeText(Fixture, QStringLiteral("Value"), QStringLiteral("x")), ERROR_SUCCESS);

    QCOMPARE(orvtest::modeOf(folder()), 0700);
    for (const QString& path : {hive(), hive() + QStringLiteral("-wal"), hive() + QStringLiteral("-shm")}) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(orvtest::modeOf(path), 0600);
    }
}

void TestRegistryStore::configFoldersOfOursArePrivate_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("made new") << false;
    QTest::newRow("made readable by all before") << true;
}

// In its usual place the hive's folder is ~/.config/Orvella/registry: the folders made on the way
// are private too, and an Orvella folder made readable by all before is tightened. The config
// folder that was there already is not ours to change.
void TestRegistryStore::configFoldersOfOursArePrivate()
{
    QFETCH(bool, existing);
    orvtest::ScopedUmask umask(022);
    const QString config = m_dir->path() + QStringLiteral("/config");
    const QString ours = config + QStringLiteral("/Orvella");
    if (existing) {
        QVERIFY(QDir().mkpath(ours + QStringLiteral("/registry")));
        QVERIFY(orvtest::setMode(config, 0755));
        QVERIFY(orvtest::setMode(ours, 0755));
        QVERIFY(orvtest::setMode(ours + QStringLiteral("/registry"), 0755));
    }
    orv::registry::store::closeStores();
    m_folder.reset();
    m_folder.emplace("ORVELLA_REGISTRY_DIR", std::nullopt);
    orvtest::ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
    QCOMPARE(writeText(Fixture, QStringLiteral("Value"), QStringLiteral("x")), ERROR_SUCCESS);
    orv::registry::store::closeStores();

    QVERIFY(QFile::exists(ours + QStringLiteral("/registry/HKCU.db")));
    QCOMPARE(orvtest::modeOf(config), existing ? 0755 : 0700);
    QCOMPARE(orvtest::modeOf(ours), 0700);
    QCOMPARE(orvtest::modeOf(ours + QStringLiteral("/registry")), 0700);
}

namespace {

enum class Trouble { FullDisk, NoFileGrows, Held };

QString peerText(const QString& path, const QString& name)
{
    QProcess peer;
    peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("get"), path, name});
    if (!peer.waitForFinished(30000) || peer.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<no answer>");
    return peer.exitCode() == 0 ? QString::fromUtf8(peer.readAllStandardOutput()) : QString();
}

QStringList valueNames(const QString& path)
{
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        QString name;
        DWORD length = 256;
        if (RegEnumValue(key, index, &name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << name;
    }
    RegCloseKey(key);
    return names;
}

QStringList subKeyNames(const QString& path)
{
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        QString name;
        DWORD length = 256;
        if (RegEnumKeyEx(key, index, &name, &length) != ERROR_SUCCESS)
            break;
        names << name;
    }
    RegCloseKey(key);
    return names;
}

LONG deleteValue(const QString& path, const QString& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return ERROR_FILE_NOT_FOUND;
    const LONG rc = RegDeleteValue(key, name);
    RegCloseKey(key);
    return rc;
}

QList<Notice> noticesOf(Notice::Kind kind)
{
    QList<Notice> found;
    for (const Notice& notice : orv::registry::store::takeNotices()) {
        if (notice.kind == kind)
            found << notice;
    }
    return found;
}

// Told of a patient wait; lets the store go at the first word.
struct ReleasingObserver : orv::registry::store::WaitObserver
{
    orvtest::StoreHold* hold = nullptr;
    QStringList files;
    int ended = 0;
    void waiting(const QString& file, std::chrono::milliseconds) override
    {
        files << file;
        hold->release();
    }
    void waited() override { ++ended; }
};

} // namespace

void TestRegistryStore::refusedChangesAreKeptUntilWritten_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::newRow("the disk is full") << Trouble::FullDisk;
    QTest::newRow("no file may grow") << Trouble::NoFileGrows;
    QTest::newRow("another program holds the store") << Trouble::Held;
}

// While the program runs its store stops taking changes. Each change still succeeds: this process
// reads it back at once, another process reads the store as it was, and once the store takes
// changes again they are there, in full; the user is told once that the store failed (not of a
// hold, which is waited out).
void TestRegistryStore::refusedChangesAreKeptUntilWritten()
{
    QFETCH(Trouble, trouble);
    std::optional<orvtest::FullDisk> disk;
    if (trouble != Trouble::Held) {
        disk.emplace(trouble == Trouble::FullDisk ? orvtest::FullDisk::Kind::Tmpfs : orvtest::FullDisk::Kind::SizeLimit,
                     m_dir->path() + QStringLiteral("/disk"));
        if (!disk->isReady())
            QSKIP(qPrintable(disk->errorString()));
        useFolder(disk->folder() + QStringLiteral("/registry"));
    }
    const QString below = Fixture + QStringLiteral("\\New\\Deeper");
    QCOMPARE(writeText(Fixture, QStringLiteral("Kept"), QStringLiteral("before")), ERROR_SUCCESS);
    QCOMPARE(writeText(Fixture, QStringLiteral("Removed"), QStringLiteral("there")), ERROR_SUCCESS);
    const QString file = orv::registry::store::userStoreFolder() + QStringLiteral("/HKCU.db");
    QVERIFY(orv::registry::store::takeNotices().isEmpty());

    std::optional<orvtest::StoreHold> hold;
    if (disk)
        QVERIFY(disk->fill());
    else
        QVERIFY(hold.emplace(file).isHeld());
    if (trouble != Trouble::FullDisk)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a change")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a change.*the disk is full")));
    QCOMPARE(writeText(Fixture, QStringLiteral("Kept"), QStringLiteral("after")), ERROR_SUCCESS);
    QCOMPARE(writeText(below, QStringLiteral("Made"), QStringLiteral("new")), ERROR_SUCCESS);
    QCOMPARE(deleteValue(Fixture, QStringLiteral("Removed")), ERROR_SUCCESS);
    QCOMPARE(deleteValue(Fixture, QStringLiteral("Never")), ERROR_FILE_NOT_FOUND);

    // Read back here as written, keys and values alike.
    QCOMPARE(readText(Fixture, QStringLiteral("Kept")), QStringLiteral("after"));
    QCOMPARE(readText(below, QStringLiteral("Made")), QStringLiteral("new"));
    QVERIFY(readText(Fixture, QStringLiteral("Removed")).isNull());
    QCOMPARE(valueNames(Fixture), QStringList{QStringLiteral("Kept")});
    QCOMPARE(subKeyNames(Fixture), QStringList{QStringLiteral("New")});
    QCOMPARE(subKeyNames(Fixture + QStringLiteral("\\New")), QStringList{QStringLiteral("Deeper")});
    // Not in the store yet.
    QCOMPARE(peerText(Fixture, QStringLiteral("Kept")), QStringLiteral("before"));
    QCOMPARE(peerText(below, QStringLiteral("Made")), QString());

    // Told once, however many changes it refuses.
    const QList<Notice> told = noticesOf(Notice::Kind::NotSaved);
    QCOMPARE(told.size(), trouble == Trouble::Held ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(told[0].file, file);
        QVERIFY(!told[0].reason.isEmpty());
        if (trouble == Trouble::FullDisk)
            QCOMPARE(told[0].reason, QStringLiteral("the disk is full"));
    }
    QCOMPARE(writeText(below, QStringLiteral("Made"), QStringLiteral("newer")), ERROR_SUCCESS);
    QVERIFY(orv::registry::store::takeNotices().isEmpty());

    // The store takes changes again: what was kept is written at the next try, as it reads here.
    if (disk)
        disk->free();
    else
        hold->release();
    orv::registry::store::writePending();
    QCOMPARE(peerText(Fixture, QStringLiteral("Kept")), QStringLiteral("after"));
    QCOMPARE(peerText(below, QStringLiteral("Made")), QStringLiteral("newer"));
    QCOMPARE(peerText(Fixture, QStringLiteral("Removed")), QString());
    orv::registry::store::closeStores(); // as the next process finds it
    QCOMPARE(valueNames(Fixture), QStringList{QStringLiteral("Kept")});
    QCOMPARE(readText(below, QStringLiteral("Made")), QStringLiteral("newer"));
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
}

void TestRegistryStore::storeOnAFullDiskIsReadAsItIs_data()
{
    QTest::addColumn<orvtest::FullDisk::Kind>("kind");
    QTest::addColumn<bool>("logged");
    QTest::newRow("the disk is full") << orvtest::FullDisk::Kind::Tmpfs << false;
    QTest::newRow("no file may grow") << orvtest::FullDisk::Kind::SizeLimit << false;
    // A process that ended without closing the store left its last change in the log, and
    // the log's index is gone: the file alone is not the store.
    QTest::newRow("the disk is full, the last change only in the log") << orvtest::FullDisk::Kind::Tmpfs << true;
}

// A start on a disk without room: the store's side files cannot be made, so it cannot be opened
// for writing. Everything still reads as stored, the user is told once why nothing can be saved,
// and the files are left as they were.
void TestRegistryStore::storeOnAFullDiskIsReadAsItIs()
{
    QFETCH(orvtest::FullDisk::Kind, kind);
    QFETCH(bool, logged);
    orvtest::FullDisk disk(kind, m_dir->path() + QStringLiteral("/disk"));
    if (!disk.isReady())
        QSKIP(qPrintable(disk.errorString()));
    useFolder(disk.folder() + QStringLiteral("/registry"));
    QVERIFY(writeFixture());
    const QString file = orv::registry::store::userStoreFolder() + QStringLiteral("/HKCU.db");
    orv::registry::store::closeStores();
    QString session = SessionText;
    if (logged) {
        session = QStringLiteral("http://session.example/logged;");
        QVERIFY(runPeer({QStringLiteral("set"), Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited"), session}));
        QVERIFY(QFile::remove(file + QStringLiteral("-shm")));
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    }
    const QByteArray stored = hivetest::readFile(file);
    const QByteArray log = hivetest::readFile(file + QStringLiteral("-wal"));
    QVERIFY(!stored.isEmpty());
    QVERIFY(disk.fill());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written")));
    QCOMPARE(readText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited")), session);
    QCOMPARE(readText(Fixture + QStringLiteral("\\Filler"), fillerName(0)), fillerText(0));
    QCOMPARE(readText(Fixture + QStringLiteral("\\Filler"), fillerName(Fillers - 1)), fillerText(Fillers - 1));
    QCOMPARE(valueNames(Fixture + QStringLiteral("\\Filler")).size(), Fillers);
    const QList<Notice> notices = orv::registry::store::takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].kind, Notice::Kind::NotWritable);
    QCOMPARE(notices[0].file, file);
    if (kind == orvtest::FullDisk::Kind::Tmpfs)
        QCOMPARE(notices[0].reason, QStringLiteral("the disk is full"));
    else
        QVERIFY(!notices[0].reason.isEmpty());
    // Nothing is written, nor kept to be written later.
    QVERIFY(writeText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited"), QStringLiteral("x"))
            != ERROR_SUCCESS);
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
    disk.free();
    orv::registry::store::writePending();
    QCOMPARE(hivetest::readFile(file), stored);
    QCOMPARE(hivetest::readFile(file + QStringLiteral("-wal")), log);
    QCOMPARE(readText(Fixture + QStringLiteral("\\Session"), QStringLiteral("LastVisited")), session);
}

void TestRegistryStore::changeTogetherOnAFailingDiskIsWholeOrNone_data()
{
    QTest::addColumn<orvtest::FullDisk::Kind>("kind");
    QTest::newRow("the disk is full") << orvtest::FullDisk::Kind::Tmpfs;
    QTest::newRow("no file may grow") << orvtest::FullDisk::Kind::SizeLimit;
}

// The disk fails inside a change made together, and has room again before the change's next
// write: nothing of it is committed, that write neither (on its own it would be), and nothing is
// kept for later.
void TestRegistryStore::changeTogetherOnAFailingDiskIsWholeOrNone()
{
    QFETCH(orvtest::FullDisk::Kind, kind);
    orvtest::FullDisk disk(kind, m_dir->path() + QStringLiteral("/disk"));
    if (!disk.isReady())
        QSKIP(qPrintable(disk.errorString()));
    useFolder(disk.folder() + QStringLiteral("/registry"));
    QCOMPARE(writeText(Fixture, QStringLiteral("First"), QStringLiteral("before")), ERROR_SUCCESS);
    QCOMPARE(writeText(Fixture, QStringLiteral("Second"), QStringLiteral("before")), ERROR_SUCCESS);
    QVERIFY(disk.fill());

    LONG first = ERROR_SUCCESS;
    LONG second = ERROR_SUCCESS;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed")));
    const bool committed = orv::registry::store::changeTogether(HKEY_CURRENT_USER, [&] {
        // More than SQLite holds in memory: written to the disk before the end.
        first = writeText(Fixture, QStringLiteral("First"), QString(2 << 20, QLatin1Char('x')));
        disk.free();
        second = writeText(Fixture, QStringLiteral("Second"), QStringLiteral("after"));
        return true;
    });
    QVERIFY(!committed);
    QVERIFY(first != ERROR_SUCCESS);
    QVERIFY(second != ERROR_SUCCESS);
    orv::registry::store::writePending();
    QCOMPARE(peerText(Fixture, QStringLiteral("First")), QStringLiteral("before"));
    QCOMPARE(peerText(Fixture, QStringLiteral("Second")), QStringLiteral("before"));
    QCOMPARE(readText(Fixture, QStringLiteral("Second")), QStringLiteral("before"));
}

// Another program holds the store. A change made together Briefly gives up at once; Patiently it
// waits, the observer told (so a start can say why), and goes in once the store is free, after
// the single change kept meanwhile.
void TestRegistryStore::patientChangeWaitsForAHeldStore()
{
    QCOMPARE(writeText(Fixture, QStringLiteral("Single"), QStringLiteral("before")), ERROR_SUCCESS);
    const QString file = orv::registry::store::userStoreFolder() + QStringLiteral("/HKCU.db");
    orvtest::StoreHold hold(file);
    QVERIFY(hold.isHeld());
    ReleasingObserver observer;
    observer.hold = &hold;
    orv::registry::store::setWaitObserver(&observer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a change")));
    QCOMPARE(writeText(Fixture, QStringLiteral("Single"), QStringLiteral("kept")), ERROR_SUCCESS);

    bool ran = false;
    QVERIFY(!orv::registry::store::changeTogether(HKEY_CURRENT_USER, [&] { return ran = true; },
                                                  orv::registry::store::Wait::Briefly));
    QVERIFY(!ran);
    QVERIFY(observer.files.isEmpty());
    QVERIFY(hold.isHeld());

    QString seen;
    const bool committed = orv::registry::store::changeTogether(HKEY_CURRENT_USER, [&] {
        seen = readText(Fixture, QStringLiteral("Single"));
        return writeText(Fixture, QStringLiteral("Together"), QStringLiteral("in")) == ERROR_SUCCESS;
    });
    orv::registry::store::setWaitObserver(nullptr);
    QVERIFY(committed);
    QCOMPARE(observer.files, QStringList{file});
    QCOMPARE(observer.ended, 1);
    QCOMPARE(seen, QStringLiteral("kept"));
    QCOMPARE(peerText(Fixture, QStringLiteral("Single")), QStringLiteral("kept"));
    QCOMPARE(peerText(Fixture, QStringLiteral("Together")), QStringLiteral("in"));
    QVERIFY(orv::registry::store::takeNotices().isEmpty());
}

ORV_TEST_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
