/*
 * Answers and widens the hive's holds. A key found under a held key, or under a sub-key name whose
 * lookup failed, is held too. Checks look through the held keys, sub-key names and values; clear()
 * empties them all.
 */
#include "HiveHolds.h"

void HiveHolds::holdKeyBelow(KeyId parent, const QString& folded, KeyId child)
{
    // What the caller read of it may not be what is stored.
    if (m_keys.contains(parent) || m_children.contains({parent, folded}))
        m_keys.insert(child);
}

bool HiveHolds::holds(KeyId key, const QString& folded) const
{
    // A store held whole holds every value, whatever the sets contain.
    return m_all || m_keys.contains(key) || m_values.contains({key, folded});
}

bool HiveHolds::holdsAnyOf(const QSet<KeyId>& keys) const
{
    for (const Item& item : std::as_const(m_children)) {
        if (keys.contains(item.first))
            return true;
    }
    for (const Item& item : std::as_const(m_values)) {
        if (keys.contains(item.first))
            return true;
    }
    for (KeyId held : std::as_const(m_keys)) {
        if (keys.contains(held))
            return true;
    }
    return false;
}

void HiveHolds::clear()
{
    m_all = false;
    m_keys.clear();
    m_children.clear();
    m_values.clear();
}
