/*
 * Writes the web browser control's feature values under one value name into a fixed table of
 * twenty keys in the user and machine hives. The browser version is read from the machine hive,
 * first from the plain key and then from the Wow6432Node one. That version becomes one emulation
 * value, which fills the table's emulation rows; every other row carries its own fixed value.
 */
#include "BrowserFeatures.h"

#include "system/FolderHelpers.h"
#include "system/RegistryKey.h"

#include <array>

namespace {

struct FeatureRow
{
    HKEY root;
    const char* key;
    DWORD data;              // kEmulation: the emulation value
    // Only rows with this set get their key created when it cannot be opened. The four emulation
    // rows are written only into keys that already exist.
    bool createWhenMissing;
};

// A sentinel that no row stores as real data; writeRow replaces it with the computed emulation
// value.
constexpr DWORD kEmulation = DWORD(-1);

#define USER_FC "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
#define MACHINE_FC "Software\\Wow6432Node\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"

const std::array<FeatureRow, 20>& featureRows()
{
    // The table is built once, on first use, and its order is the order of the writes.
    static const std::array<FeatureRow, 20> rows{{
        {HKEY_CURRENT_USER, USER_FC "FEATURE_BROWSER_EMULATION", kEmulation, false},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_DOCUMENT_COMPATIBLE_MODE", kEmulation, false},
        {HKEY_LOCAL_MACHINE,
         "SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION",
         kEmulation, false},
        {HKEY_LOCAL_MACHINE,
         "SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_DOCUMENT_COMPATIBLE_MODE",
         kEmulation, false},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_BLOCK_LMZ_SCRIPT", 0, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_ENABLE_SCRIPT_PASTE_URLACTION_IF_PROMPT", 0, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_GPU_RENDERING", 1, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_LOCALMACHINE_LOCKDOWN", 1, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_MAXCONNECTIONSPER1_0SERVER", 16, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_MAXCONNECTIONSPERSERVER", 16, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_SCRIPTURL_MITIGATION", 1, true},
        {HKEY_CURRENT_USER, USER_FC "FEATURE_SECURITYBAND", 1, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_BLOCK_LMZ_SCRIPT", 0, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_ENABLE_SCRIPT_PASTE_URLACTION_IF_PROMPT", 0, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_GPU_RENDERING", 1, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_LOCALMACHINE_LOCKDOWN", 1, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_MAXCONNECTIONSPER1_0SERVER", 16, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_MAXCONNECTIONSPERSERVER", 16, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_SCRIPTURL_MITIGATION", 1, true},
        {HKEY_LOCAL_MACHINE, MACHINE_FC "FEATURE_SECURITYBAND", 1, true},
    }};
    return rows;
}

#undef USER_FC
#undef MACHINE_FC

// The "Version" value of a machine key: "0" when the key or the value is missing, empty when the
// value cannot be read as text.
QString readBrowserVersion(const QString& keyPath, const QString& current)
{
    CRegistryKey key;
    // Both missing cases hand back the caller's value unchanged, so a failed lookup keeps what an
    // earlier one found.
    if (!key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ))
        return current;
    if (!key.ValueExists(QStringLiteral("Version")))
        return current;
    return key.ReadString(QStringLiteral("Version"), QString());
}

void writeRow(const FeatureRow& row, const QString& valueName, DWORD emulation)
{
    // For example, an emulation row with the version "8.0" writes 8000, while a GPU rendering row
    // writes its own 1.
    const DWORD data = row.data == kEmulation ? emulation : row.data;
    const QString path = QString::fromLatin1(row.key);
    CRegistryKey key;
    if (key.Open(row.root, path, KEY_WRITE)) {
        key.WriteDword(valueName, data);
        key.Close();
        return;
    }
    // Opening for writing failed: emulation rows stop here, and the other rows try to create the
    // key.
    if (!row.createWhenMissing)
        return;
    DWORD disposition = 0;
    if (key.Create(row.root, path, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &disposition)) {
        key.WriteDword(valueName, data);
        key.Close();
    }
}

} // namespace

QString GetExeFileName()
{
    const QString path = GetModulePath();
    // When the path has no '/', lastIndexOf gives -1 and the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

DWORD BrowserEmulationForVersion(const QString& version)
{
    if (version.isEmpty())
        return 8000;
    // Only the first character counts: "7.0" gives 7000, "8.00.7600" gives 8000, and any first
    // character above '8' gives 9000.
    const QChar first = version.front();
    if (first <= u'6')
        return 6000;
    if (first == u'7')
        return 7000;
    if (first == u'8')
        return 8000;
    return 9000;
}

void WriteBrowserFeatureSettings()
{
    WriteBrowserFeatureSettings(GetExeFileName());
}

void WriteBrowserFeatureSettings(const QString& valueName)
{
    QString version = QStringLiteral("0");
    version = readBrowserVersion(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"), version);
    // The Wow6432Node key is tried only when the first read found nothing usable. If both reads
    // fail, the version stays "0", which falls under '6' or lower and gives 6000.
    if (version == QLatin1String("0") || version.isEmpty())
        version = readBrowserVersion(QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer"), version);
    const DWORD emulation = BrowserEmulationForVersion(version);
    for (const FeatureRow& row : featureRows())
        writeRow(row, valueName, emulation);
}
