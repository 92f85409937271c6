#pragma once

// The tabs the registry store holds for the next resume, as the program writes them: the session
// the last close left (section "MainFrame") and each copy's own tabs (its key below
// "MainFrame\Copies"), running or left by a crash. Header-only: the test links orv_registry.

#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>

namespace orvtest {

inline CAppProfile programProfile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

// The ids of the copies' keys.
inline QStringList storedCopies()
{
    QStringList ids;
    HKEY key = nullptr;
    const QString path = programProfile().GetAppKeyPath() + QStringLiteral("\\MainFrame\\Copies");
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ids;
    for (DWORD index = 0;; ++index) {
        QString name;
        DWORD length = REG_MAX_KEY_NAME + 1;
        if (RegEnumKeyEx(key, index, &name, &length) != ERROR_SUCCESS)
            break;
        ids << name;
    }
    RegCloseKey(key);
    return ids;
}

// "LastVisited" of the session the last close left.
inline QString storedSession()
{
    return programProfile().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), QString());
}

// "LastVisited" of one copy.
inline QString storedCopyTabs(const QString& id)
{
    return programProfile().GetProfileString(QStringLiteral("MainFrame\\Copies\\") + id, QStringLiteral("LastVisited"),
                                             QString());
}

// Every copy's "LastVisited", one after the other.
inline QString copiesTabs()
{
    QString all;
    for (const QString& id : storedCopies())
        all += storedCopyTabs(id);
    return all;
}

// Every "LastVisited" of the store, one after the other: what the next resume would open.
inline QString allStoredTabs()
{
    return storedSession() + copiesTabs();
}

} // namespace orvtest
