#pragma once

// The registry as the program's code calls it: hierarchical keys with typed values, kept in
// SQLite files, one per hive.
//
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/Orvella/registry/HKCU.db
//   HKEY_LOCAL_MACHINE  /var/lib/orvella/registry/HKLM.db; read-only unless the file can be
//                       written (and always read-only with ORVELLA_REGISTRY_HKLM_READONLY=1);
//                       writes to a read-only hive fail with ERROR_ACCESS_DENIED
//   HKEY_CLASSES_ROOT   merged view of both "Software\Classes" keys, the user's first
//   ORVELLA_REGISTRY_DIR=<folder> puts HKCU.db and HKLM.db in that folder instead.
//
// A hive file is checked when it is opened: a damaged one is set aside and what still reads is
// kept, a value whose read failed is never written over, the user's hive is private; start-up
// learns of it through RegistryStore.h.
//
// Every call is write-through: a change is committed when the call returns and another process
// sees it at its next read. Key and value names compare case-insensitively and keep their case;
// an empty value name is the key's unnamed default value. Sub-keys enumerate in name order,
// values in the order they were first written.
//
// Functions, arguments and results follow the Win32 calls of the same names; sizes are in bytes,
// name lengths in characters. Text values are stored as the caller gives them; the program writes
// UTF-16LE with a terminating zero (see RegistryValues.h). Results: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
// ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_KEY_DELETED, ERROR_REGISTRY_IO_FAILED.
// Safe to call from any thread.

#include "platform/Win32Types.h"

#include <QString>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyEx options and dispositions. Volatile keys are kept like the others.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results only the registry gives.
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016; // the store could not be read or written
inline constexpr LONG ERROR_KEY_DELETED = 1018;        // the handle's key was deleted

// Longest names, in characters.
inline constexpr DWORD REG_MAX_KEY_NAME = 255;
inline constexpr DWORD REG_MAX_VALUE_NAME = 16383;

LONG RegOpenKeyEx(HKEY hKey, const QString& subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegCreateKeyEx(HKEY hKey, const QString& subKey, DWORD reserved, const QString& className,
                    DWORD options, REGSAM samDesired, LPSECURITY_ATTRIBUTES securityAttributes,
                    PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY hKey);
LONG RegFlushKey(HKEY hKey);

// data null with cbData set: *cbData receives the size. Data larger than *cbData: ERROR_MORE_DATA
// and *cbData receives the size.
LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* cbData);
LONG RegSetValueEx(HKEY hKey, const QString& valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD cbData);
LONG RegDeleteValue(HKEY hKey, const QString& valueName);

// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY hKey, const QString& subKey);
// Deletes the key with everything below it; an empty sub-key empties hKey but keeps it.
LONG RegDeleteTree(HKEY hKey, const QString& subKey);

// *cchName: room in characters including the terminating zero; on success the name's length.
// A name that does not fit gives ERROR_MORE_DATA and leaves *cchName and *name unchanged.
// Past the last entry: ERROR_NO_MORE_ITEMS. Keys have no class: className receives "".
LONG RegEnumKeyEx(HKEY hKey, DWORD index, QString* name, DWORD* cchName, DWORD* reserved = nullptr,
                  QString* className = nullptr, DWORD* cchClass = nullptr, void* lastWriteTime = nullptr);
// Name as RegEnumKeyEx; data as RegQueryValueEx (*cbData receives the value's size).
LONG RegEnumValue(HKEY hKey, DWORD index, QString* name, DWORD* cchName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);

// Counts and longest lengths (names in characters without the zero, data in bytes).
LONG RegQueryInfoKey(HKEY hKey, QString* className, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* cbSecurityDescriptor, void* lastWriteTime);
