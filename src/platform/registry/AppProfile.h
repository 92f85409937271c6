#pragma once

// The application framework's profile functions over the registry store.
//
//   CAppProfile profile(QStringLiteral("Orvella"));           // profile name
//   profile.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
//   -> sections live in HKEY_CURRENT_USER\Software\Fennick\Orvella\3.2\Orvella\<section>
//
//   GetProfileInt      REG_DWORD of 4 bytes, else the default
//   GetProfileString   REG_SZ cut at its first zero, else the default
//   GetProfileBinary   REG_BINARY: TRUE and the bytes, else FALSE and *data untouched
//   WriteProfileInt    REG_DWORD;  WriteProfileString: REG_SZ with its terminating zero;
//   WriteProfileBinary REG_BINARY; each creates the section's key and answers TRUE when written.
// A value of another type reads as missing. Before SetRegistryKey every read gives the default
// and every write FALSE. A section may hold "\" to name a deeper key.

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>

class CAppProfile
{
public:
    explicit CAppProfile(QString profileName = QString());

    void SetRegistryKey(const QString& registryKey);
    void SetProfileName(const QString& profileName);
    QString GetRegistryKey() const { return m_registryKey; }
    QString GetProfileName() const { return m_profileName; }

    // "Software\<registry key>\<profile name>", below HKEY_CURRENT_USER; empty before SetRegistryKey.
    QString GetAppKeyPath() const;
    // Open (created when missing) with read and write access; the caller closes them. Null on failure.
    HKEY GetAppRegistryKey() const;
    HKEY GetSectionKey(const QString& section) const;

    UINT GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    BOOL GetProfileBinary(const QString& section, const QString& entry, QByteArray* data) const;
    // Whether the store holds the entry, of whatever type.
    BOOL HasProfileValue(const QString& section, const QString& entry) const;

    BOOL WriteProfileInt(const QString& section, const QString& entry, int value) const;
    BOOL WriteProfileString(const QString& section, const QString& entry, const QString& value) const;
    BOOL WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data) const;

private:
    HKEY openSectionForReading(const QString& section) const;

    QString m_registryKey;
    QString m_profileName;
};
