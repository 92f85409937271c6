/*
 * Stores profile values in the registry under HKEY_CURRENT_USER, in "Software\<registry
 * key>\<profile name>\<section>". Read methods only open keys that already exist, while write
 * methods create any missing key on the way. Each call opens its own key and closes it through
 * KeyCloser when it returns. With no registry key set, every path is empty, so reads give their
 * defaults and writes fail.
 */
#include "AppProfile.h"

#include "RegistryValues.h"

namespace {

// Closes a key when the scope ends.
class KeyCloser
{
public:
    explicit KeyCloser(HKEY key)
        : m_key(key)
    {
    }
    ~KeyCloser()
    {
        // A null key, which the open helpers return on failure, is not closed.
        if (m_key)
            RegCloseKey(m_key);
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY m_key;
};

} // namespace

CAppProfile::CAppProfile(QString profileName)
    : m_profileName(std::move(profileName))
{
}

void CAppProfile::SetRegistryKey(const QString& registryKey)
{
    m_registryKey = registryKey;
}

void CAppProfile::SetProfileName(const QString& profileName)
{
    m_profileName = profileName;
}

QString CAppProfile::GetAppKeyPath() const
{
    if (m_registryKey.isEmpty())
        return QString();
    // Example: registry key "Vendor" and profile name "Tool" give "Software\Vendor\Tool"; an empty
    // profile name leaves "Software\Vendor".
    QString path = QStringLiteral("Software\\") + m_registryKey;
    if (!m_profileName.isEmpty())
        path += QLatin1Char('\\') + m_profileName;
    return path;
}

HKEY CAppProfile::GetAppRegistryKey() const
{
    const QString path = GetAppKeyPath();
    if (path.isEmpty())
        return nullptr;
    HKEY key = nullptr;
    // RegCreateKeyEx opens the key or creates it, along with any missing keys above it.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QString(), REG_OPTION_NON_VOLATILE,
                       KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CAppProfile::GetSectionKey(const QString& section) const
{
    const QString path = GetAppKeyPath();
    if (path.isEmpty() || section.isEmpty())
        return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path + QLatin1Char('\\') + section, 0, QString(),
                       REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CAppProfile::openSectionForReading(const QString& section) const
{
    // Reading never creates keys.
    const QString path = GetAppKeyPath();
    if (path.isEmpty() || section.isEmpty())
        return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path + QLatin1Char('\\') + section, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

UINT CAppProfile::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    HKEY key = openSectionForReading(section);
    KeyCloser closer(key);
    DWORD value = 0;
    // The DWORD is returned as stored; a default such as -1 comes back as 0xFFFFFFFF.
    if (key && orv::registry::values::readDword(key, entry, &value))
        return value;
    return UINT(defaultValue);
}

QString CAppProfile::GetProfileString(const QString& section, const QString& entry,
                                      const QString& defaultValue) const
{
    HKEY key = openSectionForReading(section);
    KeyCloser closer(key);
    DWORD type = REG_NONE;
    QByteArray data;
    // Only REG_SZ data counts as a string; a value of any other type yields the default.
    if (key && orv::registry::values::readValue(key, entry, &type, &data) == ERROR_SUCCESS && type == REG_SZ)
        return orv::registry::text::decode(data);
    return defaultValue;
}

BOOL CAppProfile::GetProfileBinary(const QString& section, const QString& entry, QByteArray* data) const
{
    HKEY key = openSectionForReading(section);
    KeyCloser closer(key);
    return key && data && orv::registry::values::readBinary(key, entry, data) ? TRUE : FALSE;
}

BOOL CAppProfile::HasProfileValue(const QString& section, const QString& entry) const
{
    HKEY key = openSectionForReading(section);
    KeyCloser closer(key);
    DWORD type = REG_NONE;
    QByteArray data;
    // Any type of value counts as present, unlike GetProfileString, which accepts only REG_SZ.
    return key && orv::registry::values::readValue(key, entry, &type, &data) == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CAppProfile::WriteProfileInt(const QString& section, const QString& entry, int value) const
{
    HKEY key = GetSectionKey(section);
    KeyCloser closer(key);
    // A negative int is stored as its two's-complement DWORD, so -1 becomes 0xFFFFFFFF.
    return key && orv::registry::values::writeDword(key, entry, DWORD(value)) == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CAppProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value) const
{
    HKEY key = GetSectionKey(section);
    KeyCloser closer(key);
    return key && orv::registry::values::writeString(key, entry, value) == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CAppProfile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data) const
{
    HKEY key = GetSectionKey(section);
    KeyCloser closer(key);
    return key && orv::registry::values::writeBinary(key, entry, data) == ERROR_SUCCESS ? TRUE : FALSE;
}
