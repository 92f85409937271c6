#pragma once

// The file of one hive and the SQLite connection to it. The file is opened where the locator
// names it, each time it is opened, and checked then: a damaged one is set aside (see
// RegistryStore.h), one that cannot be written is opened read-only, or read from a private copy
// when even that fails. What happened to the file is kept for start-up to tell the user.

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include "HiveSql.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

class HiveHolds;

class HiveConnection
{
public:
    enum class Journal { WriteAheadLog, Rollback };
    // The user's hive is private and says when it cannot be written; the machine's is read by
    // every user and is read-only to most.
    enum class Owner { User, Machine };
    using ReadOnlyCheck = bool (*)();
    using Locator = QString (*)();

    // Reads, and changes made together, wait this long for another process's transaction.
    static constexpr int BusyTimeoutMs = 15000;
    // A single change waits this long for a store another process holds, then it is kept: the
    // window's thread never waits long. While changes are kept, a change does not wait at all.
    static constexpr int BriefWaitMs = 1000;

    // readOnly, when given, is asked before every change. What could not be read of the file
    // goes into holds, which are let go when it is closed.
    HiveConnection(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly, HiveHolds& holds);
    ~HiveConnection();
    HiveConnection(const HiveConnection&) = delete;
    HiveConnection& operator=(const HiveConnection&) = delete;

    // Opens the file when it is not open, or again when another process set it aside or replaced
    // it; true when it is open.
    bool open();
    // What was held and told of the file starts again at the next open.
    void close();
    // ERROR_SUCCESS when a change can go to the file: it opens, can be written and has its schema.
    LONG writable();

    QString filePath() const { return m_filePath; }
    Owner owner() const { return m_owner; }
    sqlite3* db() const { return m_db; }
    // A statement of the open file, prepared once and kept for the next use.
    orv::registry::sql::Statement prepare(const char* sql)
    {
        return orv::registry::sql::Statement(m_statements, m_db, sql);
    }
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // Starts a transaction that takes the file's write lock at once, waiting busyMs for another
    // process's; SQLite's code.
    int beginWrite(int busyMs);
    bool isReadOnly() const { return m_fileReadOnly; }
    bool hasSchema() const { return m_hasSchema; }
    // Between the start and the end of changes made together: the file of their transaction is
    // the one they go to, even when another process replaced it meanwhile.
    bool together() const { return m_together; }
    void setTogether(bool together) { m_together = together; }

    // What the system says of a failure, as the user is told it.
    QString reasonOf(int sqliteCode) const;
    void notice(orv::registry::store::Notice::Kind kind, const QString& reason);
    QList<orv::registry::store::Notice> takeNotices();
    // True once for each file opened: a failed write is logged once.
    bool firstWriteFailure();

private:
    enum class Opened { Yes, No, SetAside };

    Opened openFile();
    bool openConnection(int flags, const QByteArray& name);
    void closeConnection();
    // A private copy of the file and its log in the temporary folder, to read from.
    bool makeReadCopy();
    bool stillTheOpenFile() const;
    bool setAside(QString* asidePath, int* recovered, QString* error);
    bool createSchema(int* sqliteCode = nullptr);
    bool schemaExists();
    bool forcedReadOnly() const { return m_readOnly && m_readOnly(); }
    void noticeNotWritable(const QString& reason);

    Locator m_locate;
    Owner m_owner;
    Journal m_journal;
    ReadOnlyCheck m_readOnly;
    HiveHolds& m_holds;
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
    bool m_together = false;
    QList<orv::registry::store::Notice> m_notices;
};
