#pragma once

// The changes a hive's file refused for now (the disk is full, an I/O error, another process
// holds the store), kept in memory in the order they were made, one per value, until the file
// takes them; reads see them meanwhile. A key made then has an id of its own (below zero) until
// it is written, and resolve() follows it into the file.

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct RegistryValue;

class HiveKeptChanges
{
public:
    using KeyId = qint64;

    struct Change
    {
        enum class Kind { Key, Value, NoValue };
        Kind kind = Kind::Value;
        KeyId key = 0;    // Key: the new key's own id; else the value's key
        KeyId parent = 0; // Key
        QString name;
        QString folded;
        DWORD type = REG_NONE;
        QByteArray data;
    };

    bool isEmpty() const { return m_changes.isEmpty(); }
    // In the order they were made.
    const QList<Change>& changes() const { return m_changes; }

    // A kept key's id in the file once it is written (0 when it is gone); any other id as it is.
    KeyId resolve(KeyId key) const;

    // What reads see of them: nothing while they are written into the open transaction, which
    // holds them then.
    const Change* value(KeyId key, const QString& folded) const;
    const Change* key(KeyId parent, const QString& folded) const;
    bool hasKey(KeyId key) const;
    bool hasValuesOf(KeyId key) const;
    bool hasKeysUnder(KeyId key) const;
    // The key's values or sub-key names as the file lists them, with the kept changes made to
    // them (names in the file's order).
    void overlayValues(KeyId key, QList<RegistryValue>* values) const;
    void overlayKeys(KeyId key, QStringList* names) const;

    // The last change of a value is the one kept.
    void keepValue(Change::Kind kind, KeyId key, const QString& name, const QString& folded, DWORD type,
                   const QByteArray& data);
    // The new key's own id.
    KeyId keepKey(KeyId parent, const QString& name);

    // Writing them into a transaction: the keys made get their ids in the file, which resolve()
    // gives from then on, and become theirs for good when it is committed.
    void startWriting() { m_writing.clear(); }
    void wrote(KeyId keptKey, KeyId fileKey) { m_writing.insert(keptKey, fileKey); }
    void markInTransaction() { m_inTransaction = true; }
    // The transaction ended: committed, they are written and no longer kept.
    void settle(bool committed);
    // As at the end of the process. The ids of the keys written stay known: handles hold them.
    void drop();

private:
    bool readsBack() const { return !m_changes.isEmpty() && !m_inTransaction; }

    QList<Change> m_changes;
    QHash<KeyId, KeyId> m_written; // a kept key's own id -> its id in the file, 0 when gone
    QHash<KeyId, KeyId> m_writing; // the same, in the transaction that writes them
    KeyId m_nextKey = -1;
    bool m_inTransaction = false; // written into the open transaction
};
