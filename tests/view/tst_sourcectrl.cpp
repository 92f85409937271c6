// The source pane's text: lines split at tags, tag names, indentation by pairs of tags, bold
// text runs, and the copy on key-up of C.

#include "view/SourceCtrl.h"

#include "TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QtTest>

// Each rule is checked twice: as strings through the static SplitLines, Indent and TagName, and
// again in the text a real control shows.
class TestSourceCtrl : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("shown");

        // Each matched pair of tags indents what lies between it by two more spaces, and the
        // closing tag returns to its opener's level.
        QTest::newRow("nested elements") << "<p>Hello<b>world</b></p>"
                                         << QStringList{"<p>", "  Hello", "  <b>", "    world", "  </b>", "</p>"};
        // </span> has no opener, so it neither pairs nor unwinds anything; the div pair still
        // indents a, </span> and b.
        QTest::newRow("closing tag without opening") << "<div>a</span>b</div>"
                                                     << QStringList{"<div>", "  a", "  </span>", "  b", "</div>"};
        // Only a tag with a matching closer indents its content. Names compare case-sensitively,
        // so <P> and </p> do not pair and x stays at the left margin.
        QTest::newRow("capitals do not pair") << "<P>x</p>" << QStringList{"<P>", "x", "</p>"};
        // Line breaks inside a text run, CR LF or LF, become single spaces and the ends are
        // trimmed; a run of only whitespace gives no line at all.
        QTest::newRow("line breaks in a run, blank runs dropped")
            << "<div>\r\n  one\ntwo  \n</div>\n\n<br/>" << QStringList{"<div>", "  one two", "</div>", "<br/>"};
        QTest::newRow("same name nested") << "<div><div>in</div>out</div>"
                                          << QStringList{"<div>", "  <div>", "    in", "  </div>", "  out", "</div>"};
        QTest::newRow("attributes and comments") << "<a href=\"x\">go</a><!-- c -->"
                                                 << QStringList{"<a href=\"x\">", "  go", "</a>", "<!-- c -->"};
        QTest::newRow("text only") << "just text" << QStringList{"just text"};
        // <p> is never closed, so x is not indented, and the unfinished <b is kept as a line of
        // its own.
        QTest::newRow("unclosed tag at the end") << "<p>x<b" << QStringList{"<p>", "x", "<b"};
    }

    void lines()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, shown);
        QCOMPARE(CSourceCtrl::Indent(CSourceCtrl::SplitLines(html)), shown);

        CSourceCtrl control;
        control.CreateCtrl(nullptr);
        control.SetSource(html);
        QCOMPARE(control.toPlainText(), shown.join(QLatin1Char('\n')));
        // Text runs bold, tag lines regular.
        QTextBlock block = control.document()->firstBlock();
        for (const QString& line : shown) {
            QVERIFY(block.isValid());
            // Only the first fragment of each block is checked, so a line is judged by its opening
            // run.
            const bool bold = block.begin().fragment().charFormat().fontWeight() == QFont::Bold;
            // Any line containing < counts as a tag line here, which also covers the unfinished
            // <b.
            QCOMPARE(bold, !line.contains(QLatin1Char('<')));
            block = block.next();
        }
        QVERIFY(control.isReadOnly());
    }

    void tagNames_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::newRow("with attribute") << "<div class=\"a\">" << "div";
        QTest::newRow("closing") << "</div>" << "/div";
        // The slash of a closing or self-closing tag stays part of the name.
        QTest::newRow("self-closing") << "<br/>" << "br/";
        QTest::newRow("spaces after <") << "<  span>" << "span";
        QTest::newRow("text") << "hello" << "";
        // Without a closing >, there is no name, just as for plain text.
        QTest::newRow("no end") << "<abc" << "";
    }

    void tagNames()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QCOMPARE(CSourceCtrl::TagName(line), name);
    }

    void deepNestingIndents()
    {
        // Deep nesting: every level indented once more, the stack pairing every tag.
        QString html;
        const int depth = 20000;
        for (int i = 0; i < depth; ++i)
            html += QStringLiteral("<div>");
        for (int i = 0; i < depth; ++i)
            html += QStringLiteral("</div>");
        const QStringList shown = CSourceCtrl::Indent(CSourceCtrl::SplitLines(html));
        QCOMPARE(shown.size(), 2 * depth);
        // With depth 20000, index depth-1 is the innermost opener: 2 * 19999 spaces of indentation
        // before the five characters of <div>.
        QCOMPARE(shown.at(depth - 1).size() - 5, 2 * (depth - 1));
        QCOMPARE(shown.last(), QStringLiteral("</div>"));
    }

    void keyUpOfCCopies()
    {
        CSourceCtrl control;
        control.CreateCtrl(nullptr);
        control.SetSource(QStringLiteral("<p>copy me</p>"));
        control.selectAll();
        // Clearing first proves that the copied text came from this key release.
        QGuiApplication::clipboard()->clear();
        // The event carries no Ctrl modifier: releasing C alone must copy the selection.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        QCoreApplication::sendEvent(&control, &release);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("copy me")));
    }
};

ORV_TEST_MAIN(TestSourceCtrl)
#include "tst_sourcectrl.moc"
