#pragma once

// What an open HKEY stands for: a key of one hive, or a key of the classes view that merges the
// user's and the machine's "Software\Classes" (the user's side wins where both have a name).

#include "platform/registry/RegistryHive.h"

class RegistryKeyHandle
{
public:
    RegistryKeyHandle() = default;
    static RegistryKeyHandle hiveKey(RegistryHive* hive, RegistryHive::KeyId key, REGSAM access);
    static RegistryKeyHandle classesKey(RegistryHive* user, RegistryHive* machine, const QStringList& path,
                                        REGSAM access);

    bool allows(REGSAM rights) const { return (m_access & rights) == rights; }

    LONG openSubKey(const QStringList& path, REGSAM access, RegistryKeyHandle* result) const;
    LONG createSubKey(const QStringList& path, REGSAM access, RegistryKeyHandle* result, bool* created) const;
    LONG deleteSubKey(const QStringList& path) const;
    LONG deleteTree(const QStringList& path) const;

    LONG value(const QString& name, RegistryValue* value) const;
    LONG setValue(const QString& name, DWORD type, const QByteArray& data) const;
    LONG deleteValue(const QString& name) const;

    LONG subKeyAt(DWORD index, QString* name) const;
    LONG valueAt(DWORD index, RegistryValue* value) const;
    LONG info(RegistryKeyInfo* info) const;

private:
    struct Side
    {
        RegistryHive* hive;
        RegistryHive::KeyId key;
    };

    QList<Side> sidesOf(const QStringList& classesPath) const;
    QList<Side> sides() const { return m_classesView ? sidesOf(m_classesPath) : QList<Side>{{m_hive, m_key}}; }
    LONG mergedSubKeyNames(QStringList* names) const;
    LONG mergedValues(QList<RegistryValue>* values) const;
    static bool wantsWrite(REGSAM access);

    RegistryHive* m_hive = nullptr;    // the key's hive; the user's hive in the classes view
    RegistryHive* m_machine = nullptr; // the classes view only
    RegistryHive::KeyId m_key = 0;
    bool m_classesView = false;
    QStringList m_classesPath; // below "Software\Classes"
    REGSAM m_access = 0;
};
