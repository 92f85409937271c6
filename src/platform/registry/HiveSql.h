#pragma once

// The hive file's schema and the small SQLite wrappers the hive and its salvage share.

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <vector>

namespace orv::registry::sql {

inline constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, '', '');";

// The prepared statements of one connection, kept for the next use: preparing costs more than
// most single reads. Keyed by the address of the statement's text, a string literal. Cleared
// before the connection closes, while none of its statements is in use.
class StatementCache
{
public:
    StatementCache() = default;
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    void clear()
    {
        for (const Entry& entry : m_entries)
            sqlite3_finalize(entry.stmt);
        m_entries.clear();
    }

private:
    friend class Statement;
    struct Entry
    {
        sqlite3* db;
        const char* sql;
        sqlite3_stmt* stmt;
        bool inUse;
    };
    std::vector<Entry> m_entries;
};

// One prepared statement for the length of its scope: finalized with it, or, when it came from
// a cache, reset (which ends its read) and handed back.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    Statement(StatementCache& cache, sqlite3* db, const char* sql)
    {
        for (size_t i = 0; i < cache.m_entries.size(); ++i) {
            StatementCache::Entry& entry = cache.m_entries[i];
            if (entry.sql == sql && entry.db == db && !entry.inUse) {
                entry.inUse = true;
                m_stmt = entry.stmt;
                m_cache = &cache;
                m_entry = i;
                return;
            }
        }
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (m_rc == SQLITE_OK) {
            m_cache = &cache;
            m_entry = cache.m_entries.size();
            cache.m_entries.push_back({db, sql, m_stmt, true});
        }
    }
    ~Statement()
    {
        if (!m_cache) {
            sqlite3_finalize(m_stmt);
            return;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_cache->m_entries[m_entry].inUse = false;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_rc == SQLITE_OK; }

    void bind(int index, qint64 number) { sqlite3_bind_int64(m_stmt, index, number); }
    void bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const QByteArray& data)
    {
        if (data.isEmpty())
            sqlite3_bind_zeroblob(m_stmt, index, 0); // an empty blob, not NULL
        else
            sqlite3_bind_blob(m_stmt, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    }

    int step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }

    qint64 number(int column) const { return sqlite3_column_int64(m_stmt, column); }
    int type(int column) const { return sqlite3_column_type(m_stmt, column); }
    QString text(int column) const
    {
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(utf8, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const void* data = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
    StatementCache* m_cache = nullptr;
    size_t m_entry = 0;
};

// A write transaction that takes the file's write lock at once, so two processes that change
// the same key one after the other never interleave. Inside a transaction that is already open
// (changes made together) it is a savepoint of it: its own changes roll back alone, and they
// are committed with the outer one.
class Transaction
{
public:
    explicit Transaction(sqlite3* db)
        : m_db(db)
        , m_nested(sqlite3_get_autocommit(db) == 0)
    {
        m_rc = sqlite3_exec(m_db, m_nested ? "SAVEPOINT orv_change" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        m_open = m_rc == SQLITE_OK;
    }
    ~Transaction()
    {
        if (!m_open)
            return;
        if (m_nested)
            sqlite3_exec(m_db, "ROLLBACK TO orv_change; RELEASE orv_change", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int beginResult() const { return m_rc; }
    int commit()
    {
        const int rc = sqlite3_exec(m_db, m_nested ? "RELEASE orv_change" : "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            m_open = false;
        return rc;
    }

private:
    sqlite3* m_db;
    bool m_nested = false;
    int m_rc = SQLITE_OK;
    bool m_open = false;
};

inline bool isDamage(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The file or its folder cannot be written (a WAL store cannot even be read then).
inline bool isCannotWrite(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM
        || primary == SQLITE_AUTH;
}

// The disk under the store failed it: full, or an I/O error (on a full disk, also the side files
// that cannot be made or grown).
inline bool isDiskTrouble(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Another connection holds the store.
inline bool isHeld(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A write the store refuses for now, which a later try may get through.
inline bool isPassing(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return isHeld(sqliteCode) || isDiskTrouble(sqliteCode) || primary == SQLITE_CANTOPEN || primary == SQLITE_NOMEM
        || primary == SQLITE_PROTOCOL;
}

inline bool isReadResult(int sqliteCode)
{
    return sqliteCode == SQLITE_ROW || sqliteCode == SQLITE_DONE;
}

} // namespace orv::registry::sql
