#pragma once

// The private-profile (INI file) functions under their Windows names and with their Windows
// behaviour: sections and keys compare case-insensitively, the first match wins, values are
// trimmed and lose one pair of surrounding quotes, missing values give the caller's default.
//
// Text that Windows hands back in a caller's buffer of `size` characters (terminator included)
// comes back in `*returned`; the function returns the count Windows returns, and `*returned`
// holds exactly that many characters. Lists (section names, key names, section entries) are
// zero-separated: every name is followed by QChar(0), so "a" and "b" come back as "a\0b\0"
// with the count 4. A list that does not fit is cut and the count is size - 2; a single value
// that does not fit is cut to size - 1 characters.
//
// A null QString (QString()) stands for a null pointer argument. File names may use "\" as
// separator; a name whose exact spelling does not exist is looked up case-insensitively.
// Files are read as UTF-8 (with or without byte-order mark), UTF-16 with byte-order mark, or
// Windows-1252; writes go through a temporary file renamed over the old one, in UTF-8 unless
// the file was UTF-16. Every function may be called from any thread.
//
// Files stay parsed between calls, as the system's own profile functions keep them; each call
// checks the file on disk first, so a change by another writer is seen at the next read.

#include <QString>

#include "platform/Win32Types.h"

// Null `section`: the names of all sections. Null `key`: the names of the keys of `section`
// (the default when the section has none). Otherwise the value of `key`.
DWORD GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                              QString* returned, DWORD size, const QString& fileName);

// The same without a size limit: the whole value or list.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& fileName);

// The value read as an integer: optional sign, decimal digits, or "0x" hex ("0o" octal, "0b"
// binary), up to the first other character; a missing or empty value gives `defaultValue`.
UINT GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& fileName);

// Writes `key`=`value` into `section`, creating the file and the section when needed. Null
// `value` deletes the key, null `key` deletes the section. Every other line is kept as it was.
// FALSE when the file cannot be read or written, or when a text holds a line break.
BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

// The "key=value" lines of a section as a zero-separated list (comments left out).
DWORD GetPrivateProfileSection(const QString& section, QString* returned, DWORD size, const QString& fileName);

// Replaces the lines of a section with `entries`, a zero-separated list of "key=value" lines
// ending at the first empty one. Null `entries` deletes the section.
BOOL WritePrivateProfileSection(const QString& section, const QString& entries, const QString& fileName);

// The names of all sections as a zero-separated list.
DWORD GetPrivateProfileSectionNames(QString* returned, DWORD size, const QString& fileName);

// A value as a "key=value" line must hold it for the reader to give it back whole: in double
// quotes when the reader would trim it or take a pair of quotes off it. Line breaks are the
// caller's to refuse.
QString ProfileValueKeptWhole(const QString& value);
