/*
 * Shows a page's HTML as indented read-only text. SetSource splits it into tag lines and text
 * lines (SplitLines), reads each line's tag name (TagName) and indents each opening and closing
 * pair (Indent). It then writes the lines into the document in one edit block, with text lines in
 * bold. The static helpers keep no state.
 */
#include "SourceCtrl.h"

#include <QFontDatabase>
#include <QHash>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

#include <vector>

CSourceCtrl::CSourceCtrl(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("Source"));
}

// Sets the background to the palette's button colour; always returns TRUE.
BOOL CSourceCtrl::CreateCtrl(QWidget* parent)
{
    setParent(parent);
    setReadOnly(true);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
    show();
    return TRUE;
}

// Example: "<p>Hi\n there</p>" gives "<p>", "Hi  there" and "</p>"; inner spaces are not
// collapsed, and a ">" inside text, as in "a > b", also ends a line.
QStringList CSourceCtrl::SplitLines(const QString& html)
{
    QStringList lines;
    const auto add = [&lines](QString text) {
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = text.trimmed();
        if (!text.isEmpty())
            lines << text;
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        // When "<" follows right after a ">", start already equals i, so no empty run is added.
        if (c == QLatin1Char('<') && i != start) {
            add(html.mid(start, i - start));
            start = i;
        } else if (c == QLatin1Char('>')) {
            add(html.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < html.size())
        add(html.mid(start));
    return lines;
}

// Example: "< /div class=x>" gives "/div". "<br/>" gives "br/", an opening name that never closes.
// A line starting "<" with neither a space nor ">" gives an empty name.
QString CSourceCtrl::TagName(const QString& line)
{
    const QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('<')))
        return QString();
    qsizetype from = 1;
    while (from < text.size() && text.at(from) == QLatin1Char(' '))
        ++from;
    qsizetype space = text.indexOf(QLatin1Char(' '), from);
    qsizetype close = text.indexOf(QLatin1Char('>'), from);
    if (space < 0 && close < 0)
        return QString();
    // Whichever of the space and the ">" comes first ends the name.
    qsizetype end = space < 0 ? close : (close < 0 ? space : std::min(space, close));
    return text.mid(from, end - from);
}

QStringList CSourceCtrl::Indent(const QStringList& lines)
{
    // The opening lines not yet closed, by tag name; a closing tag pairs with the nearest one.
    QHash<QString, std::vector<qsizetype>> open;
    std::vector<int> change(size_t(lines.size()) + 1, 0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = TagName(lines.at(i));
        if (name.isEmpty())
            continue;
        if (name.startsWith(QLatin1Char('/'))) {
            auto found = open.find(name.mid(1));
            if (found == open.end() || found->empty())
                continue;
            const qsizetype j = found->back();
            found->pop_back();
            // Lines j + 1 .. i - 1 get one more level.
            ++change[size_t(j + 1)];
            --change[size_t(i)];
        } else {
            open[name].push_back(i);
        }
    }
    QStringList result;
    result.reserve(lines.size());
    int level = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        level += change[size_t(i)];
        result << QString(2 * level, QLatin1Char(' ')) + lines.at(i);
    }
    return result;
}

void CSourceCtrl::SetSource(const QString& html)
{
    const QStringList lines = Indent(SplitLines(html));
    // Updates are off while the document is rebuilt, so it is redrawn once.
    setUpdatesEnabled(false);
    clear();
    QTextCursor cursor(document());
    QTextCharFormat tag;
    tag.setFontWeight(QFont::Normal);
    QTextCharFormat text;
    text.setFontWeight(QFont::Bold);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // Any line containing "<" counts as a tag and gets normal weight; every other line is
        // bold.
        cursor.insertText(line, line.contains(QLatin1Char('<')) ? tag : text);
        // A block goes between lines only, so the text never ends with an empty line.
        if (i + 1 < lines.size())
            cursor.insertBlock();
    }
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
    setUpdatesEnabled(true);
}

void CSourceCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // Key-up of C copies the selection, with or without Control.
    if (event->key() == Qt::Key_C)
        copy();
    // The key still reaches QTextEdit after the copy.
    QTextEdit::keyReleaseEvent(event);
}
