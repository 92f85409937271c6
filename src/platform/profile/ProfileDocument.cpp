#include "ProfileDocument.h"

namespace orv::profile {

namespace {

const QString kNewLineEnding = QStringLiteral("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// The name folded unit by unit exactly as QString::compare(Qt::CaseInsensitive) folds it, so
// two names are equal folded when and only when that comparison finds them equal.
QString foldedName(const QString& name)
{
    QString folded(name.size(), Qt::Uninitialized);
    char16_t previous = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
            folded[i] = QChar(QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(previous, unit))));
        else
            folded[i] = QChar(unit).toCaseFolded();
        previous = unit;
    }
    return folded;
}

} // namespace

ProfileDocument ProfileDocument::parse(const QString& text)
{
    ProfileDocument document;
    qsizetype start = 0;
    const qsizetype size = text.size();
    document.m_lines.reserve(size_t(text.count(u'\n') + 1));
    while (start < size) {
        qsizetype stop = start;
        while (stop < size && text[stop] != u'\r' && text[stop] != u'\n')
            ++stop;
        qsizetype next = stop;
        if (next < size && text[next] == u'\r')
            ++next;
        if (next < size && text[next] == u'\n')
            ++next;
        document.m_lines.push_back(makeLine(text.mid(start, stop - start), text.mid(stop, next - stop)));
        start = next;
    }
    document.reindex();
    return document;
}

QString ProfileDocument::toText() const
{
    qsizetype size = 0;
    for (const Line& line : m_lines)
        size += line.text.size() + line.ending.size();
    QString text;
    text.reserve(size);
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

ProfileDocument::Line ProfileDocument::makeLine(const QString& text, const QString& ending)
{
    Line line;
    line.text = text;
    line.ending = ending;
    const QString content = trimmedBlanks(text);
    if (content.isEmpty())
        return line;
    if (content.startsWith(u';')) {
        line.kind = Kind::Comment;
        return line;
    }
    if (content.startsWith(u'[')) {
        const qsizetype close = content.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmedBlanks(QStringView(content).mid(1, close - 1));
            return line;
        }
    }
    line.kind = Kind::Key;
    const qsizetype equals = content.indexOf(u'=');
    if (equals < 0) {
        line.name = content;
        return line;
    }
    line.name = trimmedBlanks(QStringView(content).left(equals));
    line.value = trimmedBlanks(QStringView(content).mid(equals + 1));
    line.hasValue = true;
    return line;
}

void ProfileDocument::reindex()
{
    m_firstSection.clear();
    m_firstKey.clear();
    m_sectionEnd.assign(m_lines.size(), 0);
    int header = -1;
    for (int i = 0; i < lineCount(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section) {
            if (header >= 0)
                m_sectionEnd[header] = i;
            header = i;
            const QString name = foldedName(line.name);
            if (!m_firstSection.contains(name))
                m_firstSection.insert(name, i);
        } else if (line.kind == Kind::Key && header >= 0) {
            const std::pair<int, QString> name(header, foldedName(line.name));
            if (!m_firstKey.contains(name))
                m_firstKey.insert(name, i);
        }
    }
    if (header >= 0)
        m_sectionEnd[header] = lineCount();
}

std::optional<ProfileDocument::Span> ProfileDocument::findSection(const QString& name) const
{
    const auto found = m_firstSection.constFind(foldedName(name));
    if (found == m_firstSection.cend())
        return std::nullopt;
    const int header = *found;
    return Span{header, header + 1, m_sectionEnd[header]};
}

int ProfileDocument::findKey(const Span& span, const QString& key) const
{
    return m_firstKey.value(std::pair(span.header, foldedName(key)), -1);
}

int ProfileDocument::lastKeyLine(const Span& span) const
{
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
    return m_lines[line].value;
}

QStringList ProfileDocument::sectionNames() const
{
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section && !line.name.isEmpty())
            names.append(line.name);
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
        if (m_lines[i].kind == Kind::Key && !m_lines[i].name.isEmpty())
            names.append(m_lines[i].name);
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
        if (line.kind != Kind::Key || line.name.isEmpty())
            continue;
        lines.append(line.hasValue ? line.name + u'=' + line.value : line.name);
    }
    return lines;
}

void ProfileDocument::insertLine(int at, const QString& text)
{
    // The line before gets a line end if it was the file's unterminated last line.
    if (at > 0 && m_lines[at - 1].ending.isEmpty())
        m_lines[at - 1].ending = kNewLineEnding;
    m_lines.insert(m_lines.begin() + at, makeLine(text, kNewLineEnding));
}

void ProfileDocument::appendSection(const QString& section, const QStringList& lines)
{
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
        if (existing.hasValue && existing.value == value)
            return; // keeps the line's own spacing when nothing changes
        existing = makeLine(existing.name + u'=' + value, existing.ending);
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
    const QString name = foldedName(section);
    bool removing = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section)
            removing = foldedName(m_lines[i].name) == name;
        if (removing)
            continue;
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
    if (!lines.isEmpty() && rebuilt.back().ending.isEmpty())
        rebuilt.back().ending = kNewLineEnding; // the header was the file's unterminated last line
    for (const QString& line : lines)
        rebuilt.push_back(makeLine(line, kNewLineEnding));
    for (int i = span->first; i < span->end; ++i) {
        if (m_lines[i].kind == Kind::Blank)
            rebuilt.push_back(std::move(m_lines[i]));
    }
    keep(span->end, lineCount());
    m_lines = std::move(rebuilt);
    reindex();
}

} // namespace orv::profile
