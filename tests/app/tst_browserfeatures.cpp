/*
 * Tests WriteBrowserFeatureSettings, which stores DWORD values named after an executable under
 * per-user and machine FeatureControl keys. init empties the software tree of both hives, so each
 * test starts with no Version string and no feature key. Each test then writes Version strings or
 * makes keys, calls the writer, and reads the values back through dword(). The four emulation rows
 * are only updated where their key already exists, while the other rows are created. Setting
 * ORVELLA_REGISTRY_HKLM_READONLY keeps the writer from writing to the machine hive.
 */
#include "app/BrowserFeatures.h"
#include "system/RegistryKey.h"

#include "TestEnvironment.h"

#include "platform/registry/Registry.h"

#include <QtTest>

// The web browser control's feature values written at start.
class TestBrowserFeatures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exeFileName();
    void emulation_data();
    void emulation();
    void rows();
    void emulationRowsOnlyUpdated();
    void machineRowsSkippedWhenReadOnly();
    void renamedExecutable();
};

namespace {

// Per-user rows live under this path with the feature name appended; each value is named after the
// executable, kName unless a test passes another name.
const QString kUser = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\");
// Machine emulation rows are read through this spelling, and the other machine rows through
// kMachine; both sit under Wow6432Node.
const QString kMachineEmulation = QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\");
const QString kMachine = QStringLiteral("Software\\Wow6432Node\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\");
const QString kName = QStringLiteral("Ondrell");

// The value's data, or -1 when the key or the value is missing.
qint64 dword(HKEY root, const QString& key, const QString& name = kName)
{
    CRegistryKey k;
    // A missing key and a missing value both give -1, so a test can tell an absent row from any
    // stored data.
    if (!k.Open(root, key, KEY_READ) || !k.ValueExists(name))
        return -1;
    return k.ReadDword(name, 0xFFFFFFFF);
}

// Opens for reading only, so checking for a key never creates it, unlike makeKey.
bool keyExists(HKEY root, const QString& key)
{
    CRegistryKey k;
    return k.Open(root, key, KEY_READ);
}

void makeKey(HKEY root, const QString& key)
{
    CRegistryKey k;
    DWORD disposition = 0;
    // QVERIFY in a void helper returns from the helper only; the failure is still recorded for the
    // calling test.
    QVERIFY(k.Create(root, key, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition));
}

// Writes the text as the REG_SZ value Version under the given machine key, creating the key if
// needed.
void setText(const QString& key, const QString& text)
{
    HKEY h = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
             ERROR_SUCCESS);
    // The byte count includes the terminating null of the UTF-16 text: "9.0" has 3 characters, so
    // 4 code units and 8 bytes.
    const QByteArray data = QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
    QCOMPARE(RegSetValueEx(h, QStringLiteral("Version"), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size())),
             ERROR_SUCCESS);
    RegCloseKey(h);
}

const QString kBrowser = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");
const QString kWowBrowser = QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer");

} // namespace

void TestBrowserFeatures::init()
{
    // Clears the read-only switch before anything else, so the machine hive can be emptied and
    // written.
    qunsetenv("ORVELLA_REGISTRY_HKLM_READONLY");
    RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"));
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE")));
}

void TestBrowserFeatures::cleanup()
{
    // The read-only switch set by one test must not carry over into the next.
    qunsetenv("ORVELLA_REGISTRY_HKLM_READONLY");
}

void TestBrowserFeatures::exeFileName()
{
    // The name has no directory part: it equals the running test binary's file name and contains
    // no slash.
    const QString name = GetExeFileName();
    QCOMPARE(name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QVERIFY(!name.contains(u'/'));
}

// Maps stored Version strings to the expected emulation value; "-" leaves that key's Version
// unwritten. As the rows show, a main Version of "0" or empty defers to the 32-bit key. "11.0"
// gives 6000, the same as an old version. An empty main Version with no 32-bit value gives 8000,
// whereas no value at all gives 6000.
void TestBrowserFeatures::emulation_data()
{
    QTest::addColumn<QString>("version");     // "-" no value
    QTest::addColumn<QString>("wowVersion");  // "-" no value
    QTest::addColumn<int>("expected");

    QTest::newRow("8.x") << "8.0.7601.17514" << "-" << 8000;
    QTest::newRow("9.x") << "9.11.9600" << "-" << 9000;
    QTest::newRow("7.x") << "7.0.6000" << "-" << 7000;
    QTest::newRow("6.x") << "6.0.2900" << "-" << 6000;
    QTest::newRow("letter above 8") << "A" << "-" << 9000;
    QTest::newRow("11 compares by its first character") << "11.0" << "-" << 6000;
    QTest::newRow("no value anywhere") << "-" << "-" << 6000;
    QTest::newRow("only the 32-bit key") << "-" << "8.0" << 8000;
    QTest::newRow("\"0\" looks at the 32-bit key") << "0" << "9.0" << 9000;
    QTest::newRow("empty looks at the 32-bit key") << "" << "7.1" << 7000;
    QTest::newRow("empty and nothing else") << "" << "-" << 8000;
}

void TestBrowserFeatures::emulation()
{
    QFETCH(QString, version);
    QFETCH(QString, wowVersion);
    QFETCH(int, expected);
    // Only the Version values the row names are written, so the writer sees exactly the gaps the
    // row describes.
    if (version != QLatin1String("-"))
        setText(kBrowser, version);
    if (wowVersion != QLatin1String("-"))
        setText(kWowBrowser, wowVersion);
    // The emulation rows are only updated: make all four keys.
    makeKey(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION"));
    makeKey(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE"));
    makeKey(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_BROWSER_EMULATION"));
    makeKey(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE"));

    // One call writes all four emulation rows, and each is compared below with the same expected
    // value.
    WriteBrowserFeatureSettings(kName);

    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION")), expected);
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE")), expected);
    QCOMPARE(dword(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_BROWSER_EMULATION")), expected);
    QCOMPARE(dword(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE")),
             expected);
}

void TestBrowserFeatures::rows()
{
    // No keys were made beforehand, so these eight rows are created in both hives, each under the
    // same value name.
    WriteBrowserFeatureSettings(kName);
    const QList<QPair<const char*, int>> expected{
        {"FEATURE_BLOCK_LMZ_SCRIPT", 0},           {"FEATURE_ENABLE_SCRIPT_PASTE_URLACTION_IF_PROMPT", 0},
        {"FEATURE_GPU_RENDERING", 1},              {"FEATURE_LOCALMACHINE_LOCKDOWN", 1},
        {"FEATURE_MAXCONNECTIONSPER1_0SERVER", 16}, {"FEATURE_MAXCONNECTIONSPERSERVER", 16},
        {"FEATURE_SCRIPTURL_MITIGATION", 1},       {"FEATURE_SECURITYBAND", 1}};
    for (const auto& [feature, data] : expected) {
        QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QLatin1String(feature)), data);
        QCOMPARE(dword(HKEY_LOCAL_MACHINE, kMachine + QLatin1String(feature)), data);
    }
    // Written as REG_DWORD.
    HKEY h = nullptr;
    QCOMPARE(RegOpenKeyEx(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_SECURITYBAND"), 0, KEY_READ, &h),
             ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // A null data buffer asks only for the type and the byte size; the size must be the 4 bytes of
    // a DWORD.
    QCOMPARE(RegQueryValueEx(h, kName, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(h);
    QCOMPARE(type, REG_DWORD);
    QCOMPARE(size, DWORD(4));
}

void TestBrowserFeatures::emulationRowsOnlyUpdated()
{
    makeKey(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION"));
    WriteBrowserFeatureSettings(kName);
    // With no Version stored, the existing key gets 6000, as in the "no value anywhere" row. The
    // three emulation keys that did not exist stay absent.
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION")), 6000);
    QVERIFY(!keyExists(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE")));
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_BROWSER_EMULATION")));
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_DOCUMENT_COMPATIBLE_MODE")));
    // The rows that are created when missing were.
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_GPU_RENDERING")), 1);
}

void TestBrowserFeatures::machineRowsSkippedWhenReadOnly()
{
    setText(kBrowser, QStringLiteral("9.0"));
    makeKey(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_BROWSER_EMULATION"));
    makeKey(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION"));
    // Set only after the keys are made, so only the writer sees the machine hive as read-only.
    qputenv("ORVELLA_REGISTRY_HKLM_READONLY", "1");

    WriteBrowserFeatureSettings(kName);

    // The version is still read from the read-only hive; nothing is written to it.
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BROWSER_EMULATION")), 9000);
    // The machine key exists, yet its value is absent: the read-only switch stops the write of the
    // value, not only the creation of keys.
    QCOMPARE(dword(HKEY_LOCAL_MACHINE, kMachineEmulation + QStringLiteral("FEATURE_BROWSER_EMULATION")), -1);
    QVERIFY(!keyExists(HKEY_LOCAL_MACHINE, kMachine + QStringLiteral("FEATURE_GPU_RENDERING")));
    // The user's rows after the machine's emulation rows are all there.
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_BLOCK_LMZ_SCRIPT")), 0);
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_SECURITYBAND")), 1);
}

void TestBrowserFeatures::renamedExecutable()
{
    WriteBrowserFeatureSettings(kName);
    // A second name adds its own values; the values stored under the first name are left in place.
    WriteBrowserFeatureSettings(QStringLiteral("Renamed"));
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_GPU_RENDERING"), kName), 1);
    QCOMPARE(dword(HKEY_CURRENT_USER, kUser + QStringLiteral("FEATURE_GPU_RENDERING"), QStringLiteral("Renamed")), 1);
}

ORV_TEST_MAIN(TestBrowserFeatures)
#include "tst_browserfeatures.moc"
