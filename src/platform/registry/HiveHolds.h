#pragma once

// What of a hive's file could not be read. What is stored there is not known, so nothing is
// written over it; held until the file is closed.

#include <QPair>
#include <QSet>
#include <QString>

class HiveHolds
{
public:
    using KeyId = qint64;

    // An existing store that could not be opened or read at all.
    void holdAll() { m_all = true; }
    bool holdsAll() const { return m_all; }
    // Part of the key's contents could not be read.
    void holdKey(KeyId key) { m_keys.insert(key); }
    // The lookup of this sub-key (by its folded name) failed.
    void holdChild(KeyId parent, const QString& folded) { m_children.insert({parent, folded}); }
    // The read of this value failed; released when it reads again.
    void holdValue(KeyId key, const QString& folded) { m_values.insert({key, folded}); }
    void releaseValue(KeyId key, const QString& folded) { m_values.remove({key, folded}); }
    // A key found below a held key, or under a name whose lookup failed before, is held too.
    void holdKeyBelow(KeyId parent, const QString& folded, KeyId child);

    // Whether a change to this value of the key may not be written.
    bool holds(KeyId key, const QString& folded) const;
    // Whether anything short of the whole store is held.
    bool holdsPart() const { return !m_keys.isEmpty() || !m_children.isEmpty() || !m_values.isEmpty(); }
    // Whether something in one of these keys is held.
    bool holdsAnyOf(const QSet<KeyId>& keys) const;

    void clear();

private:
    using Item = QPair<KeyId, QString>; // a key and a folded name in it

    bool m_all = false;
    QSet<KeyId> m_keys;
    QSet<Item> m_children;
    QSet<Item> m_values;
};
