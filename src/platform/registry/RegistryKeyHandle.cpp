/*
 * Carries out each operation on an open key against one or two RegistryHive objects. A plain
 * handle holds a hive and a key id and passes calls straight through. A classes-view handle holds
 * the user's and the machine's hives and a path below Software\Classes, which sidesOf looks up
 * again in both hives on every call. Reads and deletes try the user's side first; writes go to the
 * first side found; listings merge both sides by folded name.
 */
#include "RegistryKeyHandle.h"

#include <QSet>

#include <algorithm>

namespace {

// The path from a hive's root to its classes key, put in front of every classes-view path before a
// lookup.
const QStringList& classesPrefix()
{
    static const QStringList prefix{QStringLiteral("Software"), QStringLiteral("Classes")};
    return prefix;
}

// Standard access rights that wantsWrite counts as asking to change the key.
constexpr REGSAM Delete = 0x10000;
constexpr REGSAM WriteDac = 0x40000;
constexpr REGSAM WriteOwner = 0x80000;

} // namespace

RegistryKeyHandle RegistryKeyHandle::hiveKey(RegistryHive* hive, RegistryHive::KeyId key, REGSAM access)
{
    RegistryKeyHandle handle;
    handle.m_hive = hive;
    handle.m_key = key;
    handle.m_access = access;
    return handle;
}

RegistryKeyHandle RegistryKeyHandle::classesKey(RegistryHive* user, RegistryHive* machine,
                                                const QStringList& path, REGSAM access)
{
    RegistryKeyHandle handle;
    handle.m_hive = user;
    handle.m_machine = machine;
    handle.m_classesView = true;
    handle.m_classesPath = path;
    handle.m_access = access;
    return handle;
}

// A read-only hive still opens for reading: openSubKey checks isWritable only when one of these
// rights is asked for.
bool RegistryKeyHandle::wantsWrite(REGSAM access)
{
    return access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | Delete | WriteDac | WriteOwner);
}

// User's hive first, then the machine's, so first() is the user's side whenever the user's hive
// has the key. For the path {"txtfile"}, each hive is searched from its root for
// Software\Classes\txtfile.
QList<RegistryKeyHandle::Side> RegistryKeyHandle::sidesOf(const QStringList& classesPath) const
{
    QList<Side> found;
    for (RegistryHive* hive : {m_hive, m_machine}) {
        RegistryHive::KeyId key = 0;
        if (hive->findKey(RegistryHive::RootKey, classesPrefix() + classesPath, &key) == ERROR_SUCCESS)
            found.append({hive, key});
    }
    return found;
}

LONG RegistryKeyHandle::openSubKey(const QStringList& path, REGSAM access, RegistryKeyHandle* result) const
{
    // No key id is stored here: the child handle carries only the longer path, and the write check
    // uses the hive of the side found first.
    if (m_classesView) {
        const QStringList full = m_classesPath + path;
        const QList<Side> found = sidesOf(full);
        if (found.isEmpty())
            return ERROR_FILE_NOT_FOUND;
        if (wantsWrite(access) && !found.first().hive->isWritable())
            return ERROR_ACCESS_DENIED;
        *result = classesKey(m_hive, m_machine, full, access);
        return ERROR_SUCCESS;
    }
    RegistryHive::KeyId key = 0;
    if (const LONG found = m_hive->findKey(m_key, path, &key); found != ERROR_SUCCESS)
        return found;
    if (wantsWrite(access) && !m_hive->isWritable())
        return ERROR_ACCESS_DENIED;
    *result = hiveKey(m_hive, key, access);
    return ERROR_SUCCESS;
}

LONG RegistryKeyHandle::createSubKey(const QStringList& path, REGSAM access, RegistryKeyHandle* result,
                                     bool* created) const
{
    *created = false;
    const LONG opened = openSubKey(path, access, result);
    // Any result other than not-found ends here. That includes success with *created still false,
    // and access or read errors.
    if (opened != ERROR_FILE_NOT_FOUND)
        return opened;
    // Creating needs KEY_CREATE_SUB_KEY on this handle, not in the access asked for the new key.
    if (!allows(KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    if (m_classesView) {
        // New class keys go to the user's side when the parent is there, else to the machine's.
        const QStringList full = m_classesPath + path;
        RegistryHive* target = m_machine;
        RegistryHive::KeyId parent = 0;
        // Example: when the parent path {"x"} exists only in the machine hive, this lookup fails
        // and the new key goes into the machine hive.
        if (m_hive->findKey(RegistryHive::RootKey, classesPrefix() + m_classesPath, &parent) == ERROR_SUCCESS)
            target = m_hive;
        RegistryHive::KeyId key = 0;
        const LONG made = target->createKey(RegistryHive::RootKey, classesPrefix() + full, &key, created);
        if (made == ERROR_SUCCESS)
            *result = classesKey(m_hive, m_machine, full, access);
        return made;
    }
    RegistryHive::KeyId key = 0;
    const LONG made = m_hive->createKey(m_key, path, &key, created);
    if (made == ERROR_SUCCESS)
        *result = hiveKey(m_hive, key, access);
    return made;
}

LONG RegistryKeyHandle::deleteSubKey(const QStringList& path) const
{
    if (!m_classesView)
        return m_hive->deleteKey(m_key, path);
    const QList<Side> found = sidesOf(m_classesPath + path);
    if (found.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    // Deletes on the first side only, the user's key when it exists. The same key on the machine's
    // side stays and shows through.
    return found.first().hive->deleteKey(found.first().key, {});
}

LONG RegistryKeyHandle::deleteTree(const QStringList& path) const
{
    if (!m_classesView) {
        RegistryHive::KeyId key = 0;
        if (const LONG found = m_hive->findKey(m_key, path, &key); found != ERROR_SUCCESS)
            return found;
        // An empty path names this handle's own key; keepKey keeps it so the handle stays usable
        // while its contents go.
        return m_hive->deleteTree(key, path.isEmpty());
    }
    const QList<Side> found = sidesOf(m_classesPath + path);
    if (found.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    // Every side is tried; the result is the first failure, or ERROR_SUCCESS when all succeed.
    LONG result = ERROR_SUCCESS;
    for (const Side& side : found) {
        const LONG deleted = side.hive->deleteTree(side.key, path.isEmpty());
        if (result == ERROR_SUCCESS)
            result = deleted;
    }
    return result;
}

LONG RegistryKeyHandle::value(const QString& name, RegistryValue* value) const
{
    // Stops at the first side that gives any answer other than not-found, so a read error on the
    // user's side is returned without trying the machine's.
    for (const Side& side : sides()) {
        const LONG found = side.hive->value(side.key, name, value);
        if (found != ERROR_FILE_NOT_FOUND)
            return found;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegistryKeyHandle::setValue(const QString& name, DWORD type, const QByteArray& data) const
{
    const QList<Side> found = sides();
    if (found.isEmpty())
        return ERROR_KEY_DELETED;
    return found.first().hive->setValue(found.first().key, name, type, data);
}

LONG RegistryKeyHandle::deleteValue(const QString& name) const
{
    for (const Side& side : sides()) {
        const LONG deleted = side.hive->deleteValue(side.key, name);
        if (deleted != ERROR_FILE_NOT_FOUND)
            return deleted;
    }
    return ERROR_FILE_NOT_FOUND;
}

// The user's side comes first, so where both sides have a name the user's spelling is kept, and
// the result is then sorted by fold. Example: user {"Foo"} and machine {"foo","Bar"} give
// {"Bar","Foo"}. A listing error on either side fails the call.
LONG RegistryKeyHandle::mergedSubKeyNames(QStringList* names) const
{
    names->clear();
    QSet<QString> seen;
    for (const Side& side : sidesOf(m_classesPath)) {
        QStringList sideNames;
        if (const LONG listed = side.hive->subKeyNames(side.key, &sideNames); listed != ERROR_SUCCESS)
            return listed;
        for (const QString& name : std::as_const(sideNames)) {
            if (!seen.contains(RegistryHive::fold(name))) {
                seen.insert(RegistryHive::fold(name));
                names->append(name);
            }
        }
    }
    std::sort(names->begin(), names->end(), [](const QString& a, const QString& b) {
        return RegistryHive::fold(a) < RegistryHive::fold(b);
    });
    return ERROR_SUCCESS;
}

// Same merge as mergedSubKeyNames, but not sorted: values keep the order the sides listed them in.
LONG RegistryKeyHandle::mergedValues(QList<RegistryValue>* values) const
{
    values->clear();
    QSet<QString> seen;
    for (const Side& side : sidesOf(m_classesPath)) {
        QList<RegistryValue> sideValues;
        if (const LONG listed = side.hive->values(side.key, &sideValues); listed != ERROR_SUCCESS)
            return listed;
        for (const RegistryValue& value : std::as_const(sideValues)) {
            if (!seen.contains(RegistryHive::fold(value.name))) {
                seen.insert(RegistryHive::fold(value.name));
                values->append(value);
            }
        }
    }
    return ERROR_SUCCESS;
}

LONG RegistryKeyHandle::subKeyAt(DWORD index, QString* name) const
{
    if (!m_classesView)
        return m_hive->subKeyAt(m_key, index, name);
    // The merged list is rebuilt on each call, so an index walk sees changes made between calls.
    QStringList names;
    if (const LONG listed = mergedSubKeyNames(&names); listed != ERROR_SUCCESS)
        return listed;
    if (index >= DWORD(names.size()))
        return ERROR_NO_MORE_ITEMS;
    *name = names.at(qsizetype(index));
    return ERROR_SUCCESS;
}

LONG RegistryKeyHandle::valueAt(DWORD index, RegistryValue* value) const
{
    if (!m_classesView)
        return m_hive->valueAt(m_key, index, value);
    QList<RegistryValue> values;
    if (const LONG listed = mergedValues(&values); listed != ERROR_SUCCESS)
        return listed;
    if (index >= DWORD(values.size()))
        return ERROR_NO_MORE_ITEMS;
    *value = values.at(qsizetype(index));
    return ERROR_SUCCESS;
}

LONG RegistryKeyHandle::info(RegistryKeyInfo* info) const
{
    if (!m_classesView)
        return m_hive->info(m_key, info);
    *info = {};
    QStringList names;
    if (const LONG listed = mergedSubKeyNames(&names); listed != ERROR_SUCCESS)
        return listed;
    // Name lengths are QString sizes (UTF-16 units); value lengths are byte counts.
    info->subKeys = DWORD(names.size());
    for (const QString& name : std::as_const(names))
        info->maxSubKeyLen = std::max(info->maxSubKeyLen, DWORD(name.size()));
    QList<RegistryValue> values;
    if (const LONG listed = mergedValues(&values); listed != ERROR_SUCCESS)
        return listed;
    info->values = DWORD(values.size());
    for (const RegistryValue& value : std::as_const(values)) {
        info->maxValueNameLen = std::max(info->maxValueNameLen, DWORD(value.name.size()));
        info->maxValueLen = std::max(info->maxValueLen, DWORD(value.data.size()));
    }
    return ERROR_SUCCESS;
}
