// The find bar, the search box's Enter and recognised gestures in a real main frame with tabs.

#include "BrowserTestKit.h"
#include "CommandReach.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "commands/CommandIds.h"
#include "navigation/ComboBoxFind.h"
#include "navigation/ComboBoxURL.h"
#include "navigation/ComboBoxSearch.h"
#include "navigation/FavoriteControls.h"
#include "navigation/FileTreeProperties.h"
#include "navigation/SearchEngines.h"
#include "options/MouseClicks.h"
#include "options/MouseGesture.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "view/FindInPage.h"
#include "view/OrvView.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/Dialog.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Wraps a body into a minimal page titled "T". The icon points at an inline, empty data URL, so
// loading the page needs no separate icon request from the test server.
QByteArray page(const QByteArray& body)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>T</title></head><body>" + body + "</body></html>";
}

// Waits for the find box's next answer from the page.
using mainframe_test::openTab;

// A later request the server must see, made by the page now: a page the keys before it would
// have asked for has reached the server by then.
bool pageFetches(orvtest::HttpServer& server, COrvView* view, const QString& path)
{
    // Counts the requests already logged for the path before asking. The wait is for one more than
    // that count, so earlier requests for the same path cannot satisfy it. The function returns
    // false when the server never sees the new fetch.
    const int before = int(server.requestsFor(path).size());
    // The script body runs in the tab's page, and its return value is ignored here.
    browsertest::call(*view->GetBrowserApp(), QStringLiteral("fetch('%1'); return true;").arg(path));
    return server.waitForRequestsFor(path, before + 1);
}

// Turns the find box's onSearchDone callback into a Qt signal carrying the found flag, so
// QSignalSpy can count and wait for answers. Constructing it replaces whatever callback the box
// had before.
class SearchWaiter : public QObject
{
    Q_OBJECT
public:
    explicit SearchWaiter(CComboBoxFind* box)
    {
        box->onSearchDone = [this](bool found) { emit done(found); };
    }
signals:
    void done(bool found);
};

// The result of one command-UI update. The check value -1 means the update never set a check
// state.
struct Update
{
    bool enabled = false;
    int check = -1;
};
// Runs the frame's update route for one command id, the way a menu or toolbar would, then reads
// back what the handlers set. Optionals the update left unset become false and -1.
Update updateOf(CMainFrame* frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(frame, FALSE);
    return {ui.m_enabled.value_or(false), ui.m_check.value_or(-1)};
}

// A frame whose menus are answered by the test.
class MenuFrame : public CMainFrame
{
public:
    // The command id every tracked menu returns. Zero is the "nothing chosen" row of
    // favoriteLinkMenu.
    int answer = 0;
    QList<QStringList> shown; // the entries of each menu tracked
    // Shows nothing. It records each entry of the first control's popup as "id caption" and
    // returns answer at once. A menu with no first control or no popup still adds one empty list
    // to shown.
    int TrackMenuCommand(orv::toolkit::CommandBar* menu, const QPoint&) override
    {
        QStringList entries;
        if (orv::toolkit::CommandBar* popup = menu->controlAt(0) ? menu->controlAt(0)->popupBar() : nullptr) {
            for (int i = 0; i < popup->controlCount(); ++i)
                entries << QStringLiteral("%1 %2").arg(popup->controlAt(i)->id()).arg(popup->controlAt(i)->caption());
        }
        shown.append(entries);
        return answer;
    }
};

} // namespace

// Each test gets a freshly built, shown frame from init. Some tests drop and rebuild it after
// changing globals that the frame reads when it is created.
class TestMainFrameFind : public QObject
{
    Q_OBJECT

private:
    // Listens for the whole test case. Its pages and routes are added once in initTestCase.
    orvtest::HttpServer m_server;
    std::unique_ptr<mainframe_test::ShownFrame> m_run;

    CMainFrame* frame() const { return m_run->frame; }
    CComboBoxFind* findBox() const
    {
        // Returns null when the command bars hold no control with the find box's id, or when that
        // control is of another type.
        return qobject_cast<CComboBoxFind*>(frame()->GetCommandBars()->findControl(CComboBoxFind::kCommandId));
    }
    // The find bar control whose caption the tests compare with the not-found text.
    orv::toolkit::Control* notFoundLabel() const { return frame()->m_pFindBar->findControl(56003); }
    bool findBarShown() const { return frame()->m_pFindBar->isVisible(); }

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        // "alpha" occurs three times here. That gives the highlight count of 3 and the match
        // positions 1 and 2 used below.
        m_server.addPage(QStringLiteral("/words.html"), page("alpha beta alpha gamma alpha"));
        m_server.addPage(QStringLiteral("/linked.html"), page("linked"));
        // Every query gets the same results page, so only the request target tells one search from
        // another.
        m_server.route(QStringLiteral("/search"), [](const orvtest::HttpRequest&) {
            return orvtest::HttpResponse::ok(page("results"));
        });
    }

    void init()
    {
        // Globals go back to defaults before the frame is built, so no test inherits another's
        // settings, engines or mouse clicks.
        g_Settings = FrameSettings();
        g_SearchEngines.clear();
        g_MouseClicks.clear();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        QVERIFY(m_run->created);
        QVERIFY(m_run->exposed);
    }
    void cleanup()
    {
        // The frame is destroyed before the globals it used are cleared.
        m_run.reset();
        g_SearchEngines.clear();
        g_MouseClicks.clear();
    }

    void typingSearchesAndNextSteps()
    {
        // With highlighting off, Next only steps. highlightAllAndItsOptions shows that with
        // highlighting on, Next switches it off.
        g_Settings.HighlightAll = 0;
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        // After this command the find bar must be visible.
        frame()->SendMessage(WM_COMMAND, 49147);
        QVERIFY(findBarShown());
        CComboBoxFind* box = findBox();
        QVERIFY(box);
        SearchWaiter waiter(box);
        QSignalSpy answers(&waiter, &SearchWaiter::done);
        // "a", "l" and "p" are typed one by one, and answers may arrive after keyClicks returns.
        // That is why the loop waits until all three have come.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("alp"));
        // Every keystroke searched.
        while (answers.count() < 3)
            QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(answers.last().first().toBool(), true);
        // Positions count from 1. "alp" first matches the first "alpha"; the next command steps to
        // the second (2), and the one after steps back to 1.
        QCOMPARE(LastFindPosition(view).index, 1);

        frame()->SendMessage(WM_COMMAND, 49139);
        QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(LastFindPosition(view).index, 2);
        frame()->SendMessage(WM_COMMAND, 49140);
        QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(LastFindPosition(view).index, 1);
        QCOMPARE(box->notFound, FALSE);
        QVERIFY(!notFoundLabel()->isVisible());

        // Nothing found: red box and the label.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("zz"));
        // The counts carry on from above: 3 typed plus 2 steps make 5, so answer 6 belongs to
        // "alpz", which already matches nothing.
        while (answers.count() < 6)
            QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(box->notFound, TRUE);
        QVERIFY(notFoundLabel()->isVisible());
        QCOMPARE(notFoundLabel()->caption(), QStringLiteral("Phrase not found."));
        // The not-found state paints the edit's base colour with this red, and the checks below
        // expect Clear to undo it.
        QCOMPARE(box->lineEdit()->palette().color(QPalette::Base), QColor(255, 102, 102));

        // Clear empties the box and hides the label; Close hides the bar.
        frame()->SendMessage(WM_COMMAND, 49145);
        QCOMPARE(box->editText(), QString());
        QVERIFY(!notFoundLabel()->isVisible());
        QVERIFY(box->lineEdit()->palette().color(QPalette::Base) != QColor(255, 102, 102));
        frame()->SendMessage(WM_COMMAND, 49146);
        QVERIFY(!findBarShown());
        // Closing only hides the bar. Reopening finds the same control, still empty after the
        // Clear.
        QCOMPARE(findBox(), box);
        frame()->SendMessage(WM_COMMAND, 49147);
        QCOMPARE(box->editText(), QString());
    }

    // Esc in the find box gives the keyboard back to the page; the text stays for Next.
    void escapeInTheFindBoxReturnsToThePage()
    {
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        // Keyboard focus is only reported for an active window, so the frame is activated before
        // focus is checked.
        frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame()));
        frame()->SendMessage(WM_COMMAND, 49147);
        CComboBoxFind* box = findBox();
        QVERIFY(box);
        // Showing the find bar is expected to move focus into its edit, which can happen a little
        // later; QTRY retries.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box->lineEdit()));
        QTest::keyClicks(box->lineEdit(), QStringLiteral("beta"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QWidget* focus = QApplication::focusWidget();
        // Focus may land on any widget inside the view. On failure the message names the focused
        // widget's class.
        QVERIFY2(focus && view->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        QCOMPARE(box->editText(), QStringLiteral("beta"));
        QVERIFY(findBarShown());
    }

    // A new tab puts the keyboard into the address box, its text selected: what the user types
    // next is the address, also with typing-to-find on.
    void newTabTakesTypingInTheAddressBox_data()
    {
        // Each row runs the test once with OpenHomePageInstead on and once with it off.
        QTest::addColumn<int>("homePageInstead");
        QTest::newRow("home page") << 1;
        QTest::newRow("blank page") << 0;
    }

    void newTabTakesTypingInTheAddressBox()
    {
        QFETCH(int, homePageInstead);
        g_Settings.OpenHomePageInstead = homePageInstead;
        QVERIFY(openTab(m_server.url(QStringLiteral("/words.html"))));
        frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame()));
        const int tabs = frame()->GetTabCount();
        frame()->SendMessage(WM_COMMAND, ID_NEW_TAB);
        QCOMPARE(frame()->GetTabCount(), tabs + 1);
        CComboBoxURL* address = GetAddressCombo();
        QVERIFY(address);
        // The tab's page comes in, loaded or failed, and puts its address into the box before the
        // user types (a blank page may leave the box empty).
        auto* view = dynamic_cast<COrvView*>(frame()->GetActiveTabView());
        QVERIFY(view);
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // Load stage 3 is taken as "already completed". The spy is made after the tab opens, so a
        // completion that came first is caught by the stage check instead.
        QVERIFY(view->m_nLoadStage == 3 || browsertest::waitForTopLevel(done));
        // The box's edit has the keyboard (an editable combo box takes it for its edit).
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Focus may sit on the edit itself or on a widget that contains it.
        QVERIFY2(focus == address->lineEdit() || focus->isAncestorOf(address->lineEdit()), focus->metaObject()->className());
        // The whole text must be selected so typing replaces it. On a blank page both sides are
        // empty and the check holds as well.
        QCOMPARE(address->lineEdit()->selectedText(), address->lineEdit()->text());
        QTest::keyClicks(focus, QStringLiteral("orvella"));
        QCOMPARE(address->editText(), QStringLiteral("orvella"));
        // The find box is absent or still empty, so none of the keys went to find-as-you-type.
        QCOMPARE(findBox() ? findBox()->editText() : QString(), QString());
    }

    void emptyBoxNeverShowsNotFound()
    {
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        frame()->SendMessage(WM_COMMAND, 49147);
        CComboBoxFind* box = findBox();
        QVERIFY(box);
        SearchWaiter waiter(box);
        QSignalSpy answers(&waiter, &SearchWaiter::done);
        g_Settings.HighlightAll = 0;
        // The box is empty when the step command runs, yet it still produces one answer. The
        // answer may already be in the spy, so the count is checked before waiting.
        frame()->SendMessage(WM_COMMAND, 49139);
        QVERIFY(answers.count() == 1 || answers.wait(orvtest::kSlowWorkMs));
        QVERIFY(!notFoundLabel()->isVisible());
        QVERIFY(box->lineEdit()->palette().color(QPalette::Base) != QColor(255, 102, 102));
    }

    void highlightAllAndItsOptions()
    {
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        // Default settings have highlighting on. While it is on, 49141 is checked and 49142 and
        // 49143 are disabled.
        QCOMPARE(g_Settings.HighlightAll, 1);
        QCOMPARE(updateOf(frame(), 49141).check, 1);
        QVERIFY(!updateOf(frame(), 49142).enabled);
        QVERIFY(!updateOf(frame(), 49143).enabled);

        frame()->SendMessage(WM_COMMAND, 49147);
        CComboBoxFind* box = findBox();
        QVERIFY(box);
        SearchWaiter waiter(box);
        QSignalSpy answers(&waiter, &SearchWaiter::done);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("ALPHA"));
        // Five keys give five answers. The marks are counted only after the last one, when "ALPHA"
        // has marked all three lowercase "alpha" words.
        while (answers.count() < 5)
            QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        // Counts the highlight elements that the find code inserted into the page.
        const QString marks = QStringLiteral("return document.querySelectorAll('font[data-orvella-highlight]').length;");
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), marks).toInt(), 3);

        // Switching it off removes every mark at once and enables the other options.
        frame()->SendMessage(WM_COMMAND, 49141);
        QCOMPARE(g_Settings.HighlightAll, 0);
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), marks).toInt(), 0);
        QVERIFY(updateOf(frame(), 49142).enabled);
        frame()->SendMessage(WM_COMMAND, 49142);
        QCOMPARE(updateOf(frame(), 49142).check, 1);

        // On again, then Next: the marks go and the option is off for good.
        frame()->SendMessage(WM_COMMAND, 49141);
        QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), marks).toInt(), 3);
        frame()->SendMessage(WM_COMMAND, 49139);
        QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(g_Settings.HighlightAll, 0);
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), marks).toInt(), 0);
        // Match case is on and the box holds "ALPHA": nothing found.
        QCOMPARE(answers.last().first().toBool(), false);
    }

    void instantSearchOff()
    {
        g_Settings.HighlightAll = 0;
        // With instant search off, typing alone must send no answer; the count is checked at once.
        g_Settings.InstantSearch = 0;
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        frame()->SendMessage(WM_COMMAND, 49147);
        CComboBoxFind* box = findBox();
        QVERIFY(box);
        SearchWaiter waiter(box);
        QSignalSpy answers(&waiter, &SearchWaiter::done);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("gamma"));
        QCOMPARE(answers.count(), 0);
        // Leaving the box runs one forward search.
        view->GetBrowserApp()->widget()->setFocus();
        QVERIFY(answers.wait(orvtest::kSlowWorkMs));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(LastFindPosition(view).index, 1);
        QCOMPARE(LastFindPosition(view).count, 1);
    }

    void searchBoxEnter()
    {
        // A single engine whose address puts the words where %s stands, after ?q=.
        ENGINE engine;
        engine.title = QStringLiteral("Local");
        engine.keyword = QStringLiteral("l");
        engine.url = m_server.url(QStringLiteral("/search")).toString() + QStringLiteral("?q=%s");
        g_SearchEngines = {engine};
        // The frame is rebuilt so its search box reads the new engine list.
        m_run.reset();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        auto* box = qobject_cast<CComboBoxSearch*>(frame()->GetCommandBars()->findControl(CComboBoxSearch::kCommandId));
        QVERIFY(box);
        QCOMPARE(box->currentEngine, 0);

        // The engine's own title searches nothing.
        box->setEditText(QStringLiteral("Local"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(m_server.requestsFor(QStringLiteral("/search")).size(), 0);

        // Words are percent-encoded before they take the place of %s.
        box->lineEdit()->setFocus();
        // Traced encoding: "&" becomes %26, "=" becomes %3D, the space becomes %20, and "é"
        // becomes its two UTF-8 bytes, %C3%A9.
        box->setEditText(QStringLiteral("a&b=c d\u00e9"));
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(browsertest::waitForTopLevel(done));
        const QList<orvtest::HttpRequest> requests = m_server.requestsFor(QStringLiteral("/search"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, QByteArray("/search?q=a%26b%3Dc%20d%C3%A9"));
        // The search replaced the page in the same tab, so there is still one child window.
        QCOMPARE(int(frame()->MDIGetChildren().size()), 1);

        // Alt, then Enter: a new tab first.
        QTest::keyClick(box->lineEdit(), Qt::Key_Alt);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(int(frame()->MDIGetChildren().size()), 2);
    }

    // With words typed, a key or the wheel on the closed search box only chooses the engine:
    // Enter then searches once, with that engine and the words as they are then. A row clicked
    // in the open list searches at once.
    void searchBoxKeysChooseTheEngine_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("engine");
        // Three engines with the second one checked, so the box starts at 1. Up and PageUp go to
        // 0; Down, PageDown, Ctrl+PageDown, a downward wheel notch and a click on row 2 go to 2.
        QTest::newRow("Up") << QStringLiteral("Up") << 0;
        QTest::newRow("Down") << QStringLiteral("Down") << 2;
        QTest::newRow("PageUp") << QStringLiteral("PgUp") << 0;
        QTest::newRow("PageDown") << QStringLiteral("PgDown") << 2;
        QTest::newRow("Ctrl+PageDown") << QStringLiteral("Ctrl+PgDown") << 2;
        QTest::newRow("wheel") << QStringLiteral("wheel") << 2;
        QTest::newRow("row clicked in the list") << QStringLiteral("click") << 2;
    }
    void searchBoxKeysChooseTheEngine()
    {
        QFETCH(QString, how);
        QFETCH(int, engine);
        g_SearchEngines.clear();
        for (int i = 0; i < 3; ++i) {
            ENGINE entry;
            entry.title = QStringLiteral("Engine %1").arg(i);
            entry.keyword = QStringLiteral("e%1").arg(i);
            // The e parameter in each engine's address shows which engine made a request.
            entry.url = m_server.url(QStringLiteral("/search")).toString() + QStringLiteral("?e=%1&q=%s").arg(i);
            entry.isChecked = i == 1;
            g_SearchEngines.append(entry);
        }
        m_run.reset();
        m_run = std::make_unique<mainframe_test::ShownFrame>();
        // The window must be active for QApplication::focusWidget to report the edit used below.
        frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame()));
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        auto* box = qobject_cast<CComboBoxSearch*>(frame()->GetCommandBars()->findControl(CComboBoxSearch::kCommandId));
        QVERIFY(box);
        QCOMPARE(box->currentEngine, 1);
        // Searches logged before this row are skipped, so only the ones made here are compared.
        const qsizetype searchesBefore = m_server.requestsFor(QStringLiteral("/search")).size();

        box->lineEdit()->setFocus();
        // Selecting everything makes the typed words replace any text already there.
        box->lineEdit()->selectAll();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, QStringLiteral("kettle"));
        QCOMPARE(box->editText(), QStringLiteral("kettle"));
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QString words = QStringLiteral("kettle");
        if (how == QLatin1String("wheel")) {
            QComboBox* combo = box->comboBox();
            const QPointF at = combo->rect().center();
            // A delta of -120 is one notch toward the user. The event goes straight to the combo
            // at its centre, without moving the real pointer.
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        } else if (how == QLatin1String("click")) {
            // F4 opens the list. Clicking the row for the expected engine searches at once, so no
            // more words are typed in that row.
            QTest::keyClick(focus, Qt::Key_F4);
            QAbstractItemView* list = box->comboBox()->view();
            QTRY_VERIFY(list->isVisible());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(engine, 0)).center());
        } else {
            // The row name is parsed, for example "Ctrl+PgDown" into PageDown with Control; only
            // the sequence's first key is used.
            const QKeyCombination key = QKeySequence::fromString(how)[0];
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        }
        QCOMPARE(box->currentEngine, engine);
        QCOMPARE(box->editText(), QStringLiteral("kettle"));
        if (how != QLatin1String("click")) {
            // The tab stays where it is: its address shows in the address box.
            QCOMPARE(GetAddressCombo()->editText(), m_server.url(QStringLiteral("/words.html")).toString());
            // Any search the key had started would reach the server before this later fetch, so
            // the unchanged count below shows the key searched nothing.
            QVERIFY(pageFetches(m_server, view, QStringLiteral("/ping")));
            QCOMPARE(m_server.requestsFor(QStringLiteral("/search")).size(), searchesBefore);
            // More words, then Enter: the search is made of what the box holds then.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" pot"));
            // The space in " pot" is sent as %20.
            words = QStringLiteral("kettle%20pot");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // For example, Down gives "/search?e=2&q=kettle%20pot" and a row click gives
        // "/search?e=2&q=kettle".
        const QByteArray target = "/search?e=" + QByteArray::number(engine) + "&q=" + words.toLatin1();
        // Waits for the completion of that exact address, not of any page.
        QVERIFY(browsertest::waitForTopLevel(done, m_server.url(QString::fromLatin1(target))));
        const QList<orvtest::HttpRequest> searches = m_server.requestsFor(QStringLiteral("/search")).mid(searchesBefore);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().target, target);
    }

    void favoriteLinkMenu_data();
    void favoriteLinkMenu();

    void dialogCommands()
    {
        // Answers are handed out in order: the first dialog gets Cancel and the second gets OK.
        CDialogResponder dialogs;
        dialogs.queueAnswer(IDCANCEL);
        dialogs.queueAnswer(IDOK);
        frame()->SendMessage(WM_COMMAND, 49062);
        frame()->SendMessage(WM_COMMAND, 49064);
        // Each command showed exactly one dialog, and the templates come back in the order the
        // commands were sent.
        QCOMPARE(dialogs.templates(), (QList<UINT>{259, 260}));
    }

    void gestureRunsNothingWhereItWasNotMade()
    {
        constexpr UINT kCommand = 41002;
        // Two table entries: one with event 513 and no command, and one with event 524 in the web
        // browser area mapped to kCommand.
        MOUSECLICKS click;
        click.nEvent = 513;
        g_MouseClicks.append(click);
        MOUSECLICKS gesture;
        gesture.nEvent = 524;
        gesture.nArea = kMouseAreaWebBrowser;
        gesture.accel.cmd = kCommand;
        g_MouseClicks.append(gesture);

        // No tab: nothing runs, though the table has the command.
        int frameRan = 0;
        // A counter stands in for the command on the frame, so any run through the frame's map is
        // seen.
        frame()->MapCommand(kCommand, [&frameRan] { ++frameRan; });
        // The return values for wParam 2, 1 and 3 are fixed here; none of these calls may run the
        // command.
        QCOMPARE(frame()->SendMessage(g_uGestureMessage, 2), LRESULT(1));
        QCOMPARE(frame()->SendMessage(g_uGestureMessage, 1), LRESULT(0));
        QCOMPARE(frame()->SendMessage(g_uGestureMessage, 3), LRESULT(0));
        // Flushing posted events lets any command posted for later run before the counter is read.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(frameRan, 0);

        // A gesture acts only where it was made: one that no press in the page began (made
        // elsewhere in the window) runs nothing. The page's own gestures are made with the
        // mouse on a real display (tst_pagegestures_x11), where they run once.
        COrvView* view = openTab(m_server.url(QStringLiteral("/words.html")));
        QVERIFY(view);
        int ran = 0;
        view->MapCommand(kCommand, [&ran] { ++ran; });
        QCOMPARE(frame()->SendMessage(g_uGestureMessage, 2), LRESULT(1));
        // Flushed twice, so a post made while the first flush is handled also gets its chance.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ran, 0);
        QCOMPARE(frameRan, 0);
    }
};

void TestMainFrameFind::favoriteLinkMenu_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("fileStays");
    QTest::addColumn<int>("tabs");     // tabs open afterwards (one was open before)
    QTest::addColumn<bool>("navigated"); // the link's page was opened
    QTest::addColumn<bool>("properties"); // the Properties dialog showed the link
    // Command 724 deletes the file, 729 opens a second tab, 730 loads the link in the current tab,
    // 32821 shows Properties, and 0 chooses nothing.
    QTest::newRow("delete") << 724 << false << 1 << false << false;
    QTest::newRow("open in new tab") << 729 << true << 2 << true << false;
    QTest::newRow("open in current tab") << 730 << true << 1 << true << false;
    QTest::newRow("properties") << 32821 << true << 1 << false << true;
    QTest::newRow("nothing chosen") << 0 << true << 1 << false << false;
}

void TestMainFrameFind::favoriteLinkMenu()
{
    QFETCH(int, command);
    QFETCH(bool, fileStays);
    QFETCH(int, tabs);
    QFETCH(bool, navigated);
    QFETCH(bool, properties);
    // The shared frame is dropped. A MenuFrame is built by hand so its menus are answered, and it
    // becomes the application's main window so the helpers that open tabs use it.
    m_run.reset();
    auto* frame = new MenuFrame;
    QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
    mainframe_test::appWithTabs().m_pMainWnd = frame;
    frame->resize(1200, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->answer = command;

    QVERIFY(openTab(m_server.url(QStringLiteral("/words.html"))));
    // An internet-shortcut file with a URL line that points at the linked page, written with CRLF
    // line ends.
    const QString path = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/Link.url");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[InternetShortcut]\r\nURL=" + m_server.url(QStringLiteral("/linked.html")).toEncoded() + "\r\n");
    file.close();
    // The link sits on the favorites bar, where a click on it opens it.
    auto* link = new CControlFavoriteLink(path);
    frame->m_pFavoritesBar->insertControl(link);
    // The log is cleared so any request for the linked page below can only come from the menu
    // choice.
    m_server.clearRequests();

    // What a Properties dialog shows of the link, read as it comes up; then closed.
    QStringList shownProperties;
    // Reads the name and address labels of a file-properties dialog, then rejects it. The last
    // argument is 20000 only in the Properties row and 0 in the others.
    commandreach::DialogAnswer<QDialog> answer([&shownProperties](QDialog* dialog) {
        auto* shown = dynamic_cast<CFileProperties*>(dialog);
        for (int id : {int(CFileProperties::IDC_NAME), int(CFileProperties::IDC_ADDRESS)}) {
            auto* label = shown ? qobject_cast<QLabel*>(shown->GetDlgItem(id)) : nullptr;
            shownProperties << (label ? label->text() : QString());
        }
        dialog->reject();
    }, properties ? 20000 : 0);

    // A right click on the link is handled (1) and tracks exactly one menu, whatever the row
    // chooses.
    QCOMPARE(frame->OnControlRButton(link), LRESULT(1));
    QCOMPARE(answer.seen(), properties);
    if (properties)
        QCOMPARE(shownProperties, (QStringList{"Link.url", m_server.url(QStringLiteral("/linked.html")).toString()}));
    QCOMPARE(frame->shown.size(), 1);
    // The entries and their order are the same in every row, including the one where nothing is
    // chosen.
    QCOMPARE(frame->shown.first(), (QStringList{"730 Open in Current Tab", "729 Open in New Tab", "32821 Properties",
                                                "724 Delete"}));
    // The file goes only in the Delete row, and then no favorites-bar control may still carry its
    // path.
    QCOMPARE(QFile::exists(path), fileStays);
    if (!fileStays) {
        // The shown favorites bar lists what the folder holds now.
        for (int i = 0; i < frame->m_pFavoritesBar->controlCount(); ++i)
            QVERIFY(frame->m_pFavoritesBar->controlAt(i)->parameter() != path);
    }
    QCOMPARE(int(frame->MDIGetChildren().size()), tabs);
    // Up to ten waits of 20 seconds each for further requests, stopping once the linked page is
    // requested. Rows that do not navigate check at once that nothing was asked for.
    for (int more = 0; navigated && more < 10 && m_server.requestsFor(QStringLiteral("/linked.html")).isEmpty(); ++more)
        m_server.waitForRequests(m_server.requestCount() + 1, 20000);
    QCOMPARE(m_server.requestsFor(QStringLiteral("/linked.html")).isEmpty(), !navigated);

    // Another control with the link's id is ignored.
    orv::toolkit::Control other(orv::toolkit::ControlType::Button, ID_FAVORITE_LINK);
    QCOMPARE(frame->OnControlRButton(&other), LRESULT(0));
    QCOMPARE(frame->shown.size(), 1);

    // The main-window pointer is cleared before the tabs and the frame are destroyed, so nothing
    // is left pointing at the deleted frame.
    mainframe_test::appWithTabs().m_pMainWnd = nullptr;
    for (CMDIChildWnd* child : frame->MDIGetChildren())
        child->DestroyWindow();
    delete frame;
}

ORV_TEST_MAIN(TestMainFrameFind)
#include "tst_mainframe_find.moc"
