#pragma once

// Typed reads and writes over Registry.h, and the byte layout of text values: UTF-16LE with a
// terminating zero (REG_MULTI_SZ: each string with its zero, then one more zero).
//
//   readX  -> true when the value exists and has the type (REG_SZ also accepts REG_EXPAND_SZ;
//             REG_DWORD needs exactly 4 bytes); otherwise the output is left alone
//   writeX -> the result of RegSetValueEx
//   readValue -> any value whole, whatever its size and type

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv::registry::text {

QByteArray encode(const QString& text);
// Cut at the first zero character; an odd last byte is dropped.
QString decode(const QByteArray& data);
QByteArray encodeList(const QStringList& texts);
// Strings up to the first empty one.
QStringList decodeList(const QByteArray& data);

} // namespace orv::registry::text

namespace orv::registry::values {

LONG readValue(HKEY hKey, const QString& name, DWORD* type, QByteArray* data);

bool readString(HKEY hKey, const QString& name, QString* value);
bool readDword(HKEY hKey, const QString& name, DWORD* value);
bool readQword(HKEY hKey, const QString& name, ULONGLONG* value);
bool readBinary(HKEY hKey, const QString& name, QByteArray* value);
bool readMultiString(HKEY hKey, const QString& name, QStringList* value);

LONG writeString(HKEY hKey, const QString& name, const QString& value, DWORD type = REG_SZ);
LONG writeDword(HKEY hKey, const QString& name, DWORD value);
LONG writeQword(HKEY hKey, const QString& name, ULONGLONG value);
LONG writeBinary(HKEY hKey, const QString& name, const QByteArray& value);
LONG writeMultiString(HKEY hKey, const QString& name, const QStringList& value);

} // namespace orv::registry::values
