/*
 * Tests the compatibility-view site list: how an address is reduced to a domain, the binary blob
 * that CompatViewBlob builds and parses, and how Load, Add, Remove and Clear read and write that
 * blob under the current-user and machine keys. init requires that neither key exists, so each
 * test starts from a fresh store. Tests that need the keys call makeKeys, and cleanup closes the
 * handles and deletes the trees. The store and stored helpers write and read the raw value
 * directly, so expected bytes can be built from Header and entry() and compared exactly.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "settings/CompatViewList.h"
#include "platform/registry/RegistryValues.h"

namespace {

// Read under the current user, and under the machine root as the fallback list when the user key
// is absent.
const QString UserPath = QStringLiteral("Software\\Microsoft\\Internet Explorer\\BrowserEmulation\\ClearableListData");
// The machine location that Add and Remove also write, but only when the key already exists.
const QString MachineWritePath =
    QStringLiteral("Software\\Wow6432Node\\Microsoft\\Internet Explorer\\BrowserEmulation\\ClearableListData");
const QString Value = QStringLiteral("UserFilter");

// key starts as nullptr, so if creation fails the caller's QVERIFY sees a null handle.
HKEY makeKey(HKEY root, const QString& path)
{
    HKEY key = nullptr;
    RegCreateKeyEx(root, path, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// Returns an empty array when the key cannot be opened, so a missing key and an empty value
// compare the same.
QByteArray stored(HKEY root, const QString& path)
{
    HKEY key = nullptr;
    QByteArray data;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        orv::registry::values::readBinary(key, Value, &data);
        RegCloseKey(key);
    }
    return data;
}

bool keyExists(HKEY root, const QString& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A failed QCOMPARE returns only from this helper, so the calling test goes on and fails at its
// own later comparison.
void store(HKEY key, const QByteArray& data)
{
    QCOMPARE(orv::registry::values::writeBinary(key, Value, data), ERROR_SUCCESS);
}

// Header is 24 bytes and EntryHeader 16, the sizes behind the byte counts in the limit tests.
const QByteArray Header = QByteArray::fromHex("411f00005308adba040000009a0000000100000004000000");
const QByteArray EntryHeader = QByteArray::fromHex("0c000000a0da61254fb3cc0101000000");

// Builds one entry: EntryHeader, a two-byte little-endian character count, then each UTF-16 unit
// low byte first. For example, "ab.de" gives 16 + 2 + 10 = 28 bytes.
QByteArray entry(const QString& domain)
{
    QByteArray bytes = EntryHeader;
    bytes.append(char(domain.size() & 0xff)).append(char(domain.size() >> 8));
    for (QChar c : domain)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

// Domains of length 20 fill the limit after this many entries: 24 + 174 * 58 = 10116 bytes.
QStringList fullList()
{
    // Names run from site0000.example.org to site0173.example.org; the zero-padded four-digit
    // number keeps each at 20 characters.
    QStringList domains;
    for (int i = 0; i < 174; ++i)
        domains.append(QStringLiteral("site%1.example.org").arg(i, 4, 10, QLatin1Char('0')));
    return domains;
}

} // namespace

class TestCompatView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void domainOfAddress_data();
    void domainOfAddress();
    void blobHasTheSystemBrowsersLayout();
    void parseStopsWithinTheBytesRead_data();
    void parseStopsWithinTheBytesRead();
    void buildRefusesAListOverTheLimit();

    void loadReadsTheUsersList();
    void missingUserValueDoesNotAskTheMachine();
    void missingUserKeyReadsTheMachineList();
    void addAppendsOnceIgnoringCase();
    void addOnAFreshStoreIsKept();
    void addWritesTheMachineKeyOnlyWhereItExists();
    void removeTakesTheFirstMatchOnly();
    void clearLeavesOneZeroByte();
    void clearDoesNotCreateAMissingValue();
    void oversizedValueIsNeverReplaced();
    void fullListIsNotReplacedByAShorterOne();

private:
    // The keys as another program (the system browser, an administrator) made them; a fresh store
    // holds neither.
    void makeKeys();
    // Set only by makeKeys and closed in cleanup; null in tests that leave the keys absent.
    HKEY m_user = nullptr;
    HKEY m_machine = nullptr;
};

void TestCompatView::init()
{
    // Resetting the handles stops cleanup from closing handles left over from an earlier test.
    m_user = nullptr;
    m_machine = nullptr;
    QVERIFY(!keyExists(HKEY_CURRENT_USER, UserPath));
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, MachineWritePath));
}

void TestCompatView::makeKeys()
{
    m_user = makeKey(HKEY_CURRENT_USER, UserPath);
    m_machine = makeKey(HKEY_LOCAL_MACHINE, MachineWritePath);
    QVERIFY(m_user);
    QVERIFY(m_machine);
}

void TestCompatView::cleanup()
{
    if (m_user)
        RegCloseKey(m_user);
    if (m_machine)
        RegCloseKey(m_machine);
    // Deleting the parent trees removes the user path, the machine write path and the machine copy
    // of the user path.
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node"));
}

void TestCompatView::domainOfAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("domain");
    QTest::newRow("full address") << "http://www.example.com/path/page.html" << "example.com";
    QTest::newRow("https") << "https://example.com/" << "example.com";
    QTest::newRow("upper www") << "http://WWW.example.com/a" << "example.com";
    QTest::newRow("mixed-case www stays") << "http://Www.example.com/a" << "Www.example.com";
    QTest::newRow("patterns removed everywhere") << "example.com/www.x" << "example.com";
    QTest::newRow("scheme is case-sensitive") << "HTTP://example.com" << "HTTP:";
    QTest::newRow("bare domain") << "example.com" << "example.com";
    QTest::newRow("short text keeps its slash") << "a/b" << "a/b";
    QTest::newRow("empty") << "" << "";
}

void TestCompatView::domainOfAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, domain);
    QCOMPARE(GetCompatViewDomain(address), domain);
}

void TestCompatView::blobHasTheSystemBrowsersLayout()
{
    const QByteArray expected = Header + entry(QStringLiteral("ab.de")) + entry(QStringLiteral("\u00e9.fr"));
    QCOMPARE(CompatViewBlob::build({QStringLiteral("ab.de"), QStringLiteral("\u00e9.fr")}), expected);
    // An empty list still builds the header.
    QCOMPARE(CompatViewBlob::build({}), Header);
    QCOMPARE(CompatViewBlob::parse(expected), QStringList({QStringLiteral("ab.de"), QStringLiteral("\u00e9.fr")}));
}

void TestCompatView::parseStopsWithinTheBytesRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("domains");
    // Each row returns the entries that were complete before the data ran out or a zero count
    // appeared.
    const QByteArray one = Header + entry(QStringLiteral("one.org"));
    QTest::newRow("nothing") << QByteArray() << QStringList();
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << QStringList();
    QTest::newRow("header only") << Header << QStringList();
    QTest::newRow("zero count ends") << one + entry(QString()) + entry(QStringLiteral("x.org"))
                                     << QStringList{QStringLiteral("one.org")};
    QTest::newRow("characters cut off") << one + entry(QStringLiteral("cut.org")).chopped(2)
                                        << QStringList{QStringLiteral("one.org")};
    // The count 0xffff asks for far more characters than the two bytes that follow.
    QTest::newRow("count larger than data") << one + EntryHeader + QByteArray::fromHex("ffff") + "ab"
                                            << QStringList{QStringLiteral("one.org")};
    // Only one of the count's two bytes is present.
    QTest::newRow("count cut off") << one + EntryHeader + QByteArray(1, '\x03') << QStringList{QStringLiteral("one.org")};
    // Header bytes are skipped without checking their content, so 40 bytes of 0x7f followed by a
    // count of 1 and 'z' parse as "z".
    QTest::newRow("headers skipped unchecked")
        << QByteArray(24, '\x7f') + QByteArray(16, '\x7f') + QByteArray::fromHex("01007a00") << QStringList{"z"};
}

void TestCompatView::parseStopsWithinTheBytesRead()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, domains);
    QCOMPARE(CompatViewBlob::parse(data), domains);
}

void TestCompatView::buildRefusesAListOverTheLimit()
{
    QStringList domains = fullList();
    const QByteArray full = CompatViewBlob::build(domains);
    QCOMPARE(full.size(), 10116);
    QCOMPARE(CompatViewBlob::parse(full), domains);
    domains.append(QString(48, QLatin1Char('x'))); // 10116 + 18 + 96 = 10230
    QCOMPARE(CompatViewBlob::build(domains).size(), 10230);
    // "y" adds 16 + 2 + 2 = 20 bytes, giving 10250; build returns an empty array instead of a
    // partial list.
    domains.append(QStringLiteral("y"));
    QVERIFY(CompatViewBlob::build(domains).isEmpty());
}

void TestCompatView::loadReadsTheUsersList()
{
    makeKeys();
    store(m_user, Header + entry(QStringLiteral("a.com")) + entry(QStringLiteral("B.net")));
    QCOMPARE(LoadCompatViewList(), QStringList({QStringLiteral("a.com"), QStringLiteral("B.net")}));
    QVERIFY(IsCompatViewSite(QStringLiteral("http://www.b.NET/index.html")));
    QVERIFY(!IsCompatViewSite(QStringLiteral("c.com")));
}

void TestCompatView::missingUserValueDoesNotAskTheMachine()
{
    makeKeys();
    // The user key exists but has no value, so the machine's copy is not consulted.
    HKEY machineRead = makeKey(HKEY_LOCAL_MACHINE, UserPath);
    store(machineRead, Header + entry(QStringLiteral("machine.org")));
    RegCloseKey(machineRead);
    QVERIFY(LoadCompatViewList().isEmpty());
}

void TestCompatView::missingUserKeyReadsTheMachineList()
{
    // Without makeKeys the user key is absent, so Load falls back to the machine's copy of the
    // user path.
    HKEY machineRead = makeKey(HKEY_LOCAL_MACHINE, UserPath);
    store(machineRead, Header + entry(QStringLiteral("machine.org")));
    RegCloseKey(machineRead);
    QCOMPARE(LoadCompatViewList(), QStringList{QStringLiteral("machine.org")});
}

void TestCompatView::addAppendsOnceIgnoringCase()
{
    makeKeys();
    store(m_user, Header + entry(QStringLiteral("first.org")));
    // The address reduces to "second.org". The next two calls match existing entries ignoring case
    // and append nothing.
    AddCompatViewSite(QStringLiteral("http://www.second.org/page"));
    AddCompatViewSite(QStringLiteral("SECOND.org"));
    AddCompatViewSite(QStringLiteral("https://First.org/"));
    QCOMPARE(LoadCompatViewList(), QStringList({QStringLiteral("first.org"), QStringLiteral("second.org")}));
    // The raw bytes confirm that the original "first.org" spelling and order were kept.
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath),
             Header + entry(QStringLiteral("first.org")) + entry(QStringLiteral("second.org")));
}

void TestCompatView::addOnAFreshStoreIsKept()
{
    // Nothing here makes the user's key beforehand: the first Add does, the machine's stays absent.
    AddCompatViewSite(QStringLiteral("http://www.example.com/"));
    // The first Add creates the user key and writes the value.
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), Header + entry(QStringLiteral("example.com")));
    // Add did not create the missing machine key.
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, MachineWritePath));
    AddCompatViewSite(QStringLiteral("other.com"));
    QCOMPARE(LoadCompatViewList(), QStringList({QStringLiteral("example.com"), QStringLiteral("other.com")}));
    RemoveCompatViewSite(QStringLiteral("example.com"));
    QCOMPARE(LoadCompatViewList(), QStringList{QStringLiteral("other.com")});
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, MachineWritePath));
}

void TestCompatView::addWritesTheMachineKeyOnlyWhereItExists()
{
    makeKeys();
    // With both keys present, Add writes the same blob to each.
    AddCompatViewSite(QStringLiteral("http://www.example.com/"));
    const QByteArray expected = Header + entry(QStringLiteral("example.com"));
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), expected);
    QCOMPARE(stored(HKEY_LOCAL_MACHINE, MachineWritePath), expected);
}

void TestCompatView::removeTakesTheFirstMatchOnly()
{
    makeKeys();
    store(m_user, Header + entry(QStringLiteral("a.org")) + entry(QStringLiteral("Dup.org"))
                      + entry(QStringLiteral("b.org")) + entry(QStringLiteral("dup.org")));
    // Only "Dup.org", the first case-insensitive match, is removed; the later "dup.org" stays.
    RemoveCompatViewSite(QStringLiteral("http://www.dup.org/x"));
    QCOMPARE(LoadCompatViewList(),
             QStringList({QStringLiteral("a.org"), QStringLiteral("b.org"), QStringLiteral("dup.org")}));
    const QByteArray before = stored(HKEY_CURRENT_USER, UserPath);
    // Removing a domain that is not listed leaves the stored bytes unchanged.
    RemoveCompatViewSite(QStringLiteral("absent.org"));
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), before);
    // The machine key exists, so the earlier removal also wrote the machine value.
    QVERIFY(stored(HKEY_LOCAL_MACHINE, MachineWritePath).startsWith(Header));
}

void TestCompatView::clearLeavesOneZeroByte()
{
    makeKeys();
    const QByteArray machine = Header + entry(QStringLiteral("m.org"));
    store(m_machine, machine);
    store(m_user, Header + entry(QStringLiteral("a.org")));
    // Clear writes one zero byte to the user value and leaves the machine value alone.
    ClearCompatViewList();
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), QByteArray(1, '\0'));
    QCOMPARE(stored(HKEY_LOCAL_MACHINE, MachineWritePath), machine);
    // A one-byte value parses as no entries, so a later Add starts a new list.
    QVERIFY(LoadCompatViewList().isEmpty());
    AddCompatViewSite(QStringLiteral("new.org"));
    QCOMPARE(LoadCompatViewList(), QStringList{QStringLiteral("new.org")});
}

void TestCompatView::clearDoesNotCreateAMissingValue()
{
    makeKeys();
    // With no user value present, Clear writes nothing.
    ClearCompatViewList();
    DWORD size = 0;
    QCOMPARE(RegQueryValueEx(m_user, Value, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

void TestCompatView::oversizedValueIsNeverReplaced()
{
    makeKeys();
    // A value the buffer cannot hold reads as no entries; writing from that would lose them all.
    const QByteArray big = CompatViewBlob::build(fullList()) + entry(QString(200, QLatin1Char('z')));
    QVERIFY(big.size() > 10240);
    store(m_user, big);
    // The oversized value reads as an empty list.
    QVERIFY(LoadCompatViewList().isEmpty());
    AddCompatViewSite(QStringLiteral("added.org"));
    RemoveCompatViewSite(QStringLiteral("site0000.example.org"));
    // Neither Add nor Remove rewrites it, and nothing is written to the machine key either.
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), big);
    QVERIFY(stored(HKEY_LOCAL_MACHINE, MachineWritePath).isEmpty());
}

void TestCompatView::fullListIsNotReplacedByAShorterOne()
{
    makeKeys();
    QStringList domains = fullList();
    domains.append(QString(48, QLatin1Char('x')));
    const QByteArray full = CompatViewBlob::build(domains);
    QCOMPARE(full.size(), 10230);
    store(m_user, full);
    // Adding "one-more.org" would add 42 bytes to the 10230 already stored, so build would return
    // empty and the stored value stays as it was.
    AddCompatViewSite(QStringLiteral("one-more.org"));
    QCOMPARE(stored(HKEY_CURRENT_USER, UserPath), full);
    // Removing still works on a list that was read whole.
    RemoveCompatViewSite(QString(48, QLatin1Char('x')));
    // Dropping the 48-character domain leaves exactly fullList.
    QCOMPARE(LoadCompatViewList(), fullList());
}

ORV_TEST_MAIN(TestCompatView)
#include "tst_compatview.moc"
