#pragma once

// A registry key held open between calls: open or create it under a root the caller names, read
// text and numbers, write numbers, and walk its sub-keys and value names by index. Each
// operation keeps the registry's result code in the last error where callers branch on it.
// There is no default root: a null root fails like any other bad handle.

#include "platform/registry/Registry.h"

#include <QString>

class CRegistryKey
{
public:
    CRegistryKey() = default;
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Closes an open key and keeps the path as given; the root is not kept.
    BOOL SetKey(HKEY root, QString path);
    BOOL Open(HKEY root, QString path, REGSAM access);
    BOOL Create(HKEY root, QString path, QString className, DWORD options, REGSAM access,
                LPSECURITY_ATTRIBUTES securityAttributes, DWORD* disposition);
    // TRUE when the last error is 0 afterwards.
    BOOL Close();

    BOOL ValueExists(QString name);
    // The value's text up to its first zero; the default when it is missing, empty or unreadable.
    QString ReadString(QString name, QString defaultText);
    // The value's 4 bytes; the default when it cannot be read into 4 bytes.
    DWORD ReadDword(QString name, DWORD defaultValue);
    BOOL WriteDword(QString name, DWORD value);
    // Bytes read into the buffer, 0 on any failure (including a value larger than the buffer).
    DWORD ReadBinary(QString name, BYTE* buffer, DWORD size);

    // The name at index, which then moves on; empty at the end or on failure, index unchanged.
    QString EnumSubKey(DWORD& index);
    BOOL GetNextSubKey(DWORD& index, QString& name);
    QString EnumValueName(DWORD& index);
    BOOL GetNextValueName(DWORD& index, QString& name);

    QString GetPath() const { return m_strPath; }
    HKEY GetKey() const { return m_hKey; }
    LONG GetLastError() const { return m_lLastError; }

private:
    void closeKey();

    QString m_strPath;
    HKEY m_hKey = nullptr;
    LONG m_lLastError = ERROR_SUCCESS;
};
