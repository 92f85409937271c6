#include "HiveConnection.h"

#include "HiveFiles.h"
#include "HiveHolds.h"
#include "HiveSalvage.h"
#include "RegistryLocation.h"
#include "RegistryLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using orv::registry::store::Notice;
using namespace orv::registry::files;
using namespace orv::registry::sql;
using orv::registry::salvage::checkStore;
using orv::registry::salvage::copyReadable;

HiveConnection::HiveConnection(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly, HiveHolds& holds)
    : m_locate(locate)
    , m_owner(owner)
    , m_journal(journal)
    , m_readOnly(readOnly)
    , m_holds(holds)
{
}

HiveConnection::~HiveConnection()
{
    close();
}

void HiveConnection::closeConnection()
{
    m_statements.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void HiveConnection::close()
{
    closeConnection();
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
    m_holds.clear();
}

QList<Notice> HiveConnection::takeNotices()
{
    QList<Notice> taken;
    taken.swap(m_notices);
    return taken;
}

void HiveConnection::notice(Notice::Kind kind, const QString& reason)
{
    Notice notice;
    notice.kind = kind;
    notice.file = m_filePath;
    notice.reason = reason;
    m_notices.append(notice);
}

void HiveConnection::noticeNotWritable(const QString& reason)
{
    if (m_owner != Owner::User || m_notWritableNoticed)
        return;
    m_notWritableNoticed = true;
    qCWarning(lcRegistry) << "the registry store cannot be written, changes are not kept:" << m_filePath << reason;
    notice(Notice::Kind::NotWritable, reason);
}

bool HiveConnection::firstWriteFailure()
{
    if (m_writeFailureLogged)
        return false;
    m_writeFailureLogged = true;
    return true;
}

bool HiveConnection::makeReadCopy()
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

bool HiveConnection::stillTheOpenFile() const
{
    struct stat st;
    return ::stat(native(m_filePath).constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

bool HiveConnection::open()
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
        close();
    }
    m_filePath = m_locate();
    Opened opened = openFile();
    if (opened == Opened::SetAside)
        opened = openFile();
    return opened == Opened::Yes;
}

bool HiveConnection::openConnection(int flags, const QByteArray& name)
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

HiveConnection::Opened HiveConnection::openFile()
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
    // SQLite would open a pipe in the store's place (or its side files') and wait for a writer
    // without end; a folder or a device holds no store either. The defaults stand in, as for a
    // store that cannot be read.
    for (const QString& file : {m_filePath, m_filePath + QLatin1String(SideFiles[0]),
                                m_filePath + QLatin1String(SideFiles[1]), m_filePath + QLatin1String(SideFiles[2])}) {
        if (isOtherThanFile(file)) {
            qCWarning(lcRegistry) << "the registry store cannot be read:" << file << "is not a file";
            noticeNotWritable(QStringLiteral("%1 is not a file; the store cannot be read either, so the settings are "
                                             "the defaults")
                                  .arg(file));
            m_holds.holdAll();
            return Opened::No;
        }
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
            m_holds.holdAll();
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
            closeConnection();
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
            closeConnection();
            m_holds.holdAll();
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
        if (!forcedReadOnly()) {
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
            m_holds.holdAll();
            return Opened::No;
        }
        // Lets a file that ends early still be read up to where it ends; nothing writes it.
        sqlite3_exec(m_db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        qCWarning(lcRegistry) << "the damaged registry store could not be set aside; what reads is used, nothing "
                                 "is written to it:"
                              << reason;
        notice(Notice::Kind::Damaged, reason);
        // What could not be read is not known: no change at all.
        m_holds.holdAll();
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
bool HiveConnection::setAside(QString* asidePath, int* recovered, QString* error)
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

bool HiveConnection::schemaExists()
{
    Statement check = prepare("SELECT 1 FROM sqlite_master WHERE name='vals'");
    const int rc = check.step();
    if (!isReadResult(rc))
        m_holds.holdAll(); // nothing read, nothing may be written over
    return rc == SQLITE_ROW;
}

bool HiveConnection::createSchema(int* sqliteCode)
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

int HiveConnection::beginWrite(int busyMs)
{
    sqlite3_busy_timeout(m_db, busyMs);
    const int rc = exec("BEGIN IMMEDIATE");
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    return rc;
}

LONG HiveConnection::writable()
{
    if (forcedReadOnly())
        return ERROR_ACCESS_DENIED;
    if (!open() || m_fileReadOnly)
        return ERROR_ACCESS_DENIED;
    if (!m_hasSchema && !(m_hasSchema = createSchema()))
        return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

QString HiveConnection::reasonOf(int sqliteCode) const
{
    if (isHeld(sqliteCode))
        return QStringLiteral("another program is using it");
    struct statvfs disk;
    if ((sqliteCode & 0xff) == SQLITE_FULL
        || (::statvfs(native(QFileInfo(m_filePath).absolutePath()).constData(), &disk) == 0 && disk.f_bavail == 0))
        return QStringLiteral("the disk is full");
    return QString::fromUtf8(sqlite3_errstr(sqliteCode));
}
