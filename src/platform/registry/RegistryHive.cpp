#include "RegistryHive.h"

#include "HiveFiles.h"
#include "HiveSalvage.h"
#include "HiveSql.h"
#include "RegistryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRegistry, "orvella.registry")

using orv::registry::store::Notice;
using namespace orv::registry::files;
using namespace orv::registry::sql;
using orv::registry::salvage::checkStore;
using orv::registry::salvage::copyReadable;

namespace {

// Reads, and changes made together, wait this long for another process's transaction.
constexpr int BusyTimeoutMs = 15000;
// A single change waits this long for a store another process holds, then it is kept: the
// window's thread never waits long. While changes are kept, a change does not wait at all.
constexpr int BriefWaitMs = 1000;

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
    closeFile();
    m_pending.clear();
    m_writing.clear();
    m_pendingInTransaction = false;
    m_unsavedNoticed = false;
    m_refusalTold = false;
    m_failure = SQLITE_OK;
}

void RegistryHive::closeFile()
{
    m_statements.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    if (!m_readCopy.isEmpty()) {
        removeCopy(m_readCopy);
        QDir().rmdir(QFileInfo(m_readCopy).absolutePath());
        m_readCopy.clear();
    }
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
                                  << (!m_db                     ? "the store could not be opened"
                                      : m_failure != SQLITE_OK ? sqlite3_errstr(m_failure)
                                      : m_fileReadOnly         ? "it is read-only"
                                                               : sqlite3_errmsg(m_db));
        }
    }
    return result;
}

bool RegistryHive::makeReadCopy()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvella-registry-XXXXXX"));
    if (!folder.isValid())
        return false;
    folder.setAutoRemove(false);
    const QString copy = folder.filePath(QFileInfo(m_filePath).fileName());
    if (const QString error = copyForReading(m_filePath, copy); !error.isEmpty()) {
        removeCopy(copy);
        QDir().rmdir(folder.path());
        qCWarning(lcRegistry) << "the registry store could not be copied to be read:" << m_filePath << error;
        return false;
    }
    m_readCopy = copy;
    return true;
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
        // Another process set the file aside or replaced it: go on with the one there now. What
        // is kept goes there.
        closeFile();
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
    // Why it could not be opened for writing, when it could not.
    int refused = SQLITE_OK;
    if (isCannotWrite(rc) || isDiskTrouble(rc)) {
        // A write-ahead-log store needs its side files even to be read; on a full disk they
        // cannot be made or grown. Read-only, and as it lies on disk when even that cannot be,
        // rather than not at all.
        refused = rc;
        const auto uriOf = [](const QString& file) {
            return QByteArray("file:") + QUrl::toPercentEncoding(file, "/") + "?mode=ro";
        };
        QList<QByteArray> tries{uriOf(m_filePath)};
        // The file alone reads as it is only while its log holds nothing: a checkpoint cut short
        // by a full disk leaves it half written until the log is applied again. Else the log is
        // read through an index in memory (its shared index file is there but cannot grow: a
        // copy that ended without closing left it), and failing that a private copy of both,
        // on another disk.
        const bool logEmpty = QFileInfo(m_filePath + QLatin1String(SideFiles[0])).size() == 0;
        if (logEmpty)
            tries << uriOf(m_filePath) + "&immutable=1";
        else if (fileExists(m_filePath + QLatin1String(SideFiles[1])))
            tries << uriOf(m_filePath) + "&readonly_shm=1";
        bool copyTried = logEmpty;
        for (int i = 0; i < tries.size(); ++i) {
            const QByteArray uri = tries.at(i);
            m_statements.clear();
            sqlite3_close(m_db);
            m_db = nullptr;
            if (openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri)) {
                problem.clear();
                rc = checkStore(m_db, &problem);
                if (!isCannotWrite(rc) && !isDiskTrouble(rc))
                    break;
            }
            if (i + 1 == tries.size() && !copyTried) {
                copyTried = true;
                if (makeReadCopy())
                    tries << uriOf(m_readCopy);
            }
        }
        if (!m_db || isCannotWrite(rc) || isDiskTrouble(rc)) {
            qCWarning(lcRegistry) << "the registry store cannot be read:" << m_filePath << reasonOf(rc);
            // Defaults stand in for every value: said, since nothing the user set applies.
            noticeNotWritable(QStringLiteral("%1; it cannot be read either, so the settings are the defaults")
                                  .arg(reasonOf(refused)));
            m_statements.clear();
            sqlite3_close(m_db);
            m_db = nullptr;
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
        QString why = whyNotWritable(m_filePath);
        if (why.isEmpty() && refused != SQLITE_OK)
            why = reasonOf(refused);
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
        // Made only where it is missing: a store another process holds is still read at once.
        int schemaResult = SQLITE_OK;
        m_hasSchema = schemaExists() || createSchema(&schemaResult);
        if (isCannotWrite(schemaResult) || (isDiskTrouble(schemaResult) && !m_hasSchema)) {
            m_fileReadOnly = true;
            const QString why = whyNotWritable(m_filePath);
            noticeNotWritable(why.isEmpty() ? reasonOf(schemaResult) : why);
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
        closeFile();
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
    closeFile();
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
    // A new store another process holds is made later, at a change.
    sqlite3_busy_timeout(m_db, BriefWaitMs);
    {
        Transaction transaction(m_db);
        rc = transaction.beginResult();
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(m_db, SchemaSql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = transaction.commit();
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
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
    // Below a key not written yet there are only keys not written yet.
    if (parent < 0) {
        const PendingChange* kept = keptKey(parent, folded);
        if (!kept)
            return ERROR_FILE_NOT_FOUND;
        *child = kept->key;
        return ERROR_SUCCESS;
    }
    Statement select(m_statements, m_db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    select.bind(1, parent);
    select.bind(2, folded);
    const int rc = select.step();
    if (!isReadResult(rc)) {
        m_failure = rc;
        m_heldChildren.insert({parent, folded});
        return resultOf(rc);
    }
    if (rc == SQLITE_DONE) {
        if (const PendingChange* kept = keptKey(parent, folded)) {
            *child = kept->key;
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    *child = select.number(0);
    holdKeyBelow(parent, folded, *child);
    return ERROR_SUCCESS;
}

LONG RegistryHive::failedWith(int sqliteCode)
{
    m_failure = sqliteCode;
    return resultOf(sqliteCode);
}

QString RegistryHive::reasonOf(int sqliteCode) const
{
    if (isHeld(sqliteCode))
        return QStringLiteral("another program is using it");
    struct statvfs disk;
    if ((sqliteCode & 0xff) == SQLITE_FULL
        || (::statvfs(native(QFileInfo(m_filePath).absolutePath()).constData(), &disk) == 0 && disk.f_bavail == 0))
        return QStringLiteral("the disk is full");
    return QString::fromUtf8(sqlite3_errstr(sqliteCode));
}

template <typename Allowed, typename Body, typename Keep>
LONG RegistryHive::change(Allowed allowed, Body body, Keep keep)
{
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    if (const LONG result = allowed(); result != ERROR_SUCCESS)
        return result;
    if (m_together) {
        // A failed statement may have rolled the whole transaction back (a full disk does):
        // nothing more goes in, or it would be committed on its own.
        if (sqlite3_get_autocommit(m_db))
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        Transaction savepoint(m_db);
        if (savepoint.beginResult() != SQLITE_OK)
            return reportWrite(failedWith(savepoint.beginResult()));
        if (const LONG result = body(); result != ERROR_SUCCESS)
            return reportWrite(result);
        const int rc = savepoint.commit();
        return rc == SQLITE_OK ? ERROR_SUCCESS : reportWrite(failedWith(rc));
    }
    m_failure = SQLITE_OK;
    LONG result = ERROR_SUCCESS;
    // The changes kept before go first: the file never holds a change without those made
    // before it. While some are kept the store is not waited for.
    if (m_pending.isEmpty() || writePending(0)) {
        sqlite3_busy_timeout(m_db, BriefWaitMs);
        {
            Transaction transaction(m_db);
            if (transaction.beginResult() != SQLITE_OK) {
                result = failedWith(transaction.beginResult());
            } else if ((result = body()) == ERROR_SUCCESS) {
                if (const int rc = transaction.commit(); rc != SQLITE_OK)
                    result = failedWith(rc);
            }
        }
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
        if (result == ERROR_SUCCESS)
            return result;
        if (!isPassing(m_failure))
            return reportWrite(result);
    }
    // Refused for now: kept, and written later.
    const bool first = m_pending.isEmpty();
    const LONG kept = keep(result == ERROR_SUCCESS ? ERROR_REGISTRY_IO_FAILED : result);
    if (kept != ERROR_SUCCESS || m_pending.isEmpty())
        return reportWrite(kept);
    if (first)
        qCWarning(lcRegistry) << "the registry store refused a change; it is kept and written when the store takes it:"
                              << m_filePath << sqlite3_errstr(m_failure) << reasonOf(m_failure);
    noticeRefused();
    return ERROR_SUCCESS;
}

template <typename Allowed, typename Body>
LONG RegistryHive::change(Allowed allowed, Body body)
{
    return change(allowed, body, [](LONG failure) { return failure; });
}

LONG RegistryHive::beginTogether(int busyMs)
{
    if (m_together)
        return ERROR_INVALID_PARAMETER;
    m_failure = SQLITE_OK;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    sqlite3_busy_timeout(m_db, busyMs);
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    if (rc != SQLITE_OK) {
        // A store another process holds is tried again by the caller.
        if (isHeld(rc))
            return failedWith(rc);
        noticeRefused();
        return reportWrite(failedWith(rc));
    }
    // The changes kept before are this transaction's first.
    if (!m_pending.isEmpty()) {
        if (!replayPending()) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            settlePending(false);
            noticeRefused();
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        }
        m_pendingInTransaction = true;
    }
    m_together = true;
    return ERROR_SUCCESS;
}

LONG RegistryHive::endTogether(bool commit)
{
    if (!m_together)
        return ERROR_INVALID_PARAMETER;
    m_together = false;
    if (commit) {
        // A failed statement may have rolled the transaction back already: its failure says why.
        const bool rolledBack = sqlite3_get_autocommit(m_db) != 0;
        const int rc = rolledBack ? SQLITE_ABORT : sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            settlePending(true);
            return ERROR_SUCCESS;
        }
        if (!rolledBack)
            failedWith(rc);
        reportWrite(ERROR_REGISTRY_IO_FAILED);
        noticeRefused();
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    settlePending(false);
    return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
}

bool RegistryHive::writePending(int busyMs)
{
    if (m_pending.isEmpty())
        return true;
    if (m_together)
        return false;
    m_failure = SQLITE_OK;
    if (writable() != ERROR_SUCCESS)
        return false;
    sqlite3_busy_timeout(m_db, busyMs);
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    if (rc != SQLITE_OK) {
        m_failure = rc;
        return false;
    }
    bool written = replayPending();
    if (written && (rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) {
        m_failure = rc;
        written = false;
    }
    if (!written)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    settlePending(written);
    if (written)
        qCInfo(lcRegistry) << "the changes the registry store refused before are written now:" << m_filePath;
    return written;
}

bool RegistryHive::wasHeld() const
{
    return isHeld(m_failure);
}

void RegistryHive::noticeRefused()
{
    // Another process's transaction is waited out quietly. A store that fails is told of once
    // while the program runs: a disk about full takes some changes and refuses others, and each
    // refusal told would be a storm of boxes.
    if (m_refusalTold || isHeld(m_failure) || !isPassing(m_failure))
        return;
    m_refusalTold = true;
    m_unsavedNoticed = true;
    notice(Notice::Kind::NotSaved, reasonOf(m_failure));
}

void RegistryHive::noticeUnsaved()
{
    if (m_pending.isEmpty() || m_unsavedNoticed)
        return;
    m_unsavedNoticed = true;
    qCWarning(lcRegistry) << "changes the registry store refused are lost:" << m_filePath << reasonOf(m_failure);
    notice(Notice::Kind::NotSaved, reasonOf(m_failure));
}

RegistryHive::KeyId RegistryHive::resolve(KeyId key) const
{
    if (key >= 0)
        return key;
    if (const auto writing = m_writing.constFind(key); writing != m_writing.constEnd())
        return *writing;
    return m_written.value(key, key);
}

const RegistryHive::PendingChange* RegistryHive::keptValue(KeyId key, const QString& folded) const
{
    if (!keeps())
        return nullptr;
    for (const PendingChange& kept : m_pending) {
        if (kept.kind != PendingChange::Kind::Key && kept.key == key && kept.folded == folded)
            return &kept;
    }
    return nullptr;
}

const RegistryHive::PendingChange* RegistryHive::keptKey(KeyId parent, const QString& folded) const
{
    if (!keeps())
        return nullptr;
    for (const PendingChange& kept : m_pending) {
        if (kept.kind == PendingChange::Kind::Key && kept.parent == parent && kept.folded == folded)
            return &kept;
    }
    return nullptr;
}

bool RegistryHive::keepsValuesOf(KeyId key) const
{
    return keeps() && std::any_of(m_pending.cbegin(), m_pending.cend(), [key](const PendingChange& kept) {
               return kept.kind != PendingChange::Kind::Key && kept.key == key;
           });
}

bool RegistryHive::keepsKeysUnder(KeyId key) const
{
    return keeps() && std::any_of(m_pending.cbegin(), m_pending.cend(), [key](const PendingChange& kept) {
               return kept.kind == PendingChange::Kind::Key && kept.parent == key;
           });
}

void RegistryHive::keepValue(PendingChange::Kind kind, KeyId key, const QString& name, const QString& folded,
                             DWORD type, const QByteArray& data)
{
    // The last change of a value is the one written.
    m_pending.removeIf([&](const PendingChange& kept) {
        return kept.kind != PendingChange::Kind::Key && kept.key == key && kept.folded == folded;
    });
    PendingChange change;
    change.kind = kind;
    change.key = key;
    change.name = name;
    change.folded = folded;
    change.type = type;
    change.data = data;
    m_pending.append(change);
}

RegistryHive::KeyId RegistryHive::keepKey(KeyId parent, const QString& name)
{
    PendingChange change;
    change.kind = PendingChange::Kind::Key;
    change.key = m_nextKeptKey--;
    change.parent = parent;
    change.name = name;
    change.folded = fold(name);
    m_pending.append(change);
    return change.key;
}

bool RegistryHive::replayPending()
{
    m_writing.clear();
    const auto rowExists = [this](KeyId key) {
        if (key == RootKey)
            return true;
        Statement select(m_statements, m_db, "SELECT 1 FROM keys WHERE id=?1");
        select.bind(1, key);
        return select.step() == SQLITE_ROW;
    };
    for (const PendingChange& kept : std::as_const(m_pending)) {
        if (kept.kind == PendingChange::Kind::Key) {
            const KeyId parent = resolve(kept.parent);
            KeyId child = 0; // gone: another process deleted the key it goes under
            if (parent > 0 && rowExists(parent)) {
                Statement select(m_statements, m_db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
                select.bind(1, parent);
                select.bind(2, kept.folded);
                const int rc = select.step();
                if (rc == SQLITE_ROW) {
                    child = select.number(0);
                } else if (rc != SQLITE_DONE) {
                    m_failure = rc;
                    return false;
                } else if (insertKey(parent, kept.name, &child) != ERROR_SUCCESS) {
                    return false;
                }
            }
            m_writing.insert(kept.key, child);
            continue;
        }
        // A value of a key another process deleted meanwhile goes with it.
        const KeyId key = resolve(kept.key);
        if (key <= 0 || !rowExists(key))
            continue;
        const LONG result = kept.kind == PendingChange::Kind::Value
                                ? writeValueRow(key, kept.name, kept.folded, kept.type, kept.data)
                                : removeValueRow(key, kept.folded);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            return false;
    }
    return true;
}

void RegistryHive::settlePending(bool committed)
{
    if (committed) {
        for (auto written = m_writing.cbegin(); written != m_writing.cend(); ++written)
            m_written.insert(written.key(), written.value());
        m_pending.clear();
        m_unsavedNoticed = false;
    }
    m_writing.clear();
    m_pendingInTransaction = false;
}

void RegistryHive::overlayValues(KeyId key, QList<RegistryValue>* values) const
{
    if (!keeps())
        return;
    for (const PendingChange& kept : m_pending) {
        if (kept.kind == PendingChange::Kind::Key || kept.key != key)
            continue;
        const auto at = std::find_if(values->begin(), values->end(),
                                     [&](const RegistryValue& value) { return fold(value.name) == kept.folded; });
        if (kept.kind == PendingChange::Kind::NoValue) {
            if (at != values->end())
                values->erase(at);
        } else if (at != values->end()) {
            at->type = kept.type;
            at->data = kept.data;
        } else {
            values->append({kept.name, kept.type, kept.data});
        }
    }
}

void RegistryHive::overlayKeys(KeyId key, QStringList* names) const
{
    if (!keepsKeysUnder(key))
        return;
    for (const PendingChange& kept : m_pending) {
        if (kept.kind == PendingChange::Kind::Key && kept.parent == key)
            names->append(kept.name);
    }
    // In the file's order: its folded name's bytes.
    std::sort(names->begin(), names->end(),
              [](const QString& a, const QString& b) { return fold(a).toUtf8() < fold(b).toUtf8(); });
}

bool RegistryHive::keyExists(KeyId key)
{
    key = resolve(key);
    if (key == RootKey)
        return true;
    if (key < 0)
        return keeps() && std::any_of(m_pending.cbegin(), m_pending.cend(), [key](const PendingChange& kept) {
                   return kept.kind == PendingChange::Kind::Key && kept.key == key;
               });
    if (key == 0 || !open() || !m_hasSchema)
        return false;
    Statement select(m_statements, m_db, "SELECT 1 FROM keys WHERE id=?1");
    select.bind(1, key);
    return select.step() == SQLITE_ROW;
}

LONG RegistryHive::findKey(KeyId parent, const QStringList& path, KeyId* key)
{
    KeyId current = resolve(parent);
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

LONG RegistryHive::insertKey(KeyId parent, const QString& name, KeyId* child)
{
    Statement insert(m_statements, m_db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
    insert.bind(1, parent);
    insert.bind(2, name);
    insert.bind(3, fold(name));
    if (const int rc = insert.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    *child = sqlite3_last_insert_rowid(m_db);
    return ERROR_SUCCESS;
}

LONG RegistryHive::createKey(KeyId parent, const QStringList& path, KeyId* key, bool* created)
{
    *created = false;
    for (const QString& name : path) {
        if (DWORD(name.size()) > REG_MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
    }
    parent = resolve(parent);
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    // Keys that are there need no change: a store another process holds still opens them.
    KeyId deepest = parent;
    qsizetype there = 0;
    if (!m_together && keyExists(parent)) {
        for (KeyId child = 0; there < path.size() && findChild(deepest, path.at(there), &child) == ERROR_SUCCESS; ++there)
            deepest = child;
        if (there == path.size()) {
            *key = deepest;
            return ERROR_SUCCESS;
        }
    }
    KeyId current = parent;
    bool madeLast = false;
    const LONG made = change(
        noPrecheck,
        [&]() -> LONG {
            current = resolve(parent);
            if (!keyExists(current))
                return ERROR_KEY_DELETED;
            for (const QString& name : path) {
                KeyId child = 0;
                LONG result = findChild(current, name, &child);
                madeLast = false;
                if (result == ERROR_FILE_NOT_FOUND) {
                    if (m_holdAll)
                        return refuse(current, QString());
                    if ((result = insertKey(current, name, &child)) != ERROR_SUCCESS)
                        return result;
                    madeLast = true;
                }
                if (result != ERROR_SUCCESS)
                    return result;
                current = child;
            }
            return ERROR_SUCCESS;
        },
        [&](LONG failure) {
            // The keys that are not there get ids of their own until they are written.
            if (!keyExists(deepest))
                return failure;
            current = resolve(deepest);
            for (qsizetype i = there; i < path.size(); ++i)
                current = keepKey(current, path.at(i));
            madeLast = true;
            return LONG(ERROR_SUCCESS);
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
        const KeyId target = resolve(key);
        if (target <= 0)
            return ERROR_FILE_NOT_FOUND;
        Statement children(m_statements, m_db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
        children.bind(1, target);
        const int rc = children.step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return failedWith(rc);
        if (holdsTree(target))
            return refuse(target, QString());
        Statement deleteValues(m_statements, m_db, "DELETE FROM vals WHERE key=?1");
        deleteValues.bind(1, target);
        if (const int deleted = deleteValues.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        Statement deleteSelf(m_statements, m_db, "DELETE FROM keys WHERE id=?1");
        deleteSelf.bind(1, target);
        if (const int deleted = deleteSelf.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND; // another process deleted it meanwhile
        return ERROR_SUCCESS;
    });
}

LONG RegistryHive::deleteTree(KeyId key, bool keepKey)
{
    key = resolve(key);
    if (key == RootKey && !keepKey)
        return ERROR_ACCESS_DENIED;
    return change(noPrecheck, [&]() -> LONG {
        const KeyId target = resolve(key);
        if (target <= 0 || !keyExists(target))
            return ERROR_KEY_DELETED;
        if (holdsTree(target))
            return refuse(target, QString());
        Statement deleteValues(m_statements, m_db,
                               "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                               "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                               "DELETE FROM vals WHERE key IN tree");
        deleteValues.bind(1, target);
        if (const int deleted = deleteValues.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        Statement deleteKeys(m_statements, m_db,
                             "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                             "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                             "DELETE FROM keys WHERE id IN tree AND (?2 = 0 OR id <> ?1)");
        deleteKeys.bind(1, target);
        deleteKeys.bind(2, qint64(keepKey ? 1 : 0));
        if (const int deleted = deleteKeys.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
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
    key = resolve(key);
    if (key < 0 || keepsKeysUnder(key)) {
        QStringList names;
        if (const LONG listed = subKeyNames(key, &names); listed != ERROR_SUCCESS)
            return listed;
        if (index >= DWORD(names.size()))
            return ERROR_NO_MORE_ITEMS;
        *name = names.at(index);
        return ERROR_SUCCESS;
    }
    return readListing(key, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2", &index,
                       [name](const Statement& row) { *name = row.text(0); });
}

LONG RegistryHive::subKeyNames(KeyId key, QStringList* names)
{
    names->clear();
    key = resolve(key);
    if (key >= 0) {
        const LONG listed = readListing(key, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold", nullptr,
                                        [names](const Statement& row) { names->append(row.text(0)); });
        if (listed != ERROR_SUCCESS)
            return listed;
    }
    overlayKeys(key, names);
    return ERROR_SUCCESS;
}

LONG RegistryHive::value(KeyId key, const QString& name, RegistryValue* value)
{
    key = resolve(key);
    const QString folded = fold(name);
    if (const PendingChange* kept = keptValue(key, folded)) {
        if (kept->kind == PendingChange::Kind::NoValue)
            return ERROR_FILE_NOT_FOUND;
        *value = {kept->name, kept->type, kept->data};
        return ERROR_SUCCESS;
    }
    if (key < 0)
        return ERROR_FILE_NOT_FOUND;
    if (!open() || !m_hasSchema)
        return m_holdAll ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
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
    key = resolve(key);
    if (key < 0 || keepsValuesOf(key)) {
        QList<RegistryValue> all;
        if (const LONG listed = values(key, &all); listed != ERROR_SUCCESS)
            return listed;
        if (index >= DWORD(all.size()))
            return ERROR_NO_MORE_ITEMS;
        *value = all.at(index);
        return ERROR_SUCCESS;
    }
    return readListing(key, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2", &index,
                       [value](const Statement& row) { *value = valueOf(row); });
}

LONG RegistryHive::values(KeyId key, QList<RegistryValue>* values)
{
    values->clear();
    key = resolve(key);
    if (key >= 0) {
        const LONG listed = readListing(key, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id", nullptr,
                                        [values](const Statement& row) { values->append(valueOf(row)); });
        if (listed != ERROR_SUCCESS)
            return listed;
    }
    overlayValues(key, values);
    return ERROR_SUCCESS;
}

LONG RegistryHive::writeValueRow(KeyId key, const QString& name, const QString& folded, DWORD type,
                                 const QByteArray& data)
{
    // An existing value keeps its name's case and its place in the enumeration.
    Statement update(m_statements, m_db, "UPDATE vals SET type=?1, data=?2 WHERE key=?3 AND fold=?4");
    update.bind(1, qint64(type));
    update.bindBlob(2, data);
    update.bind(3, key);
    update.bind(4, folded);
    if (const int rc = update.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    if (sqlite3_changes(m_db) == 0) {
        Statement insert(m_statements, m_db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, key);
        insert.bind(2, name);
        insert.bind(3, folded);
        insert.bind(4, qint64(type));
        insert.bindBlob(5, data);
        if (const int rc = insert.step(); rc != SQLITE_DONE)
            return failedWith(rc);
    }
    return ERROR_SUCCESS;
}

LONG RegistryHive::removeValueRow(KeyId key, const QString& folded)
{
    Statement remove(m_statements, m_db, "DELETE FROM vals WHERE key=?1 AND fold=?2");
    remove.bind(1, key);
    remove.bind(2, folded);
    if (const int rc = remove.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    if (sqlite3_changes(m_db) == 0)
        return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

LONG RegistryHive::setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data)
{
    if (DWORD(name.size()) > REG_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    const QString folded = fold(name);
    key = resolve(key);
    return change([&] { return holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; },
                  [&]() -> LONG {
                      const KeyId target = resolve(key);
                      if (!keyExists(target))
                          return ERROR_KEY_DELETED;
                      return writeValueRow(target, name, folded, type, data);
                  },
                  [&](LONG failure) {
                      const KeyId target = resolve(key);
                      if (!keyExists(target))
                          return failure;
                      keepValue(PendingChange::Kind::Value, target, name, folded, type, data);
                      return LONG(ERROR_SUCCESS);
                  });
}

LONG RegistryHive::deleteValue(KeyId key, const QString& name)
{
    const QString folded = fold(name);
    key = resolve(key);
    return change([&] { return holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; },
                  [&]() -> LONG { return removeValueRow(resolve(key), folded); },
                  [&](LONG failure) {
                      // Only a value that is there, as this process reads it, is kept as removed.
                      const KeyId target = resolve(key);
                      RegistryValue there;
                      const LONG read = value(target, name, &there);
                      if (read != ERROR_SUCCESS)
                          return read == ERROR_FILE_NOT_FOUND ? read : failure;
                      keepValue(PendingChange::Kind::NoValue, target, name, folded, REG_NONE, QByteArray());
                      return LONG(ERROR_SUCCESS);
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
