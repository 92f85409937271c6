/*
 * Turns feed-supplied HTML into markup limited to a fixed set of elements, in one left-to-right
 * pass. Text is copied with bare '&', '<' and '>' escaped, while well-formed character references
 * are kept. Comments, declarations and processing instructions vanish. Elements of one list go
 * with their content, and elements outside the kept list lose only their tags. Kept elements are
 * written without attributes, except links and images, whose addresses must be http(s) (or mailto
 * for links) and whose captions and sizes are re-escaped or checked. A stack of open elements
 * closes mismatched and unclosed tags.
 */
#include "FeedMarkup.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QUrl>

namespace {

// Deeper nesting is dropped, so closing an element looks at a bounded number of open ones.
constexpr qsizetype kMaxDepth = 64;
// Attributes past this count in one tag are still parsed but not stored.
constexpr qsizetype kMaxAttributes = 32;

// Any element not listed here and not dropped with its content has its tags removed, while its
// text stays.
const QSet<QString>& keptElements()
{
    static const QSet<QString> names{
        QStringLiteral("b"),      QStringLiteral("strong"), QStringLiteral("i"),     QStringLiteral("em"),
        QStringLiteral("u"),      QStringLiteral("s"),      QStringLiteral("strike"), QStringLiteral("sub"),
        QStringLiteral("sup"),    QStringLiteral("small"),  QStringLiteral("big"),   QStringLiteral("code"),
        QStringLiteral("tt"),     QStringLiteral("kbd"),    QStringLiteral("q"),     QStringLiteral("cite"),
        QStringLiteral("abbr"),   QStringLiteral("mark"),   QStringLiteral("p"),     QStringLiteral("br"),
        QStringLiteral("hr"),     QStringLiteral("div"),    QStringLiteral("span"),  QStringLiteral("blockquote"),
        QStringLiteral("pre"),    QStringLiteral("h1"),     QStringLiteral("h2"),    QStringLiteral("h3"),
        QStringLiteral("h4"),     QStringLiteral("h5"),     QStringLiteral("h6"),    QStringLiteral("ul"),
        QStringLiteral("ol"),     QStringLiteral("li"),     QStringLiteral("dl"),    QStringLiteral("dt"),
        QStringLiteral("dd"),     QStringLiteral("a"),      QStringLiteral("img")};
    return names;
}

// Elements whose content is no text of the feed: they go with everything in them.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> names{
        QStringLiteral("script"),   QStringLiteral("style"),   QStringLiteral("iframe"),   QStringLiteral("frame"),
        QStringLiteral("frameset"), QStringLiteral("object"),  QStringLiteral("embed"),    QStringLiteral("applet"),
        QStringLiteral("noscript"), QStringLiteral("noembed"), QStringLiteral("noframes"), QStringLiteral("template"),
        QStringLiteral("textarea"), QStringLiteral("select"),  QStringLiteral("title"),    QStringLiteral("head"),
        QStringLiteral("svg"),      QStringLiteral("math"),    QStringLiteral("xmp"),      QStringLiteral("plaintext")};
    return names;
}

bool isVoid(const QString& name)
{
    // Void elements are written without a closing tag and never pushed on the open stack.
    return name == QLatin1String("br") || name == QLatin1String("hr") || name == QLatin1String("img");
}

bool isLetter(QChar c)
{
    // ASCII only: 'é' is no letter, so "<é" is written as "&lt;é".
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isSpace(QChar c)
{
    // HTML's whitespace set; no other character separates a tag's name or attributes.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

// The length of the character reference at text[i] ('&': "&name;", "&#digits;", "&#xhex;"), 0
// when there is none. Looks a bounded distance ahead.
qsizetype referenceLength(QStringView text, qsizetype i)
{
    // The reference must fit within 34 characters from '&' through ';'. A name can therefore be at
    // most 32 characters, and a longer one is never taken as a reference. Numeric references are
    // further limited by the 8-digit rule below.
    const qsizetype end = qMin(text.size(), i + 34);
    qsizetype j = i + 1;
    if (j < end && text[j] == QLatin1Char('#')) {
        ++j;
        const bool hex = j < end && (text[j] == QLatin1Char('x') || text[j] == QLatin1Char('X'));
        if (hex)
            ++j;
        const qsizetype digits = j;
        while (j < end && (hex ? isHexDigit(text[j]) : isDigit(text[j])))
            ++j;
        // At least one digit is required and at most 8 are allowed, so "&#;" and "&#123456789;"
        // are not references.
        if (j == digits || j - digits > 8)
            return 0;
    } else {
        const qsizetype name = j;
        while (j < end && (isLetter(text[j]) || isDigit(text[j])))
            ++j;
        // A name must start with a letter, so "&1ab;" is not a reference.
        if (j == name || !isLetter(text[name]))
            return 0;
    }
    // The length counts from '&' through ';', so "&amp;" gives 5. Without a ';' within reach the
    // result is 0.
    return j < end && text[j] == QLatin1Char(';') ? j + 1 - i : 0;
}

// An attribute's value with its character references resolved (numeric ones and the few names
// an address or a caption needs); others stay as written.
QString decodedValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype length = value[i] == QLatin1Char('&') ? referenceLength(value, i) : 0;
        if (length == 0) {
            out.append(value[i++]);
            continue;
        }
        // The name excludes the '&' and the ';'.
        const QStringView name = value.mid(i + 1, length - 2);
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            bool ok = false;
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Code 0, values above 0x10FFFF, surrogates and digits that fail to parse become
            // U+FFFD. For example, "&#65;" gives 'A' and "&#xD800;" gives U+FFFD.
            const char32_t character = ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : 0xFFFD;
            out.append(QString::fromUcs4(&character, 1));
        } else if (name == QLatin1String("amp")) {
            out.append(QLatin1Char('&'));
        } else if (name == QLatin1String("lt")) {
            out.append(QLatin1Char('<'));
        } else if (name == QLatin1String("gt")) {
            out.append(QLatin1Char('>'));
        } else if (name == QLatin1String("quot")) {
            out.append(QLatin1Char('"'));
        } else if (name == QLatin1String("apos")) {
            out.append(QLatin1Char('\''));
        } else if (name == QLatin1String("nbsp")) {
            out.append(QChar(0x00A0));
        } else {
            // Other named references are copied undecoded, '&' included.
            out.append(value.mid(i, length));
        }
        i += length;
    }
    return out;
}

// An address with one of the schemes given, as the page is to hold it (encoded and escaped);
// empty for any other.
QString safeAddress(QStringView value, bool mail)
{
    // References are resolved and spaces trimmed before parsing. For example, "a?x=1&amp;y=2" is
    // parsed as "a?x=1&y=2".
    const QUrl url(decodedValue(value).trimmed());
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Only http or https with a host is accepted, or mailto when mail is true (links only).
    // Anything else, such as a hostless "http:foo", gives an empty result, and the attribute is
    // then left out.
    if (!(web && !url.host().isEmpty()) && !(mail && scheme == QLatin1String("mailto")))
        return QString();
    // The encoded form is HTML-escaped, so a '&' or '"' in it cannot end the attribute early.
    return QString::fromUtf8(url.toEncoded()).toHtmlEscaped();
}

// Attribute values are views into the text being cleaned, so a Tag must not outlive that text.
struct Tag
{
    QString name;
    bool closing = false;
    QList<QPair<QString, QStringView>> attributes;
    qsizetype end = 0; // after its '>'

    QStringView attribute(QLatin1String wanted) const
    {
        // Returns the first match by lower-cased name. An absent attribute gives an empty view,
        // which later yields no attribute.
        for (const auto& [name, value] : attributes) {
            if (name == wanted)
                return value;
        }
        return {};
    }
};

// The tag at text[i] ('<' and a letter, or "</" and a letter); false when the text ends inside it.
bool parseTag(QStringView text, qsizetype i, Tag& tag)
{
    const qsizetype n = text.size();
    qsizetype j = i + 1;
    // Reading text[j] needs a character after '<'; run calls this only when the next character is
    // a letter, or is '/' followed by a letter.
    tag.closing = text[j] == QLatin1Char('/');
    if (tag.closing)
        ++j;
    const qsizetype name = j;
    // The name runs to whitespace, '/' or '>' and is lower-cased, so "<B>" gives "b" and "<br/>"
    // gives "br".
    while (j < n && !isSpace(text[j]) && text[j] != QLatin1Char('/') && text[j] != QLatin1Char('>'))
        ++j;
    tag.name = text.mid(name, j - name).toString().toLower();
    for (;;) {
        // A stray '/' between attributes is skipped, so "<br />" ends cleanly.
        while (j < n && (isSpace(text[j]) || text[j] == QLatin1Char('/')))
            ++j;
        if (j >= n)
            return false;
        if (text[j] == QLatin1Char('>')) {
            tag.end = j + 1;
            return true;
        }
        const qsizetype attributeName = j++;
        while (j < n && !isSpace(text[j]) && text[j] != QLatin1Char('/') && text[j] != QLatin1Char('>')
               && text[j] != QLatin1Char('='))
            ++j;
        const QString attribute = text.mid(attributeName, j - attributeName).toString().toLower();
        while (j < n && isSpace(text[j]))
            ++j;
        QStringView value;
        if (j < n && text[j] == QLatin1Char('=')) {
            ++j;
            while (j < n && isSpace(text[j]))
                ++j;
            if (j >= n)
                return false;
            // A quoted value runs to the next quote of the same kind; a missing closing quote
            // fails the whole tag.
            if (text[j] == QLatin1Char('"') || text[j] == QLatin1Char('\'')) {
                const qsizetype close = text.indexOf(text[j], j + 1);
                if (close < 0)
                    return false;
                value = text.mid(j + 1, close - j - 1);
                j = close + 1;
            } else {
                // An unquoted value runs to whitespace or '>', so it may contain '/', as in
                // href=a/b.
                const qsizetype start = j;
                while (j < n && !isSpace(text[j]) && text[j] != QLatin1Char('>'))
                    ++j;
                value = text.mid(start, j - start);
            }
        }
        // Duplicate names are kept in order, and attribute() returns the first.
        if (tag.attributes.size() < kMaxAttributes)
            tag.attributes.append({attribute, value});
    }
}

QString attributeText(QLatin1String name, const QString& value)
{
    // An empty value writes no attribute at all, so a rejected address or size disappears rather
    // than becoming an empty attribute.
    if (value.isEmpty())
        return QString();
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// Width and height: a plain number of pixels.
QString dimension(QStringView value)
{
    // Accepts 1 to 4 digits after trimming: "120" is kept, while "120px", "-5" and "12345" are
    // rejected.
    const QStringView trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 4)
        return QString();
    for (const QChar c : trimmed) {
        if (!isDigit(c))
            return QString();
    }
    return trimmed.toString();
}

// Used once per text: run fills m_out and empties m_open by the end.
class Sanitizer
{
public:
    explicit Sanitizer(QStringView text) : m_text(text) { m_out.reserve(text.size() + 16); }

    QString run()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_text[i];
            // A valid reference is copied as written. Any other '&' becomes "&amp;" and only that
            // character is consumed, so "a & b" gives "a &amp; b".
            if (c == QLatin1Char('&')) {
                const qsizetype length = referenceLength(m_text, i);
                if (length > 0)
                    m_out.append(m_text.mid(i, length));
                else
                    m_out.append(QLatin1String("&amp;"));
                i += qMax<qsizetype>(length, 1);
                continue;
            }
            if (c == QLatin1Char('>')) {
                m_out.append(QLatin1String("&gt;"));
                ++i;
                continue;
            }
            if (c != QLatin1Char('<')) {
                m_out.append(c);
                ++i;
                continue;
            }
            const QChar next = i + 1 < n ? m_text[i + 1] : QChar();
            // An end tag needs a letter after "</". Anything else after "</", as in "</3>", is
            // dropped through the next '>' like a comment.
            const bool endTag = next == QLatin1Char('/') && i + 2 < n && isLetter(m_text[i + 2]);
            if (next == QLatin1Char('!') || next == QLatin1Char('?') || (next == QLatin1Char('/') && !endTag)) {
                i = afterComment(i);
                continue;
            }
            // A '<' followed by anything else, as in "a < b", becomes "&lt;".
            if (!isLetter(next) && !endTag) {
                m_out.append(QLatin1String("&lt;"));
                ++i;
                continue;
            }
            Tag tag;
            // A tag the text ends in is no tag: the rest goes with it.
            if (!parseTag(m_text, i, tag))
                break;
            i = tag.end;
            // For a dropped element, an opening tag skips to just after its matching closing tag,
            // while a stray closing tag is simply removed.
            if (droppedWithContent().contains(tag.name)) {
                if (!tag.closing)
                    i = afterClosing(tag.name, i);
                continue;
            }
            if (!keptElements().contains(tag.name))
                continue;
            if (tag.closing)
                close(tag.name);
            else
                open(tag);
        }
        // Elements still open at the end are closed innermost first, so every element written open
        // gets its closing tag.
        while (!m_open.isEmpty())
            m_out.append(QStringLiteral("</") + m_open.takeLast() + QLatin1Char('>'));
        return m_out;
    }

private:
    // A comment, declaration or processing instruction is dropped.
    qsizetype afterComment(qsizetype i) const
    {
        // "<!--" skips to just after "-->". Any other construct skips to the next '>'. In both
        // cases a missing end consumes the rest of the text.
        if (m_text.mid(i).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = m_text.indexOf(QLatin1String("-->"), i + 4);
            return end < 0 ? m_text.size() : end + 3;
        }
        const qsizetype end = m_text.indexOf(QLatin1Char('>'), i);
        return end < 0 ? m_text.size() : end + 1;
    }

    qsizetype afterClosing(const QString& name, qsizetype i) const
    {
        // Searches case-insensitively for "</name" from i without counting nesting, so the first
        // such closing tag ends the skip; with none, everything to the end is dropped.
        const qsizetype closing = m_text.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
        if (closing < 0)
            return m_text.size();
        const qsizetype end = m_text.indexOf(QLatin1Char('>'), closing);
        return end < 0 ? m_text.size() : end + 1;
    }

    void open(const Tag& tag)
    {
        QString attributes;
        // A link keeps only href and title. A link whose href is rejected is still written,
        // without href.
        if (tag.name == QLatin1String("a")) {
            attributes = attributeText(QLatin1String("href"), safeAddress(tag.attribute(QLatin1String("href")), true))
                         + attributeText(QLatin1String("title"), decodedValue(tag.attribute(QLatin1String("title"))).toHtmlEscaped());
        } else if (tag.name == QLatin1String("img")) {
            const QString source = safeAddress(tag.attribute(QLatin1String("src")), false);
            // An image without an acceptable src is dropped entirely; being void, it leaves
            // nothing to close.
            if (source.isEmpty())
                return;
            attributes = attributeText(QLatin1String("src"), source)
                         + attributeText(QLatin1String("alt"), decodedValue(tag.attribute(QLatin1String("alt"))).toHtmlEscaped())
                         + attributeText(QLatin1String("title"), decodedValue(tag.attribute(QLatin1String("title"))).toHtmlEscaped())
                         + attributeText(QLatin1String("width"), dimension(tag.attribute(QLatin1String("width"))))
                         + attributeText(QLatin1String("height"), dimension(tag.attribute(QLatin1String("height"))));
        }
        // Void elements are written even at the depth limit, because they are never pushed.
        if (isVoid(tag.name)) {
            m_out.append(QLatin1Char('<') + tag.name + attributes + QLatin1Char('>'));
            return;
        }
        // Past kMaxDepth open elements the opening tag is dropped. Its later closing tag then
        // matches nothing, or closes an outer open element of the same name.
        if (m_open.size() >= kMaxDepth)
            return;
        m_out.append(QLatin1Char('<') + tag.name + attributes + QLatin1Char('>'));
        m_open.append(tag.name);
    }

    // Closes the element and those opened inside it; a closing tag of nothing open is dropped.
    void close(const QString& name)
    {
        // Searches from the innermost element outward. For example, with [p, b, i] open, "</b>"
        // writes "</i></b>" and leaves [p].
        for (qsizetype k = m_open.size() - 1; k >= 0; --k) {
            if (m_open.at(k) != name)
                continue;
            while (m_open.size() > k)
                m_out.append(QStringLiteral("</") + m_open.takeLast() + QLatin1Char('>'));
            return;
        }
    }

    QStringView m_text;
    QString m_out;
    QList<QString> m_open;
};

} // namespace

QString InertFeedMarkup(const QString& text)
{
    // Each call runs a fresh Sanitizer over the caller's string, so empty input gives empty
    // output.
    return Sanitizer(text).run();
}
