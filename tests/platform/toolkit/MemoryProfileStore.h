/*
 * Keeps binary and integer profile values in two separate in-memory hashes, so a test can read
 * back what the toolkit wrote without any registry behind it.
 */
#pragma once

#include "ProfileStore.h"

#include <QHash>

// A profile store in memory: the toolkit's state without a registry behind it.
class MemoryProfileStore : public toolkit::ProfileStore
{
public:
    QByteArray readBinary(const QString& section, const QString& entry) const override
    {
        // A missing key returns an empty array.
        return m_binary.value(key(section, entry));
    }
    bool writeBinary(const QString& section, const QString& entry, const QByteArray& data) override
    {
        m_binary.insert(key(section, entry), data);
        return true;
    }
    int readInt(const QString& section, const QString& entry, int defaultValue) const override
    {
        // A missing key returns defaultValue.
        return m_ints.value(key(section, entry), defaultValue);
    }
    bool writeInt(const QString& section, const QString& entry, int value) override
    {
        m_ints.insert(key(section, entry), value);
        return true;
    }

private:
    // Lower-cases both parts and joins them with a backslash, so ("CommandBarsv2", "Layout") and
    // ("commandbarsv2", "LAYOUT") share one slot.
    static QString key(const QString& section, const QString& entry) { return section.toLower() + u'\\' + entry.toLower(); }
    QHash<QString, QByteArray> m_binary;
    QHash<QString, int> m_ints;
};
