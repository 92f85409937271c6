/*
 * Builds the global list of add-on records by reading the browser's registry keys. ScanAddons
 * empties the records and saved choices, then runs five scanners in a fixed order. Each scanner
 * walks the brace-prefixed names under its source key, fills a CAddonItem from that class's keys
 * under HKEY_CLASSES_ROOT, and passes it to finishRecord, which sets the disabled flag and
 * publisher and merges the record. A later record with the same class id can overwrite an earlier
 * one, so scan order decides which kind and fields are kept. Ampersands are stripped and the saved
 * configuration applied last.
 */
#include "Addons.h"

#include "AddonConfig.h"
#include "AddonRegistry.h"

#include "system/RegistryKey.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

std::vector<std::unique_ptr<CAddonItem>> g_AddonItems;

namespace {

// The Settings and Stats keys are opened under HKEY_CURRENT_USER, the other sources under
// HKEY_LOCAL_MACHINE; class data comes from HKEY_CLASSES_ROOT.
const QString kSettingsKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings");
const QString kStatsKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats");
const QString kPreApprovedKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved");
const QString kExtensionsKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions");
const QString kHelperObjectsKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects");
const QString kToolbarKey = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar");
const QString kCompatibilityKey = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\ActiveX Compatibility");

using addon_registry::DefaultValue;
using addon_registry::KeyExists;

// Path relative to HKEY_CLASSES_ROOT: "{X}" gives "CLSID\{X}".
QString classKey(const QString& clsid)
{
    return QStringLiteral("CLSID\\") + clsid;
}

// Uses the class's per-user Stats entry for the browser process. No such key passes, and a key
// without a Type value fails. Otherwise the class passes when Type is 1 or Flags is 4, and a
// missing Flags reads as 4. So Type 0 with no Flags passes, while Type 0 with Flags 0 fails.
bool passesUsageTest(const QString& id)
{
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kStatsKey + '\\' + id + QStringLiteral("\\iexplore"), KEY_READ))
        return true;
    if (!key.ValueExists(QStringLiteral("Type")))
        return false;
    const DWORD type = key.ReadDword(QStringLiteral("Type"), 0);
    const DWORD flags = key.ReadDword(QStringLiteral("Flags"), 4);
    return type == 1 || flags == 4;
}

// A class without a compatibility key passes. With a key, it fails only when Compatibility Flags
// equals 0x400 exactly, so 0x401 passes, and a missing value reads as 0 and passes.
bool passesCompatibilityTest(const QString& id)
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kCompatibilityKey + '\\' + id, KEY_READ))
        return true;
    return key.ReadDword(QStringLiteral("Compatibility Flags"), 0) != 0x400;
}

// The ActiveX name rule; the ProgID step only when allowed.
QString activeXName(const QString& id, const QString& progId, bool useProgId)
{
    // The class key's default value comes first. The ProgID key's default value is tried only when
    // that is empty, the caller allows it, and the ProgID names an existing key. An empty result
    // is left for the caller.
    QString name = DefaultValue(HKEY_CLASSES_ROOT, classKey(id));
    if (name.isEmpty() && useProgId && !progId.isEmpty() && KeyExists(HKEY_CLASSES_ROOT, progId))
        name = DefaultValue(HKEY_CLASSES_ROOT, progId);
    return name;
}

// Steps shared by every scanner once a record is filled: the disabled flag, the publisher, the merge.
void finishRecord(std::unique_ptr<CAddonItem> item)
{
    // Starts enabled. It becomes disabled only when the per-user Settings key exists with Flags 1
    // or Version "*". A missing Flags reads as 0xFFFFFFFF and does not count.
    item->m_bDisabled = 0;
    CRegistryKey settings;
    if (settings.Open(HKEY_CURRENT_USER, kSettingsKey + '\\' + item->m_strClsid, KEY_READ)) {
        const DWORD flags = settings.ReadDword(QStringLiteral("Flags"), 0xFFFFFFFF);
        const QString version = settings.ReadString(QStringLiteral("Version"), QString());
        if (flags == 1 || version == QLatin1String("*"))
            item->m_bDisabled = 1;
    }
    // GetFileCompanyName may rewrite m_strFile in place, so the merged record keeps the rewritten
    // path.
    item->m_strPublisher = GetFileCompanyName(item->m_strFile);
    // Ownership passes to the merge; item is empty after this line.
    MergeAddonItem(std::move(item));
}

// Walks the sub-key names (or value names) of a source key, skipping names that do not begin with "{".
template<typename Visit>
void forEachId(HKEY root, const QString& path, bool valueNames, Visit visit)
{
    CRegistryKey source;
    if (!source.Open(root, path, KEY_READ))
        return;
    QStringList ids;
    DWORD index = 0;
    QString id;
    // valueNames chooses value names, used only by ScanToolbars, over sub-key names.
    while (valueNames ? source.GetNextValueName(index, id) : source.GetNextSubKey(index, id))
        ids.append(id);
    // All names are collected and the source key closed before any visit, so visitors that open
    // keys, including this same key in ScanBrowserExtensions, run with no enumeration handle open.
    source.Close();
    for (const QString& each : std::as_const(ids)) {
        // Names not starting with "{" are skipped; for example, a sub-key named "Default" never
        // reaches the visitor.
        if (each.startsWith(QLatin1Char('{')))
            visit(each);
    }
}

} // namespace

void ClearAddonLists()
{
    // Emptying the lists cannot raise; nothing needs guarding here.
    g_AddonItems.clear();
    // The saved choices are emptied along with the records; ScanAddons loads them again after
    // scanning.
    g_AddonConfigs.clear();
}

BOOL ScanAddons()
{
    ClearAddonLists();
    // Order matters because a later record with the same class id overwrites an earlier ActiveX
    // record, kind included. So an extension, helper object or toolbar found later takes over such
    // an id, and the pre-approved pass overwrites a Stats record.
    ScanActiveXStats();
    ScanPreApprovedControls();
    ScanBrowserExtensions();
    ScanHelperObjects();
    ScanToolbars();
    for (const auto& item : g_AddonItems) {
        // Done after every merge so only the kept names are cleaned; "&Print" becomes "Print".
        item->m_strName.remove(QLatin1Char('&'));
        item->m_strTitle.remove(QLatin1Char('&'));
    }
    // Runs last so saved choices apply to the final merged list.
    LoadAddonConfig();
    return TRUE;
}

void ScanActiveXStats()
{
    forEachId(HKEY_CURRENT_USER, kStatsKey, false, [](const QString& id) {
        // Listed only when the class is registered and passes both the usage and compatibility
        // tests.
        if (!KeyExists(HKEY_CLASSES_ROOT, classKey(id)) || !passesUsageTest(id) || !passesCompatibilityTest(id))
            return;
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_ACTIVEX;
        item->m_strClsid = id;
        item->m_strProgId = GetClassProgId(id);
        item->m_strName = activeXName(id, item->m_strProgId, true);
        if (item->m_strName.isEmpty())
            item->m_strName = id;
        item->m_strTitle = GetClassTitle(id);
        item->m_strFile = GetClassServerFile(id);
        // Set explicitly because a new CAddonItem defaults to pre-approved.
        item->m_bPreApproved = 0;
        finishRecord(std::move(item));
    });
}

void ScanPreApprovedControls()
{
    forEachId(HKEY_LOCAL_MACHINE, kPreApprovedKey, false, [](const QString& id) {
        if (!KeyExists(HKEY_CLASSES_ROOT, classKey(id)) || !passesCompatibilityTest(id))
            return;
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_ACTIVEX;
        item->m_strClsid = id;
        const QString progIdKey = classKey(id) + QStringLiteral("\\ProgID");
        const bool hasProgId = KeyExists(HKEY_CLASSES_ROOT, progIdKey);
        item->m_strProgId = hasProgId ? DefaultValue(HKEY_CLASSES_ROOT, progIdKey) : QStringLiteral("???");
        // Without a ProgID key the empty name becomes the class id in the merge.
        item->m_strName = activeXName(id, item->m_strProgId, hasProgId);
        if (item->m_strName.isEmpty() && hasProgId)
            item->m_strName = id;
        item->m_strTitle = GetClassTitle(id);
        item->m_strFile = GetClassServerFile(id);
        // Set to 1, so a merge over a Stats record with the same id turns it into a pre-approved
        // one and moves it between the dialog's filters.
        item->m_bPreApproved = 1;
        finishRecord(std::move(item));
    });
}

void ScanBrowserExtensions()
{
    forEachId(HKEY_LOCAL_MACHINE, kExtensionsKey, false, [](const QString& id) {
        CRegistryKey ext;
        if (!ext.Open(HKEY_LOCAL_MACHINE, kExtensionsKey + '\\' + id, KEY_READ))
            return;
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_EXTENSION;
        // A ClsidExtension value names the class used for the record's id, name, title and file
        // instead of the key name.
        item->m_strClsid = ext.ValueExists(QStringLiteral("ClsidExtension"))
            ? ext.ReadString(QStringLiteral("ClsidExtension"), QString())
            : id;
        item->m_strName = DefaultValue(HKEY_CLASSES_ROOT, classKey(item->m_strClsid));
        if (item->m_strName.isEmpty())
            item->m_strName = item->m_strClsid;
        item->m_strTitle = GetClassTitle(item->m_strClsid);
        // Only InprocServer32 is consulted here, unlike GetClassServerFile; a missing key leaves
        // the file empty.
        item->m_strFile = DefaultValue(HKEY_CLASSES_ROOT, classKey(item->m_strClsid) + QStringLiteral("\\InprocServer32"));
        item->m_bPreApproved = 0;

        // Returns the value from the extension key, or missing when the value is absent; an
        // existing empty value stays empty.
        const auto text = [&ext](const char* name, const QString& missing) {
            const QString value = QString::fromLatin1(name);
            return ext.ValueExists(value) ? ext.ReadString(value, QString()) : missing;
        };
        item->m_strButtonText = text("ButtonText", {});
        item->m_strCommandClsid = text("CLSID", QStringLiteral("[No CLSID]"));
        // Any value starting with an upper-case 'Y', such as "Yes", makes the button visible by
        // default; "yes" or a missing value does not.
        item->m_bDefaultVisible = text("Default Visible", {}).startsWith(QLatin1Char('Y')) ? 1 : 0;
        item->m_strExec = text("Exec", {});
        item->m_strMenuStatusBar = text("MenuStatusBar", {});
        item->m_strMenuCustomize = text("MenuCustomize", {});
        item->m_strMenuText = text("MenuText", {});
        item->m_strHotIcon = text("HotIcon", {});
        item->m_strIcon = text("Icon", {});
        item->m_strBandClsid = text("BandCLSID", {});
        finishRecord(std::move(item));
    });
}

void ScanHelperObjects()
{
    forEachId(HKEY_LOCAL_MACHINE, kHelperObjectsKey, false, [](const QString& id) {
        // The name, title and file may come back empty; MergeAddonItem then names the record by
        // its class id.
        if (!KeyExists(HKEY_CLASSES_ROOT, classKey(id)) || !KeyExists(HKEY_LOCAL_MACHINE, kHelperObjectsKey + '\\' + id))
            return;
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_HELPER_OBJECT;
        item->m_strClsid = id;
        item->m_strName = DefaultValue(HKEY_CLASSES_ROOT, classKey(id));
        item->m_strTitle = item->m_strName;
        item->m_strFile = DefaultValue(HKEY_CLASSES_ROOT, classKey(id) + QStringLiteral("\\InprocServer32"));
        item->m_bPreApproved = 0;
        finishRecord(std::move(item));
    });
}

void ScanToolbars()
{
    // Listed by value names, and no class key is required. No file is read, so m_strFile is empty
    // when the publisher is looked up.
    forEachId(HKEY_LOCAL_MACHINE, kToolbarKey, true, [](const QString& id) {
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_TOOLBAR;
        item->m_strClsid = id;
        item->m_strName = DefaultValue(HKEY_CLASSES_ROOT, classKey(id));
        item->m_strTitle = item->m_strName;
        item->m_bPreApproved = 0;
        finishRecord(std::move(item));
    });
}

void MergeAddonItem(std::unique_ptr<CAddonItem> item)
{
    // An empty name becomes the class id before matching; a helper object with no class default
    // value is listed as its "{...}" id.
    if (item->m_strName.isEmpty())
        item->m_strName = item->m_strClsid;
    for (const auto& found : g_AddonItems) {
        // For example, a helper object replaces an ActiveX record with its id but never a toolbar
        // with that id.
        if (found->m_strClsid != item->m_strClsid || (found->m_nType != ADDON_ACTIVEX && found->m_nType != item->m_nType))
            continue;
        // Every scanned field; the found record keeps its place and its runtime fields.
        found->m_strClsid = item->m_strClsid;
        found->m_strProgId = item->m_strProgId;
        found->m_strName = item->m_strName;
        found->m_strTitle = item->m_strTitle;
        found->m_strPublisher = item->m_strPublisher;
        found->m_bDisabled = item->m_bDisabled;
        found->m_bPreApproved = item->m_bPreApproved;
        found->m_nType = item->m_nType;
        found->m_bDeleted = item->m_bDeleted;
        found->m_bNew = item->m_bNew;
        found->m_strFile = item->m_strFile;
        found->m_strMenuText = item->m_strMenuText;
        found->m_strButtonText = item->m_strButtonText;
        found->m_strCommandClsid = item->m_strCommandClsid;
        found->m_bDefaultVisible = item->m_bDefaultVisible;
        found->m_strHotIcon = item->m_strHotIcon;
        found->m_strIcon = item->m_strIcon;
        found->m_strExec = item->m_strExec;
        found->m_strMenuStatusBar = item->m_strMenuStatusBar;
        found->m_strMenuCustomize = item->m_strMenuCustomize;
        found->m_strBandClsid = item->m_strBandClsid;
        return;
    }
    // With no match, the record is appended after those already present.
    g_AddonItems.push_back(std::move(item));
}

QString GetClassProgId(const QString& clsid)
{
    const QString key = classKey(clsid) + QStringLiteral("\\ProgID");
    // Falls back to the class id itself when the class has no ProgID key.
    return KeyExists(HKEY_CLASSES_ROOT, key) ? DefaultValue(HKEY_CLASSES_ROOT, key) : clsid;
}

QString GetClassTitle(const QString& clsid)
{
    // ProgID wins over VersionIndependentProgID. The first existing key's default value is
    // returned even when it is empty.
    for (const char* sub : {"\\ProgID", "\\VersionIndependentProgID"}) {
        const QString key = classKey(clsid) + QLatin1String(sub);
        if (KeyExists(HKEY_CLASSES_ROOT, key))
            return DefaultValue(HKEY_CLASSES_ROOT, key);
    }
    return clsid;
}

QString GetClassServerFile(const QString& clsid)
{
    // LocalServer32 wins over InprocServer32; with neither, the placeholder text is returned.
    for (const char* sub : {"\\LocalServer32", "\\InprocServer32"}) {
        const QString key = classKey(clsid) + QLatin1String(sub);
        if (KeyExists(HKEY_CLASSES_ROOT, key))
            return DefaultValue(HKEY_CLASSES_ROOT, key);
    }
    return QStringLiteral("[not specified]");
}

QString GetAddonWindowsDirectory()
{
    // An empty result means the replacement removes the variable: "%SystemRoot%/lib/x.so" becomes
    // "/lib/x.so".
    return QString();
}

QString GetFileCompanyName(QString& path)
{
    // The caller's string is changed through the reference; only the path changes.
    if (path.contains(QLatin1String("%SystemRoot%")))
        path.replace(QLatin1String("%SystemRoot%"), GetAddonWindowsDirectory());
    // No version information exists for the files here: the publisher stays empty.
    return QString();
}

QString AddonTypeText(int type)
{
    switch (type) {
    case ADDON_ACTIVEX:
        return QStringLiteral("ActiveX Control");
    case ADDON_HELPER_OBJECT:
        return QStringLiteral("Browser Helper Object");
    case ADDON_EXTENSION:
        return QStringLiteral("Browser Extension");
    case ADDON_TOOLBAR:
        return QStringLiteral("Toolbar");
    default:
        // Any other value, including the record default 0, gets the placeholder text.
        return QStringLiteral("[undefined type]");
    }
}

int GetAddonCount()
{
    return int(g_AddonItems.size());
}

BOOL CAddonItem::Execute()
{
    // An Exec value takes precedence; the class command runs only when Exec is empty.
    if (!m_strExec.isEmpty()) {
        // The value is split with quoting, so a quoted "a b" followed by c gives program a b with
        // argument c. A blank value yields no words and FALSE.
        QStringList arguments = QProcess::splitCommand(m_strExec);
        if (arguments.isEmpty())
            return FALSE;
        const QString program = arguments.takeFirst();
        if (QProcess::startDetached(program, arguments))
            return TRUE;
        // Only a program that is not there counts as a failure; one that exists but would not
        // start is not reported.
        const bool exists = program.contains(QLatin1Char('/')) ? QFileInfo::exists(program)
                                                               : !QStandardPaths::findExecutable(program).isEmpty();
        // A program containing '/' is checked as a file, and a bare name is searched for on the
        // executable path; a missing "tool" gives FALSE.
        return exists ? TRUE : FALSE;
    }
    // Without Exec, a record with a class id runs its class's default command, and one with
    // neither counts as success.
    if (!m_strClsid.isEmpty())
        return ExecCommandObject(m_strClsid);
    return TRUE;
}
