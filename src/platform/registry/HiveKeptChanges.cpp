/*
 * Kept changes stand in for the file until a transaction takes them. Every read (value, key, the
 * has checks, the overlays) sees nothing while the changes are in the open transaction. During a
 * write, wrote() records each kept key's file id. settle() then either makes those ids lasting and
 * empties the list, or drops only those ids and keeps the changes.
 */
#include "HiveKeptChanges.h"

#include "RegistryHive.h"

#include <algorithm>

HiveKeptChanges::KeyId HiveKeptChanges::resolve(KeyId key) const
{
    // Ids of zero and above are already the file's. A kept id is looked up first in the open
    // transaction, then among committed ones, else it stays itself: an unwritten -3 resolves to
    // -3.
    if (key >= 0)
        return key;
    if (const auto writing = m_writing.constFind(key); writing != m_writing.constEnd())
        return *writing;
    return m_written.value(key, key);
}

const HiveKeptChanges::Change* HiveKeptChanges::value(KeyId key, const QString& folded) const
{
    if (!readsBack())
        return nullptr;
    // keepValue leaves at most one entry per value, so the first match is the only one.
    for (const Change& kept : m_changes) {
        if (kept.kind != Change::Kind::Key && kept.key == key && kept.folded == folded)
            return &kept;
    }
    return nullptr;
}

const HiveKeptChanges::Change* HiveKeptChanges::key(KeyId parent, const QString& folded) const
{
    if (!readsBack())
        return nullptr;
    for (const Change& kept : m_changes) {
        if (kept.kind == Change::Kind::Key && kept.parent == parent && kept.folded == folded)
            return &kept;
    }
    return nullptr;
}

bool HiveKeptChanges::hasKey(KeyId key) const
{
    return readsBack() && std::any_of(m_changes.cbegin(), m_changes.cend(), [key](const Change& kept) {
               return kept.kind == Change::Kind::Key && kept.key == key;
           });
}

bool HiveKeptChanges::hasValuesOf(KeyId key) const
{
    return readsBack() && std::any_of(m_changes.cbegin(), m_changes.cend(), [key](const Change& kept) {
               return kept.kind != Change::Kind::Key && kept.key == key;
           });
}

bool HiveKeptChanges::hasKeysUnder(KeyId key) const
{
    return readsBack() && std::any_of(m_changes.cbegin(), m_changes.cend(), [key](const Change& kept) {
               return kept.kind == Change::Kind::Key && kept.parent == key;
           });
}

void HiveKeptChanges::overlayValues(KeyId key, QList<RegistryValue>* values) const
{
    if (!readsBack())
        return;
    for (const Change& kept : m_changes) {
        if (kept.kind == Change::Kind::Key || kept.key != key)
            continue;
        const auto at = std::find_if(values->begin(), values->end(), [&](const RegistryValue& value) {
            return RegistryHive::fold(value.name) == kept.folded;
        });
        // A NoValue drops the value from the file's list; a Value replaces its type and data in
        // place, or is appended when the file lists none.
        if (kept.kind == Change::Kind::NoValue) {
            if (at != values->end())
                values->erase(at);
        } else if (at != values->end()) {
            at->type = kept.type;
            at->data = kept.data;
        } else {
            values->append({kept.name, kept.type, kept.data});
        }
    }
}

void HiveKeptChanges::overlayKeys(KeyId key, QStringList* names) const
{
    if (!hasKeysUnder(key))
        return;
    // Kept key names are appended to the file's names, then the sort puts each one where the file
    // would list it.
    for (const Change& kept : m_changes) {
        if (kept.kind == Change::Kind::Key && kept.parent == key)
            names->append(kept.name);
    }
    // In the file's order: its folded name's bytes.
    std::sort(names->begin(), names->end(), [](const QString& a, const QString& b) {
        return RegistryHive::fold(a).toUtf8() < RegistryHive::fold(b).toUtf8();
    });
}

void HiveKeptChanges::keepValue(Change::Kind kind, KeyId key, const QString& name, const QString& folded,
                                DWORD type, const QByteArray& data)
{
    // Dropping the earlier change keeps one entry per value, with the newest at the end of the
    // list.
    m_changes.removeIf([&](const Change& kept) {
        return kept.kind != Change::Kind::Key && kept.key == key && kept.folded == folded;
    });
    m_changes.append(Change{kind, key, 0, name, folded, type, data});
}

HiveKeptChanges::KeyId HiveKeptChanges::keepKey(KeyId parent, const QString& name)
{
    // Ids count down from -1 (-1, -2, ...), so they never meet the file's own ids.
    const KeyId key = m_nextKey--;
    m_changes.append(Change{Change::Kind::Key, key, parent, name, RegistryHive::fold(name), REG_NONE, QByteArray()});
    return key;
}

void HiveKeptChanges::settle(bool committed)
{
    if (committed) {
        for (auto written = m_writing.cbegin(); written != m_writing.cend(); ++written)
            m_written.insert(written.key(), written.value());
        m_changes.clear();
    }
    // Either way the transaction's ids are dropped; when it was not committed, m_changes stays and
    // reads see it again.
    m_writing.clear();
    m_inTransaction = false;
}

void HiveKeptChanges::drop()
{
    m_changes.clear();
    m_writing.clear();
    m_inTransaction = false;
}
