/*
 * Builds a table from numeric ids to texts. parse reads one file's UTF-8 lines of the form id,
 * tab, text, and unescapes backslash sequences in the text. instance merges every *.txt under the
 * :/strings resource directory, in name order, into one static table on first use. When two files
 * give the same id, the later file overrides the earlier one without a warning. The LoadResString
 * overloads and ResString all read through instance(); they differ only in where the text lands
 * and what a missing id leaves behind.
 */
#include "StringTable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QCoreApplication>

namespace {

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that is the last character has nothing after it, so it is copied as is
        // instead of reading past the end.
        if (c != u'\\' || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n')
            out.append(u'\n');
        else if (next == u't')
            out.append(u'\t');
        else if (next == u'r')
            out.append(u'\r');
        else if (next == u'\\')
            out.append(u'\\');
        else {
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

} // namespace

CStringTable CStringTable::parse(const QByteArray& utf8, const QString& sourceName)
{
    CStringTable table;
    const QString text = QString::fromUtf8(utf8);
    int lineNumber = 0;
    // Splits on LF only. Line numbers count every line, skipped ones included, so warnings name
    // the file's real line.
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNumber;
        // Removing a trailing CR lets files with CRLF line ends parse the same as LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // The id must start the line and end at the first tab. tab > 0 rejects a line with no tab
        // (indexOf gives -1) and one that starts with a tab, leaving ok false. Example:
        // "12<TAB>Open" gives id 12 and text "Open", but "12 Open" is skipped with a warning.
        const uint id = tab > 0 ? line.left(tab).toUInt(&ok, 10) : 0;
        if (!ok) {
            qWarning("string table %s:%d: expected \"id<TAB>text\"", qPrintable(sourceName), lineNumber);
            continue;
        }
        if (table.m_texts.contains(id))
            qWarning("string table %s:%d: id %u given twice, the later text wins", qPrintable(sourceName),
                     lineNumber, id);
        // insert replaces the existing text, so within one file the last line for an id wins.
        table.m_texts.insert(id, unescape(line.mid(tab + 1)));
    }
    return table;
}

const CStringTable& CStringTable::instance()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe. A file that cannot be opened is skipped with a warning.
    static const CStringTable table = [] {
        CStringTable all;
        const QDir dir(QStringLiteral(":/strings"));
        // Files are taken sorted by name, and merge overwrites, so for an id present in two files
        // the file later in that order wins.
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning("string table %s cannot be read", qPrintable(name));
                continue;
            }
            all.merge(parse(file.readAll(), name));
        }
        return all;
    }();
    return table;
}

// On a miss inOut is left untouched and the answer is false.
bool CStringTable::lookup(UINT id, QString& inOut) const
{
    const auto it = m_texts.constFind(id);
    if (it == m_texts.constEnd())
        return false;
    inOut = it.value();
    return true;
}

void CStringTable::merge(const CStringTable& other)
{
    // Each entry of other replaces any entry with the same id here.
    for (auto it = other.m_texts.constBegin(); it != other.m_texts.constEnd(); ++it)
        m_texts.insert(it.key(), it.value());
}

bool LoadResString(QString& inOut, UINT id)
{
    return CStringTable::instance().lookup(id, inOut);
}

const QString& LoadResString(UINT id)
{
    // One buffer shared by every caller: each call overwrites it, and a missing id keeps the
    // previous call's text. The assertion allows calls only from the application's thread once an
    // application exists.
    static QString shared;
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    LoadResString(shared, id);
    return shared;
}

QString ResString(UINT id)
{
    // Starts empty, so a missing id yields an empty string.
    QString text;
    LoadResString(text, id);
    return text;
}
