#include "navigation/ComboBoxFind.h"

#include "TestEnvironment.h"

#include "settings/FrameSettings.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Records what the find box asks of the page and answers at once.
class RecordingHost : public CFindBoxHost
{
public:
    QStringList calls;
    bool found = true;
    void FindTextInPage(const QString& text, int flags, std::function<void(bool)> done) override
    {
        calls << QStringLiteral("find %1 %2").arg(text).arg(flags);
        if (done)
            done(found);
    }
    void HighlightAllInPage(const QString& text, bool on, std::function<void(bool)> done) override
    {
        calls << QStringLiteral("highlight %1 %2").arg(text, on ? QStringLiteral("on") : QStringLiteral("off"));
        if (done)
            done(found);
    }
    void ClearPageHighlights(const QString& spanId, std::function<void(bool)> done) override
    {
        calls << QStringLiteral("clear %1").arg(spanId);
        if (done)
            done(true);
    }
};

} // namespace

class TestComboBoxFind : public QObject
{
    Q_OBJECT
private:
    RecordingHost m_host;

private slots:
    void init()
    {
        g_Settings = FrameSettings();
        m_host = RecordingHost();
        SetFindBoxHost(&m_host);
    }
    void cleanup()
    {
        SetFindBoxHost(nullptr);
    }

    void runSearch_data()
    {
        QTest::addColumn<int>("matchCase");
        QTest::addColumn<int>("wholeWord");
        QTest::addColumn<int>("highlightAll");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("step");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("highlightAfter");
        QTest::newRow("plain forward") << 0 << 0 << 0 << false << false << QStringList{"find Fox 0"} << 0;
        QTest::newRow("case") << 1 << 0 << 0 << false << true << QStringList{"find Fox 4"} << 0;
        QTest::newRow("whole word backwards") << 0 << 1 << 0 << true << true << QStringList{"find Fox 3"} << 0;
        QTest::newRow("all flags") << 1 << 1 << 0 << true << true << QStringList{"find Fox 7"} << 0;
        QTest::newRow("highlight mode ignores flags, lower case")
            << 1 << 1 << 1 << false << false << QStringList{"clear kuk", "highlight fox on"} << 1;
        QTest::newRow("step turns highlighting off") << 0 << 0 << 1 << false << true
                                                     << QStringList{"clear kuk", "find Fox 0"} << 0;
        QTest::newRow("previous turns highlighting off") << 1 << 0 << 1 << true << true
                                                         << QStringList{"clear kuk", "find Fox 5"} << 0;
    }
    void runSearch()
    {
        QFETCH(int, matchCase);
        QFETCH(int, wholeWord);
        QFETCH(int, highlightAll);
        QFETCH(bool, backwards);
        QFETCH(bool, step);
        QFETCH(QStringList, calls);
        QFETCH(int, highlightAfter);
        g_Settings.MatchCase = matchCase;
        g_Settings.WholeWord = wholeWord;
        g_Settings.HighlightAll = highlightAll;
        CComboBoxFind box;
        box.setEditText(QStringLiteral("Fox"));
        m_host.calls.clear();
        box.RunSearch(backwards, step);
        QCOMPARE(m_host.calls, calls);
        QCOMPARE(g_Settings.HighlightAll, highlightAfter);
    }

    void videoFindBoxHasNoStepMode()
    {
        g_Settings.HighlightAll = 1;
        g_Settings.MatchCase = 1;
        CComboBoxFindVideo box;
        box.setEditText(QStringLiteral("Fox"));
        box.CComboBoxFind::RunSearch(true, true);
        QCOMPARE(m_host.calls, (QStringList{"clear kuk", "highlight fox on"}));
        QCOMPARE(g_Settings.HighlightAll, 1);
    }

    void typingAndLeaving_data()
    {
        QTest::addColumn<int>("instant");
        QTest::addColumn<int>("searchesWhileTyping");
        QTest::addColumn<int>("searchesOnLeaving");
        QTest::newRow("instant search") << 1 << 3 << 0;
        QTest::newRow("search on leaving") << 0 << 0 << 1;
    }
    void typingAndLeaving()
    {
        QFETCH(int, instant);
        QFETCH(int, searchesWhileTyping);
        QFETCH(int, searchesOnLeaving);
        g_Settings.InstantSearch = instant;
        g_Settings.HighlightAll = 0;
        CComboBoxFind box;
        QWidget window;
        box.lineEdit()->setParent(&window);
        box.lineEdit()->show();
        auto* other = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box.lineEdit()->setFocus();
        QVERIFY(box.lineEdit()->hasFocus());
        QTest::keyClicks(box.lineEdit(), QStringLiteral("fox"));
        QCOMPARE(m_host.calls.size(), searchesWhileTyping);
        other->setFocus();
        QCOMPARE(m_host.calls.size(), searchesWhileTyping + searchesOnLeaving);
        if (!m_host.calls.isEmpty())
            QCOMPARE(m_host.calls.last(), QStringLiteral("find fox 0"));
    }

    // The find box takes the keyboard with text in it (the letters find-as-you-type put there):
    // a key already on its way, delivered before anything posted runs, goes after that text.
    void keyRightAfterTheFocusFollowsTheText()
    {
        CComboBoxFind box;
        QWidget window;
        box.lineEdit()->setParent(&window);
        box.lineEdit()->show();
        auto* page = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->setFocus();
        box.setEditText(QStringLiteral("l"));
        box.FocusFindBox();
        QVERIFY(box.lineEdit()->hasFocus());
        QTest::keyClick(box.lineEdit(), Qt::Key_E);
        QCOMPARE(box.editText(), QStringLiteral("le"));
        QCoreApplication::processEvents();
        QTest::keyClicks(box.lineEdit(), QStringLiteral("tters"));
        QCOMPARE(box.editText(), QStringLiteral("letters"));
    }

    void notFoundColours()
    {
        g_Settings.HighlightAll = 0;
        m_host.found = false;
        CComboBoxFind box;
        box.setEditText(QStringLiteral("zebra"));
        box.RunSearch(false, false);
        QCOMPARE(box.notFound, TRUE);
        QCOMPARE(box.lineEdit()->palette().color(QPalette::Base), QColor(255, 102, 102));
        QCOMPARE(box.lineEdit()->palette().color(QPalette::Text), QColor(255, 255, 255));
        // An empty box is never drawn red.
        box.setEditText(QString());
        box.RunSearch(false, false);
        QVERIFY(box.lineEdit()->palette().color(QPalette::Base) != QColor(255, 102, 102));
        m_host.found = true;
        box.setEditText(QStringLiteral("fox"));
        box.RunSearch(false, false);
        QCOMPARE(box.notFound, FALSE);
        QVERIFY(box.lineEdit()->palette().color(QPalette::Base) != QColor(255, 102, 102));
    }
};

ORV_TEST_MAIN(TestComboBoxFind)
#include "tst_comboboxfind.moc"
