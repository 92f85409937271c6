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

#include "HiveConnection.h"
#include "HiveHolds.h"
#include "HiveKeptChanges.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

    using Journal = HiveConnection::Journal;
    using Owner = HiveConnection::Owner;
    using ReadOnlyCheck = HiveConnection::ReadOnlyCheck;
    using Locator = HiveConnection::Locator;

    // locate names the file each time the hive is opened. readOnly, when given, is asked before
    // every change; a hive whose file cannot be written is read-only anyway.
    RegistryHive(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly = nullptr);
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    QString filePath() const { return m_connection.filePath(); }
    bool isWritable();
    // Opens the file now when it is not open (the check runs then).
    void ensureOpen() { m_connection.open(); }
    // As at the end of the process: changes still kept are dropped.
    void close();
    QList<orv::registry::store::Notice> takeNotices() { return m_connection.takeNotices(); }
    // Changes made between these two are one transaction of the file, after the changes kept
    // before; the end commits them when commit is set and rolls them back otherwise. The start
    // waits busyMs for another process's transaction. ERROR_SUCCESS when they were committed
    // (the end) or the transaction is open (the start).
    LONG beginTogether(int busyMs);
    LONG endTogether(bool commit);

    // Writes the changes kept so far in one transaction, waiting busyMs for another process's.
    // True when none is left.
    bool writePending(int busyMs);
    bool hasPending() const { return !m_kept.isEmpty(); }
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
    using Change = HiveKeptChanges::Change;

    bool open() { return m_connection.open(); }
    LONG writable() { return m_connection.writable(); }
    KeyId resolve(KeyId key) const { return m_kept.resolve(key); }
    LONG resultOf(int sqliteCode) const;
    // A failed statement of a change: its code is kept to tell why.
    LONG failedWith(int sqliteCode);
    LONG findChild(KeyId parent, const QString& name, KeyId* child);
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

    void noticeRefused();
    // Writes the kept changes into the open transaction; the keys made get their ids in the
    // file from it until it is committed.
    bool replayPending();
    void settlePending(bool committed);
    // The rows of a key's listing (sql binds the key as ?1, the index as ?2), each handed to
    // take: all of them, or with an index only the one at that place. A read that breaks off
    // holds the key.
    template <typename Take>
    LONG readListing(KeyId key, const char* sql, const DWORD* index, Take take);

    // A value or key whose read failed is held: nothing overwrites what could not be read.
    bool holdsTree(KeyId key);
    LONG refuse(KeyId key, const QString& name);

    HiveHolds m_holds; // before m_connection, which lets go of them when it closes
    HiveConnection m_connection;
    HiveKeptChanges m_kept;
    int m_failure = 0;             // SQLite's code of the last failed write
    bool m_unsavedNoticed = false; // told of the changes kept now (until all are written)
    bool m_refusalTold = false;    // told of a refusal in this run
};
