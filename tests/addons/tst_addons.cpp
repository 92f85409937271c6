// The add-on scan: the five registry sources read from a fixture store, merge and fallbacks.

#include "addons/AddonConfig.h"
#include "addons/Addons.h"
#include "system/PreferencesPaths.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

#include "TestEnvironment.h"

#include <QtTest>

namespace {

// Two braced class ids; distinct prefixes let order-sensitive comparisons tell the records apart.
const QString A = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString B = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");

// Registry paths the scan reads. Each one ending in a backslash takes a class id appended by
// arg(). kToolbar names one key whose value names are the class ids.
const QString kClasses = QStringLiteral("Software\\Classes\\CLSID\\");
const QString kStats = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\");
const QString kPreApproved = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved\\");
const QString kExtensions = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions\\");
const QString kHelpers = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\");
const QString kToolbar = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar");
const QString kCompat = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\ActiveX Compatibility\\");
const QString kSettings = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\");

// One fixture entry: "HKLM|key|value name|data"; data "#n" is a number, "-" makes only the key.
void put(const QString& entry)
{
    // The entry must split into exactly four fields, so no field may contain '|'. With any other
    // count QCOMPARE records a failure and returns from put before any key is touched.
    const QStringList parts = entry.split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 4);
    // Any root text other than "HKLM" goes to HKEY_CURRENT_USER, so "HKCU" needs no own case.
    const HKEY root = parts[0] == QLatin1String("HKLM") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key = nullptr;
    // Creates the key and any missing parents. An empty value name in parts[2] targets the key's
    // default value, as in classEntries' "||name".
    QCOMPARE(RegCreateKeyEx(root, parts[1], 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const QString& data = parts[3];
    if (data.startsWith(QLatin1Char('#'))) {
        // "#1024" stores 1024; text after '#' that is not a number gives 0 through toUInt.
        const DWORD number = data.mid(1).toUInt();
        // The length is 4, the size of the DWORD being written.
        QCOMPARE(RegSetValueEx(key, parts[2], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    } else if (data != QLatin1String("-")) {
        // Text data goes through the registry module's own encoder, and the stored length is the
        // encoded byte count.
        const QByteArray bytes = orv::registry::text::encode(data);
        QCOMPARE(RegSetValueEx(key, parts[2], 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.constData()), DWORD(bytes.size())),
                 ERROR_SUCCESS);
    }
    // The key is closed whether or not the value write succeeded.
    RegCloseKey(key);
}

void putAll(const QStringList& entries)
{
    for (const QString& entry : entries)
        put(entry);
}

// A registered class with a name and a server.
QStringList classEntries(const QString& clsid, const QString& name)
{
    // The default value of the class key holds the name. The InprocServer32 default holds the path
    // that later tests expect in m_strFile.
    return {QStringLiteral("HKLM|%1%2||%3").arg(kClasses, clsid, name),
            QStringLiteral("HKLM|%1%2\\InprocServer32||/usr/lib/orvella/addon.so").arg(kClasses, clsid)};
}

// Each record as "class id/kind/name".
QStringList records()
{
    // Keeps the g_AddonItems order, so comparisons against expected lists also check placement,
    // e.g. "{AAAAAAAA-…-000000000001}/4/Alpha".
    QStringList out;
    for (const auto& item : g_AddonItems)
        out << QStringLiteral("%1/%2/%3").arg(item->m_strClsid).arg(item->m_nType).arg(item->m_strName);
    return out;
}

// Returns the first record whose class id matches exactly, case included, and whose kind matches,
// or nullptr.
const CAddonItem* find(const QString& clsid, int type)
{
    for (const auto& item : g_AddonItems) {
        if (item->m_strClsid == clsid && item->m_nType == type)
            return item.get();
    }
    return nullptr;
}

} // namespace

class TestAddons : public QObject
{
    Q_OBJECT
private slots:
    // Wipes both roots, the record list and the user config before every test. Without the config
    // the scan sees a first run, which disabledFlag avoids by writing one.
    void init()
    {
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"));
        g_AddonItems.clear();
        QFile::remove(GetUserConfigPath());
    }

    void emptyStoreGivesNoRecords()
    {
        // An empty store is not an error: the scan reports success and lists nothing.
        QCOMPARE(ScanAddons(), TRUE);
        QCOMPARE(GetAddonCount(), 0);
    }

    void admission_data()
    {
        // Each row gives registry entries and the records expected after one scan, in order.
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<QStringList>("expected");
        const QStringList classA = classEntries(A, QStringLiteral("Alpha"));

        // Class ids without braces are rejected by every source, even when a class key with name
        // and server exists.
        QTest::newRow("unbraced ids in every source")
            << (QStringList(classEntries(QStringLiteral("AAAA"), QStringLiteral("X")))
                << QStringLiteral("HKCU|%1AAAA|-|-").arg(kStats) << QStringLiteral("HKLM|%1AAAA|-|-").arg(kPreApproved)
                << QStringLiteral("HKLM|%1AAAA|-|-").arg(kExtensions) << QStringLiteral("HKLM|%1AAAA|-|-").arg(kHelpers)
                << QStringLiteral("HKLM|%1|AAAA|x").arg(kToolbar))
            << QStringList();
        // A used control needs a class key to be listed.
        QTest::newRow("used control without class key")
            << QStringList{QStringLiteral("HKCU|%1%2|-|-").arg(kStats, A)} << QStringList();
        // A Stats key without an iexplore subkey is enough for an ActiveX record.
        QTest::newRow("used control without iexplore key")
            << (QStringList(classA) << QStringLiteral("HKCU|%1%2|-|-").arg(kStats, A)) << QStringList{A + "/1/Alpha"};
        // Once iexplore exists, a missing Type drops the control even if Flags is set.
        QTest::newRow("iexplore key without Type")
            << (QStringList(classA) << QStringLiteral("HKCU|%1%2\\iexplore|Flags|#4").arg(kStats, A)) << QStringList();
        // Type 1 admits the control whatever Flags says. Type 0 admits it only while Flags is
        // absent; Flags 0 drops it.
        QTest::newRow("Type 1")
            << (QStringList(classA) << QStringLiteral("HKCU|%1%2\\iexplore|Type|#1").arg(kStats, A)
                                    << QStringLiteral("HKCU|%1%2\\iexplore|Flags|#0").arg(kStats, A))
            << QStringList{A + "/1/Alpha"};
        QTest::newRow("Type 0, Flags missing")
            << (QStringList(classA) << QStringLiteral("HKCU|%1%2\\iexplore|Type|#0").arg(kStats, A))
            << QStringList{A + "/1/Alpha"};
        QTest::newRow("Type 0, Flags 0")
            << (QStringList(classA) << QStringLiteral("HKCU|%1%2\\iexplore|Type|#0").arg(kStats, A)
                                    << QStringLiteral("HKCU|%1%2\\iexplore|Flags|#0").arg(kStats, A))
            << QStringList();
        // A pre-approved control is dropped with compatibility flags 1024 but kept with 1025, so
        // the check is not a plain non-zero test.
        QTest::newRow("compatibility 1024")
            << (QStringList(classA) << QStringLiteral("HKLM|%1%2|-|-").arg(kPreApproved, A)
                                    << QStringLiteral("HKLM|%1%2|Compatibility Flags|#1024").arg(kCompat, A))
            << QStringList();
        QTest::newRow("compatibility 1025")
            << (QStringList(classA) << QStringLiteral("HKLM|%1%2|-|-").arg(kPreApproved, A)
                                    << QStringLiteral("HKLM|%1%2|Compatibility Flags|#1025").arg(kCompat, A))
            << QStringList{A + "/1/Alpha"};
        // Helper objects, like used controls, need a class key.
        QTest::newRow("helper object without class key")
            << QStringList{QStringLiteral("HKLM|%1%2|-|-").arg(kHelpers, A)} << QStringList();
        // Extensions need no class key; with none, the record's name falls back to its class id.
        QTest::newRow("extension without class key is listed by id")
            << QStringList{QStringLiteral("HKLM|%1%2|MenuText|Go").arg(kExtensions, A)} << QStringList{A + "/3/" + A};
        // ClsidExtension moves the record to the class it names, B, and B's class key supplies the
        // name.
        QTest::newRow("extension names its own class")
            << (QStringList(classEntries(B, QStringLiteral("Beta")))
                << QStringLiteral("HKLM|%1%2|ClsidExtension|%3").arg(kExtensions, A, B))
            << QStringList{B + "/3/Beta"};
        // A toolbar value name alone yields a record, named by its id.
        QTest::newRow("toolbar needs no class key")
            << QStringList{QStringLiteral("HKLM|%1|%2|x").arg(kToolbar, A)} << QStringList{A + "/4/" + A};
        // A seen both as used control and as helper object becomes one helper record. It keeps the
        // place the control took before B.
        QTest::newRow("used control and helper object: one helper at the control's place")
            << (QStringList(classA) << classEntries(B, QStringLiteral("Beta"))
                                    << QStringLiteral("HKCU|%1%2|-|-").arg(kStats, A)
                                    << QStringLiteral("HKCU|%1%2|-|-").arg(kStats, B)
                                    << QStringLiteral("HKLM|%1%2|-|-").arg(kHelpers, A))
            << QStringList{A + "/2/Alpha", B + "/1/Beta"};
        // Helper object and toolbar with the same id are different kinds, so both records stay.
        QTest::newRow("helper object and toolbar: two records")
            << (QStringList(classA) << QStringLiteral("HKLM|%1%2|-|-").arg(kHelpers, A)
                                    << QStringLiteral("HKLM|%1|%2|x").arg(kToolbar, A))
            << QStringList{A + "/2/Alpha", A + "/4/Alpha"};
        // Every '&' is stripped from the name: "&Al&pha&" becomes "Alpha".
        QTest::newRow("ampersands removed from names")
            << (QStringList(classEntries(A, QStringLiteral("&Al&pha&"))) << QStringLiteral("HKLM|%1|%2|x").arg(kToolbar, A))
            << QStringList{A + "/4/Alpha"};
    }

    void admission()
    {
        QFETCH(QStringList, fixture);
        QFETCH(QStringList, expected);
        putAll(fixture);
        // The scan's return value is not checked here; only the records count.
        ScanAddons();
        QCOMPARE(records(), expected);
    }

    void extensionValues_data()
    {
        // "Default Visible" is compared case-sensitively: only "Yes" gives 1, while "yes" and "No"
        // give 0.
        QTest::addColumn<QString>("defaultVisible");
        QTest::addColumn<int>("visible");
        QTest::newRow("Yes") << QStringLiteral("Yes") << 1;
        QTest::newRow("yes") << QStringLiteral("yes") << 0;
        QTest::newRow("No") << QStringLiteral("No") << 0;
    }

    void extensionValues()
    {
        QFETCH(QString, defaultVisible);
        QFETCH(int, visible);
        const QString key = QStringLiteral("HKLM|%1%2|").arg(kExtensions, A);
        putAll(classEntries(A, QStringLiteral("Alpha")));
        // All string values come from the extension key. BandCLSID is stored as given, and no
        // ClsidExtension is set.
        putAll({key + "Default Visible|" + defaultVisible, key + "MenuText|&Tools item", key + "ButtonText|Button",
                key + "Exec|/usr/bin/true", key + "MenuCustomize|Tools", key + "Icon|/icons/a.png",
                key + "HotIcon|/icons/b.png", key + "MenuStatusBar|Status", key + "BandCLSID|" + B});
        ScanAddons();
        const CAddonItem* item = find(A, ADDON_EXTENSION);
        QVERIFY(item);
        QCOMPARE(item->m_bDefaultVisible, BOOL(visible));
        // With no ClsidExtension value, the command class reads "[No CLSID]".
        QCOMPARE(item->m_strCommandClsid, QStringLiteral("[No CLSID]"));
        QCOMPARE(item->m_strMenuText, QStringLiteral("&Tools item")); // only name and title lose "&"
        QCOMPARE(item->m_strButtonText, QStringLiteral("Button"));
        QCOMPARE(item->m_strExec, QStringLiteral("/usr/bin/true"));
        QCOMPARE(item->m_strMenuCustomize, QStringLiteral("Tools"));
        QCOMPARE(item->m_strIcon, QStringLiteral("/icons/a.png"));
        QCOMPARE(item->m_strHotIcon, QStringLiteral("/icons/b.png"));
        QCOMPARE(item->m_strMenuStatusBar, QStringLiteral("Status"));
        QCOMPARE(item->m_strBandClsid, B);
        // The file comes from class A's InprocServer32. m_bPreApproved stays 0 because no
        // PreApproved key exists.
        QCOMPARE(item->m_strFile, QStringLiteral("/usr/lib/orvella/addon.so"));
        QCOMPARE(item->m_bPreApproved, 0);
    }

    void classFallbacks()
    {
        // A: no ProgID keys, no server keys. B: ProgID naming a key with the name, LocalServer32.
        putAll({QStringLiteral("HKLM|%1%2|-|-").arg(kClasses, A), QStringLiteral("HKCU|%1%2|-|-").arg(kStats, A),
                QStringLiteral("HKLM|%1%2|-|-").arg(kClasses, B),
                QStringLiteral("HKLM|%1%2\\ProgID||Beta.Control.1").arg(kClasses, B),
                QStringLiteral("HKLM|%1%2\\VersionIndependentProgID||Beta.Control").arg(kClasses, B),
                QStringLiteral("HKLM|Software\\Classes\\Beta.Control.1||Beta &Control"),
                QStringLiteral("HKLM|%1%2\\LocalServer32||%SystemRoot%/lib/beta").arg(kClasses, B),
                QStringLiteral("HKLM|%1%2\\InprocServer32||/other").arg(kClasses, B),
                QStringLiteral("HKCU|%1%2|-|-").arg(kStats, B)});
        ScanAddons();
        const CAddonItem* a = find(A, ADDON_ACTIVEX);
        QVERIFY(a);
        // With nothing to read, name, title and ProgID all fall back to the class id, and the file
        // to "[not specified]".
        QCOMPARE(a->m_strName, A);
        QCOMPARE(a->m_strTitle, A);
        QCOMPARE(a->m_strProgId, A);
        QCOMPARE(a->m_strFile, QStringLiteral("[not specified]"));
        QCOMPARE(a->m_strPublisher, QString());
        QCOMPARE(a->m_bPreApproved, 0);
        const CAddonItem* b = find(B, ADDON_ACTIVEX);
        QVERIFY(b);
        // ProgID wins over VersionIndependentProgID and becomes the title. The key it names
        // supplies the name with '&' removed: "Beta &Control" becomes "Beta Control".
        QCOMPARE(b->m_strProgId, QStringLiteral("Beta.Control.1"));
        QCOMPARE(b->m_strName, QStringLiteral("Beta Control"));
        QCOMPARE(b->m_strTitle, QStringLiteral("Beta.Control.1"));
        // LocalServer32 is chosen over InprocServer32, and %SystemRoot% is replaced by
        // GetAddonWindowsDirectory().
        QCOMPARE(b->m_strFile, GetAddonWindowsDirectory() + QStringLiteral("/lib/beta"));
    }

    void preApprovedProgId_data()
    {
        QTest::addColumn<bool>("withProgId");
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("name");
        QTest::newRow("ProgID key") << true << QStringLiteral("Gamma.1") << QStringLiteral("Gamma name");
        QTest::newRow("no ProgID key") << false << QStringLiteral("???") << A;
    }

    void preApprovedProgId()
    {
        QFETCH(bool, withProgId);
        QFETCH(QString, progId);
        QFETCH(QString, name);
        // The class key is bare, so only the PreApproved entry admits A.
        putAll({QStringLiteral("HKLM|%1%2|-|-").arg(kClasses, A), QStringLiteral("HKLM|%1%2|-|-").arg(kPreApproved, A),
                QStringLiteral("HKLM|Software\\Classes\\Gamma.1||Gamma name")});
        if (withProgId)
            put(QStringLiteral("HKLM|%1%2\\ProgID||Gamma.1").arg(kClasses, A));
        ScanAddons();
        const CAddonItem* item = find(A, ADDON_ACTIVEX);
        QVERIFY(item);
        QCOMPARE(item->m_strProgId, progId);
        QCOMPARE(item->m_strName, name);
        QCOMPARE(item->m_bPreApproved, 1);
    }

    void disabledFlag_data()
    {
        // Each string is "value name|data" under A's Settings key in HKCU; "-|-" creates only the
        // key.
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("disabled");
        QTest::newRow("no settings key") << QStringList() << 0;
        QTest::newRow("empty settings key") << QStringList{QStringLiteral("-|-")} << 0;
        // Flags 1 disables and Flags 2 does not. Version disables only when it is exactly "*", not
        // "*1".
        QTest::newRow("Flags 1") << QStringList{QStringLiteral("Flags|#1")} << 1;
        QTest::newRow("Flags 2") << QStringList{QStringLiteral("Flags|#2")} << 0;
        QTest::newRow("Version *") << QStringList{QStringLiteral("Version|*")} << 1;
        QTest::newRow("Version *1") << QStringList{QStringLiteral("Version|*1")} << 0;
    }

    void disabledFlag()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, disabled);
        putAll(classEntries(A, QStringLiteral("Alpha")));
        // The helper object entry is the only source that admits A.
        put(QStringLiteral("HKLM|%1%2|-|-").arg(kHelpers, A));
        for (const QString& value : settings)
            put(QStringLiteral("HKCU|%1%2|").arg(kSettings, A) + value);
        // Not the first run, so the add-on is new and keeps the system's flag.
        QVERIFY(QDir().mkpath(QFileInfo(GetUserConfigPath()).absolutePath()));
        QFile config(GetUserConfigPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Writing any config makes the scan treat this as a later run, so A is marked new.
        config.write("<CONSTS116100/>\r\n<Orvella>\r\n</Orvella>\r\n");
        config.close();
        ScanAddons();
        QCOMPARE(g_AddonItems[0]->m_bNew, 1);
        QCOMPARE(g_AddonItems.size(), size_t(1));
        QCOMPARE(g_AddonItems[0]->m_bDisabled, BOOL(disabled));
    }

    void mergeKeepsPlaceAndRuntimeFields()
    {
        // The first record carries toolbar width, position and blocked state, which a later merge
        // of the same id must keep.
        auto first = std::make_unique<CAddonItem>();
        first->m_strClsid = A;
        first->m_nType = ADDON_ACTIVEX;
        first->m_nToolbarWidth = 300;
        first->m_nToolbarPos = 2;
        first->m_bBlocked = 1;
        MergeAddonItem(std::move(first));
        auto other = std::make_unique<CAddonItem>();
        other->m_strClsid = B;
        // B is given no name. The expected records show such a record listed under its class id.
        other->m_nType = ADDON_TOOLBAR;
        MergeAddonItem(std::move(other));

        auto later = std::make_unique<CAddonItem>();
        later->m_strClsid = A;
        later->m_nType = ADDON_TOOLBAR;
        later->m_strName = QStringLiteral("Later");
        later->m_bNew = 0;
        later->m_nToolbarWidth = 9;
        // The later A toolbar replaces the A ActiveX record at index 0. It brings its name and
        // m_bNew 0, while the kept width overrides its own width of 9.
        MergeAddonItem(std::move(later));
        QCOMPARE(records(), (QStringList{A + "/4/Later", B + "/4/" + B}));
        QCOMPARE(g_AddonItems[0]->m_nToolbarWidth, 300);
        QCOMPARE(g_AddonItems[0]->m_nToolbarPos, 2);
        QCOMPARE(g_AddonItems[0]->m_bBlocked, 1);
        QCOMPARE(g_AddonItems[0]->m_bNew, 0);

        // Kinds other than ActiveX are only replaced by their own kind; the class id compares exactly.
        auto helper = std::make_unique<CAddonItem>();
        helper->m_strClsid = A;
        helper->m_nType = ADDON_HELPER_OBJECT;
        MergeAddonItem(std::move(helper));
        auto lower = std::make_unique<CAddonItem>();
        lower->m_strClsid = B.toLower();
        lower->m_nType = ADDON_TOOLBAR;
        MergeAddonItem(std::move(lower));
        // The helper with A's id and a lower-case B each become new records: 2 + 2 = 4.
        QCOMPARE(GetAddonCount(), 4);
    }

    void scanRebuildsFromNothing()
    {
        putAll(classEntries(A, QStringLiteral("Alpha")));
        put(QStringLiteral("HKLM|%1|%2|x").arg(kToolbar, A));
        ScanAddons();
        // A second scan starts from an empty list instead of adding duplicates.
        ScanAddons();
        QCOMPARE(records(), QStringList{A + "/4/Alpha"});
    }

    void kindTexts()
    {
        QCOMPARE(AddonTypeText(1), QStringLiteral("ActiveX Control"));
        QCOMPARE(AddonTypeText(2), QStringLiteral("Browser Helper Object"));
        QCOMPARE(AddonTypeText(3), QStringLiteral("Browser Extension"));
        QCOMPARE(AddonTypeText(4), QStringLiteral("Toolbar"));
        // Kinds 1 to 4 have texts; any other kind, 0 here, gives "[undefined type]".
        QCOMPARE(AddonTypeText(0), QStringLiteral("[undefined type]"));
    }

    void executeRunsTheExtensionsCommand_data()
    {
        // exec is the extension's command line, and clsid is the class used when there is none.
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("clsid");
        QTest::addColumn<int>("result");
        QTest::newRow("program") << QStringLiteral("/bin/true") << A << 1;
        // Arguments are split off the program without a shell. "true;/bin/true" is therefore
        // looked up as one program and fails.
        QTest::newRow("program with arguments") << QStringLiteral("/bin/sh -c \"exit 0\"") << QString() << 1;
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/orvella-tool --x") << A << 0;
        // An existing but non-starting file still returns 1. A class id alone returns 0, and an
        // empty command with no class returns 1.
        QTest::newRow("existing file that does not start") << QStringLiteral("/etc/hostname") << QString() << 1;
        QTest::newRow("no shell: a command line is not one program") << QStringLiteral("true;/bin/true") << QString() << 0;
        QTest::newRow("class only: cannot be created") << QString() << A << 0;
        QTest::newRow("nothing to run") << QString() << QString() << 1;
    }

    void executeRunsTheExtensionsCommand()
    {
        QFETCH(QString, exec);
        QFETCH(QString, clsid);
        QFETCH(int, result);
        // A stack record with only type, command and class set is enough for Execute.
        CAddonItem item;
        item.m_nType = ADDON_EXTENSION;
        item.m_strExec = exec;
        item.m_strClsid = clsid;
        QCOMPARE(item.Execute(), BOOL(result));
    }
};

ORV_TEST_MAIN(TestAddons)
#include "tst_addons.moc"
