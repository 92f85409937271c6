#pragma once

// The Source side pane: the HTML of the active tab's page as read-only text, one tag or one run
// of text per line, each element's content indented by two spaces per level, text runs in bold.

#include "platform/Win32Types.h"

#include <QStringList>
#include <QTextEdit>

class CSourceCtrl : public QTextEdit
{
    Q_OBJECT
public:
    explicit CSourceCtrl(QWidget* parent = nullptr);

    BOOL CreateCtrl(QWidget* parent);
    // Shows the HTML text (as plain text, never as a page).
    void SetSource(const QString& html);

    // The lines of an HTML text: every tag and every run of text between tags, trimmed, line
    // breaks inside a run turned into spaces, empty runs dropped.
    static QStringList SplitLines(const QString& html);
    // The tag name of a line: after "<" and its spaces, up to the first space or ">"; empty
    // for a text line.
    static QString TagName(const QString& line);
    // The lines with two spaces per enclosing pair of an opening and a closing tag of the same
    // name (compared case-sensitively); linear in the number of lines.
    static QStringList Indent(const QStringList& lines);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
