/*
 * Keeps an INI file as a vector of parsed lines plus a hash index of section and key names, so
 * lookups do not rescan the file. parse splits the text into lines, makeLine classifies each line
 * and records where its trimmed name and value lie, and reindex rebuilds the name index and
 * section ends. The query methods go findSection, then findKey, then the line itself. Every edit
 * that adds, removes or replaces a line must end with reindex, because the index holds line
 * numbers and views into line texts.
 */
#include "ProfileDocument.h"

namespace orv::profile {

namespace {

// Line ends are already split off by parse, so only these four characters are trimmed; any other
// whitespace stays part of a name or value.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

// The part of text[from, from + size) without blanks around it, as a start and a size.
std::pair<qsizetype, qsizetype> trimmedSpan(QStringView text, qsizetype from, qsizetype size)
{
    // Example: for text "  ab  ", from 0 and size 6, begin moves to 2 and end to 4, giving {2, 2}.
    qsizetype begin = from;
    qsizetype end = from + size;
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return {begin, end - begin};
}

// One unit of a name folded exactly as QString::compare(Qt::CaseInsensitive) folds it (the low
// half of a surrogate pair with its high half), so two names are equal folded unit by unit when
// and only when that comparison finds them equal.
char16_t foldedUnit(QStringView name, qsizetype i)
{
    // ASCII folds by a plain offset, without the Unicode tables.
    const char16_t unit = name[i].unicode();
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    const char16_t previous = i > 0 ? name[i - 1].unicode() : 0;
    // A low surrogate is folded as part of its full code point; a lone surrogate falls through and
    // is folded on its own.
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(previous, unit)));
    return QChar::toCaseFolded(unit);
}

QLatin1StringView endingText(int ending)
{
    static const QLatin1StringView texts[] = {QLatin1StringView(""), QLatin1StringView("\r\n"),
                                              QLatin1StringView("\n"), QLatin1StringView("\r")};
    // Indexed by the Ending value, so this order must match the enum: None, CrLf, Lf, Cr.
    return texts[ending];
}

} // namespace

bool ProfileDocument::NameKey::equal(const NameKey& a, const NameKey& b)
{
    // Folding maps each unit to exactly one unit, so names of different lengths can never compare
    // equal.
    if (a.header != b.header || a.name.size() != b.name.size())
        return false;
    for (qsizetype i = 0; i < a.name.size(); ++i) {
        if (foldedUnit(a.name, i) != foldedUnit(b.name, i))
            return false;
    }
    return true;
}

size_t ProfileDocument::NameKey::hash(const NameKey& key, size_t seed)
{
    // Built from the header and the same folded units that equal compares, so "Name" and "NAME" in
    // one section hash alike.
    size_t result = ::qHash(key.header, seed);
    for (qsizetype i = 0; i < key.name.size(); ++i)
        result = result * 31 + foldedUnit(key.name, i);
    return result;
}

ProfileDocument ProfileDocument::parse(const QString& text)
{
    ProfileDocument document;
    document.m_source = text;
    qsizetype start = 0;
    const qsizetype size = text.size();
    document.m_lines.reserve(size_t(text.count(u'\n') + 1));
    // Empty text yields no lines, and a final line end does not add an empty line after it.
    while (start < size) {
        qsizetype stop = start;
        while (stop < size && text[stop] != u'\r' && text[stop] != u'\n')
            ++stop;
        qsizetype next = stop;
        Ending ending = Ending::None;
        // "\r\n" gives CrLf, a lone "\r" gives Cr and a lone "\n" gives Lf; "\n\r" becomes a line
        // ending in Lf followed by an empty line ending in Cr.
        if (next < size && text[next] == u'\r') {
            ++next;
            ending = Ending::Cr;
        }
        if (next < size && text[next] == u'\n') {
            ++next;
            ending = ending == Ending::Cr ? Ending::CrLf : Ending::Lf;
        }
        // The line's text points into the parsed buffer without a copy; m_source shares that
        // buffer for as long as the document holds these lines.
        document.m_lines.push_back(makeLine(QString::fromRawData(text.constData() + start, stop - start), ending));
        start = next;
    }
    document.reindex();
    return document;
}

QString ProfileDocument::toText() const
{
    qsizetype size = 0;
    for (const Line& line : m_lines)
        size += line.text.size() + endingText(int(line.ending)).size();
    QString text;
    text.reserve(size);
    for (const Line& line : m_lines) {
        text += line.text;
        text += endingText(int(line.ending));
    }
    return text;
}

ProfileDocument::Line ProfileDocument::makeLine(const QString& text, Ending ending)
{
    Line line;
    line.text = text;
    line.ending = ending;
    const QStringView all(line.text);
    const auto [from, size] = trimmedSpan(all, 0, all.size());
    if (size == 0)
        return line;
    const QStringView content = all.mid(from, size);
    if (content.startsWith(u';')) {
        line.kind = Kind::Comment;
        return line;
    }
    if (content.startsWith(u'[')) {
        // The last "]" closes the name, so "[a]b]" names section "a]b"; close is at least 1
        // because the content starts with "[", and a "[" without any "]" becomes a key.
        const qsizetype close = content.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            // The name is trimmed inside the brackets: "[ Main ]" gives "Main", and "[]" gives an
            // empty name.
            std::tie(line.nameFrom, line.nameSize) = trimmedSpan(all, from + 1, close - 1);
            return line;
        }
    }
    line.kind = Kind::Key;
    // Only the first "=" splits the line, so "a=b=c" has name "a" and value "b=c".
    const qsizetype equals = content.indexOf(u'=');
    // Without "=" the whole trimmed line is the name, and hasValue stays false, so value() reports
    // nothing for it.
    if (equals < 0) {
        line.nameFrom = from;
        line.nameSize = size;
        return line;
    }
    std::tie(line.nameFrom, line.nameSize) = trimmedSpan(all, from, equals);
    std::tie(line.valueFrom, line.valueSize) = trimmedSpan(all, from + equals + 1, size - equals - 1);
    line.hasValue = true;
    return line;
}

void ProfileDocument::reindex()
{
    m_first.clear();
    m_first.reserve(qsizetype(m_lines.size()));
    m_sectionEnd.assign(m_lines.size(), 0);
    // For a repeated name the earliest line wins, which gives the first-occurrence rule of every
    // lookup.
    const auto keepFirst = [this](const NameKey& key, int line) {
        if (!m_first.contains(key))
            m_first.insert(key, line);
    };
    // A header of -1 means no section has started yet, so keys before the first header are never
    // indexed.
    int header = -1;
    for (int i = 0; i < lineCount(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section) {
            if (header >= 0)
                m_sectionEnd[header] = i;
            header = i;
            keepFirst(NameKey{-1, line.name()}, i);
        } else if (line.kind == Kind::Key && header >= 0) {
            keepFirst(NameKey{header, line.name()}, i);
        }
    }
    if (header >= 0)
        m_sectionEnd[header] = lineCount();
}

std::optional<ProfileDocument::Span> ProfileDocument::findSection(QStringView name) const
{
    const auto found = m_first.constFind(NameKey{-1, name});
    if (found == m_first.cend())
        return std::nullopt;
    const int header = *found;
    return Span{header, header + 1, m_sectionEnd[header]};
}

int ProfileDocument::findKey(const Span& span, QStringView key) const
{
    return m_first.value(NameKey{span.header, key}, -1);
}

int ProfileDocument::lastKeyLine(const Span& span) const
{
    // Trailing comments and blanks are skipped, so a new key goes before them; with no key at all
    // it goes right after the header.
    for (int i = span.end - 1; i >= span.first; --i) {
        if (m_lines[i].kind == Kind::Key)
            return i;
    }
    return span.header;
}

std::optional<QString> ProfileDocument::value(const QString& section, const QString& key) const
{
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    const int line = findKey(*span, key);
    if (line < 0 || !m_lines[line].hasValue)
        return std::nullopt;
    return m_lines[line].value().toString();
}

QStringList ProfileDocument::sectionNames() const
{
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section && line.nameSize > 0)
            names.append(line.name().toString());
    }
    return names;
}

std::optional<QStringList> ProfileDocument::keyNames(const QString& section) const
{
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    QStringList names;
    for (int i = span->first; i < span->end; ++i) {
        if (m_lines[i].kind == Kind::Key && m_lines[i].nameSize > 0)
            names.append(m_lines[i].name().toString());
    }
    return names;
}

std::optional<QStringList> ProfileDocument::entries(const QString& section) const
{
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    QStringList lines;
    for (int i = span->first; i < span->end; ++i) {
        const Line& line = m_lines[i];
        // Entries come out normalized: " a = b " yields "a=b".
        if (line.kind != Kind::Key || line.nameSize == 0)
            continue;
        QString entry = line.name().toString();
        if (line.hasValue) {
            entry += u'=';
            entry += line.value();
        }
        lines.append(entry);
    }
    return lines;
}

void ProfileDocument::insertLine(int at, const QString& text)
{
    // The line before gets a line end if it was the file's unterminated last line.
    if (at > 0 && m_lines[at - 1].ending == Ending::None)
        m_lines[at - 1].ending = Ending::CrLf;
    // Inserted lines always end in CRLF, whatever endings the file uses elsewhere.
    m_lines.insert(m_lines.begin() + at, makeLine(text, Ending::CrLf));
}

void ProfileDocument::appendSection(const QString& section, const QStringList& lines)
{
    // Neither insertLine nor this method reindexes; each caller does so once after all its
    // inserts.
    insertLine(lineCount(), u'[' + section + u']');
    for (const QString& line : lines)
        insertLine(lineCount(), line);
}

void ProfileDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const auto span = findSection(section);
    if (!span) {
        appendSection(section, {key + u'=' + value});
        reindex();
        return;
    }
    const int line = findKey(*span, key);
    if (line >= 0) {
        Line& existing = m_lines[line];
        if (existing.hasValue && existing.value() == value)
            return; // keeps the line's own spacing when nothing changes
        // The file's spelling of the name is kept, but the spacing around "=" is not: " Key = 1"
        // set to 2 becomes "Key=2", with its old line end.
        QString text = existing.name().toString();
        text += u'=';
        text += value;
        existing = makeLine(text, existing.ending);
        // The line's text was replaced, so index entries viewing the old text are stale and must
        // be rebuilt.
        reindex();
        return;
    }
    insertLine(lastKeyLine(*span) + 1, key + u'=' + value);
    reindex();
}

void ProfileDocument::removeKey(const QString& section, const QString& key)
{
    const auto span = findSection(section);
    if (!span)
        return;
    const int line = findKey(*span, key);
    // Only the first matching key goes; a second key of that name is then the one value() finds.
    if (line >= 0) {
        m_lines.erase(m_lines.begin() + line);
        reindex();
    }
}

void ProfileDocument::removeSection(const QString& section)
{
    if (!findSection(section))
        return;
    // One pass over the lines: a file that repeats the section many times would otherwise cost
    // a reindex of the whole file per copy.
    const NameKey name{-1, section};
    // removing starts false, so lines before the first header are kept; every header then switches
    // it on or off by its name.
    bool removing = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section)
            removing = NameKey{-1, m_lines[i].name()} == name;
        if (removing)
            continue;
        // Kept lines are moved down in place, and the vector is cut to the kept count afterwards.
        if (kept != i)
            m_lines[kept] = std::move(m_lines[i]);
        ++kept;
    }
    m_lines.resize(kept);
    reindex();
}

void ProfileDocument::replaceSection(const QString& section, const QStringList& lines)
{
    const auto span = findSection(section);
    if (!span) {
        appendSection(section, lines);
        reindex();
        return;
    }
    // Built anew in one pass: erasing and inserting line by line costs the file's length per line.
    std::vector<Line> rebuilt;
    rebuilt.reserve(m_lines.size() + size_t(lines.size()));
    const auto keep = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            rebuilt.push_back(std::move(m_lines[i]));
    };
    keep(0, span->first);
    // span->first is at least 1, so rebuilt holds at least the header here and back() is valid.
    if (!lines.isEmpty() && rebuilt.back().ending == Ending::None)
        rebuilt.back().ending = Ending::CrLf; // the header was the file's unterminated last line
    for (const QString& line : lines)
        rebuilt.push_back(makeLine(line, Ending::CrLf));
    // Blank lines of the old section are kept after the new lines, so the spacing before the next
    // header stays; its old keys and comments are dropped.
    for (int i = span->first; i < span->end; ++i) {
        if (m_lines[i].kind == Kind::Blank)
            rebuilt.push_back(std::move(m_lines[i]));
    }
    keep(span->end, lineCount());
    m_lines = std::move(rebuilt);
    reindex();
}

} // namespace orv::profile
