/*
 * Wraps one registry handle together with its path and the last result code. Every open or create
 * first closes the held handle through SetKey; reads, writes and walks then use the new handle.
 * Most calls store the registry's result in the last error, but ReadBinary and EnumSubKey leave it
 * as it was.
 */
#include "RegistryKey.h"

#include "platform/registry/RegistryValues.h"

#include <QtEndian>

namespace {

// Room for the registry's longest key name and its terminating zero.
constexpr DWORD SubKeyNameRoom = REG_MAX_KEY_NAME + 1;
constexpr DWORD FirstValueNameRoom = 261;
// Tries of one value name while the registry answers that it does not fit.
constexpr int ValueNameTries = 4;

} // namespace

CRegistryKey::~CRegistryKey()
{
    m_strPath.clear();
    closeKey();
}

void CRegistryKey::closeKey()
{
    if (!m_hKey)
        return;
    // The key is flushed before it is closed, so written values reach storage; the close result
    // becomes the last error.
    RegFlushKey(m_hKey);
    m_lLastError = RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

BOOL CRegistryKey::SetKey(HKEY /*root*/, QString path)
{
    m_strPath.clear();
    closeKey();
    m_strPath = std::move(path);
    return TRUE;
}

BOOL CRegistryKey::Open(HKEY root, QString path, REGSAM access)
{
    SetKey(root, std::move(path));
    m_lLastError = RegOpenKeyEx(root, m_strPath, 0, access, &m_hKey);
    return m_lLastError == ERROR_SUCCESS;
}

BOOL CRegistryKey::Create(HKEY root, QString path, QString className, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD* disposition)
{
    SetKey(root, std::move(path));
    DWORD result = 0;
    m_lLastError = RegCreateKeyEx(root, m_strPath, 0, className, options, access, securityAttributes, &m_hKey,
                                  &result);
    // The disposition is written only on success, so on failure the caller's value is left as it
    // was.
    if (disposition && m_lLastError == ERROR_SUCCESS)
        *disposition = result;
    return m_lLastError == ERROR_SUCCESS;
}

BOOL CRegistryKey::Close()
{
    m_strPath.clear();
    closeKey();
    // With no key open, the result reflects the previous call's last error, not a fresh success.
    return m_lLastError == ERROR_SUCCESS;
}

BOOL CRegistryKey::ValueExists(QString name)
{
    m_lLastError = RegQueryValueEx(m_hKey, name, nullptr, nullptr, nullptr, nullptr);
    return m_lLastError == ERROR_SUCCESS;
}

QString CRegistryKey::ReadString(QString name, QString defaultText)
{
    DWORD size = 0;
    // The first query asks only for the size; a missing or zero-length value gives the default.
    m_lLastError = RegQueryValueEx(m_hKey, name, nullptr, nullptr, nullptr, &size);
    if (m_lLastError != ERROR_SUCCESS || size == 0)
        return defaultText;
    QByteArray buffer(qsizetype(size), '\0');
    m_lLastError = RegQueryValueEx(m_hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (m_lLastError != ERROR_SUCCESS)
        return defaultText;
    // The second call's size is kept, which can be smaller when the value shrank between the two
    // calls.
    buffer.truncate(qsizetype(size));
    return orv::registry::text::decode(buffer);
}

DWORD CRegistryKey::ReadDword(QString name, DWORD defaultValue)
{
    // The bytes start as zero, so a 2-byte value 0x34 0x12 reads as 0x1234; a value longer than 4
    // bytes fails and gives the default.
    uchar bytes[sizeof(DWORD)] = {};
    DWORD size = sizeof bytes;
    m_lLastError = RegQueryValueEx(m_hKey, name, nullptr, nullptr, bytes, &size);
    if (m_lLastError != ERROR_SUCCESS)
        return defaultValue;
    return qFromLittleEndian<DWORD>(bytes);
}

BOOL CRegistryKey::WriteDword(QString name, DWORD value)
{
    m_lLastError = orv::registry::values::writeDword(m_hKey, name, value);
    return m_lLastError == ERROR_SUCCESS;
}

DWORD CRegistryKey::ReadBinary(QString name, BYTE* buffer, DWORD size)
{
    DWORD read = size;
    // read goes in as the room offered and comes back as the bytes written.
    if (RegQueryValueEx(m_hKey, name, nullptr, nullptr, buffer, &read) != ERROR_SUCCESS)
        return 0;
    return read;
}

QString CRegistryKey::EnumSubKey(DWORD& index)
{
    QString name;
    DWORD room = SubKeyNameRoom;
    if (RegEnumKeyEx(m_hKey, index, &name, &room) != ERROR_SUCCESS)
        return QString();
    ++index;
    return name;
}

BOOL CRegistryKey::GetNextSubKey(DWORD& index, QString& name)
{
    const QString found = EnumSubKey(index);
    // An empty name ends the walk just as an error does.
    if (found.isEmpty())
        return FALSE;
    name = found;
    return TRUE;
}

QString CRegistryKey::EnumValueName(DWORD& index)
{
    // The room grows only to a length the registry reports, and only a few times: a name that
    // still does not fit ends the enumeration instead of looping for ever. Any failure other
    // than "more data" ends it too, with the index left alone.
    DWORD room = FirstValueNameRoom;
    QString name;
    m_lLastError = ERROR_MORE_DATA;
    // Example: with room 261 the registry reports more data and 300, so the second try offers 300;
    // a report no larger than the room offered ends the loop.
    for (int tries = 0; m_lLastError == ERROR_MORE_DATA && tries < ValueNameTries; ++tries) {
        DWORD reported = room;
        m_lLastError = RegEnumValue(m_hKey, index, &name, &reported, nullptr, nullptr, nullptr, nullptr);
        if (m_lLastError == ERROR_MORE_DATA) {
            if (reported <= room)
                break;
            room = reported;
        }
    }
    if (m_lLastError != ERROR_SUCCESS)
        return QString();
    ++index;
    return name;
}

BOOL CRegistryKey::GetNextValueName(DWORD& index, QString& name)
{
    const QString found = EnumValueName(index);
    if (found.isEmpty())
        return FALSE;
    name = found;
    return TRUE;
}
