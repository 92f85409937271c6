/*
 * Keeps one hive in a SQLite file, with a keys table of parent links and a vals table of typed
 * values, each name stored beside an upper-cased fold that lookups compare on. Every change goes
 * through change(): the hive must be writable, a precheck refuses anything whose earlier read
 * failed (the holds in m_holds), and the body then runs either inside a transaction the caller
 * opened with beginTogether or in one of its own. A change the store refuses for a passing reason
 * is kept in m_kept under negative key ids and replayed, in order, before the next write, at
 * beginTogether or through writePending. Reads lay the kept changes over the stored rows, so the
 * process sees its own changes before the file has them.
 */
#include "RegistryHive.h"

#include "HiveSql.h"
#include "RegistryLog.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcRegistry, "orvella.registry")

using orv::registry::store::Notice;
using namespace orv::registry::sql;

namespace {

// The check before a change whose holds are looked at inside its transaction.
LONG noPrecheck()
{
    return ERROR_SUCCESS;
}

// A value as a listing or lookup statement reads it: name, type, data.
RegistryValue valueOf(const Statement& row)
{
    // The column order 0, 1, 2 matches every "SELECT name, type, data" below; the stored type is
    // narrowed to DWORD.
    return {row.text(0), DWORD(row.number(1)), row.blob(2)};
}

} // namespace

RegistryHive::RegistryHive(Locator locate, Owner owner, Journal journal, ReadOnlyCheck readOnly)
    : m_connection(locate, owner, journal, readOnly, m_holds)
{
}

RegistryHive::~RegistryHive()
{
    // close() drops the kept changes, so anything still unwritten at destruction is not written.
    close();
}

void RegistryHive::close()
{
    // The flags are reset so that after the next open the first refusal and the first loss are
    // told again.
    m_connection.close();
    m_kept.drop();
    m_unsavedNoticed = false;
    m_refusalTold = false;
    m_failure = SQLITE_OK;
}

LONG RegistryHive::reportWrite(LONG result)
{
    // Access denied on the machine hive is the usual answer of a read-only hive and is not logged;
    // on the user's hive it is. The log line is written only when firstWriteFailure() allows it,
    // and its cause is picked in order: no database, the failure recorded by failedWith, a
    // read-only connection, else SQLite's last message. The result is returned unchanged.
    if (result == ERROR_REGISTRY_IO_FAILED
        || (result == ERROR_ACCESS_DENIED && m_connection.owner() == Owner::User)) {
        if (m_connection.firstWriteFailure()) {
            qCWarning(lcRegistry) << "a change to the registry store failed:" << m_connection.filePath()
                                  << (!m_connection.db()             ? "the store could not be opened"
                                      : m_failure != SQLITE_OK        ? sqlite3_errstr(m_failure)
                                      : m_connection.isReadOnly()     ? "it is read-only"
                                                                      : sqlite3_errmsg(m_connection.db()));
        }
    }
    return result;
}

QString RegistryHive::fold(const QString& name)
{
    // One-to-one upper-casing, as the registry compares names ("ß" stays apart from "SS").
    QString folded = name;
    // Surrogate halves are left as they are, so characters outside the BMP are compared as stored;
    // "Run", "run" and "RUN" all fold to "RUN".
    for (QChar& c : folded) {
        if (!c.isSurrogate())
            c = c.toUpper();
    }
    return folded;
}

QStringList RegistryHive::splitPath(const QString& path)
{
    // Empty parts are skipped: "A\\\\B\\" gives ["A", "B"] and "" gives an empty list, which
    // findKey answers with the starting key itself.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool RegistryHive::isWritable()
{
    return writable() == ERROR_SUCCESS;
}

LONG RegistryHive::resultOf(int sqliteCode) const
{
    // The mask keeps SQLite's primary code, so an extended code such as a read-only variant still
    // maps to access denied; busy, full, corrupt and every other code map to an I/O failure.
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

// True when the key or anything below it is held. When the walk over the subtree fails part way,
// the answer is true: nothing proves the unread part clear, so the delete that asked is refused.
bool RegistryHive::holdsTree(KeyId key)
{
    if (m_holds.holdsAll())
        return true;
    if (!m_holds.holdsPart())
        return false;
    Statement tree = m_connection.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                          "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                                          "SELECT id FROM tree");
    tree.bind(1, key);
    QSet<KeyId> ids;
    int rc;
    while ((rc = tree.step()) == SQLITE_ROW)
        ids.insert(tree.number(0));
    if (rc != SQLITE_DONE)
        return true;
    return m_holds.holdsAnyOf(ids);
}

LONG RegistryHive::refuse(KeyId key, const QString& name)
{
    // With the whole store held, every change is refused and only the first is logged; a single
    // held key or value is logged each time, a null name standing for the key itself.
    if (m_holds.holdsAll()) {
        if (m_connection.firstWriteFailure())
            qCWarning(lcRegistry) << "the registry store is damaged, no change is written to it:"
                                  << m_connection.filePath();
        return ERROR_REGISTRY_IO_FAILED;
    }
    qCWarning(lcRegistry) << "not changed, as it could not be read:" << m_connection.filePath() << "key" << key
                          << (name.isNull() ? QStringLiteral("(the key)") : QStringLiteral("value \"%1\"").arg(name));
    return ERROR_REGISTRY_IO_FAILED;
}

// Looks the name up under parent by its fold. A stored row wins; when the store has none, a key
// kept but not yet written may answer, so a path can run from stored keys into kept ones.
LONG RegistryHive::findChild(KeyId parent, const QString& name, KeyId* child)
{
    const QString folded = fold(name);
    // Below a key not written yet there are only keys not written yet.
    if (parent < 0) {
        const Change* kept = m_kept.key(parent, folded);
        if (!kept)
            return ERROR_FILE_NOT_FOUND;
        *child = kept->key;
        return ERROR_SUCCESS;
    }
    Statement select = m_connection.prepare("SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    select.bind(1, parent);
    select.bind(2, folded);
    const int rc = select.step();
    // A failed read records the code and holds this name under parent, so no later change can
    // create or overwrite a key that may be there unread.
    if (!isReadResult(rc)) {
        m_failure = rc;
        m_holds.holdChild(parent, folded);
        return resultOf(rc);
    }
    if (rc == SQLITE_DONE) {
        if (const Change* kept = m_kept.key(parent, folded)) {
            *child = kept->key;
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    *child = select.number(0);
    // The found child is recorded with the holds.
    m_holds.holdKeyBelow(parent, folded, *child);
    return ERROR_SUCCESS;
}

LONG RegistryHive::failedWith(int sqliteCode)
{
    // The raw code is kept so that reportWrite, noticeRefused and isPassing can judge the cause.
    m_failure = sqliteCode;
    return resultOf(sqliteCode);
}

// Order: writable, then the precheck, then the body. A refusal by writable or the precheck returns
// at once and is never kept; only a failure of the body or of its transaction can be kept.
template <typename Allowed, typename Body, typename Keep>
LONG RegistryHive::change(Allowed allowed, Body body, Keep keep)
{
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    if (const LONG result = allowed(); result != ERROR_SUCCESS)
        return result;
    if (m_connection.together()) {
        // A failed statement may have rolled the whole transaction back (a full disk does):
        // nothing more goes in, or it would be committed on its own.
        if (sqlite3_get_autocommit(m_connection.db()))
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        Transaction savepoint(m_connection.db());
        if (savepoint.beginResult() != SQLITE_OK)
            return reportWrite(failedWith(savepoint.beginResult()));
        // Inside the caller's transaction nothing is kept: the failure goes back, and the caller
        // decides with endTogether.
        if (const LONG result = body(); result != ERROR_SUCCESS)
            return reportWrite(result);
        const int rc = savepoint.commit();
        return rc == SQLITE_OK ? ERROR_SUCCESS : reportWrite(failedWith(rc));
    }
    // Cleared so that isPassing and the notices judge this attempt only.
    m_failure = SQLITE_OK;
    LONG result = ERROR_SUCCESS;
    // The changes kept before go first: the file never holds a change without those made
    // before it. While some are kept the store is not waited for.
    if (m_kept.isEmpty() || writePending(0)) {
        // A brief wait, so a store another process holds refuses quickly and the change is kept
        // instead of blocking the caller; the normal timeout comes back for later reads.
        sqlite3_busy_timeout(m_connection.db(), HiveConnection::BriefWaitMs);
        {
            Transaction transaction(m_connection.db());
            if (transaction.beginResult() != SQLITE_OK) {
                result = failedWith(transaction.beginResult());
            } else if ((result = body()) == ERROR_SUCCESS) {
                if (const int rc = transaction.commit(); rc != SQLITE_OK)
                    result = failedWith(rc);
            }
        }
        sqlite3_busy_timeout(m_connection.db(), HiveConnection::BusyTimeoutMs);
        if (result == ERROR_SUCCESS)
            return result;
        // A failure isPassing does not accept, such as a damaged file, is returned and never kept.
        if (!isPassing(m_failure))
            return reportWrite(result);
    }
    // Refused for now: kept, and written later.
    const bool first = m_kept.isEmpty();
    // The body can have succeeded only when this try was skipped because earlier kept changes
    // could not be written; then this change is kept behind them with an I/O failure as its cause,
    // and the file keeps the order in which changes were made.
    const LONG kept = keep(result == ERROR_SUCCESS ? ERROR_REGISTRY_IO_FAILED : result);
    // keep refusing, or keeping nothing, returns the failure.
    if (kept != ERROR_SUCCESS || m_kept.isEmpty())
        return reportWrite(kept);
    // Logged only for the first change of a run of kept ones.
    if (first)
        qCWarning(lcRegistry) << "the registry store refused a change; it is kept and written when the store takes it:"
                              << m_connection.filePath() << sqlite3_errstr(m_failure)
                              << m_connection.reasonOf(m_failure);
    noticeRefused();
    // The caller is told the change was made; reads overlay it until it is written.
    return ERROR_SUCCESS;
}

template <typename Allowed, typename Body>
LONG RegistryHive::change(Allowed allowed, Body body)
{
    // The failure comes back unchanged from keep, so a change made this way is never kept.
    return change(allowed, body, [](LONG failure) { return failure; });
}

// Opens one write transaction for several changes; a second begin before endTogether gives
// ERROR_INVALID_PARAMETER. A store another process holds returns its failure with no log or
// notice, for the caller to try again; any other failure is told.
LONG RegistryHive::beginTogether(int busyMs)
{
    if (m_connection.together())
        return ERROR_INVALID_PARAMETER;
    m_failure = SQLITE_OK;
    if (const LONG result = writable(); result != ERROR_SUCCESS)
        return reportWrite(result);
    const int rc = m_connection.beginWrite(busyMs);
    if (rc != SQLITE_OK) {
        // A store another process holds is tried again by the caller.
        if (isHeld(rc))
            return failedWith(rc);
        noticeRefused();
        return reportWrite(failedWith(rc));
    }
    // The changes kept before are this transaction's first.
    if (!m_kept.isEmpty()) {
        // The kept changes go first; if they cannot be replayed, the whole transaction is undone
        // and the kept changes are settled as not written.
        if (!replayPending()) {
            m_connection.exec("ROLLBACK");
            settlePending(false);
            noticeRefused();
            return reportWrite(ERROR_REGISTRY_IO_FAILED);
        }
        // From here the kept changes belong to this transaction, and endTogether settles them with
        // it.
        m_kept.markInTransaction();
    }
    m_connection.setTogether(true);
    return ERROR_SUCCESS;
}

LONG RegistryHive::endTogether(bool commit)
{
    if (!m_connection.together())
        return ERROR_INVALID_PARAMETER;
    // Cleared first, so later changes take their own path even if the commit fails.
    m_connection.setTogether(false);
    if (commit) {
        // A failed statement may have rolled the transaction back already: its failure says why.
        const bool rolledBack = sqlite3_get_autocommit(m_connection.db()) != 0;
        const int rc = rolledBack ? SQLITE_ABORT : m_connection.exec("COMMIT");
        if (rc == SQLITE_OK) {
            settlePending(true);
            return ERROR_SUCCESS;
        }
        if (!rolledBack)
            failedWith(rc);
        reportWrite(ERROR_REGISTRY_IO_FAILED);
        noticeRefused();
    }
    // Also run after a failed commit, to end a transaction that COMMIT left open; on one already
    // rolled back it has nothing to do.
    m_connection.exec("ROLLBACK");
    settlePending(false);
    // A requested rollback succeeds; a commit that did not happen is an I/O failure.
    return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
}

// Writes every kept change in one transaction and tells whether they are now in the file; nothing
// kept counts as written. Inside a caller's transaction it does nothing, as the changes would join
// that transaction.
bool RegistryHive::writePending(int busyMs)
{
    if (m_kept.isEmpty())
        return true;
    if (m_connection.together())
        return false;
    m_failure = SQLITE_OK;
    if (writable() != ERROR_SUCCESS)
        return false;
    int rc = m_connection.beginWrite(busyMs);
    if (rc != SQLITE_OK) {
        m_failure = rc;
        return false;
    }
    bool written = replayPending();
    if (written && (rc = m_connection.exec("COMMIT")) != SQLITE_OK) {
        m_failure = rc;
        written = false;
    }
    if (!written)
        m_connection.exec("ROLLBACK");
    // Settled either way, so m_kept knows whether the replay stands.
    settlePending(written);
    if (written)
        qCInfo(lcRegistry) << "the changes the registry store refused before are written now:"
                           << m_connection.filePath();
    return written;
}

bool RegistryHive::wasHeld() const
{
    // Whether the last recorded failure was another process holding the store.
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
    // Both flags are set, so noticeUnsaved does not tell the same loss again.
    m_unsavedNoticed = true;
    m_connection.notice(Notice::Kind::NotSaved, m_connection.reasonOf(m_failure));
}

void RegistryHive::noticeUnsaved()
{
    // Tells once that kept changes will not be written; with nothing kept there is nothing lost.
    // settlePending(true) allows the notice again.
    if (m_kept.isEmpty() || m_unsavedNoticed)
        return;
    m_unsavedNoticed = true;
    qCWarning(lcRegistry) << "changes the registry store refused are lost:" << m_connection.filePath()
                          << m_connection.reasonOf(m_failure);
    m_connection.notice(Notice::Kind::NotSaved, m_connection.reasonOf(m_failure));
}

// Walks the kept changes in the order they were made. A kept key reuses a stored key with the same
// fold, one another process may have made, or inserts one; m_kept.wrote records the row id, so a
// later kept key or value under it resolves to that row.
bool RegistryHive::replayPending()
{
    m_kept.startWriting();
    const auto rowExists = [this](KeyId key) {
        if (key == RootKey)
            return true;
        Statement select = m_connection.prepare("SELECT 1 FROM keys WHERE id=?1");
        select.bind(1, key);
        return select.step() == SQLITE_ROW;
    };
    for (const Change& kept : m_kept.changes()) {
        if (kept.kind == Change::Kind::Key) {
            const KeyId parent = resolve(kept.parent);
            KeyId child = 0; // gone: another process deleted the key it goes under
            if (parent > 0 && rowExists(parent)) {
                Statement select = m_connection.prepare("SELECT id FROM keys WHERE parent=?1 AND fold=?2");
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
            // Recorded even when the parent is gone (child 0), so the values of this key are then
            // skipped.
            m_kept.wrote(kept.key, child);
            continue;
        }
        // A value of a key another process deleted meanwhile goes with it.
        const KeyId key = resolve(kept.key);
        if (key <= 0 || !rowExists(key))
            continue;
        const LONG result = kept.kind == Change::Kind::Value
                                ? writeValueRow(key, kept.name, kept.folded, kept.type, kept.data)
                                : removeValueRow(key, kept.folded);
        // A removal finding no value is fine: the value is gone either way.
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            return false;
    }
    return true;
}

void RegistryHive::settlePending(bool committed)
{
    if (committed)
        m_unsavedNoticed = false;
    m_kept.settle(committed);
}

bool RegistryHive::keyExists(KeyId key)
{
    // After resolve, RootKey always exists, a negative id exists only as a kept key and 0 never
    // exists; any other id needs an open store with a schema and its row.
    key = resolve(key);
    if (key == RootKey)
        return true;
    if (key < 0)
        return m_kept.hasKey(key);
    if (key == 0 || !open() || !m_connection.hasSchema())
        return false;
    Statement select = m_connection.prepare("SELECT 1 FROM keys WHERE id=?1");
    select.bind(1, key);
    return select.step() == SQLITE_ROW;
}

// An empty path gives the starting key without opening the store. A store that cannot be read
// answers ERROR_REGISTRY_IO_FAILED when wholly held, else ERROR_FILE_NOT_FOUND.
LONG RegistryHive::findKey(KeyId parent, const QStringList& path, KeyId* key)
{
    KeyId current = resolve(parent);
    if (!path.isEmpty() && (!open() || !m_connection.hasSchema()))
        return m_holds.holdsAll() ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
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
    // The new id is taken from sqlite3_last_insert_rowid right after this insert, on the same
    // connection.
    Statement insert = m_connection.prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
    insert.bind(1, parent);
    insert.bind(2, name);
    insert.bind(3, fold(name));
    if (const int rc = insert.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    *child = sqlite3_last_insert_rowid(m_connection.db());
    return ERROR_SUCCESS;
}

// Name lengths are checked before anything is read. When every key on the path exists, it returns
// without a change, so a store another process holds still opens them; deepest and there record
// how far the path was found, for keep.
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
    if (!m_connection.together() && keyExists(parent)) {
        // For path "A\\B\\C" with A and B stored, there ends at 2 and deepest is B, so only C is
        // missing.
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
            // Walked again inside the transaction, as another process may have changed the keys
            // since the walk above.
            current = resolve(parent);
            if (!keyExists(current))
                return ERROR_KEY_DELETED;
            for (const QString& name : path) {
                KeyId child = 0;
                LONG result = findChild(current, name, &child);
                // Reset at each name, so created reports only whether the last key was made:
                // creating A under which B already stands gives created false.
                madeLast = false;
                if (result == ERROR_FILE_NOT_FOUND) {
                    // With the whole store held, a key not found may be in the part that could not
                    // be read, so none is made.
                    if (m_holds.holdsAll())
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
                current = m_kept.keepKey(current, path.at(i));
            madeLast = true;
            return LONG(ERROR_SUCCESS);
        });
    if (made != ERROR_SUCCESS)
        return made;
    *key = current;
    *created = madeLast;
    return ERROR_SUCCESS;
}

// Deletes only a key with no sub-keys; the root gives ERROR_ACCESS_DENIED. Its values go before
// its row; a key only kept resolves to a negative id and is reported missing.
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
        Statement children = m_connection.prepare("SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
        children.bind(1, target);
        const int rc = children.step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return failedWith(rc);
        if (holdsTree(target))
            return refuse(target, QString());
        Statement deleteValues = m_connection.prepare("DELETE FROM vals WHERE key=?1");
        deleteValues.bind(1, target);
        if (const int deleted = deleteValues.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        Statement deleteSelf = m_connection.prepare("DELETE FROM keys WHERE id=?1");
        deleteSelf.bind(1, target);
        if (const int deleted = deleteSelf.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        if (sqlite3_changes(m_connection.db()) == 0)
            return ERROR_FILE_NOT_FOUND; // another process deleted it meanwhile
        return ERROR_SUCCESS;
    });
}

// keepKey true empties the key and leaves its row; the root can only be emptied. Values go first,
// as the tree is found through the keys table and deleting keys first would leave their values out
// of reach.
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
        Statement deleteValues = m_connection.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                                      "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                                                      "DELETE FROM vals WHERE key IN tree");
        deleteValues.bind(1, target);
        if (const int deleted = deleteValues.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        Statement deleteKeys = m_connection.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                                    "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
                                                    "DELETE FROM keys WHERE id IN tree AND (?2 = 0 OR id <> ?1)");
        deleteKeys.bind(1, target);
        deleteKeys.bind(2, qint64(keepKey ? 1 : 0));
        if (const int deleted = deleteKeys.step(); deleted != SQLITE_DONE)
            return failedWith(deleted);
        return ERROR_SUCCESS;
    });
}

// With an index, one row at that offset is taken and past the end gives ERROR_NO_MORE_ITEMS;
// without one every row is taken and the end is success. An unopened store lists nothing unless
// wholly held; a failed read holds the key.
template <typename Take>
LONG RegistryHive::readListing(KeyId key, const char* sql, const DWORD* index, Take take)
{
    const LONG ended = index ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
    if (!open() || !m_connection.hasSchema())
        return m_holds.holdsAll() ? ERROR_REGISTRY_IO_FAILED : ended;
    Statement select = m_connection.prepare(sql);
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
    m_holds.holdKey(key);
    return resultOf(rc);
}

LONG RegistryHive::subKeyAt(KeyId key, DWORD index, QString* name)
{
    key = resolve(key);
    // With kept keys involved, the index counts the full overlaid list; else the store answers
    // with one row in fold order.
    if (key < 0 || m_kept.hasKeysUnder(key)) {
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
    // A negative key is only kept, so the store is not asked and only the overlay answers.
    if (key >= 0) {
        const LONG listed = readListing(key, "SELECT name FROM keys WHERE parent=?1 ORDER BY fold", nullptr,
                                        [names](const Statement& row) { names->append(row.text(0)); });
        if (listed != ERROR_SUCCESS)
            return listed;
    }
    m_kept.overlayKeys(key, names);
    return ERROR_SUCCESS;
}

LONG RegistryHive::value(KeyId key, const QString& name, RegistryValue* value)
{
    key = resolve(key);
    const QString folded = fold(name);
    // A kept change is the newest word on this value; a kept removal reads as missing.
    if (const Change* kept = m_kept.value(key, folded)) {
        if (kept->kind == Change::Kind::NoValue)
            return ERROR_FILE_NOT_FOUND;
        *value = {kept->name, kept->type, kept->data};
        return ERROR_SUCCESS;
    }
    if (key < 0)
        return ERROR_FILE_NOT_FOUND;
    if (!open() || !m_connection.hasSchema())
        return m_holds.holdsAll() ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
    Statement select = m_connection.prepare("SELECT name, type, data FROM vals WHERE key=?1 AND fold=?2");
    select.bind(1, key);
    select.bind(2, folded);
    const int rc = select.step();
    if (!isReadResult(rc)) {
        m_holds.holdValue(key, folded);
        return resultOf(rc);
    }
    // Read now: what the caller writes next is its own choice.
    m_holds.releaseValue(key, folded);
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    *value = valueOf(select);
    return ERROR_SUCCESS;
}

LONG RegistryHive::valueAt(KeyId key, DWORD index, RegistryValue* value)
{
    key = resolve(key);
    // As subKeyAt; values are in id order, the order they were first written.
    if (key < 0 || m_kept.hasValuesOf(key)) {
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
    m_kept.overlayValues(key, values);
    return ERROR_SUCCESS;
}

LONG RegistryHive::writeValueRow(KeyId key, const QString& name, const QString& folded, DWORD type,
                                 const QByteArray& data)
{
    // An existing value keeps its name's case and its place in the enumeration.
    Statement update = m_connection.prepare("UPDATE vals SET type=?1, data=?2 WHERE key=?3 AND fold=?4");
    update.bind(1, qint64(type));
    update.bindBlob(2, data);
    update.bind(3, key);
    update.bind(4, folded);
    if (const int rc = update.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    // No row changed: the value is new and gets a fresh id at the end of the enumeration. Writing
    // "Path" over "PATH" keeps "PATH".
    if (sqlite3_changes(m_connection.db()) == 0) {
        Statement insert =
            m_connection.prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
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
    Statement remove = m_connection.prepare("DELETE FROM vals WHERE key=?1 AND fold=?2");
    remove.bind(1, key);
    remove.bind(2, folded);
    if (const int rc = remove.step(); rc != SQLITE_DONE)
        return failedWith(rc);
    // Missing is reported, not ignored; the replay accepts it.
    if (sqlite3_changes(m_connection.db()) == 0)
        return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

LONG RegistryHive::setValue(KeyId key, const QString& name, DWORD type, const QByteArray& data)
{
    // Name length is checked before anything else; the precheck refuses a value held because its
    // read failed.
    if (DWORD(name.size()) > REG_MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    const QString folded = fold(name);
    key = resolve(key);
    return change([&] { return m_holds.holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; },
                  [&]() -> LONG {
                      const KeyId target = resolve(key);
                      // The key may have been deleted since the handle was opened.
                      if (!keyExists(target))
                          return ERROR_KEY_DELETED;
                      return writeValueRow(target, name, folded, type, data);
                  },
                  [&](LONG failure) {
                      const KeyId target = resolve(key);
                      if (!keyExists(target))
                          return failure;
                      m_kept.keepValue(Change::Kind::Value, target, name, folded, type, data);
                      return LONG(ERROR_SUCCESS);
                  });
}

LONG RegistryHive::deleteValue(KeyId key, const QString& name)
{
    const QString folded = fold(name);
    key = resolve(key);
    return change([&] { return m_holds.holds(key, folded) ? refuse(key, name) : ERROR_SUCCESS; },
                  [&]() -> LONG { return removeValueRow(resolve(key), folded); },
                  [&](LONG failure) {
                      // Only a value that is there, as this process reads it, is kept as removed.
                      const KeyId target = resolve(key);
                      RegistryValue there;
                      const LONG read = value(target, name, &there);
                      // A value not there is reported missing rather than kept as removed; another
                      // read failure returns the change's failure.
                      if (read != ERROR_SUCCESS)
                          return read == ERROR_FILE_NOT_FOUND ? read : failure;
                      m_kept.keepValue(Change::Kind::NoValue, target, name, folded, REG_NONE, QByteArray());
                      return LONG(ERROR_SUCCESS);
                  });
}

// Built from the full overlaid listings, so counts and lengths include kept changes: names in
// characters, data in bytes.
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
