#include "HiveSalvage.h"

#include "HiveFiles.h"
#include "HivePages.h"
#include "HiveSql.h"
#include "RegistryHive.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace orv::registry::salvage {

using sql::SchemaSql;
using sql::Statement;
using files::native;

namespace {

// The highest id a table of the damaged file has given, -1 when nothing says; a damaged page
// may claim anything, so never so high that new ids would run out.
qint64 lastId(sqlite3* db, const char* table)
{
    qint64 last = -1;
    Statement sequence(db, "SELECT seq FROM sqlite_sequence WHERE name=?1");
    sequence.bind(1, QString::fromLatin1(table));
    if (sequence.step() == SQLITE_ROW)
        last = sequence.number(0);
    Statement highest(db, QStringLiteral("SELECT max(id) FROM %1").arg(QLatin1String(table)).toUtf8().constData());
    if (highest.step() == SQLITE_ROW)
        last = std::max(last, highest.number(0));
    return std::min(last, qint64(1) << 40);
}

// Whether reading the table from id on gets past its first row: a seek into a damaged page
// fails, as does one that finds an id lower than it asked for.
bool readsFrom(sqlite3* db, const char* firstIdSql, qint64 id)
{
    Statement probe(db, firstIdSql);
    probe.bind(1, id);
    const int rc = probe.step();
    return rc == SQLITE_DONE || (rc == SQLITE_ROW && probe.number(0) >= id);
}

// Calls take for every row of a damaged file's table that still reads, in id order. sql selects
// "id, ..." of the rows from id ?1 on, firstIdSql the first such id. Where a damaged page stops
// the reading, the first id past it is searched for (doubling the step, then halving it back),
// so a damaged page costs a few reads however wide the range of ids it held. True when the
// whole table read.
template <typename Take>
bool forEachReadableRow(sqlite3* db, const char* sql, const char* firstIdSql, Take take)
{
    constexpr qint64 Farthest = qint64(1) << 62;
    qint64 next = 1;
    bool whole = true;
    while (next < Farthest) {
        Statement select(db, sql);
        if (!select.prepared())
            return false; // the schema itself does not read
        select.bind(1, next);
        int rc;
        while ((rc = select.step()) == SQLITE_ROW) {
            // Ids only rise; one that does not comes from a page that is not what it claims.
            const qint64 id = select.number(0);
            if (id < next) {
                rc = SQLITE_CORRUPT;
                break;
            }
            next = id + 1;
            take(select);
        }
        if (rc == SQLITE_DONE)
            return whole;
        whole = false;
        qint64 bad = next;
        qint64 step = 1;
        while (bad + step < Farthest && !readsFrom(db, firstIdSql, bad + step)) {
            bad += step;
            step *= 2;
        }
        qint64 good = bad + step;
        if (good >= Farthest)
            return false; // nothing reads past the damage
        while (good - bad > 1) {
            const qint64 middle = bad + (good - bad) / 2;
            if (readsFrom(db, firstIdSql, middle))
                good = middle;
            else
                bad = middle;
        }
        next = good;
    }
    return whole;
}

// A name and its fold as the store writes them; a row of a half-read page may hold anything.
bool isName(const QString& name, const QString& folded)
{
    return RegistryHive::fold(name) == folded;
}

bool isName(const Statement& row, int name, int folded)
{
    return row.type(name) == SQLITE_TEXT && row.type(folded) == SQLITE_TEXT && isName(row.text(name), row.text(folded));
}

struct KeyRow
{
    qint64 parent;
    QString name;
    QString fold;
    bool read; // by SQLite, not only from the pages
};

struct ValueRow
{
    qint64 key;
    QString name;
    QString fold;
    qint64 type;
    QByteArray data;
    bool read;
};

// Drops the rows whose (owner, fold) another row has, as the new file's unique index would
// refuse them. Rows SQLite read come first, in id order; then those found only on the pages,
// the highest id first: a name deleted and made again gets a new id, so the highest is the
// newest.
template <typename Row>
void keepOnePerName(QMap<qint64, Row>* rows, qint64 Row::*owner)
{
    QList<qint64> order;
    for (auto it = rows->cbegin(); it != rows->cend(); ++it) {
        if (it->read)
            order.append(it.key());
    }
    for (auto it = rows->cend(); it != rows->cbegin();) {
        --it;
        if (!it->read)
            order.append(it.key());
    }
    QSet<QPair<qint64, QString>> taken;
    for (qint64 id : std::as_const(order)) {
        const Row& row = rows->value(id);
        const QPair<qint64, QString> name{row.*owner, row.fold};
        if (taken.contains(name))
            rows->remove(id);
        else
            taken.insert(name);
    }
}

} // namespace

int checkStore(sqlite3* db, QString* problem)
{
    problem->clear();
    Statement check(db, "PRAGMA quick_check(1)");
    const int rc = check.step();
    if (rc != SQLITE_ROW)
        return rc;
    const QString first = check.text(0);
    if (first != QLatin1String("ok"))
        *problem = first;
    return SQLITE_OK;
}

bool copyReadable(sqlite3* damaged, const QString& target, int* recovered, QString* error)
{
    sqlite3* out = nullptr;
    if (sqlite3_open_v2(native(target).constData(), &out, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(out));
        sqlite3_close(out);
        return false;
    }
    auto fail = [&] {
        *error = QString::fromUtf8(sqlite3_errmsg(out));
        sqlite3_close(out);
        return false;
    };
    if (sqlite3_exec(out, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(out, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(out, SchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();

    QMap<qint64, KeyRow> keys;
    const bool keysWhole =
        forEachReadableRow(damaged, "SELECT id, parent, name, fold FROM keys WHERE id>=?1 ORDER BY id",
                           "SELECT id FROM keys WHERE id>=?1 ORDER BY id LIMIT 1", [&](const Statement& row) {
                               if (row.type(1) == SQLITE_INTEGER && isName(row, 2, 3))
                                   keys.insert(row.number(0), {row.number(1), row.text(2), row.text(3), true});
                           });
    QMap<qint64, ValueRow> values;
    const bool valuesWhole = forEachReadableRow(
        damaged, "SELECT id, key, name, fold, type, data FROM vals WHERE id>=?1 ORDER BY id",
        "SELECT id FROM vals WHERE id>=?1 ORDER BY id LIMIT 1", [&](const Statement& row) {
            if (row.type(1) == SQLITE_INTEGER && isName(row, 2, 3) && row.type(4) == SQLITE_INTEGER
                && row.type(5) == SQLITE_BLOB)
                values.insert(row.number(0), {row.number(1), row.text(2), row.text(3), row.number(4), row.blob(5), true});
        });

    // Where SQLite could not reach every row (a damaged first page, root or inner page stops it
    // before the pages that hold them), the rows are looked for on the pages themselves. Not
    // where it read the whole table: the pages add nothing then but rows no longer in it.
    pages::Rows found;
    if (!keysWhole || !valuesWhole)
        found = pages::readFile(QFile::decodeName(sqlite3_db_filename(damaged, "main")));
    if (!keysWhole) {
        for (const pages::KeyRow& row : std::as_const(found.keys)) {
            if (!keys.contains(row.id) && isName(row.name, row.fold))
                keys.insert(row.id, {row.parent, row.name, row.fold, false});
        }
    }
    if (!valuesWhole) {
        for (const pages::ValueRow& row : std::as_const(found.values)) {
            if (!values.contains(row.id) && isName(row.name, row.fold))
                values.insert(row.id, {row.key, row.name, row.fold, row.type, row.data, false});
        }
    }
    keepOnePerName(&keys, &KeyRow::parent);
    keepOnePerName(&values, &ValueRow::key);

    // A key whose parent is lost cannot be reached; it stays in the damaged file only.
    QSet<qint64> reachable{RegistryHive::RootKey};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (!reachable.contains(it.key()) && reachable.contains(it->parent)) {
                reachable.insert(it.key());
                grew = true;
            }
        }
    }
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key() == RegistryHive::RootKey || !reachable.contains(it.key()))
            continue;
        Statement insert(out, "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(?1, ?2, ?3, ?4)");
        insert.bind(1, it.key());
        insert.bind(2, it->parent);
        insert.bind(3, it->name);
        insert.bind(4, it->fold);
        if (insert.step() != SQLITE_DONE)
            return fail();
    }

    int copied = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!reachable.contains(it->key))
            continue;
        Statement insert(out, "INSERT OR IGNORE INTO vals(id, key, name, fold, type, data) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        insert.bind(1, it.key());
        insert.bind(2, it->key);
        insert.bind(3, it->name);
        insert.bind(4, it->fold);
        insert.bind(5, it->type);
        insert.bindBlob(6, it->data);
        if (insert.step() != SQLITE_DONE)
            return fail();
        if (sqlite3_changes(out) > 0)
            ++copied;
    }

    // New ids go on from where the damaged file stopped, so no id means two things.
    for (const char* table : {"keys", "vals"}) {
        Statement sequence(out, "UPDATE sqlite_sequence SET seq=max(seq, ?2) WHERE name=?1");
        sequence.bind(1, QString::fromLatin1(table));
        const qint64 fromPages = QByteArrayView(table) == "keys" ? found.lastKeyId : found.lastValueId;
        sequence.bind(2, std::max(lastId(damaged, table), std::min(fromPages, qint64(1) << 40)));
        if (sequence.step() != SQLITE_DONE)
            return fail();
    }
    if (sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    if (sqlite3_close(out) != SQLITE_OK) {
        *error = QStringLiteral("the new store could not be closed");
        return false;
    }
    *recovered = copied;
    return true;
}

} // namespace orv::registry::salvage
