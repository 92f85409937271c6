#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orv::profile {

// The lines of one INI file, read the way Windows reads a private-profile file, and edited so
// that every line an edit does not concern keeps its text and its line end.
//
// A line whose first non-blank character is "[" and that holds a "]" starts a section named by
// the text between them; ";" starts a comment; any other non-blank line is a key, with its value
// after the first "=" (a line without "=" is a key without value). Lines before the first
// section belong to no section.
//
// Names are looked up through an index, so reading every key of a large file takes time in
// proportion to the file, not to its square.
class ProfileDocument
{
public:
    static ProfileDocument parse(const QString& text);
    QString toText() const;

    // The trimmed text after "=" of the first key named `key` in the first section named
    // `section`; nothing when either is missing or the key has no "=".
    std::optional<QString> value(const QString& section, const QString& key) const;
    QStringList sectionNames() const;
    // The key names of the first section so named; nothing when it is missing.
    std::optional<QStringList> keyNames(const QString& section) const;
    // Its "key=value" lines (a key without "=" alone); nothing when it is missing.
    std::optional<QStringList> entries(const QString& section) const;

    // Replaces the first such key's line, else adds the key after the section's last key,
    // else adds the section at the end.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    // Removes every section so named, header and lines.
    void removeSection(const QString& section);
    // Replaces the keys and comments of the first section so named with `lines`.
    void replaceSection(const QString& section, const QStringList& lines);

private:
    enum class Kind { Blank, Comment, Section, Key };

    struct Line
    {
        QString text;
        QString ending; // "\r\n", "\n", "\r", or empty on an unterminated last line
        Kind kind = Kind::Blank;
        QString name;   // section or key name, trimmed
        QString value;  // trimmed text after "="
        bool hasValue = false;
    };

    // A section's header line and its lines [first, end).
    struct Span
    {
        int header = -1;
        int first = 0;
        int end = 0;
    };

    static Line makeLine(const QString& text, const QString& ending);
    int lineCount() const { return int(m_lines.size()); }
    // Rebuilt after every change of the lines.
    void reindex();
    std::optional<Span> findSection(const QString& name) const;
    int findKey(const Span& span, const QString& key) const;
    int lastKeyLine(const Span& span) const;
    void insertLine(int at, const QString& text);
    void appendSection(const QString& section, const QStringList& lines);

    std::vector<Line> m_lines;
    // Names folded as the case-insensitive comparison folds them.
    QHash<QString, int> m_firstSection; // name -> header line of its first section
    QHash<std::pair<int, QString>, int> m_firstKey; // header line and key name -> first key line
    std::vector<int> m_sectionEnd; // per header line: the end of its section's lines
};

} // namespace orv::profile
