/*
 * Reads and writes values in the current user's system browser keys through the registry wrappers,
 * opening a key for each call and closing it right after. The secondary start pages are read as
 * raw bytes into a fixed 510-byte buffer and turned into one text by JoinSecondaryStartPages. A
 * ".url" shortcut is read as a private profile file.
 */
#include "BrowserSettingsHelpers.h"

#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"

namespace {

const QString kIeMainKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
// Room for 255 UTF-16 units.
constexpr DWORD kSecondaryPagesRoom = 510; // bytes

} // namespace

BOOL SetIEStartPage(const QString& address)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kIeMainKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return FALSE;
    const LONG result = orv::registry::values::writeString(key, QStringLiteral("Start Page"), address);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? TRUE : FALSE;
}

QString GetIEStartPage()
{
    HKEY key = nullptr;
    QString page;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kIeMainKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return page;
    orv::registry::values::readString(key, QStringLiteral("Start Page"), &page);
    RegCloseKey(key);
    return page;
}

QString JoinSecondaryStartPages(const QByteArray& value)
{
    // The check runs before any decoding, so a value over the room gives an empty text, not a cut
    // one.
    if (value.size() > static_cast<qsizetype>(kSecondaryPagesRoom))
        return {};
    // Bytes pair up little-endian into UTF-16 units, and an odd trailing byte is dropped.
    const qsizetype n = value.size() / 2;
    QString text(n, QChar(0));
    for (qsizetype i = 0; i < n; ++i) {
        const auto low = static_cast<unsigned char>(value[2 * i]);
        const auto high = static_cast<unsigned char>(value[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    // A NUL that follows "/" becomes a blank and joins that entry to the next one. Only units from
    // index 1 to n - 6 are checked, so a "/" and NUL pair within the last six units is left as a
    // NUL and ends the text there.
    for (qsizetype i = 1; i <= n - 6; ++i) {
        if (text[i].isNull() && text[i - 1] == QLatin1Char('/'))
            text[i] = QLatin1Char(' ');
    }
    // The first NUL left ends the text, and a text without any NUL is returned whole.
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

QString GetIESecondaryStartPages()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kIeMainKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    QByteArray buffer(kSecondaryPagesRoom, '\0');
    DWORD size = kSecondaryPagesRoom;
    DWORD type = 0;
    const LONG result = RegQueryValueEx(key, QStringLiteral("Secondary Start Pages"), nullptr, &type,
                                        reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return {};
    // size now holds the byte count the query reported, so the buffer's unused zeros are not
    // decoded.
    buffer.truncate(size);
    return JoinSecondaryStartPages(buffer);
}

void SetUseWebBasedFtp()
{
    HKEY key = nullptr;
    // The key is created when missing, so the value can be set on a profile that lacks it.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\FTP"), 0, QString(),
                       REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    orv::registry::values::writeString(key, QStringLiteral("Use Web Based FTP"), QStringLiteral("yes"));
    RegCloseKey(key);
}

QString GetShortcutUrl(const QString& path)
{
    // The comparison is case-sensitive, so a path ending in ".URL" gives an empty text without any
    // file read.
    if (!path.endsWith(QLatin1String(".url"), Qt::CaseSensitive))
        return {};
    QString url;
    GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), &url,
                            2048, path);
    return url;
}
