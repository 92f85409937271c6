#include "RegistryHive.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Writers wait this long for another process's transaction before giving up.
constexpr int BusyTimeoutMs = 15000;

const char* const SchemaSql =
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

} // namespace

class RegistryHive::Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_rc == SQLITE_OK; }
    int prepareResult() const { return m_rc; }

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
};

// A write transaction that takes the file's write lock at once, so two processes that change
// the same key one after the other never interleave.
class RegistryHive::Transaction
{
public:
    explicit Transaction(sqlite3* db)
        : m_db(db)
    {
        m_rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        m_open = m_rc == SQLITE_OK;
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int beginResult() const { return m_rc; }
    int commit()
    {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            m_open = false;
        return rc;
    }

private:
    sqlite3* m_db;
    int m_rc = SQLITE_OK;
    bool m_open = false;
};

RegistryHive::RegistryHive(QString filePath, Journal journal, ReadOnlyCheck readOnly)
    : m_filePath(std::move(filePath))
    , m_journal(journal)
    , m_readOnly(readOnly)
{
}

RegistryHive::~RegistryHive()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString RegistryHive::fold(const QString& name)
{
    // One-to-one upper-casing, as the registry compares names ("ß" stays apart from "SS").
    QString folded = name;
    for (QChar& c : folded) {
        if (!c.isSurrogate())
            c = c.toUpper();
    }
    return folded;
}

QStringList RegistryHive::splitPath(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool RegistryHive::open()
{
    if (m_db) {
        if (!m_hasSchema) {
            Statement check(m_db, "SELECT 1 FROM sqlite_master WHERE name='vals'");
            m_hasSchema = check.step() == SQLITE_ROW;
        }
        return true;
    }
    const QFileInfo file(m_filePath);
    QDir().mkpath(file.absolutePath());
    const QByteArray path = QFile::encodeName(m_filePath);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        if (!file.exists())
            return false;
        rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    m_fileReadOnly = sqlite3_db_readonly(m_db, "main") == 1;
    if (!m_fileReadOnly) {
        // The journal mode of a file is kept in the file; setting it again is harmless. With the
        // write-ahead log a commit is in the file when the call returns, so it outlives the
        // process and other processes read it; the log is synced at checkpoints, which keeps a
        // save of many values fast.
        if (m_journal == Journal::WriteAheadLog) {
            sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
        m_hasSchema = createSchema();
    }
    if (!m_hasSchema) {
        Statement check(m_db, "SELECT 1 FROM sqlite_master WHERE name='vals'");
        m_hasSchema = check.step() == SQLITE_ROW;
    }
    return true;
}

bool RegistryHive::createSchema()
{
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return false;
    if (sqlite3_exec(m_db, SchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return transaction.commit() == SQLITE_OK;
}

bool RegistryHive::isWritable()
{
    return writable() == ERROR_SUCCESS;
}

LONG RegistryHive::writable()
{
    if (m_readOnly && m_readOnly())
        return ERROR_ACCESS_DENIED;
    if (!open() || m_fileReadOnly)
        return ERROR_ACCESS_DENIED;
    if (!m_hasSchema && !(m_hasSchema = createSchema()))
        return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

LONG RegistryHive::resultOf(int sqliteCode) const
{
    switch (sqliteCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

LONG RegistryHive::findChild(KeyId parent, const QString& name, KeyId* child)
{
    Statement select(m_db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    select.bind(1, parent);
    select.bind(2, fold(name));
    const int rc = select.step();
    if (rc == SQLITE_ROW) {
        *child = select.number(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : resultOf(rc);
}

bool RegistryHive::keyExists(KeyId key)
{
    if (key == RootKey)
        return true;
    if (!open() || !m_hasSchema)
        return false;
    Statement select(m_db, "SELECT 1 FROM keys WHERE id=?1");
    select.bind(1, key);
    return select.step() == SQLITE_ROW;
}

LONG RegistryHive::findKey(KeyId parent, const QStringList& path, KeyId* key)
{
    KeyId current = parent;
    if (!path.isEmpty() && (!open() || !m_hasSchema))
        return ERROR_FILE_NOT_FOUND;
    for (const QString& name : path) {
        const LONG result = findChild(current, name, &current);
        if (result != ERROR_SUCCESS)
            return result;
    }
    *key = current;
    return ERROR_SUCCESS;
}

LONG RegistryHive::createKey(KeyId parent, const QStringList& path, KeyId* key, bool* created)
{
    *created = false;
    for (const QString& name : path) {
        if (DWORD(name.size()) > REG_MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
    }
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return resultOf(transaction.beginResult());
    if (!keyExists(parent))
        return ERROR_KEY_DELETED;
    KeyId current = parent;
    bool madeLast = false;
    for (const QString& name : path) {
        KeyId child = 0;
        LONG result = findChild(current, name, &child);
        madeLast = false;
        if (result == ERROR_FILE_NOT_FOUND) {
            Statement insert(m_db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            insert.bind(1, current);
            insert.bind(2, name);
            insert.bind(3, fold(name));
            const int rc = insert.step();
            if (rc != SQLITE_DONE)
                return resultOf(rc);
            child = sqlite3_last_insert_rowid(m_db);
            madeLast = true;
            result = ERROR_SUCCESS;
        }
        if (result != ERROR_SUCCESS)
            return result;
        current = child;
    }
    if (const int rc = transaction.commit(); rc != SQLITE_OK)
        return resultOf(rc);
    *key = current;
    *created = madeLast;
    return ERROR_SUCCESS;
}

LONG RegistryHive::deleteKey(KeyId parent, const QStringList& path)
{
    KeyId key = 0;
    if (const LONG result = findKey(parent, path, &key); result != ERROR_SUCCESS)
        return result;
    if (key == RootKey)
        return ERROR_ACCESS_DENIED;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return resultOf(transaction.beginResult());
    Statement children(m_db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
    children.bind(1, key);
    const int rc = children.step();
    if (rc == SQLITE_ROW)
        return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE)
        return resultOf(rc);
    Statement deleteValues(m_db, "DELETE FROM vals WHERE key=?1");
    deleteValues.bind(1, key);
    Statement deleteSelf(m_db, "DELETE FROM keys WHERE id=?1");
    deleteSelf.bind(1, key);
    if (deleteValues.step() != SQLITE_DONE || deleteSelf.step() != SQLITE_DONE)
        return ERROR_REGISTRY_IO_FAILED;
    if (sqlite3_changes(m_db) == 0)
        return ERROR_FILE_NOT_FOUND; // another process deleted it meanwhile
    return resultOf(transaction.commit());
}

LONG RegistryHive::deleteTree(KeyId key, bool keepKey)
{
    if (key == RootKey && !keepKey)
        return ERROR_ACCESS_DENIED;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return resultOf(transaction.beginResult());
    if (!keyExists(key))
        return ERROR_KEY_DELETED;
    Statement deleteValues(m_db,
                           "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                           "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                           "DELETE FROM vals WHERE key IN tree");
    deleteValues.bind(1, key);
    Statement deleteKeys(m_db,
                         "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                         "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                         "DELETE FROM keys WHERE id IN tree AND (?2 = 0 OR id <> ?1)");
    deleteKeys.bind(1, key);
    deleteKeys.bind(2, qint64(keepKey ? 1 : 0));
    if (deleteValues.step() != SQLITE_DONE || deleteKeys.step() != SQLITE_DONE)
        return ERROR_REGISTRY_IO_FAILED;
    return resultOf(transaction.commit());
}

LONG RegistryHive::subKeyAt(KeyId key, DWORD index, QString* name)
{
    if (!open() || !m_hasSchema)
        return ERROR_NO_MORE_ITEMS;
    Statement select(m_db, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    select.bind(1, key);
    select.bind(2, qint64(index));
    const int rc = select.step();
    if (rc == SQLITE_ROW) {
        *name = select.text(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : resultOf(rc);
}

LONG RegistryHive::subKeyNames(KeyId key, QStringList* names)
{
    names->clear();
    if (!open() || !m_hasSchema)
        return ERROR_SUCCESS;
    Statement select(m_db, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold");
    select.bind(1, key);
    int rc;
    while ((rc = select.step()) == SQLITE_ROW)
        names->append(select.text(0));
    return rc == SQLITE_DONE ? ERROR_SUCCESS : resultOf(rc);
}

LONG RegistryHive::value(KeyId key, const QString& name, RegistryValue* value)
{
    if (!open() || !m_hasSchema)
        return ERROR_FILE_NOT_FOUND;
    Statement select(m_db, "SELECT name, type, data FROM vals WHERE key=?1 AND fold=?2");
    select.bind(1, key);
    select.bind(2, fold(name));
    const int rc = select.step();
    if (rc == SQLITE_ROW) {
        *value = {select.text(0), DWORD(select.number(1)), select.blob(2)};
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : resultOf(rc);
}

LONG RegistryHive::valueAt(KeyId key, DWORD index, RegistryValue* value)
{
    if (!open() || !m_hasSchema)
        return ERROR_NO_MORE_ITEMS;
    Statement select(m_db, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2");
    select.bind(1, key);
    select.bind(2, qint64(index));
    const int rc = select.step();
    if (rc == SQLITE_ROW) {
        *value = {select.text(0), DWORD(select.number(1)), select.blob(2)};
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : resultOf(rc);
}

LONG RegistryHive::values(KeyId key, QList<RegistryValue>* values)
{
    values->clear();
    if (!open() || !m_hasSchema)
        return ERROR_SUCCESS;
    Statement select(m_db, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id");
    select.bind(1, key);
    int rc;
    while ((rc = select.step()) == SQLITE_ROW)
        values->append({select.text(0), DWORD(select.number(1)), select.blob(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : resultOf(rc);
}

LONG RegistryHive::setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data)
{
    if (DWORD(name.size()) > REG_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return resultOf(transaction.beginResult());
    if (!keyExists(key))
        return ERROR_KEY_DELETED;
    // An existing value keeps its name's case and its place in the enumeration.
    Statement update(m_db, "UPDATE vals SET type=?1, data=?2 WHERE key=?3 AND fold=?4");
    update.bind(1, qint64(type));
    update.bindBlob(2, data);
    update.bind(3, key);
    update.bind(4, fold(name));
    if (const int rc = update.step(); rc != SQLITE_DONE)
        return resultOf(rc);
    if (sqlite3_changes(m_db) == 0) {
        Statement insert(m_db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, key);
        insert.bind(2, name);
        insert.bind(3, fold(name));
        insert.bind(4, qint64(type));
        insert.bindBlob(5, data);
        if (const int rc = insert.step(); rc != SQLITE_DONE)
            return resultOf(rc);
    }
    return resultOf(transaction.commit());
}

LONG RegistryHive::deleteValue(KeyId key, const QString& name)
{
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return resultOf(transaction.beginResult());
    Statement remove(m_db, "DELETE FROM vals WHERE key=?1 AND fold=?2");
    remove.bind(1, key);
    remove.bind(2, fold(name));
    if (const int rc = remove.step(); rc != SQLITE_DONE)
        return resultOf(rc);
    if (sqlite3_changes(m_db) == 0)
        return ERROR_FILE_NOT_FOUND;
    return resultOf(transaction.commit());
}

LONG RegistryHive::info(KeyId key, RegistryKeyInfo* info)
{
    *info = {};
    QStringList names;
    if (const LONG result = subKeyNames(key, &names); result != ERROR_SUCCESS)
        return result;
    info->subKeys = DWORD(names.size());
    for (const QString& name : std::as_const(names))
        info->maxSubKeyLen = std::max(info->maxSubKeyLen, DWORD(name.size()));
    QList<RegistryValue> all;
    if (const LONG result = values(key, &all); result != ERROR_SUCCESS)
        return result;
    info->values = DWORD(all.size());
    for (const RegistryValue& value : std::as_const(all)) {
        info->maxValueNameLen = std::max(info->maxValueNameLen, DWORD(value.name.size()));
        info->maxValueLen = std::max(info->maxValueLen, DWORD(value.data.size()));
    }
    return ERROR_SUCCESS;
}
