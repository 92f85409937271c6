#pragma once

// One hive of the registry store: a SQLite file holding a tree of keys with typed values.
// Each call is its own transaction, so changes are on disk when it returns and other processes
// that share the file see them at their next read. The file is checked when it is opened; see
// RegistryStore.h for what happens to a damaged or unwritable one.
//
// A change the file refuses for a while (the disk is full, an I/O error, another process holds
// the store past a short wait) is kept in memory, in order, and written before the next change
// or by writePending(); reads see it meanwhile. A key made then has an id of its own (below
// zero) until it is written, and its handles follow it into the file. Changes made together
// (beginTogether) are never kept: they are committed with their transaction or not at all.

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include "HiveSql.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>


struct RegistryValue
{
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

struct RegistryKeyInfo
{
    DWORD subKeys = 0;
    DWORD maxSubKeyLen = 0;
    DWORD values = 0;
    DWORD maxValueNameLen = 0;
    DWORD maxValueLen = 0;
};

class RegistryHive
{
public:
    using KeyId = qint64;
    static constexpr KeyId RootKey = 1;

    enum class Journal { WriteAheadLog, Rollback };
    // The user's hive is private and says when it cannot be written; the machine's is read by
    // every user and is read-only to most.
    enum class Owner { User, Machine };
    using ReadOnlyCheck = bool (*)();
    using Locator = QString (*)();

    // locate names the file each time the hive is opened. readOnly, when given, is asked before
    // every change; a hive whose file cannot be written is read-only anyway.
    RegistryHive(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly = nullptr);
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    QString filePath() const { return m_filePath; }
    bool isWritable();
    // Opens the file now when it is not open (the check runs then).
    void ensureOpen() { open(); }
    // As at the end of the process: changes still kept are dropped.
    void close();
    QList<orv::registry::store::Notice> takeNotices();
    // Changes made between these two are one transaction of the file, after the changes kept
    // before; the end commits them when commit is set and rolls them back otherwise. The start
    // waits busyMs for another process's transaction. ERROR_SUCCESS when they were committed
    // (the end) or the transaction is open (the start).
    LONG beginTogether(int busyMs);
    LONG endTogether(bool commit);

    // Writes the changes kept so far in one transaction, waiting busyMs for another process's.
    // True when none is left.
    bool writePending(int busyMs);
    bool hasPending() const { return !m_pending.isEmpty(); }
    // The last write failed because another process held the store.
    bool wasHeld() const;
    // The end: what is still kept is lost; the user hears of it unless told already.
    void noticeUnsaved();

    // Name comparison key: names match when their folds are equal.
    static QString fold(const QString& name);
    static QStringList splitPath(const QString& path);

    LONG findKey(KeyId parent, const QStringList& path, KeyId* key);
    LONG createKey(KeyId parent, const QStringList& path, KeyId* key, bool* created);
    bool keyExists(KeyId key);
    LONG deleteKey(KeyId parent, const QStringList& path);
    LONG deleteTree(KeyId key, bool keepKey);

    LONG subKeyAt(KeyId key, DWORD index, QString* name);
    LONG subKeyNames(KeyId key, QStringList* names);

    LONG value(KeyId key, const QString& name, RegistryValue* value);
    LONG valueAt(KeyId key, DWORD index, RegistryValue* value);
    LONG values(KeyId key, QList<RegistryValue>* values);
    LONG setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data);
    LONG deleteValue(KeyId key, const QString& name);

    LONG info(KeyId key, RegistryKeyInfo* info);

private:
    enum class Opened { Yes, No, SetAside };
    using Item = QPair<KeyId, QString>; // a key and a folded name in it

    // A change kept until the file takes it.
    struct PendingChange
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

    bool open();
    void closeFile();
    Opened openFile();
    bool openConnection(int flags, const QByteArray& name);
    // A private copy of the file and its log in the temporary folder, to read from.
    bool makeReadCopy();
    bool stillTheOpenFile() const;
    bool setAside(QString* asidePath, int* recovered, QString* error);
    bool createSchema(int* sqliteCode = nullptr);
    bool schemaExists();
    LONG writable();
    LONG resultOf(int sqliteCode) const;
    // A failed statement of a change: its code is kept to tell why.
    LONG failedWith(int sqliteCode);
    LONG findChild(KeyId parent, const QString& name, KeyId* child);
    void notice(orv::registry::store::Notice::Kind kind, const QString& reason);
    void noticeNotWritable(const QString& reason);
    QString reasonOf(int sqliteCode) const;
    LONG reportWrite(LONG result);
    // One change in its own transaction, once the hive can be written and allowed() answers
    // ERROR_SUCCESS; committed when body() answers ERROR_SUCCESS, rolled back otherwise. When
    // the file refuses it for a while, keep() keeps it instead and the change succeeds.
    template <typename Allowed, typename Body, typename Keep>
    LONG change(Allowed allowed, Body body, Keep keep);
    template <typename Allowed, typename Body>
    LONG change(Allowed allowed, Body body);

    // The rows of one change.
    LONG insertKey(KeyId parent, const QString& name, KeyId* child);
    LONG writeValueRow(KeyId key, const QString& name, const QString& folded, DWORD type, const QByteArray& data);
    LONG removeValueRow(KeyId key, const QString& folded);

    // Kept changes.
    KeyId resolve(KeyId key) const;
    bool keeps() const { return !m_pending.isEmpty() && !m_pendingInTransaction; }
    const PendingChange* keptValue(KeyId key, const QString& folded) const;
    const PendingChange* keptKey(KeyId parent, const QString& folded) const;
    bool keepsValuesOf(KeyId key) const;
    bool keepsKeysUnder(KeyId key) const;
    void keepValue(PendingChange::Kind kind, KeyId key, const QString& name, const QString& folded, DWORD type,
                   const QByteArray& data);
    KeyId keepKey(KeyId parent, const QString& name);
    void noticeRefused();
    // Writes the kept changes into the open transaction; the keys made get their ids in
    // m_writing until it is committed.
    bool replayPending();
    void settlePending(bool committed);
    void overlayValues(KeyId key, QList<RegistryValue>* values) const;
    void overlayKeys(KeyId key, QStringList* names) const;
    // The rows of a key's listing (sql binds the key as ?1, the index as ?2), each handed to
    // take: all of them, or with an index only the one at that place. A read that breaks off
    // holds the key.
    template <typename Take>
    LONG readListing(KeyId key, const char* sql, const DWORD* index, Take take);

    // A value or key whose read failed is held: nothing overwrites what could not be read.
    bool holds(KeyId key, const QString& folded) const;
    bool holdsTree(KeyId key);
    LONG refuse(KeyId key, const QString& name);
    void holdKeyBelow(KeyId parent, const QString& folded, KeyId child);

    Locator m_locate;
    Owner m_owner;
    Journal m_journal;
    ReadOnlyCheck m_readOnly;
    QString m_filePath;
    sqlite3* m_db = nullptr;
    QString m_readCopy; // the copy m_db reads, when it reads one
    orv::registry::sql::StatementCache m_statements; // of m_db
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_fileReadOnly = false;
    bool m_hasSchema = false;
    bool m_notWritableNoticed = false;
    bool m_writeFailureLogged = false;
    bool m_together = false; // between beginTogether and endTogether
    QList<orv::registry::store::Notice> m_notices;

    QList<PendingChange> m_pending; // in the order they were made, one per value
    QHash<KeyId, KeyId> m_written;  // a kept key's own id -> its id in the file, 0 when gone
    QHash<KeyId, KeyId> m_writing;  // the same, in the transaction that writes them
    KeyId m_nextKeptKey = -1;
    bool m_pendingInTransaction = false; // written into the open transaction
    int m_failure = 0;                   // SQLite's code of the last failed write
    bool m_unsavedNoticed = false;       // told of the changes kept now (until all are written)
    bool m_refusalTold = false;          // told of a refusal in this run

    bool m_holdAll = false;     // an existing store that could not be opened or read at all
    QSet<KeyId> m_heldKeys;     // part of the key's contents could not be read
    QSet<Item> m_heldChildren;  // the lookup of this sub-key failed
    QSet<Item> m_heldValues;    // the read of this value failed
};
