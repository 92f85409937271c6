#pragma once

// The rows of a hive file read straight from its pages, for when SQLite cannot reach them: a page
// on the way to them (the file's first page, a table's root or inner page) is damaged while the
// pages that hold them are whole. Rows are known by their shape, as the schema writes them.
//
// Nothing read from the file is trusted: every offset, length and page number is checked, and
// overflow chains are followed within a budget, so a file of any content is read in bounded time
// and memory.

#include <QByteArray>
#include <QList>
#include <QString>

namespace orv::registry::pages {

struct KeyRow
{
    qint64 id = 0;
    qint64 parent = 0;
    QString name;
    QString fold;
};

struct ValueRow
{
    qint64 id = 0;
    qint64 key = 0;
    QString name;
    QString fold;
    qint64 type = 0;
    QByteArray data;
};

struct Rows
{
    // In id order, one row per id.
    QList<KeyRow> keys;
    QList<ValueRow> values;
    // The highest ids sqlite_sequence rows name, -1 when none was found.
    qint64 lastKeyId = -1;
    qint64 lastValueId = -1;
};

// The rows found on the table pages of a hive file and of the committed part of its
// write-ahead log (the log's copy of a page is the newer one).
Rows readRows(const QByteArray& file, const QByteArray& wal = QByteArray());
// The same for the file at path and its "-wal" beside it.
Rows readFile(const QString& path);

} // namespace orv::registry::pages
