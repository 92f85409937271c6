#include "HivePages.h"

#include "HiveFiles.h"

#include <QFile>
#include <QtEndian>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace orv::registry::pages {

namespace {

constexpr int HeaderSize = 100;
constexpr int WalHeaderSize = 32;
constexpr int WalFrameHeaderSize = 24;
constexpr quint8 TableLeaf = 0x0D;
// SQLite refuses a usable page size below this; below it the payload formulas go negative.
constexpr int MinUsable = 480;

quint32 be32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}

quint32 le32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

int be16(const uchar* p)
{
    return qFromBigEndian<quint16>(p);
}

// A page size as the header stores it (1 for 65536); 0 when it is none.
int pageSizeFrom(quint32 stored)
{
    const quint32 size = stored == 1 ? 65536 : stored;
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? int(size) : 0;
}

bool hasHeader(const QByteArray& file)
{
    return file.size() >= HeaderSize && file.startsWith(QByteArray("SQLite format 3\0", 16));
}

// The varint at *at, which must end before end; *at moves past it.
bool varint(const uchar* data, qsizetype end, qsizetype* at, quint64* value)
{
    quint64 result = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at >= end)
            return false;
        const uchar byte = data[(*at)++];
        if (i == 8) {
            result = (result << 8) | byte;
            break;
        }
        result = (result << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    *value = result;
    return true;
}

// The write-ahead log's committed frames: for each page the newest copy. Frames count up to the
// last commit whose salts and running checksum hold; what follows is a write cut short.
struct Wal
{
    int pageSize = 0;
    quint32 pages = 0; // the file's size in pages at the last commit
    QHash<quint32, qsizetype> frames;
};

void checksum(const uchar* data, qsizetype size, bool bigEndian, quint32* s0, quint32* s1)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        *s0 += (bigEndian ? be32(data + i) : le32(data + i)) + *s1;
        *s1 += (bigEndian ? be32(data + i + 4) : le32(data + i + 4)) + *s0;
    }
}

Wal readWal(const QByteArray& wal)
{
    Wal result;
    if (wal.size() < WalHeaderSize)
        return result;
    const auto* p = reinterpret_cast<const uchar*>(wal.constData());
    const quint32 magic = be32(p);
    if ((magic & 0xfffffffe) != 0x377f0682)
        return result;
    const bool bigEndian = magic & 1;
    const int size = pageSizeFrom(be32(p + 8));
    quint32 s0 = 0;
    quint32 s1 = 0;
    checksum(p, 24, bigEndian, &s0, &s1);
    if (size == 0 || s0 != be32(p + 24) || s1 != be32(p + 28))
        return result;
    const quint32 salt0 = be32(p + 16);
    const quint32 salt1 = be32(p + 20);
    QHash<quint32, qsizetype> uncommitted;
    for (qsizetype at = WalHeaderSize; wal.size() - at >= WalFrameHeaderSize + size; at += WalFrameHeaderSize + size) {
        const uchar* frame = p + at;
        const quint32 number = be32(frame);
        if (number == 0 || be32(frame + 8) != salt0 || be32(frame + 12) != salt1)
            break;
        checksum(frame, 8, bigEndian, &s0, &s1);
        checksum(frame + WalFrameHeaderSize, size, bigEndian, &s0, &s1);
        if (s0 != be32(frame + 16) || s1 != be32(frame + 20))
            break;
        uncommitted.insert(number, at + WalFrameHeaderSize);
        if (const quint32 commit = be32(frame + 4); commit != 0) {
            for (auto it = uncommitted.cbegin(); it != uncommitted.cend(); ++it)
                result.frames.insert(it.key(), it.value());
            uncommitted.clear();
            result.pages = commit;
        }
    }
    result.pageSize = size;
    return result;
}

// The pages of the file as SQLite would see them: the log's newest committed copy first.
class PageFile
{
public:
    PageFile(const QByteArray& file, const QByteArray& log, const Wal& wal, int pageSize)
        : m_file(file)
        , m_log(log)
        , m_size(pageSize)
    {
        m_count = quint32(std::min<qsizetype>(file.size() / pageSize, 0x7fffffff));
        // The last commit says how long the file is; pages past that are left over.
        if (wal.pageSize == pageSize && wal.pages != 0) {
            m_frames = wal.frames;
            m_count = wal.pages;
        }
    }

    int size() const { return m_size; }
    quint32 count() const { return m_count; }

    // The page's bytes, or null when the file has no such page.
    const uchar* page(quint32 number) const
    {
        if (number == 0 || number > m_count)
            return nullptr;
        if (const auto frame = m_frames.constFind(number); frame != m_frames.cend())
            return reinterpret_cast<const uchar*>(m_log.constData()) + *frame;
        const qsizetype at = qsizetype(number - 1) * m_size;
        if (at + m_size > m_file.size())
            return nullptr;
        return reinterpret_cast<const uchar*>(m_file.constData()) + at;
    }

private:
    const QByteArray& m_file;
    const QByteArray& m_log;
    QHash<quint32, qsizetype> m_frames;
    int m_size;
    quint32 m_count = 0;
};

struct Field
{
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    qint64 number = 0;
    QByteArray bytes;
};

// Reads the table leaf pages of one file with one page size.
class Scan
{
public:
    Scan(const PageFile& pages, qint64 budget)
        : m_pages(pages)
        , m_usable(pages.size())
        , m_budget(budget)
    {
        // The header, where it still reads, gives the page's reserved tail, the text encoding
        // and the free pages; without it the store's own settings hold (none reserved, UTF-8).
        const uchar* first = pages.page(1);
        if (!first || !std::equal(first, first + 16, "SQLite format 3"))
            return;
        if (m_usable - first[20] >= MinUsable)
            m_usable -= first[20];
        const quint32 encoding = be32(first + 56);
        if (encoding == 2 || encoding == 3)
            m_encoding = encoding == 2 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        markFree(be32(first + 32));
    }

    void run()
    {
        if (m_usable < MinUsable)
            return;
        for (quint32 number = 1; number <= m_pages.count(); ++number) {
            if (!m_free.contains(number))
                readLeaf(number);
        }
    }

    int found() const { return int(m_keys.size() + m_values.size()); }

    Rows take()
    {
        Rows rows;
        rows.keys = m_keys.values();
        rows.values = m_values.values();
        rows.lastKeyId = m_lastKeyId;
        rows.lastValueId = m_lastValueId;
        return rows;
    }

private:
    // Pages on the free list hold rows that were deleted or moved; they are not read.
    void markFree(quint32 trunk)
    {
        const quint32 perTrunk = quint32(m_usable / 4 - 2);
        while (trunk >= 2 && trunk <= m_pages.count() && !m_free.contains(trunk)) {
            m_free.insert(trunk);
            const uchar* page = m_pages.page(trunk);
            if (!page)
                return;
            const quint32 leaves = std::min(be32(page + 4), perTrunk);
            for (quint32 i = 0; i < leaves; ++i) {
                const quint32 leaf = be32(page + 8 + 4 * i);
                if (leaf >= 2 && leaf <= m_pages.count())
                    m_free.insert(leaf);
            }
            trunk = be32(page);
        }
    }

    void readLeaf(quint32 number)
    {
        const uchar* page = m_pages.page(number);
        const int header = number == 1 ? HeaderSize : 0;
        if (!page || m_usable < header + 8 || page[header] != TableLeaf)
            return;
        const int cells = be16(page + header + 3);
        const int pointersEnd = header + 8 + 2 * cells;
        if (pointersEnd > m_usable)
            return;
        for (int i = 0; i < cells; ++i) {
            const int at = be16(page + header + 8 + 2 * i);
            if (at < pointersEnd || at >= m_usable)
                continue;
            quint64 rowid = 0;
            QByteArray payload;
            if (readCell(page, at, &rowid, &payload) && rowid >= 1 && rowid <= quint64(1) << 62)
                take(qint64(rowid), payload);
        }
    }

    // A table leaf cell: its rowid and whole payload, gathered from its overflow pages.
    bool readCell(const uchar* page, qsizetype at, quint64* rowid, QByteArray* payload)
    {
        quint64 length = 0;
        if (!varint(page, m_usable, &at, &length) || !varint(page, m_usable, &at, rowid))
            return false;
        // No payload is longer than the file's pages could hold.
        if (length > quint64(m_pages.count()) * quint64(m_usable) || length > (quint64(1) << 30))
            return false;
        const qint64 most = m_usable - 35;
        const qint64 least = (qint64(m_usable - 12) * 32 / 255) - 23;
        qint64 local = qint64(length);
        if (local > most) {
            const qint64 rest = least + (qint64(length) - least) % (m_usable - 4);
            local = rest <= most ? rest : least;
        }
        const qint64 pointer = local < qint64(length) ? 4 : 0;
        if (at + local + pointer > m_usable)
            return false;
        qint64 remaining = qint64(length) - local;
        // Each overflow page belongs to one cell: a sound file is read about once over; what
        // goes past that comes from chains that lie.
        if (remaining > m_budget)
            return false;
        m_budget -= remaining;
        payload->reserve(qsizetype(length));
        payload->append(reinterpret_cast<const char*>(page + at), qsizetype(local));
        if (remaining == 0)
            return true;
        quint32 next = be32(page + at + local);
        QSet<quint32> seen;
        while (remaining > 0) {
            if (next < 2 || seen.contains(next))
                return false;
            seen.insert(next);
            const uchar* overflow = m_pages.page(next);
            if (!overflow)
                return false;
            const qint64 part = std::min<qint64>(remaining, m_usable - 4);
            payload->append(reinterpret_cast<const char*>(overflow + 4), qsizetype(part));
            remaining -= part;
            next = be32(overflow);
        }
        return true;
    }

    // The columns of a record; false when it is not one, or has more than maxColumns.
    bool record(const QByteArray& payload, int maxColumns, QList<Field>* fields) const
    {
        const auto* p = reinterpret_cast<const uchar*>(payload.constData());
        const qsizetype size = payload.size();
        qsizetype at = 0;
        quint64 headerSize = 0;
        if (!varint(p, size, &at, &headerSize) || headerSize < quint64(at) || headerSize > quint64(size))
            return false;
        qsizetype body = qsizetype(headerSize);
        while (at < qsizetype(headerSize)) {
            quint64 type = 0;
            if (fields->size() == maxColumns || !varint(p, qsizetype(headerSize), &at, &type))
                return false;
            Field field;
            qsizetype length = 0;
            if (type >= 12) {
                if (type > quint64(size) * 2 + 13)
                    return false;
                length = qsizetype((type - 12) / 2);
                field.kind = type % 2 ? Field::Text : Field::Blob;
            } else if (type == 10 || type == 11) {
                return false;
            } else if (type == 8 || type == 9) {
                field.kind = Field::Integer;
                field.number = qint64(type - 8);
            } else if (type == 7) {
                field.kind = Field::Real;
                length = 8;
            } else if (type >= 1) {
                static constexpr int Widths[] = {0, 1, 2, 3, 4, 6, 8};
                field.kind = Field::Integer;
                length = Widths[type];
            }
            if (length > size - body)
                return false;
            if (field.kind == Field::Integer && length > 0) {
                quint64 value = (p[body] & 0x80) ? ~quint64(0) : 0;
                for (qsizetype i = 0; i < length; ++i)
                    value = (value << 8) | p[body + i];
                field.number = qint64(value);
            } else if (field.kind == Field::Text || field.kind == Field::Blob) {
                field.bytes = payload.mid(body, length);
            }
            body += length;
            fields->append(field);
        }
        return body == size;
    }

    bool text(const Field& field, QString* out) const
    {
        if (field.kind != Field::Text)
            return false;
        // As stored, a leading byte order mark too.
        QStringDecoder decoder(m_encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        *out = decoder.decode(field.bytes);
        return !decoder.hasError();
    }

    static bool is(const QList<Field>& fields, std::initializer_list<Field::Kind> kinds)
    {
        if (fields.size() != qsizetype(kinds.size()))
            return false;
        qsizetype i = 0;
        for (Field::Kind kind : kinds) {
            if (fields[i++].kind != kind)
                return false;
        }
        return true;
    }

    // Rows of keys (id, parent, name, fold), of vals (id, key, name, fold, type, data) and of
    // sqlite_sequence (name, seq). The id is the rowid: the record holds NULL in its place. An id
    // found twice (an old copy on a freed page when the free list does not read) keeps the row of
    // the lowest page number: nothing on a page says which copy is newer, so the choice depends
    // on the file alone.
    void take(qint64 rowid, const QByteArray& payload)
    {
        QList<Field> fields;
        if (!record(payload, 6, &fields))
            return;
        using K = Field::Kind;
        if (is(fields, {K::Null, K::Integer, K::Text, K::Text})) {
            KeyRow row;
            row.id = rowid;
            row.parent = fields[1].number;
            if (text(fields[2], &row.name) && text(fields[3], &row.fold) && !m_keys.contains(rowid))
                m_keys.insert(rowid, row);
        } else if (is(fields, {K::Null, K::Integer, K::Text, K::Text, K::Integer, K::Blob})) {
            ValueRow row;
            row.id = rowid;
            row.key = fields[1].number;
            row.type = fields[4].number;
            row.data = fields[5].bytes;
            if (text(fields[2], &row.name) && text(fields[3], &row.fold) && !m_values.contains(rowid))
                m_values.insert(rowid, row);
        } else if (is(fields, {K::Text, K::Integer})) {
            QString table;
            if (!text(fields[0], &table))
                return;
            if (table == QLatin1String("keys"))
                m_lastKeyId = std::max(m_lastKeyId, fields[1].number);
            else if (table == QLatin1String("vals"))
                m_lastValueId = std::max(m_lastValueId, fields[1].number);
        }
    }

    const PageFile& m_pages;
    int m_usable;
    qint64 m_budget;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QSet<quint32> m_free;
    QMap<qint64, KeyRow> m_keys;
    QMap<qint64, ValueRow> m_values;
    qint64 m_lastKeyId = -1;
    qint64 m_lastValueId = -1;
};

} // namespace

Rows readRows(const QByteArray& file, const QByteArray& wal)
{
    const Wal log = readWal(wal);
    // Overflow bytes read in all: twice what the files hold is more than a sound file needs.
    const qint64 budget = 2 * (qint64(file.size()) + qint64(wal.size())) + 65536;
    QList<int> sizes;
    const int stored = hasHeader(file) ? pageSizeFrom(quint32(be16(reinterpret_cast<const uchar*>(file.constData()) + 16))) : 0;
    if (stored != 0)
        sizes = {stored};
    else if (log.pageSize != 0)
        sizes = {log.pageSize};
    else
        sizes = {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
    // Without a header the page size is the one under which the most rows read: under a wrong
    // one, pages start in the middle of others and their cells point outside them.
    Rows best;
    int bestFound = -1;
    for (int size : std::as_const(sizes)) {
        const PageFile pages(file, wal, log, size);
        Scan scan(pages, budget);
        scan.run();
        if (scan.found() > bestFound) {
            bestFound = scan.found();
            best = scan.take();
        }
    }
    return best;
}

Rows readFile(const QString& path)
{
    QByteArray bytes;
    if (!files::readRegularFile(path, &bytes))
        return {};
    QByteArray wal;
    files::readRegularFile(path + QStringLiteral("-wal"), &wal);
    return readRows(bytes, wal);
}

} // namespace orv::registry::pages
