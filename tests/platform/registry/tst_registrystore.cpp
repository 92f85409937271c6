#include <QtTest>

#include "FileModes.h"
#include "HiveFileKit.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValues.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>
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
    void unwritableStoreSaysSoOnce_data();
    void unwritableStoreSaysSoOnce();
    void filesArePrivate_data();
    void filesArePrivate();
    void configFoldersOfOursArePrivate_data();
    void configFoldersOfOursArePrivate();

private:
    QString folder() const { return m_dir->path() + QStringLiteral("/registry"); }
    QString hive() const { return folder() + QStringLiteral("/HKCU.db"); }
    // Points the hives at another folder from the next call on.
    void useFolder(const QString& path);
    static bool runPeer(const QStringList& arguments, QByteArray* output = nullptr);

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
    if (!peer.waitForFinished(30000))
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

ORV_TEST_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
