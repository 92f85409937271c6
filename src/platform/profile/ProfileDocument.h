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
    enum class Kind : quint8 { Blank, Comment, Section, Key };
    enum class Ending : quint8 { None, CrLf, Lf, Cr }; // None: an unterminated last line

    // A line read from the file takes no allocation of its own: its text lies in m_source. A
    // large file is so read in time and memory in proportion to its size, also in sanitizer
    // builds where each allocation costs much.
    struct Line
    {
        QString text; // in m_source for a line read, its own for a line an edit made
        qsizetype nameFrom = 0; // section or key name, trimmed, within text
        qsizetype nameSize = 0;
        qsizetype valueFrom = 0; // trimmed text after "="
        qsizetype valueSize = 0;
        Ending ending = Ending::None;
        Kind kind = Kind::Blank;
        bool hasValue = false;

        QStringView name() const { return QStringView(text).mid(nameFrom, nameSize); }
        QStringView value() const { return QStringView(text).mid(valueFrom, valueSize); }
    };

    // A section name (header -1) or a key name within the section of a header line, compared
    // as QString::compare(Qt::CaseInsensitive) compares. The name is seen in a line's text or
    // the caller's string, never copied.
    struct NameKey
    {
        int header = -1;
        QStringView name;

        static bool equal(const NameKey& a, const NameKey& b);
        static size_t hash(const NameKey& key, size_t seed);
        friend bool operator==(const NameKey& a, const NameKey& b) { return equal(a, b); }
        friend size_t qHash(const NameKey& key, size_t seed) { return hash(key, seed); }
    };

    // A section's header line and its lines [first, end).
    struct Span
    {
        int header = -1;
        int first = 0;
        int end = 0;
    };

    static Line makeLine(const QString& text, Ending ending);
    int lineCount() const { return int(m_lines.size()); }
    // Rebuilt after every change of the lines.
    void reindex();
    std::optional<Span> findSection(QStringView name) const;
    int findKey(const Span& span, QStringView key) const;
    int lastKeyLine(const Span& span) const;
    void insertLine(int at, const QString& text);
    void appendSection(const QString& section, const QStringList& lines);

    // The text parsed; declared before the lines, which point into it.
    QString m_source;
    std::vector<Line> m_lines;
    // Section name -> header line of its first section; header line and key name -> first key
    // line. The names are those of m_lines, whose texts no edit changes in place.
    QHash<NameKey, int> m_first;
    std::vector<int> m_sectionEnd; // per header line: the end of its section's lines
};

} // namespace orv::profile
