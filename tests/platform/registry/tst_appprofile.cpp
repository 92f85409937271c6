/*
 * Checks CAppProfile, which keeps integer, string and binary settings in the registry under
 * HKEY_CURRENT_USER, with one sub-key per section and one named value per entry. init gives the
 * shared m_profile its registry key before each test, and cleanup deletes the tree above it, so
 * every test starts with nothing stored. The tests write through the profile and then inspect or
 * change the keys directly with the Reg* calls and the values helpers, or the other way round.
 * This pins down both the stored layout and the read rules: names match without case, a value of
 * the wrong type or size reads as missing, and reads create no keys.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/RegistryValues.h"

namespace {

// The path under HKEY_CURRENT_USER where m_profile's values must land: Software, then the registry
// key set in init, then the name passed to the constructor.
const QString AppKey = QStringLiteral("Software\\Fennick\\Orvella\\3.2\\Orvella");
const QString Section = QStringLiteral("General");

// Opens the General section directly, without the profile. The open's result code is not checked,
// so callers QVERIFY the handle instead, and they must close it.
HKEY openSection(REGSAM access = KEY_READ)
{
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, AppKey + QStringLiteral("\\") + Section, 0, access, &key);
    return key;
}

} // namespace

// QtTest runs each private slot as a test and calls init before and cleanup after each one, and
// after each data row.
class TestAppProfile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void valuesLiveBelowTheApplicationKey();
    void valuesRoundTrip();
    void otherTypesReadAsMissing_data();
    void otherTypesReadAsMissing();
    void stringsAreStoredWithTheirZeroAndReadUpToIt();
    void readingCreatesNothing();
    void withoutRegistryKeyNothingIsKept();
    void sectionKeysAreOpenForReadAndWrite();

private:
    // One profile object is shared by all tests; init applies its registry key again each time,
    // and cleanup removes what it wrote.
    CAppProfile m_profile{QStringLiteral("Orvella")};
};

void TestAppProfile::init()
{
    // Without this call the profile has no application key and every write fails, as
    // withoutRegistryKeyNothingIsKept shows.
    m_profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
}

void TestAppProfile::cleanup()
{
    // Removes the parent of the application key, so later tests, readingCreatesNothing above all,
    // find no trace of earlier writes. The result is ignored because a test may have written
    // nothing.
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Fennick"));
}

void TestAppProfile::valuesLiveBelowTheApplicationKey()
{
    QCOMPARE(m_profile.GetAppKeyPath(), AppKey);
    QVERIFY(m_profile.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("Startup"), 2));
    // Section and entry match without case: "mainframe" and "STARTUP" find what was written as
    // "MainFrame" and "Startup", so the default 7 is not returned.
    QCOMPARE(m_profile.GetProfileInt(QStringLiteral("mainframe"), QStringLiteral("STARTUP"), 7), 2u);

    HKEY key = nullptr;
    // Confirms the layout on disk: the section is a sub-key of AppKey and the entry is a REG_DWORD
    // value with the same name.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, AppKey + QStringLiteral("\\MainFrame"), 0, KEY_READ, &key),
             ERROR_SUCCESS);
    DWORD value = 0;
    QVERIFY(orv::registry::values::readDword(key, QStringLiteral("Startup"), &value));
    QCOMPARE(value, 2u);
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);

    // A section may name a deeper key.
    QVERIFY(m_profile.WriteProfileString(QStringLiteral("TabDocking\\Inner"), QStringLiteral("Position"),
                                         QStringLiteral("top")));
    QCOMPARE(m_profile.GetProfileString(QStringLiteral("TabDocking\\Inner"), QStringLiteral("Position")),
             QStringLiteral("top"));
}

void TestAppProfile::valuesRoundTrip()
{
    QVERIFY(m_profile.WriteProfileInt(Section, QStringLiteral("Negative"), -5));
    // The value comes back as its unsigned bit pattern; the cast to int restores -5.
    QCOMPARE(int(m_profile.GetProfileInt(Section, QStringLiteral("Negative"), 0)), -5);
    // A missing entry yields the caller's default, here 42.
    QCOMPARE(m_profile.GetProfileInt(Section, QStringLiteral("Missing"), 42), 42u);

    QVERIFY(m_profile.WriteProfileString(Section, QStringLiteral("Home"), QStringLiteral("https://example.org/ä")));
    QCOMPARE(m_profile.GetProfileString(Section, QStringLiteral("home"), QStringLiteral("x")),
             QStringLiteral("https://example.org/ä"));
    QVERIFY(m_profile.WriteProfileString(Section, QStringLiteral("Empty"), QString()));
    // An empty string is stored as a real value, so reading it gives the empty string and not the
    // default.
    QCOMPARE(m_profile.GetProfileString(Section, QStringLiteral("Empty"), QStringLiteral("default")), QString());
    QCOMPARE(m_profile.GetProfileString(Section, QStringLiteral("Missing"), QStringLiteral("default")),
             QStringLiteral("default"));

    // Four bytes with a zero inside, so a copy that stopped at the first zero would fail the
    // comparison.
    const QByteArray state("\x01\x00\x02\xff", 4);
    QVERIFY(m_profile.WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), state));
    QByteArray read;
    QVERIFY(m_profile.GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("State"), &read));
    QCOMPARE(read, state);
    QVERIFY(m_profile.WriteProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("Nothing"), QByteArray()));
    // Filling the output first shows the rule for the out-parameter: an existing empty value
    // clears it and returns true.
    read = "old";
    QVERIFY(m_profile.GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("Nothing"), &read));
    QVERIFY(read.isEmpty());
    read = "old";
    // A missing value returns false and leaves the output as it was.
    QVERIFY(!m_profile.GetProfileBinary(QStringLiteral("MouseManager"), QStringLiteral("Missing"), &read));
    QCOMPARE(read, QByteArray("old"));
}

// Each row stores "12" under some value type and size. Only REG_SZ for strings, a 4-byte REG_DWORD
// for ints and REG_BINARY for binary are read; every other row must read as missing.
void TestAppProfile::otherTypesReadAsMissing_data()
{
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QByteArray>("stored");
    const QByteArray text = orv::registry::text::encode(QStringLiteral("12"));
    QTest::newRow("REG_SZ") << int(REG_SZ) << text;
    QTest::newRow("REG_EXPAND_SZ") << int(REG_EXPAND_SZ) << text;
    QTest::newRow("REG_MULTI_SZ") << int(REG_MULTI_SZ) << orv::registry::text::encodeList({QStringLiteral("12")});
    QTest::newRow("REG_DWORD") << int(REG_DWORD) << QByteArray("\x0c\x00\x00\x00", 4);
    // The type is right but the size is 8 bytes, so the int reader has to reject it on size alone.
    QTest::newRow("REG_DWORD of 8 bytes") << int(REG_DWORD) << QByteArray(8, '\x01');
    // The same number as a QWORD; only a REG_DWORD of exactly 4 bytes counts as an int.
    QTest::newRow("REG_QWORD") << int(REG_QWORD) << QByteArray("\x0c\x00\x00\x00\x00\x00\x00\x00", 8);
    QTest::newRow("REG_BINARY") << int(REG_BINARY) << QByteArray("\x0c\x00\x00\x00", 4);
}

void TestAppProfile::otherTypesReadAsMissing()
{
    QFETCH(int, storedType);
    QFETCH(QByteArray, stored);
    QVERIFY(m_profile.WriteProfileInt(Section, QStringLiteral("Probe"), 0)); // makes the section
    HKEY key = openSection(KEY_ALL_ACCESS);
    QVERIFY(key);
    QCOMPARE(RegSetValueEx(key, QStringLiteral("Value"), 0, DWORD(storedType),
                           reinterpret_cast<const BYTE*>(stored.constData()), DWORD(stored.size())),
             ERROR_SUCCESS);
    RegCloseKey(key);

    // The expected outcome for each row: only the matching type, and for ints also the matching
    // size, returns the stored data. REG_EXPAND_SZ and REG_MULTI_SZ text does not count as a
    // string.
    const bool isInt = storedType == int(REG_DWORD) && stored.size() == 4;
    const bool isString = storedType == int(REG_SZ);
    const bool isBinary = storedType == int(REG_BINARY);
    QCOMPARE(m_profile.GetProfileInt(Section, QStringLiteral("Value"), 99), isInt ? 12u : 99u);
    QCOMPARE(m_profile.GetProfileString(Section, QStringLiteral("Value"), QStringLiteral("default")),
             isString ? QStringLiteral("12") : QStringLiteral("default"));
    QByteArray binary("untouched");
    QCOMPARE(bool(m_profile.GetProfileBinary(Section, QStringLiteral("Value"), &binary)), isBinary);
    // A failed binary read must leave the caller's buffer untouched.
    QCOMPARE(binary, isBinary ? stored : QByteArray("untouched"));
}

void TestAppProfile::stringsAreStoredWithTheirZeroAndReadUpToIt()
{
    QVERIFY(m_profile.WriteProfileString(Section, QStringLiteral("Text"), QStringLiteral("abc")));
    HKEY key = openSection(KEY_ALL_ACCESS);
    DWORD type = REG_NONE;
    DWORD size = 0;
    QCOMPARE(RegQueryValueEx(key, QStringLiteral("Text"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(type, REG_SZ);
    // "abc" is stored as three UTF-16 units of 2 bytes each plus a 2-byte terminating zero: 8
    // bytes.
    QCOMPARE(size, 8u);

    // Raw REG_SZ data with a zero unit after "ab" and a "c" after it; the profile must stop
    // reading at the first zero.
    const QByteArray withZero("a\0b\0\0\0c\0", 8);
    QCOMPARE(RegSetValueEx(key, QStringLiteral("Text"), 0, REG_SZ, reinterpret_cast<const BYTE*>(withZero.constData()),
                           DWORD(withZero.size())),
             ERROR_SUCCESS);
    RegCloseKey(key);
    QCOMPARE(m_profile.GetProfileString(Section, QStringLiteral("Text")), QStringLiteral("ab"));
}

void TestAppProfile::readingCreatesNothing()
{
    QCOMPARE(m_profile.GetProfileInt(QStringLiteral("NoSuchSection"), QStringLiteral("x"), 3), 3u);
    QCOMPARE(m_profile.GetProfileString(QStringLiteral("NoSuchSection"), QStringLiteral("x"), QStringLiteral("d")),
             QStringLiteral("d"));
    HKEY key = nullptr;
    // Reads of a missing section must not create that section or any parent key; even the top key
    // that cleanup removes is still absent.
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Fennick"), 0, KEY_READ, &key),
             ERROR_FILE_NOT_FOUND);
}

void TestAppProfile::withoutRegistryKeyNothingIsKept()
{
    // SetRegistryKey is never called on this profile, so it has no application key path. Writes
    // return FALSE, reads return the default, and both key getters return null.
    CAppProfile bare(QStringLiteral("Orvella"));
    QVERIFY(bare.GetAppKeyPath().isEmpty());
    QCOMPARE(bare.WriteProfileInt(Section, QStringLiteral("x"), 1), FALSE);
    QCOMPARE(bare.WriteProfileString(Section, QStringLiteral("x"), QStringLiteral("y")), FALSE);
    QCOMPARE(bare.GetProfileInt(Section, QStringLiteral("x"), 5), 5u);
    QVERIFY(!bare.GetAppRegistryKey());
    QVERIFY(!bare.GetSectionKey(Section));
}

void TestAppProfile::sectionKeysAreOpenForReadAndWrite()
{
    // Returns a handle even for a section that has not been written yet, and the handle can write.
    // The caller closes it.
    HKEY section = m_profile.GetSectionKey(QStringLiteral("CommandBarsv2"));
    QVERIFY(section);
    QCOMPARE(orv::registry::values::writeDword(section, QStringLiteral("Layout"), 3), ERROR_SUCCESS);
    RegCloseKey(section);
    QCOMPARE(m_profile.GetProfileInt(QStringLiteral("CommandBarsv2"), QStringLiteral("Layout"), 0), 3u);

    // Opens AppKey itself. Its only sub-key is the section just made, which shows that sections
    // sit directly below it.
    HKEY app = m_profile.GetAppRegistryKey();
    QVERIFY(app);
    QString name;
    DWORD room = 256;
    QCOMPARE(RegEnumKeyEx(app, 0, &name, &room), ERROR_SUCCESS);
    QCOMPARE(name, QStringLiteral("CommandBarsv2"));
    RegCloseKey(app);
}

ORV_TEST_MAIN(TestAppProfile)
#include "tst_appprofile.moc"
