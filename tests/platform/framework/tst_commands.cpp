/*
 * Tests how the framework routes commands, notifications, update handlers and pre-translated
 * input, using the fixture's Program of application, main frame and document template. Each test
 * builds a Program, usually opens a tab through newTab, and sends messages through the main frame.
 * Routing order is read back from the shared log(), where each fixture handler writes "name:id".
 * init clears that log before every test, because it is a static list shared by all tests and
 * Program clears it only after its own setup.
 */
#include "TestEnvironment.h"

#include "FrameworkFixture.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/VirtualKeys.h"

#include <QAction>
#include <QComboBox>
#include <QWidgetAction>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

using namespace fixture;

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { log().clear(); }

    // The fixture View maps every id from kView up to kApp, so for any id up to 40005 the view
    // answers first, even an id the document or application also maps; kNobody is mapped by no one
    // and leaves the log empty.
    void commandGoesToTheFirstTargetThatHandlesIt_data()
    {
        QTest::addColumn<UINT>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("view first") << UINT(kView) << QStringList{QStringLiteral("view:40001")};
        // kDoc is 40002, which the view's mapped range 40001 to 40005 covers, so the entry names
        // the view and not the document.
        QTest::newRow("then its document") << UINT(kDoc) << QStringList{QStringLiteral("view:40002")};
        QTest::newRow("handled by all") << UINT(kApp) << QStringList{QStringLiteral("view:40005")};
        QTest::newRow("nobody") << UINT(kNobody) << QStringList{};
    }

    void commandGoesToTheFirstTargetThatHandlesIt()
    {
        QFETCH(UINT, id);
        QFETCH(QStringList, expected);
        // newTab runs OnFileNew and returns the template's last document, or null when none was
        // made, which the QVERIFY catches.
        Program program;
        QVERIFY(program.newTab());
        program.frame->SendMessage(WM_COMMAND, id);
        QCOMPARE(log(), expected);
    }

    // Handlers here sit only on the document (kDoc and up), the child (kChild and up), the main
    // frame (kMain and up, from the fixture) and the application (kApp plus kNobody). The order in
    // which these ids get answered therefore shows which target the chain tries first.
    void routingOrderViewDocumentChildMainApplication()
    {
        // Targets that handle fewer ids: the view none of these, the document from kDoc...
        Program program;
        program.app.MapCommand(kNobody, [] { log() << QStringLiteral("app-only"); });
        // Local types that derive straight from the framework bases, so their constructors map no
        // commands.
        struct Quiet : CView {};
        struct QuietChild : CMDIChildWnd {};
        struct QuietDoc : CDocument {};
        auto* docTemplate = CMultiDocTemplate::Make<QuietDoc, QuietChild, Quiet>(2);
        program.app.AddDocTemplate(docTemplate);
        CDocument* doc = docTemplate->OpenDocumentFile(QString());
        QVERIFY(doc);
        CView* view = doc->GetFirstView();
        CFrameWnd* child = view->GetParentFrame();
        // Routing goes through the active MDI child, so the new child must be the active one for
        // its document to be reached.
        QCOMPARE(program.frame->MDIGetActive(), child);
        mapChain(doc, QStringLiteral("doc"), kDoc);
        mapChain(child, QStringLiteral("child"), kChild);

        // kView has no handler and logs nothing; kDoc through kApp all stop at the document, which
        // comes before child, main frame and application; kNobody reaches only the application.
        for (UINT id : {UINT(kView), UINT(kDoc), UINT(kChild), UINT(kMain), UINT(kApp), UINT(kNobody)})
            program.frame->SendMessage(WM_COMMAND, id);
        QCOMPARE(log(), (QStringList{QStringLiteral("doc:40002"), QStringLiteral("doc:40003"),
                                     QStringLiteral("doc:40004"), QStringLiteral("doc:40005"),
                                     QStringLiteral("app-only")}));

        // Without documents' handlers in the way: child, then main, then application.
        log().clear();
        // The new document maps nothing, and the expected log shows that its child, not the first
        // one, is the one routed to, so the first document's handlers are out of the way.
        CDocument* plain = docTemplate->OpenDocumentFile(QString());
        CFrameWnd* plainChild = plain->GetFirstView()->GetParentFrame();
        mapChain(plainChild, QStringLiteral("child"), kChild);
        for (UINT id : {UINT(kChild), UINT(kMain), UINT(kApp)})
            program.frame->SendMessage(WM_COMMAND, id);
        QCOMPARE(log(), (QStringList{QStringLiteral("child:40003"), QStringLiteral("child:40004"),
                                     QStringLiteral("child:40005")}));

        // No child frame at all: the main frame, then the application.
        log().clear();
        // With every document closed there is no active child, so kView has no taker, kMain and
        // kApp stop at the main frame ahead of the application, and kNobody still reaches the
        // application.
        program.app.CloseAllDocuments(FALSE);
        QVERIFY(!program.frame->MDIGetActive());
        for (UINT id : {UINT(kView), UINT(kMain), UINT(kApp), UINT(kNobody)})
            program.frame->SendMessage(WM_COMMAND, id);
        QCOMPARE(log(), (QStringList{QStringLiteral("main:40004"), QStringLiteral("main:40005"),
                                     QStringLiteral("app-only")}));
    }

    void commandHandledByTheViewNeverReachesTheFrame()
    {
        Program program;
        int frameRuns = 0;
        int viewRuns = 0;
        // The same id is mapped on both frame and view; the view comes first in the chain, so the
        // frame's handler must stay at zero runs.
        program.frame->MapCommand(57602, [&] { ++frameRuns; });
        Doc* doc = program.newTab();
        doc->GetFirstView()->MapCommand(57602, [&] { ++viewRuns; });
        program.frame->SendMessage(WM_COMMAND, 57602);
        QCOMPARE(viewRuns, 1);
        QCOMPARE(frameRuns, 0);
        // Posted to the view, a command stays with the view and its document.
        PostMessage(doc->GetFirstView()->GetSafeHwnd(), WM_COMMAND, kMain);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log(), QStringList{QStringLiteral("view:40004")});
    }

    void extendedHandlerCanPassTheCommandOn()
    {
        Program program;
        Doc* doc = program.newTab();
        QList<UINT> seen;
        // An extended range handler returns TRUE to claim the id and FALSE to let routing go on.
        // 104 returns FALSE, passes document and child, which do not map it, and reaches the
        // frame; 105 is claimed. Both ids still appear in seen.
        doc->GetFirstView()->MapCommandRangeEx(100, 110, [&](UINT id) {
            seen << id;
            return id == 105 ? TRUE : FALSE;
        });
        program.frame->MapCommand(104, [] { log() << QStringLiteral("main:104"); });
        program.frame->SendMessage(WM_COMMAND, 104);
        program.frame->SendMessage(WM_COMMAND, 105);
        QCOMPARE(seen, (QList<UINT>{104, 105}));
        QCOMPARE(log(), QStringList{QStringLiteral("main:104")});
    }

    void commandRangesPassTheId()
    {
        Program program;
        Doc* doc = program.newTab();
        QList<UINT> history;
        doc->GetFirstView()->MapCommandRange(33001, 33100, [&](UINT id) { history << id; });
        QList<UINT> closed;
        program.frame->MapCommandRange(33101, 33200, [&](UINT id) { closed << id; });
        // Both range ends are inclusive: 33001 and 33100 reach the view, 33101 and 33200 the
        // frame, while 33000 and 33201 match neither range.
        for (UINT id : {33000u, 33001u, 33050u, 33100u, 33101u, 33200u, 33201u})
            program.frame->SendMessage(WM_COMMAND, id);
        QCOMPARE(history, (QList<UINT>{33001, 33050, 33100}));
        QCOMPARE(closed, (QList<UINT>{33101, 33200}));
    }

    void notificationsAreRoutedLikeCommands()
    {
        Program program;
        Doc* doc = program.newTab();
        NMHDR seen;
        // MapNotify takes the notification code, then the control id; the NMHDR built below is
        // sender, id and code in that order.
        doc->GetFirstView()->MapNotify(1002, 32776, [&](NMHDR* header, LRESULT* result) {
            seen = *header;
            *result = 7;
        });
        int frameExecutes = 0;
        program.frame->MapNotify(100, 32776, [&](NMHDR*, LRESULT* result) {
            ++frameExecutes;
            *result = 1;
        });
        NMHDR dropDown{program.frame, 32776, 1002};
        // SendMessage returns whatever the handler wrote to *result: 7 from the view for code
        // 1002, then 1 from the frame for code 100, which the view does not map.
        QCOMPARE(program.frame->SendMessage(WM_NOTIFY, 32776, LPARAM(&dropDown)), LRESULT(7));
        QCOMPARE(seen.code, 1002u);
        QCOMPARE(seen.idFrom, UINT_PTR(32776));
        NMHDR execute{program.frame, 32776, 100};
        QCOMPARE(program.frame->SendMessage(WM_NOTIFY, 32776, LPARAM(&execute)), LRESULT(1));
        QCOMPARE(frameExecutes, 1);
        // A notification nobody handles is not mistaken for the command of the same id.
        program.frame->MapCommand(32776, [] { log() << QStringLiteral("command"); });
        // Code 5 has no notify handler, so the result stays 0 and the command mapped on 32776 must
        // not run.
        NMHDR other{program.frame, 32776, 5};
        QCOMPARE(program.frame->SendMessage(WM_NOTIFY, 32776, LPARAM(&other)), LRESULT(0));
        QVERIFY(log().isEmpty());
    }

    void updateHandlersRunBeforeAMenuShows()
    {
        Program program;
        Doc* doc = program.newTab();
        bool locked = true;
        doc->GetFirstView()->MapUpdateCommandUI(kView, [&](CCmdUI* ui) {
            ui->SetCheck(locked ? 1 : 0);
            ui->SetText(locked ? QStringLiteral("Unlock Tab") : QStringLiteral("Lock Tab"));
        });
        // The frame's update handlers hide kMain and disable kChild even though the view maps
        // kChild as a command, so command handlers do not block update handlers further up the
        // chain.
        program.frame->MapUpdateCommandUI(kMain, [](CCmdUI* ui) { ui->SetVisible(FALSE); });
        program.frame->MapUpdateCommandUI(kChild, [](CCmdUI* ui) { ui->Enable(FALSE); });

        QMenu menu;
        QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
        auto addCommand = [](QMenu* m, UINT id) {
            QAction* action = m->addAction(QString::number(id));
            SetCommandId(action, id);
            return action;
        };
        QAction* lock = addCommand(&menu, kView);
        QAction* hidden = addCommand(&menu, kMain);
        QAction* disabled = addCommand(&menu, kChild);
        QAction* orphan = addCommand(&menu, kNobody);
        QAction* handled = addCommand(sub, kApp);
        QAction* subOrphan = addCommand(sub, kNobody);
        QMenu* encodingPopup = menu.addMenu(QStringLiteral("Encoding"));
        SetCommandId(encodingPopup->menuAction(), 144); // a popup with an id but no handler
        // Before a menu shows, each action carrying a command id gets its update handler run
        // through the frame's routing.
        ConnectMenuCmdUI(&menu, program.frame);

        // The checks right after popup show the update runs at once, not later from the event
        // loop.
        menu.popup(QPoint(0, 0));
        QVERIFY(lock->isChecked());
        QCOMPARE(lock->text(), QStringLiteral("Unlock Tab"));
        QVERIFY(!hidden->isVisible());
        QVERIFY(!disabled->isEnabled());
        QVERIFY(!orphan->isEnabled()); // no handler anywhere
        // The sub-menu has not been shown yet, so its action keeps Qt's default enabled state.
        QVERIFY(subOrphan->isEnabled()); // sub-menus update when they open
        // A popup's own menu action stays enabled even with an id that no one handles.
        QVERIFY(encodingPopup->menuAction()->isEnabled());
        menu.hide();

        // The update handler reads locked each time, so the next popup shows the new check state
        // and text.
        locked = false;
        menu.popup(QPoint(0, 0));
        QVERIFY(!lock->isChecked());
        QCOMPARE(lock->text(), QStringLiteral("Lock Tab"));
        sub->popup(QPoint(0, 0));
        QVERIFY(handled->isEnabled());
        QVERIFY(!subOrphan->isEnabled());
        sub->hide();
        menu.hide();
    }

    void aDisabledCommandDoesNotRun()
    {
        Program program;
        Doc* doc = program.newTab();
        bool enabled = false;
        // Before a command runs, its update handler is asked; a disabled command is dropped
        // without running, and runs once enabled again.
        doc->GetFirstView()->MapUpdateCommandUI(kView, [&](CCmdUI* ui) { ui->Enable(enabled); });
        program.frame->SendMessage(WM_COMMAND, kView);
        QVERIFY(log().isEmpty());
        enabled = true;
        program.frame->SendMessage(WM_COMMAND, kView);
        QCOMPARE(log(), QStringList{QStringLiteral("view:40001")});
    }

    void actionsSendTheirCommand()
    {
        Program program;
        program.newTab();
        QAction action;
        SetCommandId(&action, kChild);
        QCOMPARE(GetCommandId(&action), UINT(kChild));
        // Triggering the action sends its stored id as WM_COMMAND through the frame, and the
        // fixture view takes kChild (40003).
        ConnectCommandAction(&action, program.frame);
        action.trigger();
        QCOMPARE(log(), QStringList{QStringLiteral("view:40003")});
    }

    void idleUpdatesVisibleBarControlsOnly()
    {
        Program program;
        // Idle updates come from the event loop, which the application must be attached to first.
        program.app.AttachToEventLoop();
        Doc* doc = program.newTab();
        bool canGoBack = false;
        doc->GetFirstView()->MapUpdateCommandUI(kView, [&](CCmdUI* ui) { ui->Enable(canGoBack); });
        QToolBar* shown = program.frame->addToolBar(QStringLiteral("Navigate"));
        QToolBar* hidden = program.frame->addToolBar(QStringLiteral("Advanced Find"));
        QAction* back = shown->addAction(QStringLiteral("Back"));
        SetCommandId(back, kView);
        auto* addressBox = new QWidgetAction(shown);
        addressBox->setDefaultWidget(new QComboBox);
        // This action has a notify id but no command handler, yet it stays enabled after idle
        // updates, as the check below shows.
        SetCommandId(addressBox, 32776); // notifications only, no command handler
        shown->addAction(addressBox);
        QAction* find = hidden->addAction(QStringLiteral("Find"));
        SetCommandId(find, kNobody);
        hidden->hide();
        program.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(program.frame));

        QTRY_VERIFY(!back->isEnabled());
        canGoBack = true;
        // Idle processing runs again only once a message arrives, so a message is posted to wake
        // it after canGoBack changes.
        PostMessage(program.frame, WM_USER + 1); // any message ends the idle wait
        QTRY_VERIFY(back->isEnabled());
        QVERIFY(addressBox->isEnabled());
        QVERIFY(find->isEnabled()); // the hidden bar was left alone
        hidden->show();
        // Showing the bar makes it eligible for idle updates, and kNobody, having no handler, gets
        // disabled.
        QTRY_VERIFY(!find->isEnabled());
    }

    void frameTitleFollowsTheActiveDocument()
    {
        Program program;
        program.app.AttachToEventLoop();
        // With both styles set, the frame title reads "document - application" and follows the
        // active document.
        program.frame->ModifyStyle(0, FWS_ADDTOTITLE | FWS_PREFIXTITLE);
        program.frame->show();
        Doc* first = program.newTab();
        first->SetTitle(QStringLiteral("Example"));
        QCOMPARE(program.frame->GetWindowText(), QStringLiteral("Example - Orvella"));
        Doc* second = program.newTab();
        second->SetTitle(QStringLiteral("Second"));
        QCOMPARE(program.frame->GetWindowText(), QStringLiteral("Second - Orvella"));
        program.frame->MDIActivate(static_cast<CMDIChildWnd*>(first->GetFirstView()->GetParentFrame()));
        // QTRY because the retitle after activation is not waited for synchronously.
        QTRY_COMPARE(program.frame->GetWindowText(), QStringLiteral("Example - Orvella"));
    }

    void inputIsPreTranslatedFromTheTargetUpToTheMainFrame()
    {
        Program program;
        program.app.AttachToEventLoop();
        Doc* doc = program.newTab();
        auto* view = static_cast<View*>(doc->GetFirstView());
        QList<UINT> viewSaw;
        view->preTranslate = [&](MSG* msg) {
            viewSaw << msg->message;
            // The view takes F5 itself.
            return msg->message == WM_KEYDOWN && msg->wParam == VK_F1 + 4 ? TRUE : FALSE;
        };
        int shortcutRuns = 0;
        QAction refresh(QStringLiteral("Refresh"));
        refresh.setShortcut(QKeySequence(Qt::Key_F5));
        program.frame->addAction(&refresh);
        connect(&refresh, &QAction::triggered, this, [&] { ++shortcutRuns; });
        QAction reload(QStringLiteral("Other"));
        reload.setShortcut(QKeySequence(Qt::Key_F6));
        program.frame->addAction(&reload);
        int otherRuns = 0;
        connect(&reload, &QAction::triggered, this, [&] { ++otherRuns; });

        program.frame->resize(400, 300);
        program.frame->show();
        QApplication::setActiveWindow(program.frame);
        QVERIFY(QTest::qWaitForWindowActive(program.frame));
        view->setFocusPolicy(Qt::StrongFocus);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());

        // keyClick sends press then release, which is why both WM_KEYDOWN and WM_KEYUP reach the
        // main frame for F6.
        QTest::keyClick(program.frame->windowHandle(), Qt::Key_F5);
        QTest::keyClick(program.frame->windowHandle(), Qt::Key_F6);
        QCOMPARE(shortcutRuns, 0);  // swallowed before the shortcut
        QCOMPARE(otherRuns, 1);
        QVERIFY(viewSaw.contains(WM_KEYDOWN));
        QVERIFY(program.frame->seen.contains(WM_KEYDOWN)); // F6 went on up to the main frame
        QVERIFY(program.frame->seen.contains(WM_KEYUP));

        viewSaw.clear();
        // Input is sent to the frame's window, so the point inside the view is mapped into frame
        // coordinates.
        const QPoint inView = view->mapTo(program.frame, QPoint(5, 5));
        QTest::mouseClick(program.frame->windowHandle(), Qt::LeftButton, Qt::ControlModifier, inView);
        QVERIFY(viewSaw.contains(WM_LBUTTONDOWN));
        QVERIFY(viewSaw.contains(WM_LBUTTONUP));
    }
};

ORV_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
