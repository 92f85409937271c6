#pragma once

// The two registry questions the add-on code asks of a class's keys.

#include "system/RegistryKey.h"

namespace addon_registry {

inline bool KeyExists(HKEY root, const QString& path)
{
    CRegistryKey key;
    return key.Open(root, path, KEY_READ);
}

// The key's default value; empty when the key cannot be opened or the value is missing.
inline QString DefaultValue(HKEY root, const QString& path)
{
    CRegistryKey key;
    if (!key.Open(root, path, KEY_READ))
        return {};
    return key.ReadString(QString(), QString());
}

} // namespace addon_registry
