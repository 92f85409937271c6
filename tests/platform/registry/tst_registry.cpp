/*
 * Exercises the file-backed registry behind the Reg* calls and the orv::registry helpers: result
 * codes, access rights, stale handles, case rules for names, value layouts, enumeration order, a
 * read-only machine hive, the merged HKEY_CLASSES_ROOT view, and sharing the store with other
 * processes. init creates TestRoot\Fixture in m_key with full access before every test and every
 * data row. cleanup closes it and deletes TestRoot along with the user Classes tree and the
 * machine Software tree. Table-driven cases give resultCodes a Scenario lambda that returns the
 * LONG code to compare. The cross-process tests start the REGISTRY_PEER program with get, set or
 * fill commands and check what each side sees.
 */
#include <QtTest>

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValues.h"

#include <functional>

using Scenario = std::function<LONG()>;
// Lets a std::function be stored in a QTest data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(Scenario)

namespace {

const QString TestRoot = QStringLiteral("Software\\RegistryTest");

// Creates or opens path with the given rights and returns nullptr on any failure, so callers can
// QVERIFY the result.
HKEY createKey(HKEY root, const QString& path, REGSAM access = KEY_ALL_ACCESS)
{
    HKEY key = nullptr;
    const LONG rc = RegCreateKeyEx(root, path, 0, QString(), REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Same contract as createKey, but it never creates the key.
HKEY openKey(HKEY root, const QString& path, REGSAM access = KEY_READ)
{
    HKEY key = nullptr;
    return RegOpenKeyEx(root, path, 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
}

// The result of call on a handle to TestRoot that is closed again first.
LONG onClosedHandle(const std::function<LONG(HKEY)>& call)
{
    HKEY key = openKey(HKEY_CURRENT_USER, TestRoot);
    RegCloseKey(key);
    // The handle value is kept after the close, so call receives a stale handle and not a null
    // one.
    return call(key);
}

// The result of call on TestRoot opened with these rights only.
LONG withRights(REGSAM rights, const std::function<LONG(HKEY)>& call)
{
    // If the open fails, call receives a null handle; the scenarios rely on TestRoot existing,
    // which init ensures.
    HKEY key = openKey(HKEY_CURRENT_USER, TestRoot, rights);
    const LONG rc = call(key);
    RegCloseKey(key);
    return rc;
}

// Returns the empty string for a missing key and for a missing value alike, so callers cannot tell
// those cases from an empty value.
QString readText(HKEY root, const QString& path, const QString& name)
{
    HKEY key = openKey(root, path);
    QString text;
    if (key)
        orv::registry::values::readString(key, name, &text);
    RegCloseKey(key);
    return text;
}

// Walks indexes from 0 until RegEnumKeyEx fails. Any failure ends the list, not only
// ERROR_NO_MORE_ITEMS.
QStringList subKeyNames(HKEY key)
{
    QStringList names;
    for (DWORD index = 0;; ++index) {
        QString name;
        // The room counts the terminating zero, hence one more than the longest name. It is reset
        // on each pass because the call overwrites it with the name length.
        DWORD room = REG_MAX_KEY_NAME + 1;
        if (RegEnumKeyEx(key, index, &name, &room) != ERROR_SUCCESS)
            return names;
        names.append(name);
    }
}

QStringList valueNames(HKEY key)
{
    QStringList names;
    for (DWORD index = 0;; ++index) {
        QString name;
        // The same sizing as for key names: the room includes the terminating zero.
        DWORD room = REG_MAX_VALUE_NAME + 1;
        if (RegEnumValue(key, index, &name, &room, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.append(name);
    }
}

} // namespace

// Every slot runs with a fresh TestRoot\Fixture key, which init creates and cleanup removes.
class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultCodes_data();
    void resultCodes();
    void hivesLiveInTheRegistryFolder();
    void queryGivesSizeAndMoreData();
    void namesCompareWithoutCaseAndKeepIt();
    void defaultValueIsTheEmptyName();
    void typedValuesRoundTrip_data();
    void typedValuesRoundTrip();
    void textLayoutIsUtf16WithTerminators();
    void enumerationOrderAndBufferSizes();
    void createReportsDisposition();
    void deleteKeyAndTree();
    void queryInfoCountsAndLengths();
    void readOnlyMachineHiveDeniesWrites();
    void classesRootMergesUserAndMachine();
    void anotherProcessSeesWritesAtItsNextRead();
    void readsMadeBeforeAnotherProcessChangesDoNotLinger();
    void processesWritingAtOnceLoseNothing();
    void changesTogetherOrNotAtAll_data();
    void changesTogetherOrNotAtAll();

private:
    HKEY m_key = nullptr; // TestRoot\Fixture, full access
};

void TestRegistry::init()
{
    // init runs before every data row as well, so each Scenario gets a fixture with no values and
    // no sub-keys.
    m_key = createKey(HKEY_CURRENT_USER, TestRoot + QStringLiteral("\\Fixture"));
    QVERIFY(m_key);
}

void TestRegistry::cleanup()
{
    RegCloseKey(m_key);
    m_key = nullptr;
    // Only TestRoot is sure to exist here. The other two trees are made by some tests only, so
    // their results are not checked.
    QCOMPARE(RegDeleteTree(HKEY_CURRENT_USER, TestRoot), ERROR_SUCCESS);
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
}

void TestRegistry::resultCodes_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<LONG>("expected");

    // The data function runs before init makes this row's fixture, so the lambdas read m_key
    // through fixture() when they run instead of capturing its current value.
    auto fixture = [this] { return m_key; };
    QTest::newRow("open existing") << Scenario([] {
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot);
        RegCloseKey(key);
        return key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }) << ERROR_SUCCESS;
    QTest::newRow("open missing") << Scenario([] {
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, TestRoot + QStringLiteral("\\Missing"), 0, KEY_READ, &key);
        return key ? ERROR_INVALID_PARAMETER : rc; // a failed open leaves no handle
    }) << ERROR_FILE_NOT_FOUND;
    QTest::newRow("query missing value") << Scenario([fixture] {
        return RegQueryValueEx(fixture(), QStringLiteral("Missing"), nullptr, nullptr, nullptr, nullptr);
    }) << ERROR_FILE_NOT_FOUND;
    QTest::newRow("delete missing value") << Scenario([fixture] {
        return RegDeleteValue(fixture(), QStringLiteral("Missing"));
    }) << ERROR_FILE_NOT_FOUND;
    QTest::newRow("set value through a read-only handle") << Scenario([] {
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot, KEY_READ);
        const LONG rc = orv::registry::values::writeDword(key, QStringLiteral("x"), 1);
        RegCloseKey(key);
        return rc;
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("enumerate keys without the right") << Scenario([] {
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot, KEY_QUERY_VALUE);
        QString name;
        DWORD room = 256;
        const LONG rc = RegEnumKeyEx(key, 0, &name, &room);
        RegCloseKey(key);
        return rc;
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("delete key that has sub-keys") << Scenario([] {
        // TestRoot still holds Fixture, and a plain delete refuses a key that has sub-keys.
        return RegDeleteKey(HKEY_CURRENT_USER, TestRoot);
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("closed handle") << Scenario([] {
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot);
        RegCloseKey(key);
        return RegQueryValueEx(key, QString(), nullptr, nullptr, nullptr, nullptr);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("null root") << Scenario([] {
        HKEY key = nullptr;
        return RegOpenKeyEx(nullptr, TestRoot, 0, KEY_READ, &key);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("close twice") << Scenario([] {
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot);
        RegCloseKey(key);
        return RegCloseKey(key);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("data larger than the buffer") << Scenario([fixture] {
        orv::registry::values::writeString(fixture(), QStringLiteral("text"), QStringLiteral("abc"));
        // "abc" is stored as 8 bytes, three UTF-16 units plus the zero, so a 7-byte buffer is one
        // byte short.
        BYTE buffer[7];
        DWORD size = sizeof buffer;
        return RegQueryValueEx(fixture(), QStringLiteral("text"), nullptr, nullptr, buffer, &size);
    }) << ERROR_MORE_DATA;
    QTest::newRow("key name longer than the room") << Scenario([] {
        QString name;
        DWORD room = 7; // "Fixture" needs 8 with its zero
        HKEY key = openKey(HKEY_CURRENT_USER, TestRoot);
        // Index 0 of TestRoot is Fixture, its only sub-key.
        const LONG rc = RegEnumKeyEx(key, 0, &name, &room);
        RegCloseKey(key);
        return rc;
    }) << ERROR_MORE_DATA;
    QTest::newRow("value name longer than the room") << Scenario([fixture] {
        orv::registry::values::writeDword(fixture(), QStringLiteral("abcd"), 1);
        QString name;
        // "abcd" needs a room of 5 with its zero, so 4 is one short.
        DWORD room = 4;
        return RegEnumValue(fixture(), 0, &name, &room, nullptr, nullptr, nullptr, nullptr);
    }) << ERROR_MORE_DATA;
    QTest::newRow("keys past the end") << Scenario([fixture] {
        QString name;
        DWORD room = 256;
        // The fixture is fresh for this row, so it has no sub-keys and index 0 is already past the
        // end.
        return RegEnumKeyEx(fixture(), 0, &name, &room);
    }) << ERROR_NO_MORE_ITEMS;
    QTest::newRow("values past the end") << Scenario([fixture] {
        orv::registry::values::writeDword(fixture(), QStringLiteral("only"), 1);
        QString name;
        DWORD room = 256;
        // Only one value exists, so index 1 is the first index past the end.
        return RegEnumValue(fixture(), 1, &name, &room, nullptr, nullptr, nullptr, nullptr);
    }) << ERROR_NO_MORE_ITEMS;

    // Each call checks the handle, and the right its work needs, before it does anything.
    const QString sub = QStringLiteral("Fixture");
    // Wraps a call that takes a handle into a Scenario that runs it on a closed TestRoot handle.
    // [=] copies the std::function into the lambda, so it is still there when resultCodes runs the
    // row later.
    auto closed = [](std::function<LONG(HKEY)> call) { return Scenario([=] { return onClosedHandle(call); }); };
    QTest::newRow("create under a closed handle") << closed([sub](HKEY key) {
        HKEY created = nullptr;
        return RegCreateKeyEx(key, sub, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("flush a closed handle") << closed([](HKEY key) { return RegFlushKey(key); }) << ERROR_INVALID_HANDLE;
    QTest::newRow("set value on a closed handle") << closed([](HKEY key) {
        return orv::registry::values::writeDword(key, QStringLiteral("x"), 1);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("delete value on a closed handle") << closed([](HKEY key) {
        return RegDeleteValue(key, QStringLiteral("x"));
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("delete key under a closed handle") << closed([sub](HKEY key) {
        return RegDeleteKey(key, sub);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("delete tree under a closed handle") << closed([sub](HKEY key) {
        return RegDeleteTree(key, sub);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("enumerate keys of a closed handle") << closed([](HKEY key) {
        QString name;
        DWORD room = 256;
        return RegEnumKeyEx(key, 0, &name, &room);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("enumerate values of a closed handle") << closed([](HKEY key) {
        QString name;
        DWORD room = 256;
        return RegEnumValue(key, 0, &name, &room, nullptr, nullptr, nullptr, nullptr);
    }) << ERROR_INVALID_HANDLE;
    QTest::newRow("query info of a closed handle") << closed([](HKEY key) {
        return RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    }) << ERROR_INVALID_HANDLE;
    // Each withRights row opens TestRoot without the right the call needs, so the call must fail
    // on the rights check alone.
    QTest::newRow("query value without the right") << Scenario([] {
        return withRights(KEY_SET_VALUE, [](HKEY key) {
            return RegQueryValueEx(key, QString(), nullptr, nullptr, nullptr, nullptr);
        });
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("delete value without the right") << Scenario([] {
        return withRights(KEY_READ, [](HKEY key) { return RegDeleteValue(key, QStringLiteral("x")); });
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("enumerate values without the right") << Scenario([] {
        return withRights(KEY_ENUMERATE_SUB_KEYS, [](HKEY key) {
            QString name;
            DWORD room = 256;
            return RegEnumValue(key, 0, &name, &room, nullptr, nullptr, nullptr, nullptr);
        });
    }) << ERROR_ACCESS_DENIED;
    QTest::newRow("query info without the right") << Scenario([] {
        return withRights(KEY_ENUMERATE_SUB_KEYS, [](HKEY key) {
            return RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        });
    }) << ERROR_ACCESS_DENIED;
}

void TestRegistry::resultCodes()
{
    QFETCH(Scenario, scenario);
    QFETCH(LONG, expected);
    // The lambda runs only now, after init has prepared this row's fixture.
    QCOMPARE(scenario(), expected);
}

void TestRegistry::hivesLiveInTheRegistryFolder()
{
    const QString folder = orvtest::TestEnvironment::instance()->registryDir();
    // registryDir is the folder where the test environment places the store. HKCU.db must exist
    // there because init wrote to the user hive.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/HKCU.db")));
    HKEY machine = createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\RegistryTest"));
    QVERIFY(machine);
    RegCloseKey(machine);
    // The machine hive's file is checked only after a key has been created in HKEY_LOCAL_MACHINE.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/HKLM.db")));
}

void TestRegistry::queryGivesSizeAndMoreData()
{
    const QByteArray data("0123456789", 10);
    QCOMPARE(orv::registry::values::writeBinary(m_key, QStringLiteral("blob"), data), ERROR_SUCCESS);

    DWORD type = REG_NONE;
    DWORD size = 0;
    // With a null data pointer the query reports only the type and the byte count.
    QCOMPARE(RegQueryValueEx(m_key, QStringLiteral("blob"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(type, REG_BINARY);
    QCOMPARE(size, 10u);

    QByteArray buffer(16, 'x');
    // One byte short: the call fails with ERROR_MORE_DATA but still sets size to the full 10, so
    // the caller can grow the buffer.
    size = 9;
    QCOMPARE(RegQueryValueEx(m_key, QStringLiteral("blob"), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer.data()), &size),
             ERROR_MORE_DATA);
    QCOMPARE(size, 10u);

    size = DWORD(buffer.size());
    QCOMPARE(RegQueryValueEx(m_key, QStringLiteral("blob"), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer.data()), &size),
             ERROR_SUCCESS);
    QCOMPARE(size, 10u);
    QCOMPARE(buffer.left(10), data);
    QCOMPARE(buffer.at(10), 'x'); // nothing written past the value

    // A data buffer without a size pointer is a parameter error.
    QCOMPARE(RegQueryValueEx(m_key, QStringLiteral("blob"), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer.data()), nullptr),
             ERROR_INVALID_PARAMETER);

    // An empty value exists and has size 0.
    QCOMPARE(RegSetValueEx(m_key, QStringLiteral("empty"), 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    // size starts at 5 to show that the call overwrites it with 0 rather than leaving it alone.
    size = 5;
    QCOMPARE(RegQueryValueEx(m_key, QStringLiteral("empty"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(size, 0u);
    QCOMPARE(type, REG_SZ);
}

void TestRegistry::namesCompareWithoutCaseAndKeepIt()
{
    HKEY child = createKey(m_key, QStringLiteral("MixedCase\\Inner"));
    QVERIFY(child);
    RegCloseKey(child);
    // Every part of the path is given in a different case, and the open still succeeds.
    HKEY again = openKey(HKEY_CURRENT_USER, TestRoot.toUpper() + QStringLiteral("\\fixture\\MIXEDCASE\\inner"));
    QVERIFY(again);
    RegCloseKey(again);
    // Enumeration returns the spelling used when the key was created, not the one used to open it.
    QCOMPARE(subKeyNames(m_key), QStringList{QStringLiteral("MixedCase")});

    DWORD disposition = 0;
    HKEY same = nullptr;
    // Creating the key in another case opens the existing key instead of adding a sibling.
    QCOMPARE(RegCreateKeyEx(m_key, QStringLiteral("mixedcase"), 0, QString(), 0, KEY_READ, nullptr, &same,
                            &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(same);
    QCOMPARE(subKeyNames(m_key), QStringList{QStringLiteral("MixedCase")});

    QCOMPARE(orv::registry::values::writeDword(m_key, QStringLiteral("ValueName"), 1), ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeDword(m_key, QStringLiteral("Second"), 2), ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeDword(m_key, QStringLiteral("VALUENAME"), 3), ERROR_SUCCESS);
    // Rewritten under another case: one value, first name and place kept, new data.
    QCOMPARE(valueNames(m_key), (QStringList{QStringLiteral("ValueName"), QStringLiteral("Second")}));
    DWORD value = 0;
    QVERIFY(orv::registry::values::readDword(m_key, QStringLiteral("valuename"), &value));
    QCOMPARE(value, 3u);
    QCOMPARE(RegDeleteValue(m_key, QStringLiteral("vALUEnAME")), ERROR_SUCCESS);
    QCOMPARE(valueNames(m_key), QStringList{QStringLiteral("Second")});

    // Non-ASCII names fold too.
    QCOMPARE(orv::registry::values::writeDword(m_key, QStringLiteral("Größe"), 4), ERROR_SUCCESS);
    // Only Ö differs in case between the two names, so this shows that letters outside ASCII are
    // matched without case.
    QVERIFY(orv::registry::values::readDword(m_key, QStringLiteral("GRÖßE"), &value));
    QCOMPARE(value, 4u);
}

void TestRegistry::defaultValueIsTheEmptyName()
{
    // A fresh key has no default value, so querying the empty name fails until one is written.
    QCOMPARE(RegQueryValueEx(m_key, QString(), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    QCOMPARE(orv::registry::values::writeString(m_key, QString(), QStringLiteral("default")), ERROR_SUCCESS);
    QString text;
    // QString() and the literal "" name the same value.
    QVERIFY(orv::registry::values::readString(m_key, QStringLiteral(""), &text));
    QCOMPARE(text, QStringLiteral("default"));
    // Enumeration lists the default value under the empty name.
    QCOMPARE(valueNames(m_key), QStringList{QString()});
}

void TestRegistry::typedValuesRoundTrip_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("REG_SZ") << int(REG_SZ);
    QTest::newRow("REG_EXPAND_SZ") << int(REG_EXPAND_SZ);
    QTest::newRow("REG_DWORD") << int(REG_DWORD);
    QTest::newRow("REG_QWORD") << int(REG_QWORD);
    QTest::newRow("REG_BINARY") << int(REG_BINARY);
    QTest::newRow("REG_MULTI_SZ") << int(REG_MULTI_SZ);
}

void TestRegistry::typedValuesRoundTrip()
{
    QFETCH(int, kind);
    const QString name = QStringLiteral("value");
    // Includes a character outside the Basic Multilingual Plane, which takes a UTF-16 surrogate
    // pair.
    const QString text = QStringLiteral("Ünïcode text \U0001F600");
    const QStringList list{QStringLiteral("one"), QStringLiteral("twö"), QStringLiteral("three")};
    // A leading zero byte and a trailing zero byte must both survive the round trip.
    const QByteArray bytes("\x00\x01\xff\x00", 4);
    // Each row writes with the matching typed writer, reads back with the matching reader, and
    // then checks the stored type tag.
    switch (DWORD(kind)) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // writeString takes the type to store, so the same text goes in as REG_SZ or as
        // REG_EXPAND_SZ.
        QCOMPARE(orv::registry::values::writeString(m_key, name, text, DWORD(kind)), ERROR_SUCCESS);
        QString read;
        QVERIFY(orv::registry::values::readString(m_key, name, &read));
        QCOMPARE(read, text);
        break;
    }
    case REG_DWORD: {
        QCOMPARE(orv::registry::values::writeDword(m_key, name, 0xdeadbeef), ERROR_SUCCESS);
        DWORD read = 0;
        QVERIFY(orv::registry::values::readDword(m_key, name, &read));
        QCOMPARE(read, 0xdeadbeefu);
        break;
    }
    case REG_QWORD: {
        QCOMPARE(orv::registry::values::writeQword(m_key, name, 0x0123456789abcdefull), ERROR_SUCCESS);
        ULONGLONG read = 0;
        QVERIFY(orv::registry::values::readQword(m_key, name, &read));
        QCOMPARE(read, 0x0123456789abcdefull);
        break;
    }
    case REG_BINARY: {
        QCOMPARE(orv::registry::values::writeBinary(m_key, name, bytes), ERROR_SUCCESS);
        QByteArray read;
        QVERIFY(orv::registry::values::readBinary(m_key, name, &read));
        QCOMPARE(read, bytes);
        break;
    }
    case REG_MULTI_SZ: {
        QCOMPARE(orv::registry::values::writeMultiString(m_key, name, list), ERROR_SUCCESS);
        QStringList read;
        QVERIFY(orv::registry::values::readMultiString(m_key, name, &read));
        QCOMPARE(read, list);
        break;
    }
    }
    DWORD type = REG_NONE;
    QCOMPARE(RegQueryValueEx(m_key, name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    QCOMPARE(type, DWORD(kind));
    // A typed read of another type finds nothing and leaves its output alone.
    DWORD number = 77;
    // readDword must return true only for the REG_DWORD row.
    QCOMPARE(orv::registry::values::readDword(m_key, name, &number), DWORD(kind) == REG_DWORD);
    if (DWORD(kind) != REG_DWORD)
        QCOMPARE(number, 77u);
}

void TestRegistry::textLayoutIsUtf16WithTerminators()
{
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("sz"), QStringLiteral("ab")), ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeMultiString(m_key, QStringLiteral("multi"), {QStringLiteral("a"), QStringLiteral("bc")}),
             ERROR_SUCCESS);
    QByteArray data;
    QCOMPARE(orv::registry::values::readValue(m_key, QStringLiteral("sz"), nullptr, &data), ERROR_SUCCESS);
    // "ab" as UTF-16 little-endian plus one zero unit: 6 bytes.
    QCOMPARE(data, QByteArray("a\0b\0\0\0", 6));
    QCOMPARE(orv::registry::values::readValue(m_key, QStringLiteral("multi"), nullptr, &data), ERROR_SUCCESS);
    // Each string ends with its own zero unit and the list ends with one more: a, zero, b, c,
    // zero, zero, which is six units or 12 bytes.
    QCOMPARE(data, QByteArray("a\0\0\0b\0c\0\0\0\0\0", 12));
    // Decoding stops at the first zero and ignores an odd last byte.
    QCOMPARE(orv::registry::text::decode(QByteArray("x\0y\0\0\0z\0", 8)), QStringLiteral("xy"));
    QCOMPARE(orv::registry::text::decode(QByteArray("x\0y", 3)), QStringLiteral("x"));
}

void TestRegistry::enumerationOrderAndBufferSizes()
{
    for (const QString& name : {QStringLiteral("charlie"), QStringLiteral("Alpha"), QStringLiteral("bravo")})
        RegCloseKey(createKey(m_key, name));
    // Sub-keys come back sorted by name without case, whatever order they were made in: Alpha,
    // bravo, charlie.
    QCOMPARE(subKeyNames(m_key),
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")}));

    for (const QString& name : {QStringLiteral("zulu"), QStringLiteral("Yankee"), QStringLiteral("xray")})
        orv::registry::values::writeString(m_key, name, name);
    // Values keep the order they were added in, not name order.
    QCOMPARE(valueNames(m_key), (QStringList{QStringLiteral("zulu"), QStringLiteral("Yankee"), QStringLiteral("xray")}));

    // Name room counts the terminating zero; a name that does not fit leaves room and name alone.
    QString name = QStringLiteral("untouched");
    DWORD room = 4;
    DWORD size = 0;
    // Value 0 is "zulu", whose name needs a room of 5 with its zero.
    QCOMPARE(RegEnumValue(m_key, 0, &name, &room, nullptr, nullptr, nullptr, &size), ERROR_MORE_DATA);
    QCOMPARE(room, 4u);
    QCOMPARE(name, QStringLiteral("untouched"));
    QCOMPARE(size, 10u); // data size is still reported
    room = 5;
    QCOMPARE(RegEnumValue(m_key, 0, &name, &room, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    QCOMPARE(name, QStringLiteral("zulu"));
    // On success the room becomes the name length without the zero: 4 for "zulu".
    QCOMPARE(room, 4u);

    // Data room as RegQueryValueEx.
    BYTE small[4];
    room = 256;
    size = sizeof small;
    DWORD type = REG_NONE;
    QCOMPARE(RegEnumValue(m_key, 1, &name, &room, nullptr, &type, small, &size), ERROR_MORE_DATA);
    // Index 1 is "Yankee": 6 UTF-16 units plus the zero make 14 bytes. The type is reported even
    // though the data did not fit.
    QCOMPARE(size, 14u);
    QCOMPARE(type, REG_SZ);
    QByteArray big(14, '\0');
    room = 256;
    QCOMPARE(RegEnumValue(m_key, 1, &name, &room, nullptr, &type, reinterpret_cast<BYTE*>(big.data()), &size),
             ERROR_SUCCESS);
    QCOMPARE(orv::registry::text::decode(big), QStringLiteral("Yankee"));

    name = QStringLiteral("untouched");
    room = 5; // "bravo" needs 6
    QCOMPARE(RegEnumKeyEx(m_key, 1, &name, &room), ERROR_MORE_DATA);
    QCOMPARE(room, 5u);
    QCOMPARE(name, QStringLiteral("untouched"));
    room = 6;
    QCOMPARE(RegEnumKeyEx(m_key, 1, &name, &room), ERROR_SUCCESS);
    QCOMPARE(name, QStringLiteral("bravo"));
    // Here too the returned room leaves out the zero: 5 for "bravo".
    QCOMPARE(room, 5u);
}

void TestRegistry::createReportsDisposition()
{
    DWORD disposition = 0;
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(m_key, QStringLiteral("New\\Deep\\Key"), 0, QString(), REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
             ERROR_SUCCESS);
    // All three missing levels are created in one call and reported as new.
    QCOMPARE(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    QCOMPARE(RegCreateKeyEx(m_key, QStringLiteral("new\\deep\\key"), 0, QString(), REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
             ERROR_SUCCESS);
    QCOMPARE(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    // A 257-character name is over the name limit. The call fails and sets key to nullptr, even
    // though key still held the handle closed above.
    QCOMPARE(RegCreateKeyEx(m_key, QString(257, QLatin1Char('k')), 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
             ERROR_INVALID_PARAMETER);
    QVERIFY(!key);

    // Creating below a key needs the right to do so.
    HKEY readOnly = openKey(m_key, QString(), KEY_READ);
    QCOMPARE(RegCreateKeyEx(readOnly, QStringLiteral("Other"), 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
             ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
}

void TestRegistry::deleteKeyAndTree()
{
    HKEY leaf = createKey(m_key, QStringLiteral("Branch\\Leaf"));
    orv::registry::values::writeDword(leaf, QStringLiteral("v"), 1);

    // Branch still holds Leaf, so a plain delete is refused.
    QCOMPARE(RegDeleteKey(m_key, QStringLiteral("Branch")), ERROR_ACCESS_DENIED);
    // A path with several parts is accepted and matched without case.
    QCOMPARE(RegDeleteKey(m_key, QStringLiteral("branch\\LEAF")), ERROR_SUCCESS);
    // Leaf is gone now, so a second delete finds nothing.
    QCOMPARE(RegDeleteKey(m_key, QStringLiteral("Branch\\Leaf")), ERROR_FILE_NOT_FOUND);
    // The handle of a deleted key finds nothing and cannot write.
    QCOMPARE(RegQueryValueEx(leaf, QStringLiteral("v"), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // A write through the stale handle reports the key as deleted rather than as not found.
    QCOMPARE(orv::registry::values::writeDword(leaf, QStringLiteral("v"), 2), ERROR_KEY_DELETED);
    RegCloseKey(leaf);

    RegCloseKey(createKey(m_key, QStringLiteral("Tree\\A\\B")));
    RegCloseKey(createKey(m_key, QStringLiteral("Tree\\C")));
    HKEY tree = openKey(m_key, QStringLiteral("Tree"), KEY_ALL_ACCESS);
    orv::registry::values::writeDword(tree, QStringLiteral("top"), 1);
    // An empty sub-key empties the key but keeps it.
    QCOMPARE(RegDeleteTree(tree, QString()), ERROR_SUCCESS);
    QVERIFY(subKeyNames(tree).isEmpty());
    QVERIFY(valueNames(tree).isEmpty());
    RegCloseKey(tree);
    // Branch remains as an empty key, and Tree remains because deleting with an empty sub-key only
    // cleared it.
    QCOMPARE(subKeyNames(m_key), (QStringList{QStringLiteral("Branch"), QStringLiteral("Tree")}));
    RegCloseKey(createKey(m_key, QStringLiteral("Tree\\A\\B")));
    // Tree goes with everything below it, and its name is matched without case.
    QCOMPARE(RegDeleteTree(m_key, QStringLiteral("TREE")), ERROR_SUCCESS);
    QCOMPARE(subKeyNames(m_key), QStringList{QStringLiteral("Branch")});
    QCOMPARE(RegDeleteTree(m_key, QStringLiteral("Tree")), ERROR_FILE_NOT_FOUND);
}

void TestRegistry::queryInfoCountsAndLengths()
{
    RegCloseKey(createKey(m_key, QStringLiteral("Short")));
    RegCloseKey(createKey(m_key, QStringLiteral("LongerName")));
    orv::registry::values::writeString(m_key, QStringLiteral("abc"), QStringLiteral("12345"));
    orv::registry::values::writeDword(m_key, QStringLiteral("a"), 1);
    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    QCOMPARE(RegQueryInfoKey(m_key, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, &values,
                             &maxValueNameLen, &maxValueLen, nullptr, nullptr),
             ERROR_SUCCESS);
    QCOMPARE(subKeys, 2u);
    // Lengths are in characters without the zero: "LongerName" has 10.
    QCOMPARE(maxSubKeyLen, 10u);
    QCOMPARE(values, 2u);
    // "abc" is the longest value name.
    QCOMPARE(maxValueNameLen, 3u);
    // The largest data is "12345" in UTF-16 with its zero, 6 units or 12 bytes; the DWORD's 4
    // bytes are fewer.
    QCOMPARE(maxValueLen, 12u);
}

void TestRegistry::readOnlyMachineHiveDeniesWrites()
{
    const QString path = QStringLiteral("Software\\RegistryTest\\Machine");
    HKEY writable = createKey(HKEY_LOCAL_MACHINE, path);
    QVERIFY(writable);
    QCOMPARE(orv::registry::values::writeString(writable, QStringLiteral("Version"), QStringLiteral("9.0")), ERROR_SUCCESS);
    {
        // ScopedEnv sets the variable only inside this block, and with it set the machine hive
        // refuses writes. That includes writes through a handle opened with write rights before
        // the block began.
        orvtest::ScopedEnv readOnly("ORVELLA_REGISTRY_HKLM_READONLY", "1");
        QCOMPARE(orv::registry::values::writeString(writable, QStringLiteral("Version"), QStringLiteral("10")),
                 ERROR_ACCESS_DENIED);
        HKEY key = nullptr;
        // Asking for write rights at open is refused even though the key exists.
        QCOMPARE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
        QCOMPARE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
        QCOMPARE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path + QStringLiteral("\\New"), 0, QString(), 0, KEY_READ,
                                nullptr, &key, nullptr),
                 ERROR_ACCESS_DENIED);
        // Writing directly to the hive root is refused as well.
        QCOMPARE(orv::registry::values::writeDword(HKEY_LOCAL_MACHINE, QStringLiteral("x"), 1), ERROR_ACCESS_DENIED);
        QCOMPARE(RegDeleteValue(writable, QStringLiteral("Version")), ERROR_ACCESS_DENIED);
        QCOMPARE(RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software")), ERROR_ACCESS_DENIED);
        // Reading is unaffected, the existing key also opens through create.
        QCOMPARE(readText(HKEY_LOCAL_MACHINE, path, QStringLiteral("version")), QStringLiteral("9.0"));
        DWORD disposition = 0;
        QCOMPARE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, QString(), 0, KEY_READ, nullptr, &key, &disposition),
                 ERROR_SUCCESS);
        QCOMPARE(disposition, REG_OPENED_EXISTING_KEY);
        RegCloseKey(key);
        // The user's hive stays writable.
        QCOMPARE(orv::registry::values::writeDword(m_key, QStringLiteral("x"), 1), ERROR_SUCCESS);
    }
    // Once the variable is restored, the same handle can write again, so the check is made on each
    // call and not when the handle is opened.
    QCOMPARE(orv::registry::values::writeString(writable, QStringLiteral("Version"), QStringLiteral("10")), ERROR_SUCCESS);
    RegCloseKey(writable);
}

void TestRegistry::classesRootMergesUserAndMachine()
{
    HKEY machine = createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\.txt"));
    orv::registry::values::writeString(machine, QString(), QStringLiteral("machine default"));
    orv::registry::values::writeString(machine, QStringLiteral("Content Type"), QStringLiteral("text/plain"));
    RegCloseKey(machine);
    // The CLSID sub-keys are made out of order, so the merged listing has to sort them.
    RegCloseKey(createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\CLSID\\{B}")));
    RegCloseKey(createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\CLSID\\{A}")));

    HKEY user = createKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\.TXT"));
    orv::registry::values::writeString(user, QString(), QStringLiteral("user default"));
    RegCloseKey(user);
    // The user's {a} covers the machine's {A}; {C} exists only on the user side.
    RegCloseKey(createKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\CLSID\\{a}")));
    RegCloseKey(createKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\CLSID\\{C}")));

    // The user's value wins; a value only the machine has shows through.
    QCOMPARE(readText(HKEY_CLASSES_ROOT, QStringLiteral(".txt"), QString()), QStringLiteral("user default"));
    QCOMPARE(readText(HKEY_CLASSES_ROOT, QStringLiteral(".txt"), QStringLiteral("content type")),
             QStringLiteral("text/plain"));
    HKEY txt = openKey(HKEY_CLASSES_ROOT, QStringLiteral(".txt"));
    // The merged key lists each value name once: the default value, taken from the user, and
    // Content Type from the machine.
    QCOMPARE(valueNames(txt), (QStringList{QString(), QStringLiteral("Content Type")}));
    RegCloseKey(txt);

    // Sub-keys of both, once each, in name order; the user's spelling wins.
    HKEY clsid = openKey(HKEY_CLASSES_ROOT, QStringLiteral("CLSID"));
    QVERIFY(clsid);
    // The merged listing holds {a} from the user, whose spelling wins over {A}, then {B} from the
    // machine only and {C} from the user only.
    QCOMPARE(subKeyNames(clsid), (QStringList{QStringLiteral("{a}"), QStringLiteral("{B}"), QStringLiteral("{C}")}));
    // A key that only the machine has opens through the merged view in either case.
    HKEY onlyMachine = openKey(clsid, QStringLiteral("{b}"));
    QVERIFY(onlyMachine);
    RegCloseKey(onlyMachine);
    RegCloseKey(clsid);
    HKEY missing = nullptr;
    // A name that neither side has fails as usual.
    QCOMPARE(RegOpenKeyEx(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{D}"), 0, KEY_READ, &missing),
             ERROR_FILE_NOT_FOUND);

    // A write goes to the side that has the key, the user's first.
    HKEY merged = openKey(HKEY_CLASSES_ROOT, QStringLiteral(".txt"), KEY_ALL_ACCESS);
    QCOMPARE(orv::registry::values::writeString(merged, QStringLiteral("PerceivedType"), QStringLiteral("text")),
             ERROR_SUCCESS);
    RegCloseKey(merged);
    // The value lands under the user's .TXT key, which is found as .txt, and the machine's key
    // gets nothing.
    QCOMPARE(readText(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\.txt"), QStringLiteral("PerceivedType")),
             QStringLiteral("text"));
    QCOMPARE(readText(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\.txt"), QStringLiteral("PerceivedType")),
             QString());
}

void TestRegistry::anotherProcessSeesWritesAtItsNextRead()
{
    const QString path = TestRoot + QStringLiteral("\\Fixture");
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("FromParent"), QStringLiteral("hello peer")),
             ERROR_SUCCESS);

    QProcess peer;
    // "get" asks the peer program to print the named value on stdout. The name is given in lower
    // case, so the peer must also match without case.
    peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("get"), path, QStringLiteral("fromparent")});
    QVERIFY(peer.waitForFinished(orvtest::kSlowWorkMs));
    QCOMPARE(peer.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(peer.readAllStandardOutput()), QStringLiteral("hello peer"));

    // The peer writes and ends without clean-up; our handle, open all along, reads its value.
    peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("set"), path, QStringLiteral("FromPeer"),
                                               QStringLiteral("hello parent")});
    QVERIFY(peer.waitForFinished(orvtest::kSlowWorkMs));
    QCOMPARE(peer.exitCode(), 0);
    QString text;
    // m_key was opened before the peer wrote and has stayed open; the test requires it to see the
    // peer's value anyway.
    QVERIFY(orv::registry::values::readString(m_key, QStringLiteral("FromPeer"), &text));
    QCOMPARE(text, QStringLiteral("hello parent"));

    // And a change of ours after that reaches the next peer.
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("FromPeer"), QStringLiteral("changed")), ERROR_SUCCESS);
    peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("get"), path, QStringLiteral("FromPeer")});
    QVERIFY(peer.waitForFinished(orvtest::kSlowWorkMs));
    QCOMPARE(QString::fromUtf8(peer.readAllStandardOutput()), QStringLiteral("changed"));
}

void TestRegistry::readsMadeBeforeAnotherProcessChangesDoNotLinger()
{
    const QString path = TestRoot + QStringLiteral("\\Fixture");
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("Shared"), QStringLiteral("first")), ERROR_SUCCESS);
    RegCloseKey(createKey(m_key, QStringLiteral("Before")));
    // Each read twice: the second one repeats exactly what the first did.
    for (int round = 0; round < 2; ++round) {
        QString text;
        QVERIFY(orv::registry::values::readString(m_key, QStringLiteral("Shared"), &text));
        QCOMPARE(text, QStringLiteral("first"));
        QCOMPARE(valueNames(m_key), QStringList{QStringLiteral("Shared")});
        QCOMPARE(subKeyNames(m_key), QStringList{QStringLiteral("Before")});
    }

    QProcess peer;
    // Three peer runs: one changes an existing value, one adds a value, and one adds a sub-key
    // with a value of its own.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("set"), path, QStringLiteral("Shared"), QStringLiteral("second")},
          QStringList{QStringLiteral("set"), path, QStringLiteral("Added"), QStringLiteral("new")},
          QStringList{QStringLiteral("set"), path + QStringLiteral("\\After"), QStringLiteral("x"), QStringLiteral("y")}}) {
        peer.start(QStringLiteral(REGISTRY_PEER), arguments);
        QVERIFY(peer.waitForFinished(orvtest::kSlowWorkMs));
        QCOMPARE(peer.exitCode(), 0);
    }

    QString text;
    QVERIFY(orv::registry::values::readString(m_key, QStringLiteral("Shared"), &text));
    QCOMPARE(text, QStringLiteral("second"));
    // The new value comes after the existing one, in the order added.
    QCOMPARE(valueNames(m_key), (QStringList{QStringLiteral("Shared"), QStringLiteral("Added")}));
    // Sub-keys are sorted by name, so After comes before Before.
    QCOMPARE(subKeyNames(m_key), (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));
}

void TestRegistry::processesWritingAtOnceLoseNothing()
{
    const QString path = TestRoot + QStringLiteral("\\Fixture\\Busy");
    // Three peers and this process each write 60 values into Busy at the same time, so 240 values
    // show that no write was lost.
    constexpr int PerWriter = 60;
    QList<QProcess*> peers;
    for (const QString& prefix : {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")}) {
        auto* peer = new QProcess(this);
        peer->start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("fill"), path, prefix, QString::number(PerWriter)});
        peers.append(peer);
    }
    // Busy may already exist because a peer made it first; createKey then just opens it.
    HKEY busy = createKey(HKEY_CURRENT_USER, path);
    QVERIFY(busy);
    for (int i = 0; i < PerWriter; ++i)
        QCOMPARE(orv::registry::values::writeDword(busy, QStringLiteral("own") + QString::number(i), DWORD(i)), ERROR_SUCCESS);
    for (QProcess* peer : std::as_const(peers)) {
        // A long timeout, since four writers compete for the same hive.
        QVERIFY(peer->waitForFinished(60000));
        QCOMPARE(peer->exitCode(), 0);
        delete peer;
    }
    DWORD values = 0;
    QCOMPARE(RegQueryInfoKey(busy, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
             ERROR_SUCCESS);
    QCOMPARE(values, DWORD(4 * PerWriter));
    DWORD value = 0;
    QVERIFY(orv::registry::values::readDword(busy, QStringLiteral("q59"), &value));
    QCOMPARE(value, 59u);
    RegCloseKey(busy);
}

void TestRegistry::changesTogetherOrNotAtAll_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("declined") << false;
}

// Changes made together reach the file at the end, all of them or none; until then another
// process reads the store as it was.
void TestRegistry::changesTogetherOrNotAtAll()
{
    QFETCH(bool, commit);
    const QString path = TestRoot + QStringLiteral("\\Fixture");
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("Kept"), QStringLiteral("old")), ERROR_SUCCESS);
    QString seenMeanwhile;
    int peerStatus = -1;
    // changeTogether runs the lambda on HKEY_CURRENT_USER and keeps its changes only if the lambda
    // returns true; every early false below also declines them.
    const bool committed = orv::registry::store::changeTogether(HKEY_CURRENT_USER, [&] {
        if (orv::registry::values::writeString(m_key, QStringLiteral("Kept"), QStringLiteral("new")) != ERROR_SUCCESS)
            return false;
        HKEY added = createKey(m_key, QStringLiteral("Added"));
        if (!added || orv::registry::values::writeDword(added, QStringLiteral("Value"), 1) != ERROR_SUCCESS)
            return false;
        RegCloseKey(added);
        QString text;
        // Inside the change, this process already reads its own new value.
        if (!orv::registry::values::readString(m_key, QStringLiteral("Kept"), &text) || text != QLatin1String("new"))
            return false;
        // The peer runs while the change is still open, so it must read the old value.
        QProcess peer;
        peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("get"), path, QStringLiteral("Kept")});
        if (!peer.waitForFinished(orvtest::kSlowWorkMs))
            return false;
        peerStatus = peer.exitCode();
        seenMeanwhile = QString::fromUtf8(peer.readAllStandardOutput());
        return commit;
    });
    // changeTogether's result tells whether the changes were kept and has to match the row's
    // commit flag.
    QCOMPARE(committed, commit);
    QCOMPARE(peerStatus, 0);
    QCOMPARE(seenMeanwhile, QStringLiteral("old"));

    QString text;
    QVERIFY(orv::registry::values::readString(m_key, QStringLiteral("Kept"), &text));
    QCOMPARE(text, commit ? QStringLiteral("new") : QStringLiteral("old"));
    // Declining also drops the sub-key created inside the change.
    QCOMPARE(subKeyNames(m_key), commit ? QStringList{QStringLiteral("Added")} : QStringList());
    QProcess peer;
    peer.start(QStringLiteral(REGISTRY_PEER), {QStringLiteral("get"), path, QStringLiteral("Kept")});
    QVERIFY(peer.waitForFinished(orvtest::kSlowWorkMs));
    // A new peer must read from the store the same value this process now reads.
    QCOMPARE(QString::fromUtf8(peer.readAllStandardOutput()), text);
    // The next change is its own again.
    QCOMPARE(orv::registry::values::writeString(m_key, QStringLiteral("Kept"), QStringLiteral("after")), ERROR_SUCCESS);
    QCOMPARE(readText(HKEY_CURRENT_USER, path, QStringLiteral("Kept")), QStringLiteral("after"));
}

ORV_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
