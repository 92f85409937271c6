// Modal dialogs and the close questions on a real X display with a window manager: while a modal
// dialog runs, a person's click on the main window's menu opens nothing (so the command that
// opened the dialog cannot open a second one) and the keyboard stays with the dialog, which is
// above the window; the questions of the close path open above the Download Manager window and
// take the click.

#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"
#include "X11Stacking.h"

#include "downloads/DlgDM.h"
#include "frame/DialogCloseTabs.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "platform/framework/Dialog.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr int kWaitMs = orvtest::kSlowWorkMs;
constexpr int ID_CONTENT_FILTER = 164;

bool clickAt(const QPoint& at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

bool clickOnScreen(const QWidget* widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

// Whether the menu or one of its submenus holds the entry.
bool holds(const QMenu* menu, const QAction* entry)
{
    for (const QAction* action : menu->actions()) {
        if (action == entry || (action->menu() && holds(action->menu(), entry)))
            return true;
    }
    return false;
}

// The menu bar's title that opens the menu holding the command, and that entry.
struct MenuPath
{
    QMenuBar* bar = nullptr;
    QAction* title = nullptr;
    QMenu* menu = nullptr;
    QAction* entry = nullptr;
};

MenuPath menuPathOf(CMainFrame* frame, int id)
{
    MenuPath path;
    orv::toolkit::CommandBar* menus = frame->GetCommandBars()->menuBar();
    path.bar = menus ? menus->menuBar() : nullptr;
    orv::toolkit::Control* control = menus ? menus->findControl(id, true) : nullptr;
    path.entry = control ? control->action() : nullptr;
    if (!path.bar || !path.entry)
        return path;
    for (QObject* holder : path.entry->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            path.menu = menu;
    }
    for (QAction* title : path.bar->actions()) {
        if (title->menu() && holds(title->menu(), path.entry))
            path.title = title;
    }
    return path;
}

// The box or dialog of the close path once it shows.
QWidget* shownQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (qobject_cast<QMessageBox*>(top) || dynamic_cast<CDialogCloseTabs*>(top))
            return top;
    }
    return nullptr;
}

QAbstractButton* cancelOf(QWidget* question)
{
    if (auto* box = qobject_cast<QMessageBox*>(question))
        return box->button(QMessageBox::Cancel);
    if (auto* dialog = dynamic_cast<CDialog*>(question))
        return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(IDCANCEL));
    return nullptr;
}

} // namespace

using mainframe_test::openTab;

class TestMainFrameQuestionsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_XDOTOOL();
        mainframe_test::appWithTabs();
    }

    // Content Filter open; the user clicks Tools in the main window's menu and then where
    // Content Filter is. Nothing opens: no menu, no second dialog (a second Options, say, whose
    // OK the first one's OK would undo).
    void modalDialogBlocksTheWindowUnderIt()
    {
        g_Settings = FrameSettings();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        const MenuPath path = menuPathOf(run.frame, ID_CONTENT_FILTER);
        QVERIFY(path.title && path.menu && path.entry);

        CDialogResponder responder;
        int runs = 0;
        bool shown = false, above = false, menuOpened = false, keyboard = false;
        responder.setAnswerFunction([&](CDialog& dialog) {
            if (++runs > 1)
                return IDCANCEL;
            shown = orvtest::shownOnScreen(&dialog, kWaitMs);
            above = QTest::qWaitFor([&] { return orvtest::isStackedAbove(&dialog, run.frame); }, kWaitMs);
            // Out of the way of the menu, as a user may move it: the X server no longer has it,
            // with its title bar, over the menu's title.
            const QPoint title = path.bar->mapToGlobal(path.bar->actionGeometry(path.title).center());
            dialog.move(run.frame->geometry().center());
            (void)QTest::qWaitFor([&] { return !orvtest::serverGeometry(&dialog).adjusted(-16, -48, 16, 16).contains(title); },
                            kWaitMs);
            if (!clickAt(title))
                return IDCANCEL;
            // The window manager activated the clicked window; the keyboard goes on to the dialog.
            keyboard = QTest::qWaitFor([&] { return orvtest::hasKeyboard(&dialog); }, kWaitMs);
            menuOpened = QTest::qWaitFor([&] { return path.title->menu()->isVisible(); }, 1500);
            if (menuOpened && path.menu->isVisible()) {
                clickAt(path.menu->mapToGlobal(path.menu->actionGeometry(path.entry).center()));
                QTest::qWait(1000);
            }
            return IDCANCEL;
        });
        run.frame->SendMessage(WM_COMMAND, ID_CONTENT_FILTER);
        QCOMPARE(runs, 1);
        QVERIFY(shown);
        QVERIFY2(above, "the dialog opened under its window");
        QVERIFY2(!menuOpened, "the window under a modal dialog took a click");
        QVERIFY2(keyboard, "the keyboard stayed in the window the dialog blocks");
        path.title->menu()->hide();
    }

    // The close questions with the Download Manager window open (it stays on top of the frame):
    // each opens above it, and a click on its Cancel reaches it and keeps the window.
    void closeQuestionOpensAboveTheManager_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::newRow("one tab: exit?") << 1;
        QTest::newRow("tabs: close all tabs?") << 2;
    }

    void closeQuestionOpensAboveTheManager()
    {
        QFETCH(int, tabs);
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.ConfirmExit = 1;
        g_Settings.ConfirmCloseAll = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        for (int i = 0; i < tabs; ++i)
            QVERIFY(openTab(QUrl(QStringLiteral("about:blank"))));
        CDlgDM* manager = run.frame->GetDownloadManagerWindow();
        QVERIFY(manager);
        manager->Show(true);
        QVERIFY(orvtest::shownOnScreen(manager, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return orvtest::isStackedAbove(manager, run.frame); }, kWaitMs));

        bool found = false, shown = false, covered = false, above = false, answered = false;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [&] {
            QPointer<QWidget> question = shownQuestion();
            if (!question || found)
                return;
            found = true;
            watch.stop();
            shown = orvtest::shownOnScreen(question, kWaitMs);
            QAbstractButton* cancel = cancelOf(question);
            if (!cancel)
                return;
            // The manager right under the button: only a question above it gets the click.
            const QPoint target = cancel->mapToGlobal(cancel->rect().center());
            manager->move(target - QPoint(manager->width() / 2, manager->height() / 2));
            covered = QTest::qWaitFor([&] { return manager->frameGeometry().contains(target); }, kWaitMs);
            QTest::qWait(200);
            above = QTest::qWaitFor([&] { return question && orvtest::isStackedAbove(question, manager); }, kWaitMs);
            clickOnScreen(cancel);
            answered = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, kWaitMs);
            // A click that went elsewhere leaves the question open: it is closed so the test ends.
            if (!answered && question)
                static_cast<QDialog*>(question.data())->reject();
        });
        watch.start();
        run.frame->close();
        QVERIFY(found);
        QVERIFY(shown);
        QVERIFY(covered);
        QVERIFY2(above, "the close question opened under the Download Manager window");
        QVERIFY2(answered, "the click on Cancel did not reach the question");
        QVERIFY(run.frame && run.frame->isVisible());
        manager->Show(false);
    }
};

ORV_TEST_MAIN_X11(TestMainFrameQuestionsX11)
#include "tst_mainframe_questions_x11.moc"
