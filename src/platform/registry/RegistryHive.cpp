#include "RegistryHive.h"

#include "HiveFiles.h"
#include "HiveSalvage.h"
#include "HiveSql.h"
#include "RegistryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRegistry, "orvella.registry")

using orv::registry::store::Notice;
using namespace orv::registry::files;
using namespace orv::registry::sql;
using orv::registry::salvage::checkStore;
using orv::registry::salvage::copyReadable;

namespace {

// Writers wait this long for another process's transaction before giving up.
constexpr int BusyTimeoutMs = 15000;

// The check before a change whose holds are looked at inside its transaction.
LONG noPrecheck()
{
    return ERROR_SUCCESS;
}

// A value as a listing or lookup statement reads it: name, type, data.
RegistryValue valueOf(const Statement& row)
{
    return {row.text(0), DWORD(row.number(1)), row.blob(2)};
}

} // namespace

RegistryHive::RegistryHive(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly)
    : m_locate(locate)
    , m_owner(owner)
    , m_journal(journal)
    , m_readOnly(readOnly)
{
}

RegistryHive::~RegistryHive()
{
    close();
}

void RegistryHive::close()
{
    m_statements.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_together = false;
    m_fileReadOnly = false;
    m_hasSchema = false;
    m_notWritableNoticed = false;
    m_writeFailureLogged = false;
    m_holdAll = false;
    m_heldKeys.clear();
    m_heldChildren.clear();
    m_heldValues.clear();
}

QList<Notice> RegistryHive::takeNotices()
{
    QList<Notice> taken;
    taken.swap(m_notices);
    return taken;
}

void RegistryHive::notice(Notice::Kind kind, const QString& reason)
{
    Notice notice;
    notice.kind = kind;
    notice.file = m_filePath;
    notice.reason = reason;
    m_notices.append(notice);
}

void RegistryHive::noticeNotWritable(const QString& reason)
{
    if (m_owner != Owner::User || m_notWritableNoticed)
        return;
    m_notWritableNoticed = true;
    qCWarning(lcRegistry) << "the registry store cannot be written, changes are not kept:" << m_filePath << reason;
    notice(Notice::Kind::NotWritable, reason);
}

LONG RegistryHive::reportWrite(LONG result)
{
    if (result == ERROR_REGISTRY_IO_FAILED || (result == ERROR_ACCESS_DENIED && m_owner == Owner::User)) {
        if (!m_writeFailureLogged) {
            m_writeFailureLogged = true;
            qCWarning(lcRegistry) << "a change to the registry store failed:" << m_filePath
                                  << (m_db ? sqlite3_errmsg(m_db) : "the store could not be opened");
        }
    }
    return result;
}

bool RegistryHive::stillTheOpenFile() const
{
    struct stat st;
    return ::stat(native(m_filePath).constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

bool RegistryHive::open()
{
    if (m_db) {
        // The file of an open transaction is the one its changes go to.
        if (m_together || stillTheOpenFile()) {
            if (!m_hasSchema)
                m_hasSchema = schemaExists();
            return true;
        }
        // Another process set the file aside or replaced it: go on with the one there now.
        close();
    }
    m_filePath = m_locate();
    Opened opened = openFile();
    if (opened == Opened::SetAside)
        opened = openFile();
    return opened == Opened::Yes;
}

bool RegistryHive::openConnection(int flags, const QByteArray& name)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    return true;
}

RegistryHive::Opened RegistryHive::openFile()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QString cannotWrite;
    if (m_owner == Owner::User) {
        cannotWrite = preparePrivateFolder(folder);
        // Made 0755 by earlier versions; private like everything in it.
        const QString root = orv::registry::location::currentUserRoot();
        if (!root.isEmpty() && folder.startsWith(root + QLatin1Char('/')))
            tighten(root, true);
        for (const QString& path : {m_filePath, m_filePath + QLatin1String(SideFiles[0]),
                                    m_filePath + QLatin1String(SideFiles[1]), m_filePath + QLatin1String(SideFiles[2])})
            tighten(path, false);
        if (cannotWrite.isEmpty())
            cannotWrite = createFile(m_filePath, 0600);
    } else {
        QDir().mkpath(folder);
    }
    const bool existed = fileExists(m_filePath);
    const QByteArray path = native(m_filePath);
    if (!openConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path)) {
        if (!existed) {
            noticeNotWritable(cannotWrite.isEmpty() ? QStringLiteral("the file cannot be made") : cannotWrite);
            return Opened::No;
        }
        if (!openConnection(SQLITE_OPEN_READONLY, path)) {
            qCWarning(lcRegistry) << "the registry store cannot be opened:" << m_filePath;
            m_holdAll = true;
            return Opened::No;
        }
    }
    QString problem;
    int rc = checkStore(m_db, &problem);
    if (isCannotWrite(rc)) {
        // A write-ahead-log store needs its side files even to be read. Read-only, and as it
        // lies on disk when even that cannot be, rather than not at all.
        const QByteArray uri = QByteArray("file:") + QUrl::toPercentEncoding(QFile::decodeName(path), "/");
        for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
            m_statements.clear();
            sqlite3_close(m_db);
            m_db = nullptr;
            if (openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri + query)) {
                rc = checkStore(m_db, &problem);
                if (!isCannotWrite(rc))
                    break;
            }
        }
        if (!m_db) {
            qCWarning(lcRegistry) << "the registry store cannot be opened:" << m_filePath;
            m_holdAll = true;
            return Opened::No;
        }
    }
    struct stat st;
    if (::stat(path.constData(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    m_fileReadOnly = sqlite3_db_readonly(m_db, "main") == 1;

    if (isDamage(rc) || !problem.isEmpty()) {
        const QString damage = problem.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : problem;
        qCWarning(lcRegistry) << "the registry store is damaged:" << m_filePath << damage;
        QString reason = QStringLiteral("it is read-only");
        if (!(m_readOnly && m_readOnly())) {
            QString aside;
            int recovered = 0;
            if (setAside(&aside, &recovered, &reason)) {
                if (!aside.isEmpty()) {
                    qCWarning(lcRegistry) << "the damaged registry store is kept as" << aside << "and"
                                          << recovered << "values that still read went into a new store";
                    Notice setAsideNotice;
                    setAsideNotice.kind = Notice::Kind::SetAside;
                    setAsideNotice.file = m_filePath;
                    setAsideNotice.setAside = aside;
                    setAsideNotice.recovered = recovered;
                    m_notices.append(setAsideNotice);
                }
                return Opened::SetAside;
            }
        }
        // A set-aside cut short after the file was closed puts it back: open it again.
        if (!m_db && !openConnection(SQLITE_OPEN_READWRITE, path)) {
            m_holdAll = true;
            return Opened::No;
        }
        // Lets a file that ends early still be read up to where it ends; nothing writes it.
        sqlite3_exec(m_db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        qCWarning(lcRegistry) << "the damaged registry store could not be set aside; what reads is used, nothing "
                                 "is written to it:"
                              << reason;
        notice(Notice::Kind::Damaged, reason);
        // What could not be read is not known: no change at all.
        m_holdAll = true;
        m_hasSchema = schemaExists();
        return Opened::Yes;
    }

    if (m_fileReadOnly) {
        const QString why = whyNotWritable(m_filePath);
        noticeNotWritable(why.isEmpty() ? QStringLiteral("the file opens read-only") : why);
    } else {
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
        int schemaResult = SQLITE_OK;
        m_hasSchema = createSchema(&schemaResult);
        if (isCannotWrite(schemaResult)) {
            m_fileReadOnly = true;
            const QString why = whyNotWritable(m_filePath);
            noticeNotWritable(why.isEmpty() ? QString::fromUtf8(sqlite3_errstr(schemaResult)) : why);
        }
    }
    if (!m_hasSchema)
        m_hasSchema = schemaExists();
    return Opened::Yes;
}

// Builds a new store from what the open damaged file still reads, then renames the damaged file
// and its side files aside and the new store into its place. False, with the reason, when the
// damaged file stays where it is. True with an empty asidePath when another process set it aside
// first: the caller opens what is there now.
bool RegistryHive::setAside(QString* asidePath, int* recovered, QString* error)
{
    // One process at a time; a second one that found the damage too finds it gone.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(BusyTimeoutMs)) {
        *error = QStringLiteral("another process holds %1").arg(m_filePath + QStringLiteral(".lock"));
        return false;
    }
    if (!stillTheOpenFile()) {
        close();
        asidePath->clear();
        return true;
    }
    const QString fresh = m_filePath + QStringLiteral(".new");
    ::unlink(native(fresh).constData()); // left by a set-aside that was cut short
    struct stat st;
    const mode_t mode = m_owner == Owner::User || ::stat(native(m_filePath).constData(), &st) != 0
        ? mode_t(0600)
        : mode_t(st.st_mode & 0777);
    if (const QString made = createFile(fresh, mode); !made.isEmpty()) {
        *error = made;
        return false;
    }
    // Read from a copy, never from the damaged file itself.
    const QString copy = m_filePath + QStringLiteral(".read");
    removeCopy(copy);
    bool copied = false;
    if (const QString made = copyForReading(m_filePath, copy); !made.isEmpty()) {
        *error = made;
    } else {
        sqlite3* source = nullptr;
        if (sqlite3_open_v2(native(copy).constData(), &source, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            // Lets a copy that ends early be read up to where it ends.
            sqlite3_exec(source, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
            copied = copyReadable(source, fresh, recovered, error);
        } else {
            *error = QString::fromUtf8(sqlite3_errmsg(source));
        }
        sqlite3_close(source);
    }
    removeCopy(copy);
    if (!copied) {
        ::unlink(native(fresh).constData());
        return false;
    }

    // The damaged file gets its second name first, so its own name never stands empty.
    const QString aside = asideName(m_filePath);
    const QByteArray damagedPath = native(m_filePath);
    if (::link(damagedPath.constData(), native(aside).constData()) != 0
        && ::rename(damagedPath.constData(), native(aside).constData()) != 0) {
        *error = systemError(errno);
        ::unlink(native(fresh).constData());
        return false;
    }
    // Kept as it lies: closing must not fold its log into it.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    for (const char* side : SideFiles)
        ::rename(native(m_filePath + QLatin1String(side)).constData(), native(aside + QLatin1String(side)).constData());
    if (::rename(native(fresh).constData(), damagedPath.constData()) != 0) {
        *error = systemError(errno);
        // Back as it was: the damaged file with its own side files.
        for (const char* side : SideFiles)
            ::rename(native(aside + QLatin1String(side)).constData(), native(m_filePath + QLatin1String(side)).constData());
        if (!fileExists(m_filePath))
            ::rename(native(aside).constData(), damagedPath.constData());
        else
            ::unlink(native(aside).constData()); // the second name of the same file
        ::unlink(native(fresh).constData());
        return false;
    }
    syncFolder(QFileInfo(m_filePath).absolutePath());
    *asidePath = aside;
    return true;
}

bool RegistryHive::schemaExists()
{
    Statement check(m_statements, m_db, "SELECT 1 FROM sqlite_master WHERE name='vals'");
    const int rc = check.step();
    if (!isReadResult(rc))
        m_holdAll = true; // nothing read, nothing may be written over
    return rc == SQLITE_ROW;
}

bool RegistryHive::createSchema(int* sqliteCode)
{
    int rc = SQLITE_OK;
    {
        Transaction transaction(m_db);
        rc = transaction.beginResult();
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(m_db, SchemaSql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = transaction.commit();
    }
    if (sqliteCode)
        *sqliteCode = rc;
    return rc == SQLITE_OK;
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

bool RegistryHive::holds(KeyId key, const QString& folded) const
{
    return m_holdAll || m_heldKeys.contains(key) || m_heldValues.contains({key, folded});
}

void RegistryHive::holdKeyBelow(KeyId parent, const QString& folded, KeyId child)
{
    // Below a key that did not read whole, or found under a name whose lookup failed before:
    // what the caller read of it may not be what is stored.
    if (m_heldKeys.contains(parent) || m_heldChildren.contains({parent, folded}))
        m_heldKeys.insert(child);
}

bool RegistryHive::holdsTree(KeyId key)
{
    if (m_holdAll)
        return true;
    if (m_heldKeys.isEmpty() && m_heldChildren.isEmpty() && m_heldValues.isEmpty())
        return false;
    Statement tree(m_statements, m_db,
                   "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                   "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) SELECT id FROM tree");
    tree.bind(1, key);
    QSet<KeyId> ids;
    int rc;
    while ((rc = tree.step()) == SQLITE_ROW)
        ids.insert(tree.number(0));
    if (rc != SQLITE_DONE)
        return true;
    for (const Item& item : std::as_const(m_heldChildren)) {
        if (ids.contains(item.first))
            return true;
    }
    for (const Item& item : std::as_const(m_heldValues)) {
        if (ids.contains(item.first))
            return true;
    }
    for (KeyId held : std::as_const(m_heldKeys)) {
        if (ids.contains(held))
            return true;
    }
    return false;
}

LONG RegistryHive::refuse(KeyId key, const QString& name)
{
    if (m_holdAll) {
        if (!m_writeFailureLogged)
            qCWarning(lcRegistry) << "the registry store is damaged, no change is written to it:" << m_filePath;
        m_writeFailureLogged = true;
        return ERROR_REGISTRY_IO_FAILED;
    }
    qCWarning(lcRegistry) << "not changed, as it could not be read:" << m_filePath << "key" << key
                          << (name.isNull() ? QStringLiteral("(the key)") : QStringLiteral("value \"%1\"").arg(name));
    return ERROR_REGISTRY_IO_FAILED;
}

LONG RegistryHive::findChild(KeyId parent, const QString& name, KeyId* child)
{
    const QString folded = fold(name);
    Statement select(m_statements, m_db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    select.bind(1, parent);
    select.bind(2, folded);
    const int rc = select.step();
    if (!isReadResult(rc)) {
        m_heldChildren.insert({parent, folded});
        return resultOf(rc);
    }
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    *child = select.number(0);
    holdKeyBelow(parent, folded, *child);
    return ERROR_SUCCESS;
}

template <typename Allowed, typename Body>
LONG RegistryHive::change(Allowed allowed, Body body)
{
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    if (const LONG result = allowed(); result != ERROR_SUCCESS)
        return result;
    Transaction transaction(m_db);
    if (transaction.beginResult() != SQLITE_OK)
        return reportWrite(resultOf(transaction.beginResult()));
    if (const LONG result = body(); result != ERROR_SUCCESS)
        return result;
    return reportWrite(resultOf(transaction.commit()));
}

LONG RegistryHive::beginTogether()
{
    if (m_together)
        return ERROR_INVALID_PARAMETER;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return reportWrite(resultOf(rc));
    m_together = true;
    return ERROR_SUCCESS;
}

LONG RegistryHive::endTogether(bool commit)
{
    if (!m_together)
        return ERROR_INVALID_PARAMETER;
    m_together = false;
    if (commit) {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return ERROR_SUCCESS;
        reportWrite(resultOf(rc));
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
}

bool RegistryHive::keyExists(KeyId key)
{
    if (key == RootKey)
        return true;
    if (!open() || !m_hasSchema)
        return false;
    Statement select(m_statements, m_db, "SELECT 1 FROM keys WHERE id=?1");
    select.bind(1, key);
    return select.step() == SQLITE_ROW;
}

LONG RegistryHive::findKey(KeyId parent, const QStringList& path, KeyId* key)
{
    KeyId current = parent;
    if (!path.isEmpty() && (!open() || !m_hasSchema))
        return m_holdAll ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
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
    KeyId current = parent;
    bool madeLast = false;
    const LONG made = change(noPrecheck, [&]() -> LONG {
        if (!keyExists(parent))
            return ERROR_KEY_DELETED;
        for (const QString& name : path) {
            KeyId child = 0;
            LONG result = findChild(current, name, &child);
            madeLast = false;
            if (result == ERROR_FILE_NOT_FOUND) {
                if (m_holdAll)
                    return refuse(current, QString());
                Statement insert(m_statements, m_db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
                insert.bind(1, current);
                insert.bind(2, name);
                insert.bind(3, fold(name));
                const int rc = insert.step();
                if (rc != SQLITE_DONE)
                    return reportWrite(resultOf(rc));
                child = sqlite3_last_insert_rowid(m_db);
                madeLast = true;
                result = ERROR_SUCCESS;
            }
            if (result != ERROR_SUCCESS)
                return reportWrite(result);
            current = child;
        }
        return ERROR_SUCCESS;
    });
    if (made != ERROR_SUCCESS)
        return made;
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
    return change(noPrecheck, [&]() -> LONG {
        Statement children(m_statements, m_db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
        children.bind(1, key);
        const int rc = children.step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return reportWrite(resultOf(rc));
        if (holdsTree(key))
            return refuse(key, QString());
        Statement deleteValues(m_statements, m_db, "DELETE FROM vals WHERE key=?1");
        deleteValues.bind(1, key);
        Statement deleteSelf(m_statements, m_db, "DELETE FROM keys WHERE id=?1");
        deleteSelf.bind(1, key);
        if (deleteValues.step() != SQLITE_DONE || deleteSelf.step() != SQLITE_DONE)
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND; // another process deleted it meanwhile
        return ERROR_SUCCESS;
    });
}

LONG RegistryHive::deleteTree(KeyId key, bool keepKey)
{
    if (key == RootKey && !keepKey)
        return ERROR_ACCESS_DENIED;
    return change(noPrecheck, [&]() -> LONG {
        if (!keyExists(key))
            return ERROR_KEY_DELETED;
        if (holdsTree(key))
            return refuse(key, QString());
        Statement deleteValues(m_statements, m_db,
                               "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                               "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                               "DELETE FROM vals WHERE key IN tree");
        deleteValues.bind(1, key);
        Statement deleteKeys(m_statements, m_db,
                             "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                             "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                             "DELETE FROM keys WHERE id IN tree AND (?2 = 0 OR id <> ?1)");
        deleteKeys.bind(1, key);
        deleteKeys.bind(2, qint64(keepKey ? 1 : 0));
        if (deleteValues.step() != SQLITE_DONE || deleteKeys.step() != SQLITE_DONE)
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        return ERROR_SUCCESS;
    });
}

template <typename Take>
LONG RegistryHive::readListing(KeyId key, const char* sql, const DWORD* index, Take take)
{
    const LONG ended = index ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
    if (!open() || !m_hasSchema)
        return m_holdAll ? ERROR_REGISTRY_IO_FAILED : ended;
    Statement select(m_statements, m_db, sql);
    select.bind(1, key);
    if (index)
        select.bind(2, qint64(*index));
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        take(select);
        if (index)
            return ERROR_SUCCESS;
    }
    if (rc == SQLITE_DONE)
        return ended;
    m_heldKeys.insert(key);
    return resultOf(rc);
}

LONG RegistryHive::subKeyAt(KeyId key, DWORD index, QString* name)
{
    return readListing(key, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2", &index,
                       [name](const Statement& row) { *name = row.text(0); });
}

LONG RegistryHive::subKeyNames(KeyId key, QStringList* names)
{
    names->clear();
    return readListing(key, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold", nullptr,
                       [names](const Statement& row) { names->append(row.text(0)); });
}

LONG RegistryHive::value(KeyId key, const QString& name, RegistryValue* value)
{
    if (!open() || !m_hasSchema)
        return m_holdAll ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
    const QString folded = fold(name);
    Statement select(m_statements, m_db, "SELECT name, type, data FROM vals WHERE key=?1 AND fold=?2");
    select.bind(1, key);
    select.bind(2, folded);
    const int rc = select.step();
    if (!isReadResult(rc)) {
        m_heldValues.insert({key, folded});
        return resultOf(rc);
    }
    // Read now: what the caller writes next is its own choice.
    m_heldValues.remove({key, folded});
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    *value = valueOf(select);
    return ERROR_SUCCESS;
}

LONG RegistryHive::valueAt(KeyId key, DWORD index, RegistryValue* value)
{
    return readListing(key, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2", &index,
                       [value](const Statement& row) { *value = valueOf(row); });
}

LONG RegistryHive::values(KeyId key, QList<RegistryValue>* values)
{
    values->clear();
    return readListing(key, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id", nullptr,
                       [values](const Statement& row) { values->append(valueOf(row)); });
}

LONG RegistryHive::setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data)
{
    if (DWORD(name.size()) > REG_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    const QString folded = fold(name);
    return change([&] { return holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; }, [&]() -> LONG {
        if (!keyExists(key))
            return ERROR_KEY_DELETED;
        // An existing value keeps its name's case and its place in the enumeration.
        Statement update(m_statements, m_db, "UPDATE vals SET type=?1, data=?2 WHERE key=?3 AND fold=?4");
        update.bind(1, qint64(type));
        update.bindBlob(2, data);
        update.bind(3, key);
        update.bind(4, folded);
        if (const int rc = update.step(); rc != SQLITE_DONE)
            return reportWrite(resultOf(rc));
        if (sqlite3_changes(m_db) == 0) {
            Statement insert(m_statements, m_db,
                             "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
            insert.bind(1, key);
            insert.bind(2, name);
            insert.bind(3, folded);
            insert.bind(4, qint64(type));
            insert.bindBlob(5, data);
            if (const int rc = insert.step(); rc != SQLITE_DONE)
                return reportWrite(resultOf(rc));
        }
        return ERROR_SUCCESS;
    });
}

LONG RegistryHive::deleteValue(KeyId key, const QString& name)
{
    const QString folded = fold(name);
    return change([&] { return holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; }, [&]() -> LONG {
        Statement remove(m_statements, m_db, "DELETE FROM vals WHERE key=?1 AND fold=?2");
        remove.bind(1, key);
        remove.bind(2, folded);
        if (const int rc = remove.step(); rc != SQLITE_DONE)
            return reportWrite(resultOf(rc));
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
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
