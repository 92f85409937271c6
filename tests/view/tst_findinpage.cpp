#include "ViewTestKit.h"

#include "options/MouseClicks.h"
#include "settings/FrameSettings.h"
#include "view/FindInPage.h"

#include "HttpServer.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

// The frame records what the views ask of it: the find bar opening with a typed character,
// and the commands posted to it.
class RecordingFrame : public QObject
{
    Q_OBJECT
public:
    void record(const QString& text) { emit typeToFind(text); }
signals:
    void typeToFind(const QString& text);
    void command(int id);
};

class FindFrame : public viewtest::TestMainFrame
{
public:
    RecordingFrame recorder;
    void StartTypeToFind(const QString& text) override { recorder.record(text); }
};

bool findAndWait(COrvView* view, const QString& text, int flags)
{
    return browsertest::answer<bool>([&](auto done) { FindTextInPage(view, text, flags, done); });
}

bool highlightAndWait(COrvView* view, const QString& text, bool on)
{
    return browsertest::answer<bool>([&](auto done) { HighlightAllInPage(view, text, on, done); });
}

bool clearAndWait(COrvView* view)
{
    return browsertest::answer<bool>([&](auto done) { ClearPageHighlights(view, QStringLiteral("kuk"), done); });
}

} // namespace

class TestFindInPage : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    std::unique_ptr<CWinApp> m_app;
    FindFrame* m_frame = nullptr;

    COrvView* open(const char* path)
    {
        COrvView* view = nullptr;
        if (!viewtest::openAndWait(view, FALSE, m_server.url(QString::fromLatin1(path))))
            return nullptr;
        return view;
    }
    static QString page(const QString& body)
    {
        return QStringLiteral("<html><head><link rel=\"icon\" href=\"data:,\"><title>T</title></head><body>%1</body></html>").arg(body);
    }
    static QString selection(COrvView* view)
    {
        return viewtest::call(view, QStringLiteral("return window.getSelection().toString();")).toString();
    }
    // Offset of the selection in the body's text.
    static int selectionOffset(COrvView* view)
    {
        return viewtest::call(view, QStringLiteral(
            "var s = window.getSelection(); if (!s.rangeCount) return -1;"
            "var r = document.createRange(); r.setStart(document.body, 0);"
            "r.setEnd(s.getRangeAt(0).startContainer, s.getRangeAt(0).startOffset);"
            "return r.toString().length;")).toInt(-2);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/words.html"), page(QStringLiteral("alpha beta Alpha gamma alpha")).toUtf8());
        QString rows;
        for (int i = 1; i <= 40; ++i)
            rows += QStringLiteral("<p>row %1: alpha beta gamma word alpha word</p>").arg(i);
        m_server.addPage(QStringLiteral("/rows.html"), page(rows).toUtf8());
        m_server.addPage(QStringLiteral("/other.html"), page(QStringLiteral("one alpha two alpha")).toUtf8());
        m_server.addPage(QStringLiteral("/whole.html"), page(QStringLiteral("cat concat <b>cat</b>egory Cat cat.")).toUtf8());
        m_server.addPage(QStringLiteral("/marks.html"),
                         page(QStringLiteral("<p id=\"p\">The theme: <b>the</b> <font color=\"red\">the end</font>"
                                             " <span id=\"kuk\">own words</span></p>")).toUtf8());
        m_server.addPage(QStringLiteral("/fields.html"),
                         page(QStringLiteral("<a id=\"link\" href=\"#x\">link</a> <input id=\"input\">"
                                             "<textarea id=\"area\"></textarea><select id=\"select\"><option>a</option></select>"
                                             "<div id=\"edit\" contenteditable=\"true\">edit</div>"
                                             "<iframe id=\"frame\" srcdoc=\"<p>in</p>\"></iframe>"
                                             "<div id=\"pad\" style=\"width:300px;height:200px\">pad</div>"
                                             "<script>document.body.dataset.downs = 0;"
                                             "document.addEventListener('mousedown', function() {"
                                             "  document.body.dataset.downs = Number(document.body.dataset.downs) + 1; });</script>"))
                             .toUtf8());
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_MouseClicks.clear();
        m_app = std::make_unique<CWinApp>(QStringLiteral("Orvella"));
        m_app->AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(2));
        m_frame = new FindFrame;
        m_app->m_pMainWnd = m_frame;
        m_frame->resize(900, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }
    void cleanup()
    {
        m_app->m_pMainWnd = nullptr;
        for (CMDIChildWnd* child : m_frame->MDIGetChildren())
            child->DestroyWindow();
        delete m_frame;
        m_frame = nullptr;
        m_app.reset();
        g_MouseClicks.clear();
    }

    // Engine find: next, wrap, previous, case, a missing text.
    void findSteps_data()
    {
        QTest::addColumn<QList<int>>("flags");   // one search per entry
        QTest::addColumn<QList<int>>("indexes"); // the occurrence selected after each
        QTest::addColumn<int>("count");
        QTest::newRow("next and wrap") << QList<int>{0, 0, 0, 0} << QList<int>{1, 2, 3, 1} << 3;
        QTest::newRow("previous after next") << QList<int>{0, 0, 1} << QList<int>{1, 2, 1} << 3;
        QTest::newRow("previous from the top wraps to the end") << QList<int>{0, 1} << QList<int>{1, 3} << 3;
        QTest::newRow("match case") << QList<int>{4, 4, 4} << QList<int>{1, 2, 1} << 2;
    }
    void findSteps()
    {
        QFETCH(QList<int>, flags);
        QFETCH(QList<int>, indexes);
        QFETCH(int, count);
        COrvView* view = open("/words.html");
        QVERIFY(view);
        for (int i = 0; i < flags.size(); ++i) {
            QVERIFY(findAndWait(view, QStringLiteral("alpha"), flags[i]));
            QCOMPARE(LastFindPosition(view).index, indexes[i]);
            QCOMPARE(LastFindPosition(view).count, count);
        }
    }

    // Another text starts at the top, also where the last one's match lies further on (the find
    // box searches again at every key typed or taken back).
    void changedTextStartsAtTheTop_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("indexes");
        QTest::newRow("a letter taken back") << QStringList{"alpha", "alpha", "alph"} << QList<int>{1, 2, 1};
        QTest::newRow("after steps of another text")
            << QStringList{"a", "a", "a", "a", "alpha", "alpha"} << QList<int>{1, 2, 3, 4, 1, 2};
        QTest::newRow("back to the first text") << QStringList{"alpha", "alpha", "beta", "alpha"} << QList<int>{1, 2, 1, 1};
    }
    void changedTextStartsAtTheTop()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, indexes);
        COrvView* view = open("/rows.html");
        QVERIFY(view);
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY(findAndWait(view, texts[i], 0));
            QCOMPARE(LastFindPosition(view).index, indexes[i]);
        }
    }

    void missingTextAndNoView()
    {
        COrvView* view = open("/words.html");
        QVERIFY(view);
        QVERIFY(!findAndWait(view, QStringLiteral("delta"), 0));
        QVERIFY(!findAndWait(view, QStringLiteral("ALPHA"), 4));
        QVERIFY(!findAndWait(nullptr, QStringLiteral("alpha"), 0));
        QVERIFY(!highlightAndWait(nullptr, QStringLiteral("alpha"), true));
        QVERIFY(!clearAndWait(nullptr));
    }

    // Whole words by the page's own text: "cat" in "concat" and "category" does not count.
    void wholeWord_data()
    {
        QTest::addColumn<QList<int>>("flags");
        QTest::addColumn<QList<int>>("offsets"); // start of the selection in the body's text
        QTest::newRow("next and wrap") << QList<int>{2, 2, 2, 2} << QList<int>{0, 20, 24, 0};
        QTest::newRow("previous") << QList<int>{2, 2, 3} << QList<int>{0, 20, 0};
        QTest::newRow("previous from the top") << QList<int>{3} << QList<int>{24};
        QTest::newRow("match case") << QList<int>{6, 6, 6} << QList<int>{0, 24, 0};
        QTest::newRow("match case upper") << QList<int>{6} << QList<int>{20};
    }
    void wholeWord()
    {
        QFETCH(QList<int>, flags);
        QFETCH(QList<int>, offsets);
        COrvView* view = open("/whole.html");
        QVERIFY(view);
        const QString text = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("match case upper")
                                 ? QStringLiteral("Cat") : QStringLiteral("cat");
        for (int i = 0; i < flags.size(); ++i) {
            QVERIFY(findAndWait(view, text, flags[i]));
            QCOMPARE(selection(view).toLower(), QStringLiteral("cat"));
            QCOMPARE(selectionOffset(view), offsets[i]);
        }
        QVERIFY(!findAndWait(view, QStringLiteral("conc"), 2));
    }

    // A search continued in another tab starts there, and is found.
    void stateBelongsToTheTab()
    {
        COrvView* first = open("/words.html");
        QVERIFY(first);
        QVERIFY(findAndWait(first, QStringLiteral("alpha"), 2));
        QVERIFY(findAndWait(first, QStringLiteral("alpha"), 2));
        QCOMPARE(LastFindPosition(first).index, 2);
        COrvView* second = open("/other.html");
        QVERIFY(second);
        QVERIFY(findAndWait(second, QStringLiteral("alpha"), 2));
        QCOMPARE(LastFindPosition(second).index, 1);
        QCOMPARE(LastFindPosition(first).index, 2);
        QVERIFY(findAndWait(first, QStringLiteral("alpha"), 2));
        QCOMPARE(LastFindPosition(first).index, 3);
    }

    void highlightAndOff()
    {
        COrvView* view = open("/marks.html");
        QVERIFY(view);
        const QString before = viewtest::call(view, QStringLiteral("return document.body.innerHTML;")).toString();
        const QString countMarks = QStringLiteral("return document.querySelectorAll('font[data-orvella-highlight]').length;");

        // Off where nothing of ours is there takes nothing of the page's.
        QVERIFY(!highlightAndWait(view, QStringLiteral("the"), false));
        QCOMPARE(viewtest::call(view, QStringLiteral("return document.body.innerHTML;")).toString(), before);

        QVERIFY(highlightAndWait(view, QStringLiteral("the"), true));
        QCOMPARE(viewtest::call(view, countMarks).toInt(), 4);
        const QJsonValue style = viewtest::call(view, QStringLiteral(
            "var f = document.querySelector('font[data-orvella-highlight]');"
            "return [f.getAttribute('color'), f.style.backgroundColor, f.textContent];"));
        QCOMPARE(style, QJsonValue(QJsonArray{QStringLiteral("#0000ff"), QStringLiteral("rgb(255, 255, 0)"), QStringLiteral("The")}));
        QCOMPARE(viewtest::call(view, QStringLiteral("return document.body.innerText;")).toString().simplified(),
                 QStringLiteral("The theme: the the end own words"));

        QVERIFY(highlightAndWait(view, QStringLiteral("the"), false));
        QCOMPARE(viewtest::call(view, countMarks).toInt(), 0);
        QCOMPARE(viewtest::call(view, QStringLiteral("return document.body.innerHTML;")).toString(), before);
        QVERIFY(highlightAndWait(view, QString(), true));
    }

    void clearRemovesOnlyTheLastTextsMarks()
    {
        COrvView* view = open("/marks.html");
        QVERIFY(view);
        QVERIFY(highlightAndWait(view, QStringLiteral("the"), true));
        QVERIFY(highlightAndWait(view, QStringLiteral("words"), true));
        QCOMPARE(LastHighlightedText(view), QStringLiteral("words"));
        QVERIFY(clearAndWait(view));
        QCOMPARE(LastHighlightedText(view), QString());
        QCOMPARE(viewtest::call(view, QStringLiteral(
                     "return Array.prototype.map.call(document.querySelectorAll('font[data-orvella-highlight]'),"
                     " function(f) { return f.textContent; }).join(',');")).toString(),
                 QStringLiteral("The,the,the,the"));
        // The page's own span with the marker's id and its own font stay.
        QCOMPARE(viewtest::call(view, QStringLiteral("var s = document.getElementById('kuk');"
                                                     "return s ? s.tagName + ':' + s.textContent : '';")).toString(),
                 QStringLiteral("SPAN:own words"));
        QCOMPARE(viewtest::call(view, QStringLiteral("return document.querySelectorAll('font[color=red]').length;")).toInt(), 1);
    }

    void typeToFind_data()
    {
        QTest::addColumn<QString>("focus"); // element focused before typing, empty for none
        QTest::addColumn<bool>("opens");
        QTest::newRow("link") << QStringLiteral("link") << true;
        QTest::newRow("page") << QString() << true;
        QTest::newRow("input") << QStringLiteral("input") << false;
        QTest::newRow("text area") << QStringLiteral("area") << false;
        QTest::newRow("list box") << QStringLiteral("select") << false;
        QTest::newRow("editable") << QStringLiteral("edit") << false;
        QTest::newRow("frame") << QStringLiteral("frame") << false;
    }
    void typeToFind()
    {
        QFETCH(QString, focus);
        QFETCH(bool, opens);
        g_Settings.TypingSearch = 1;
        COrvView* view = open("/fields.html");
        QVERIFY(view);
        QVERIFY(browsertest::waitForFrames(viewtest::browserOf(view)));
        viewtest::inputWidget(view)->setFocus();
        if (!focus.isEmpty())
            viewtest::call(view, QStringLiteral("document.getElementById(arguments[0]).focus();"), {focus});
        QVERIFY(browsertest::waitForScript(viewtest::browserOf(view),
                                           focus.isEmpty() ? QStringLiteral("return true;")
                                                           : QStringLiteral("return document.activeElement.id === '%1';").arg(focus)));
        QSignalSpy started(&m_frame->recorder, &RecordingFrame::typeToFind);
        QTest::keyClick(viewtest::inputWidget(view), Qt::Key_K, {}, -1);
        if (opens) {
            QVERIFY(started.wait(orvtest::kSlowWorkMs));
            QCOMPARE(started.first().first().toString(), QStringLiteral("k"));
        } else {
            // The check runs in the page before this round trip answers.
            viewtest::call(view, QStringLiteral("return 1;"));
            QCoreApplication::processEvents();
            QCOMPARE(started.count(), 0);
        }
    }

    void typeToFindOff()
    {
        g_Settings.TypingSearch = 0;
        COrvView* view = open("/fields.html");
        QVERIFY(view);
        QSignalSpy started(&m_frame->recorder, &RecordingFrame::typeToFind);
        QTest::keyClick(viewtest::inputWidget(view), Qt::Key_K);
        viewtest::call(view, QStringLiteral("return 1;"));
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
    }

    // A click with a command of the table runs it and the page never sees the click.
    void mouseCommands_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("runs");
        QTest::newRow("ctrl click runs the row") << int(Qt::ControlModifier) << true;
        QTest::newRow("plain click goes to the page") << 0 << false;
        QTest::newRow("ctrl+shift is another set of keys") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void mouseCommands()
    {
        QFETCH(int, keys);
        QFETCH(bool, runs);
        constexpr UINT kCommand = 41001;
        MOUSECLICKS row;
        row.nEvent = 513;
        row.nArea = kMouseAreaWebBrowser;
        row.accel.fVirt = kMouseControl;
        row.accel.cmd = kCommand;
        g_MouseClicks = {row};
        QSignalSpy ran(&m_frame->recorder, &RecordingFrame::command);
        m_frame->MapCommand(kCommand, [this] { emit m_frame->recorder.command(int(kCommand)); });
        COrvView* view = open("/fields.html");
        QVERIFY(view);
        QVERIFY(browsertest::waitForFrames(viewtest::browserOf(view)));
        QTest::mouseClick(viewtest::inputWidget(view), Qt::LeftButton, Qt::KeyboardModifiers(keys),
                          viewtest::centreOf(view, QStringLiteral("pad")));
        if (runs) {
            QVERIFY(ran.wait(orvtest::kSlowWorkMs));
            // The page's own count is kept in its document, which this script can read.
            QCOMPARE(viewtest::call(view, QStringLiteral("return document.body.dataset.downs;")).toString(), QStringLiteral("0"));
        } else {
            QVERIFY(browsertest::waitForScript(viewtest::browserOf(view), QStringLiteral("return document.body.dataset.downs === '1';")));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(ran.count(), 0);
        }
    }
};

ORV_TEST_MAIN(TestFindInPage)
#include "tst_findinpage.moc"
