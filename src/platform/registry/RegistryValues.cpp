/*
 * Converts between QString and the UTF-16LE byte layout of text values, and builds typed reads and
 * writes on RegQueryValueEx and RegSetValueEx. Each typed read fetches the whole value through
 * readValue, readTyped checks its type, and the caller decodes the bytes. Each write encodes its
 * value to bytes and passes them to RegSetValueEx.
 */
#include "RegistryValues.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace orv::registry::text {

namespace {
// Each UTF-16 unit is written little-endian whatever the host order, then a zero unit: "ab"
// becomes 61 00 62 00 00 00.
void appendText(QByteArray* out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t unit = qToLittleEndian(c.unicode());
        out->append(reinterpret_cast<const char*>(&unit), sizeof unit);
    }
    out->append(2, '\0');
}

QString textAt(const QByteArray& data, qsizetype* position)
{
    QString text;
    // Reads only while a whole unit remains. It stops just past the first zero unit, or at the end
    // with position set to data.size(), so a trailing odd byte is skipped.
    while (*position + 1 < data.size()) {
        char16_t unit;
        std::memcpy(&unit, data.constData() + *position, sizeof unit);
        *position += 2;
        unit = qFromLittleEndian(unit);
        if (unit == 0)
            return text;
        text.append(QChar(unit));
    }
    *position = data.size();
    return text;
}
} // namespace

QByteArray encode(const QString& text)
{
    QByteArray out;
    // Two bytes per unit, plus two for the terminator.
    out.reserve((text.size() + 1) * 2);
    appendText(&out, text);
    return out;
}

QString decode(const QByteArray& data)
{
    qsizetype position = 0;
    return textAt(data, &position);
}

QByteArray encodeList(const QStringList& texts)
{
    QByteArray out;
    for (const QString& text : texts)
        appendText(&out, text);
    // The extra zero that ends the list; an empty list encodes as just these two bytes.
    out.append(2, '\0');
    return out;
}

QStringList decodeList(const QByteArray& data)
{
    QStringList texts;
    qsizetype position = 0;
    while (position + 1 < data.size()) {
        const QString text = textAt(data, &position);
        // An empty string is the list's end marker, so an empty entry inside a list also ends the
        // decoded list.
        if (text.isEmpty())
            break;
        texts.append(text);
    }
    return texts;
}

} // namespace orv::registry::text

namespace orv::registry::values {

LONG readValue(HKEY hKey, const QString& name, DWORD* type, QByteArray* data)
{
    // Another writer may grow the value between the two queries: ask again then.
    for (;;) {
        DWORD size = 0;
        DWORD valueType = REG_NONE;
        // The first call passes no buffer and asks only for the size.
        LONG rc = RegQueryValueEx(hKey, name, nullptr, &valueType, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            return rc;
        QByteArray bytes(qsizetype(size), '\0');
        rc = RegQueryValueEx(hKey, name, nullptr, &valueType, reinterpret_cast<BYTE*>(bytes.data()), &size);
        // The value grew after the size query: start over with a fresh size.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            return rc;
        // The second call reports the bytes actually written, which can be fewer than the buffer
        // holds.
        bytes.truncate(qsizetype(size));
        if (type)
            *type = valueType;
        if (data)
            *data = bytes;
        return ERROR_SUCCESS;
    }
}

namespace {
bool readTyped(HKEY hKey, const QString& name, std::initializer_list<DWORD> types, QByteArray* data)
{
    DWORD type = REG_NONE;
    QByteArray bytes;
    if (readValue(hKey, name, &type, &bytes) != ERROR_SUCCESS)
        return false;
    // A value of another type counts as absent and leaves *data untouched.
    if (std::find(types.begin(), types.end(), type) == types.end())
        return false;
    *data = bytes;
    return true;
}

template<typename Number>
bool readNumber(HKEY hKey, const QString& name, DWORD type, Number* value)
{
    QByteArray bytes;
    // The size must match the type exactly, 4 bytes for DWORD and 8 for ULONGLONG; any other size
    // fails and leaves *value untouched.
    if (!readTyped(hKey, name, {type}, &bytes) || bytes.size() != qsizetype(sizeof(Number)))
        return false;
    *value = qFromLittleEndian<Number>(bytes.constData());
    return true;
}

template<typename Number>
LONG writeNumber(HKEY hKey, const QString& name, DWORD type, Number value)
{
    // Stored little-endian, so the bytes read back the same on any host.
    const Number little = qToLittleEndian(value);
    return RegSetValueEx(hKey, name, 0, type, reinterpret_cast<const BYTE*>(&little), sizeof little);
}

LONG writeBytes(HKEY hKey, const QString& name, DWORD type, const QByteArray& bytes)
{
    return RegSetValueEx(hKey, name, 0, type, reinterpret_cast<const BYTE*>(bytes.constData()),
                         DWORD(bytes.size()));
}
} // namespace

bool readString(HKEY hKey, const QString& name, QString* value)
{
    QByteArray bytes;
    if (!readTyped(hKey, name, {REG_SZ, REG_EXPAND_SZ}, &bytes))
        return false;
    *value = orv::registry::text::decode(bytes);
    return true;
}

bool readDword(HKEY hKey, const QString& name, DWORD* value)
{
    return readNumber(hKey, name, REG_DWORD, value);
}

bool readQword(HKEY hKey, const QString& name, ULONGLONG* value)
{
    return readNumber(hKey, name, REG_QWORD, value);
}

bool readBinary(HKEY hKey, const QString& name, QByteArray* value)
{
    return readTyped(hKey, name, {REG_BINARY}, value);
}

bool readMultiString(HKEY hKey, const QString& name, QStringList* value)
{
    QByteArray bytes;
    if (!readTyped(hKey, name, {REG_MULTI_SZ}, &bytes))
        return false;
    *value = orv::registry::text::decodeList(bytes);
    return true;
}

LONG writeString(HKEY hKey, const QString& name, const QString& value, DWORD type)
{
    return writeBytes(hKey, name, type, orv::registry::text::encode(value));
}

LONG writeDword(HKEY hKey, const QString& name, DWORD value)
{
    return writeNumber(hKey, name, REG_DWORD, value);
}

LONG writeQword(HKEY hKey, const QString& name, ULONGLONG value)
{
    return writeNumber(hKey, name, REG_QWORD, value);
}

LONG writeBinary(HKEY hKey, const QString& name, const QByteArray& value)
{
    return writeBytes(hKey, name, REG_BINARY, value);
}

LONG writeMultiString(HKEY hKey, const QString& name, const QStringList& value)
{
    return writeBytes(hKey, name, REG_MULTI_SZ, orv::registry::text::encodeList(value));
}

} // namespace orv::registry::values
