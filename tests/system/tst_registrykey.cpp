/*
 * Tests CRegistryKey, a wrapper around one registry key handle that records the status of its last
 * call, against a scratch key under the current user. init creates the fixture key with full
 * access, and cleanup closes it and deletes the tree from both the current-user and local-machine
 * hives, so each test starts from nothing. The tests cover opening, creating and closing, how the
 * recorded error, path and handle change on success and failure, the defaults returned by the read
 * methods, and the index rules of the sub-key and value-name enumerations.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "system/RegistryKey.h"
#include "platform/registry/RegistryValues.h"

namespace {

// A relative path used under both hives; cleanup deletes it from each.
const QString TestPath = QStringLiteral("Software\\RegistryKeyTest");

// Creates or opens path under root with full access and returns the handle, or null on failure.
// The caller closes it.
HKEY makeKey(HKEY root, const QString& path)
{
    HKEY key = nullptr;
    RegCreateKeyEx(root, path, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// Writes raw bytes with any type, so tests can store values the wrapper would never write, such as
// odd sizes or a mismatched type. A failing QCOMPARE here returns only from this helper, though
// the failure is still recorded.
void setRaw(HKEY key, const QString& name, DWORD type, const QByteArray& data)
{
    QCOMPARE(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size())),
             ERROR_SUCCESS);
}

} // namespace

class TestRegistryKey : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newObjectIsEmptyAndClosesCleanly();
    void openRecordsTheResult_data();
    void openRecordsTheResult();
    void openUsesTheRootItIsGiven();
    void setKeyKeepsThePathAndClosesTheKey();
    void secondOpenClosesTheFirstKey();
    void createReportsDisposition();
    void createFailsOnReadOnlyMachineHive();
    void readString_data();
    void readString();
    void readDword_data();
    void readDword();
    void writeDwordWritesFourBytes();
    void readBinaryCountsBytes();
    void subKeysEnumerateByIndex();
    void valueNamesEnumerateByIndex();
    void valueNameThatNeverFitsEndsTheEnumeration();
    void enumerationWithoutOpenKeyFails();
    void destructorClosesTheKey();

private:
    HKEY m_fixture = nullptr; // TestPath, full access
};

void TestRegistryKey::init()
{
    m_fixture = makeKey(HKEY_CURRENT_USER, TestPath);
    QVERIFY(m_fixture);
}

void TestRegistryKey::cleanup()
{
    RegCloseKey(m_fixture);
    // Deleting under the local-machine hive as well removes the keys the machine-hive tests may
    // have created there.
    RegDeleteTree(HKEY_CURRENT_USER, TestPath);
    RegDeleteTree(HKEY_LOCAL_MACHINE, TestPath);
}

void TestRegistryKey::newObjectIsEmptyAndClosesCleanly()
{
    CRegistryKey key;
    QVERIFY(key.GetPath().isEmpty());
    QVERIFY(!key.GetKey());
    QCOMPARE(key.GetLastError(), ERROR_SUCCESS);
    // Close on a never-opened key succeeds, because the recorded error is still ERROR_SUCCESS.
    QCOMPARE(key.Close(), TRUE);
}

void TestRegistryKey::openRecordsTheResult_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("nullRoot");
    QTest::addColumn<LONG>("expected");
    QTest::newRow("existing") << TestPath << false << ERROR_SUCCESS;
    // Registry key names ignore case, so the lower-cased path opens the same key.
    QTest::newRow("other case") << TestPath.toLower() << false << ERROR_SUCCESS;
    QTest::newRow("missing") << TestPath + QStringLiteral("\\Missing") << false << ERROR_FILE_NOT_FOUND;
    // A null root is rejected with ERROR_INVALID_HANDLE instead of falling back to a default hive.
    QTest::newRow("null root") << TestPath << true << ERROR_INVALID_HANDLE;
}

void TestRegistryKey::openRecordsTheResult()
{
    QFETCH(QString, path);
    QFETCH(bool, nullRoot);
    QFETCH(LONG, expected);
    CRegistryKey key;
    QCOMPARE(key.Open(nullRoot ? nullptr : HKEY_CURRENT_USER, path, KEY_READ), BOOL(expected == ERROR_SUCCESS));
    QCOMPARE(key.GetLastError(), expected);
    // The path is recorded even when the open fails.
    QCOMPARE(key.GetPath(), path);
    QCOMPARE(bool(key.GetKey()), expected == ERROR_SUCCESS);
    // Close answers from the last error: a failed open stays failed.
    QCOMPARE(key.Close(), BOOL(expected == ERROR_SUCCESS));
    // After Close, both the path and the handle are cleared, whatever Close returned.
    QVERIFY(key.GetPath().isEmpty());
    QVERIFY(!key.GetKey());
}

void TestRegistryKey::openUsesTheRootItIsGiven()
{
    const QString machineOnly = TestPath + QStringLiteral("\\MachineOnly");
    HKEY machine = makeKey(HKEY_LOCAL_MACHINE, machineOnly);
    QVERIFY(machine);
    RegCloseKey(machine);

    CRegistryKey key;
    // The sub-key exists only under the local-machine hive, so opening it under the current user
    // fails.
    QVERIFY(!key.Open(HKEY_CURRENT_USER, machineOnly, KEY_READ));
    QVERIFY(key.Open(HKEY_LOCAL_MACHINE, machineOnly, KEY_READ));
    // After a local-machine open, a null root does not fall back to any hive.
    QVERIFY(!key.Open(nullptr, machineOnly, KEY_READ));
    QCOMPARE(key.GetLastError(), ERROR_INVALID_HANDLE);
}

void TestRegistryKey::setKeyKeepsThePathAndClosesTheKey()
{
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    const HKEY first = key.GetKey();
    // SetKey stores the root and path but opens nothing. The handle stays null, the error is reset
    // to success, and the earlier handle is closed.
    QCOMPARE(key.SetKey(HKEY_LOCAL_MACHINE, QStringLiteral("Some\\Path")), TRUE);
    QCOMPARE(key.GetPath(), QStringLiteral("Some\\Path")); // no prefix added
    QVERIFY(!key.GetKey());
    QCOMPARE(key.GetLastError(), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(first), ERROR_INVALID_HANDLE); // already closed
}

void TestRegistryKey::secondOpenClosesTheFirstKey()
{
    HKEY other = makeKey(HKEY_CURRENT_USER, TestPath + QStringLiteral("\\Other"));
    RegCloseKey(other);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_ALL_ACCESS));
    QVERIFY(key.WriteDword(QStringLiteral("Written"), 7));
    const HKEY first = key.GetKey();
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath + QStringLiteral("\\Other"), KEY_READ));
    // Querying through the first handle fails with ERROR_INVALID_HANDLE, which shows the second
    // Open closed it. The value written before that is still read back through the fixture.
    QCOMPARE(RegQueryValueEx(first, QStringLiteral("Written"), nullptr, nullptr, nullptr, nullptr),
             ERROR_INVALID_HANDLE);
    DWORD value = 0;
    QVERIFY(orv::registry::values::readDword(m_fixture, QStringLiteral("Written"), &value));
    QCOMPARE(value, 7u);
}

void TestRegistryKey::createReportsDisposition()
{
    CRegistryKey key;
    DWORD disposition = 0;
    QVERIFY(key.Create(HKEY_CURRENT_USER, TestPath + QStringLiteral("\\New\\Deeper"), QString(),
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition));
    QCOMPARE(disposition, REG_CREATED_NEW_KEY);
    QCOMPARE(key.GetLastError(), ERROR_SUCCESS);
    // The lower-case path names the key just created, so this Create reports
    // REG_OPENED_EXISTING_KEY.
    QVERIFY(key.Create(HKEY_CURRENT_USER, TestPath + QStringLiteral("\\new\\deeper"), QString(),
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition));
    QCOMPARE(disposition, REG_OPENED_EXISTING_KEY);
    // A class string is accepted, and a null disposition pointer is allowed.
    QVERIFY(key.Create(HKEY_CURRENT_USER, TestPath, QStringLiteral("class"), REG_OPTION_NON_VOLATILE, KEY_READ,
                       nullptr, nullptr));
    // A failed Create records ERROR_INVALID_HANDLE and leaves GetKey null, even though the
    // previous Create had succeeded.
    QVERIFY(!key.Create(nullptr, TestPath, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, nullptr));
    QCOMPARE(key.GetLastError(), ERROR_INVALID_HANDLE);
    QVERIFY(!key.GetKey());
}

void TestRegistryKey::createFailsOnReadOnlyMachineHive()
{
    // The variable makes the local-machine hive read-only. It is unset before the comparisons,
    // because a failing QCOMPARE returns early and would otherwise leave it set for later tests.
    qputenv("ORVELLA_REGISTRY_HKLM_READONLY", "1");
    CRegistryKey key;
    const BOOL created = key.Create(HKEY_LOCAL_MACHINE, TestPath, QString(), REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, nullptr);
    const LONG error = key.GetLastError();
    // Opening an existing local-machine key for KEY_WRITE also fails, so read-only mode covers
    // opening for writing, not only creating.
    const BOOL opened = key.Open(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), KEY_WRITE);
    qunsetenv("ORVELLA_REGISTRY_HKLM_READONLY");
    QCOMPARE(created, FALSE);
    QCOMPARE(error, ERROR_ACCESS_DENIED);
    QCOMPARE(opened, FALSE);
}

void TestRegistryKey::readString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("stored"); // null: no value
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<LONG>("lastError");

    const QString fallback = QStringLiteral("fallback");
    // text::encode gives the stored bytes for a string. The type column lets a row check whether
    // ReadString looks at the value's type.
    QTest::newRow("text") << int(REG_SZ) << orv::registry::text::encode(QStringLiteral("9.11")) << fallback
                          << QStringLiteral("9.11") << ERROR_SUCCESS;
    QTest::newRow("missing") << int(REG_SZ) << QByteArray() << fallback << fallback << ERROR_FILE_NOT_FOUND;
    QTest::newRow("missing, null default") << int(REG_SZ) << QByteArray() << QString() << QString()
                                           << ERROR_FILE_NOT_FOUND;
    // An empty stored value returns the default text, yet the recorded error is still success.
    QTest::newRow("empty value") << int(REG_SZ) << QByteArray("") << fallback << fallback << ERROR_SUCCESS;
    // The stored bytes hold two-byte characters with a zero character before the trailing c.
    // Reading stops at that zero, giving "ab".
    QTest::newRow("cut at first zero") << int(REG_SZ) << QByteArray("a\0b\0\0\0c\0\0\0", 10) << fallback
                                       << QStringLiteral("ab") << ERROR_SUCCESS;
    // Data without a final zero character still reads in full.
    QTest::newRow("no terminating zero") << int(REG_SZ) << QByteArray("x\0y\0", 4) << fallback
                                         << QStringLiteral("xy") << ERROR_SUCCESS;
    // Three bytes hold one whole two-byte character and half of another. The half is dropped,
    // giving "x".
    QTest::newRow("odd size") << int(REG_SZ) << QByteArray("x\0y", 3) << fallback << QStringLiteral("x")
                              << ERROR_SUCCESS;
    QTest::newRow("type not examined") << int(REG_BINARY) << orv::registry::text::encode(QStringLiteral("bin")) << fallback
                                       << QStringLiteral("bin") << ERROR_SUCCESS;
}

void TestRegistryKey::readString()
{
    QFETCH(int, type);
    QFETCH(QByteArray, stored);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);
    QFETCH(LONG, lastError);
    // A null array means nothing is written, which is the missing case. An empty non-null array,
    // as in the empty-value row, writes a zero-length value.
    if (!stored.isNull())
        setRaw(m_fixture, QStringLiteral("Version"), DWORD(type), stored);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    // The name is written as "Version" and asked for in other cases, which shows that value
    // lookups ignore case.
    QCOMPARE(key.ValueExists(QStringLiteral("version")), BOOL(!stored.isNull()));
    QCOMPARE(key.ReadString(QStringLiteral("VERSION"), defaultText), expected);
    QCOMPARE(key.GetLastError(), lastError);
}

void TestRegistryKey::readDword_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<DWORD>("expected");
    QTest::addColumn<LONG>("lastError");
    QTest::newRow("dword") << int(REG_DWORD) << QByteArray("\x40\x1f\x00\x00", 4) << DWORD(8000) << ERROR_SUCCESS;
    QTest::newRow("missing") << int(REG_DWORD) << QByteArray() << DWORD(55) << ERROR_FILE_NOT_FOUND;
    // An eight-byte value does not fit the four-byte read. The default 55 comes back and
    // ERROR_MORE_DATA is recorded.
    QTest::newRow("8 bytes") << int(REG_QWORD) << QByteArray(8, '\x01') << DWORD(55) << ERROR_MORE_DATA;
    // Four bytes stored under another type are still read as a number.
    QTest::newRow("type not examined") << int(REG_BINARY) << QByteArray("\x01\x00\x00\x80", 4) << DWORD(0x80000001)
                                       << ERROR_SUCCESS;
}

void TestRegistryKey::readDword()
{
    QFETCH(int, type);
    QFETCH(QByteArray, stored);
    QFETCH(DWORD, expected);
    QFETCH(LONG, lastError);
    if (!stored.isNull())
        setRaw(m_fixture, QStringLiteral("Number"), DWORD(type), stored);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    QCOMPARE(key.ReadDword(QStringLiteral("Number"), 55), expected);
    QCOMPARE(key.GetLastError(), lastError);
}

void TestRegistryKey::writeDwordWritesFourBytes()
{
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_WRITE | KEY_READ));
    QVERIFY(key.WriteDword(QStringLiteral("Ondrell"), 9000));
    QCOMPARE(key.GetLastError(), ERROR_SUCCESS);
    QVERIFY(key.Close());
    DWORD type = REG_NONE;
    QByteArray data;
    QCOMPARE(orv::registry::values::readValue(m_fixture, QStringLiteral("Ondrell"), &type, &data), ERROR_SUCCESS);
    // The value must be stored as REG_DWORD, holding exactly four bytes.
    QCOMPARE(type, REG_DWORD);
    QCOMPARE(data, QByteArray("\x28\x23\x00\x00", 4));

    // After reopening read-only, the write fails and records ERROR_ACCESS_DENIED.
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    QVERIFY(!key.WriteDword(QStringLiteral("Ondrell"), 1));
    QCOMPARE(key.GetLastError(), ERROR_ACCESS_DENIED);
}

void TestRegistryKey::readBinaryCountsBytes()
{
    const QByteArray blob("\x01\x02\x03\x04\x05\x06", 6);
    setRaw(m_fixture, QStringLiteral("UserFilter"), REG_BINARY, blob);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    // ValueExists records its own result, here ERROR_FILE_NOT_FOUND.
    QVERIFY(!key.ValueExists(QStringLiteral("Missing")));
    QCOMPARE(key.GetLastError(), ERROR_FILE_NOT_FOUND);

    BYTE buffer[8] = {};
    // With a buffer of 8, ReadBinary returns the 6 bytes actually stored.
    QCOMPARE(key.ReadBinary(QStringLiteral("UserFilter"), buffer, sizeof buffer), 6u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), 6), blob);
    // A 5-byte buffer cannot hold the 6 stored bytes, so the result is 0.
    QCOMPARE(key.ReadBinary(QStringLiteral("UserFilter"), buffer, 5), 0u);
    QCOMPARE(key.ReadBinary(QStringLiteral("Missing"), buffer, sizeof buffer), 0u);
    // ReadBinary keeps no result of its own.
    QCOMPARE(key.GetLastError(), ERROR_FILE_NOT_FOUND);
}

void TestRegistryKey::subKeysEnumerateByIndex()
{
    for (const QString& name : {QStringLiteral("{C}"), QStringLiteral("{A}"), QStringLiteral("{B}")})
        RegCloseKey(makeKey(m_fixture, name));
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    DWORD index = 0;
    QString name;
    QStringList seen;
    QList<DWORD> indexes{index};
    // Each success advances index by one. Starting at 0, three successes leave it at 3, and the
    // fourth call fails without moving it.
    while (key.GetNextSubKey(index, name)) {
        seen.append(name);
        indexes.append(index);
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("{A}"), QStringLiteral("{B}"), QStringLiteral("{C}")}));
    QCOMPARE(indexes, (QList<DWORD>{0, 1, 2, 3}));
    QCOMPARE(index, 3u);
    QCOMPARE(name, QStringLiteral("{C}")); // unchanged by the last, failed call
    // EnumSubKey past the end returns an empty name and also leaves index unchanged.
    QVERIFY(key.EnumSubKey(index).isEmpty());
    QCOMPARE(index, 3u);
}

void TestRegistryKey::valueNamesEnumerateByIndex()
{
    const QString longest(260, QLatin1Char('n')); // fits the first room of 261 with its zero
    for (const QString& name : {QStringLiteral("{Z}"), QStringLiteral("{Y}"), longest})
        QCOMPARE(orv::registry::values::writeDword(m_fixture, name, 1), ERROR_SUCCESS);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    DWORD index = 0;
    QString name;
    QStringList seen;
    // GetNextValueName advances index only on success. The loop ends when the recorded error
    // becomes ERROR_NO_MORE_ITEMS.
    while (key.GetNextValueName(index, name))
        seen.append(name);
    // Value names come back in the order they were written, unlike the sorted sub-keys.
    QCOMPARE(seen, (QStringList{QStringLiteral("{Z}"), QStringLiteral("{Y}"), longest}));
    QCOMPARE(index, 3u);
    QCOMPARE(key.GetLastError(), ERROR_NO_MORE_ITEMS);
}

void TestRegistryKey::valueNameThatNeverFitsEndsTheEnumeration()
{
    // The registry does not report a larger length for a name that does not fit, so the room
    // never grows: the wrapper must give up instead of asking for ever.
    QCOMPARE(orv::registry::values::writeDword(m_fixture, QStringLiteral("first"), 1), ERROR_SUCCESS);
    // A 300-character name is longer than the room of 261 that the enumeration allows.
    QCOMPARE(orv::registry::values::writeDword(m_fixture, QString(300, QLatin1Char('x')), 2), ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeDword(m_fixture, QStringLiteral("after"), 3), ERROR_SUCCESS);
    CRegistryKey key;
    QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_READ));
    DWORD index = 0;
    QString name;
    QVERIFY(key.GetNextValueName(index, name));
    QCOMPARE(name, QStringLiteral("first"));
    // The call at index 1 fails with ERROR_MORE_DATA, leaving index at 1 and name as "first", so
    // the later value "after" is never reached.
    QVERIFY(!key.GetNextValueName(index, name));
    QCOMPARE(index, 1u);
    QCOMPARE(name, QStringLiteral("first"));
    QCOMPARE(key.GetLastError(), ERROR_MORE_DATA);
}

void TestRegistryKey::enumerationWithoutOpenKeyFails()
{
    CRegistryKey key;
    // The test starts at index 4 with a set name, to show that failures change neither.
    DWORD index = 4;
    QString name = QStringLiteral("kept");
    QVERIFY(key.EnumSubKey(index).isEmpty());
    QVERIFY(!key.GetNextSubKey(index, name));
    // Any failure other than "more data" ends the value enumeration with the index left alone.
    QVERIFY(key.EnumValueName(index).isEmpty());
    QCOMPARE(key.GetLastError(), ERROR_INVALID_HANDLE);
    QVERIFY(!key.GetNextValueName(index, name));
    QCOMPARE(index, 4u);
    QCOMPARE(name, QStringLiteral("kept"));
    // Without a handle, reads return their defaults and record ERROR_INVALID_HANDLE.
    QCOMPARE(key.ReadDword(QStringLiteral("x"), 9), 9u);
    QCOMPARE(key.ReadString(QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(key.GetLastError(), ERROR_INVALID_HANDLE);
}

void TestRegistryKey::destructorClosesTheKey()
{
    HKEY handle = nullptr;
    {
        CRegistryKey key;
        QVERIFY(key.Open(HKEY_CURRENT_USER, TestPath, KEY_ALL_ACCESS));
        QVERIFY(key.WriteDword(QStringLiteral("BeforeDestruction"), 5));
        handle = key.GetKey();
    }
    // The destructor closed the handle, so closing it again fails, and the value written before
    // destruction is kept.
    QCOMPARE(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    DWORD value = 0;
    QVERIFY(orv::registry::values::readDword(m_fixture, QStringLiteral("BeforeDestruction"), &value));
    QCOMPARE(value, 5u);
}

ORV_TEST_MAIN(TestRegistryKey)
#include "tst_registrykey.moc"
