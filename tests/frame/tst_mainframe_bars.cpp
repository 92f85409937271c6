// The command bars' messages to the frame: the tab bar's layout (the New Tab button follows the
// last tab), the toolbar menu and the control under the mouse.

#include "MainFrameFixture.h"
#include "TestEnvironment.h"

#include "settings/FrameSettings.h"
#include "navigation/ComboBoxSearch.h"
#include "tabs/ChildFrame.h"
#include "tabs/MisWorkspace.h"
#include "tabs/Tabs.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowMessages.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/AppProfileStore.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace mainframe_test;
using orv::toolkit::CommandBar;
using orv::toolkit::Control;
using orv::toolkit::ControlType;

namespace {

class Doc : public CDocument
{
};
class View : public CView
{
};
class Child : public CMDIChildWnd
{
};

// Made once in initTestCase and registered with the application; each OpenDocumentFile call on it
// adds one tab to the current frame, which makeFrame checks through GetTabCount.
CMultiDocTemplate* g_template = nullptr;

// Runs `step` once `find` finds what it looks for, in whichever event loop runs then: the menus'
// and the dialog's own loops too.
template <typename Found>
void whenFound(QObject* context, std::function<Found*()> find, std::function<void(Found*)> step)
{
    // The timer is parented to context, so it is deleted with context if nothing is ever found.
    // Timer events reach a nested event loop too, so the poll keeps running while a menu's or the
    // modal dialog's own loop is running.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, find, step] {
        Found* found = find();
        if (!found)
            return;
        // Stopped before step runs, because step may start a nested loop (a click that opens the
        // dialog) in which this timer would fire again and run step twice. deleteLater rather than
        // delete, since the timer is the sender of the slot still running.
        poll->stop();
        poll->deleteLater();
        step(found);
    });
    poll->start();
}

// Matches the text exactly, mnemonic ampersand included; returns null when the menu has no such
// entry.
QAction* customizeEntry(const QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("&Customize..."))
            return action;
    }
    return nullptr;
}

// The menu shown now that offers Customize, shown or not.
QMenu* shownToolbarMenu()
{
    // Other popups, such as the View menu opened on the way to Toolbars, have no Customize entry
    // and are ignored until the toolbar menu itself is the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && customizeEntry(menu) ? menu : nullptr;
}

orv::toolkit::CustomizeDialog* shownCustomizeDialog()
{
    // Null while no modal widget is shown or while the modal one is of another type.
    return qobject_cast<orv::toolkit::CustomizeDialog*>(QApplication::activeModalWidget());
}

QListWidgetItem* itemNamed(const QListWidget* list, const QString& text)
{
    // value(0) yields null when there is no exact match, so callers get null instead of an
    // out-of-range access.
    return list->findItems(text, Qt::MatchExactly).value(0);
}

} // namespace

class TestMainFrameBars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app();
        // The template is built from the empty Doc, Child and View types above, so the tabs it
        // opens carry no content of their own.
        g_template = CMultiDocTemplate::Make<Doc, Child, View>(IDR_MAINFRAME);
        app().AddDocTemplate(g_template);
    }

    void init()
    {
        // Every test starts from default settings with the tabbed workspace on and with the
        // application's profile key deleted, so a layout saved by one test (the restart test saves
        // one) is never loaded by the next.
        g_Settings = FrameSettings();
        g_bTabbedWorkspace = TRUE;
        RegDeleteTree(HKEY_CURRENT_USER, app().GetAppProfile().GetAppKeyPath());
    }

    void cleanup()
    {
        // destroyFrame is given the QPointer; the check that it reads null confirms the frame
        // object was really deleted. The main window pointer is cleared so no later code reaches
        // the deleted frame.
        destroyFrame(m_frame);
        QVERIFY(!m_frame);
        app().m_pMainWnd = nullptr;
    }

    void newTabFollowsTheLastTab_data()
    {
        QTest::addColumn<int>("tabs");
        // With no tab the New Tab button is placed after the panes button, as expectedRight
        // computes for an empty strip.
        QTest::newRow("no tab: after the panes button") << 0;
        QTest::newRow("one tab") << 1;
        QTest::newRow("four tabs") << 4;
    }

    void newTabFollowsTheLastTab()
    {
        QFETCH(int, tabs);
        // makeFrame has already checked that exactly tabs tabs opened, so the first check covers
        // 0, 1 and 4 tabs as the rows name them.
        makeFrame(tabs);
        settle();
        checkNewTabPlace();

        // Tabs added and closed, and the frame made narrower and wider again.
        for (int i = 0; i < 2; ++i)
            QVERIFY(g_template->OpenDocumentFile(QString()));
        // Two more tabs are now open, tabs + 2 in all.
        settle();
        checkNewTabPlace();
        // 45278 is the Close Tab command (the toolbarMenu rows name it so); it closes one tab,
        // leaving tabs + 1. The deferred deletions are flushed so the closed tab's widgets are
        // gone before the layout is checked.
        m_frame->SendMessage(WM_COMMAND, 45278);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QCOMPARE(m_frame->GetTabCount(), tabs + 1);
        checkNewTabPlace();
        // Narrower and then wider, so the placement is checked after a shrink and after a grow of
        // the bar.
        m_frame->resize(700, 600);
        settle();
        checkNewTabPlace();
        m_frame->resize(1400, 700);
        settle();
        checkNewTabPlace();
    }

    // Each row names the bar whose menu is asked for, the command recorded as under the mouse (0
    // for none) and whether the frame empties the menu; the other rows expect one entry hidden
    // instead.
    void toolbarMenu_data()
    {
        QTest::addColumn<QString>("barTitle");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<bool>("emptied");

        QTest::newRow("tab bar, Close Tab under the mouse") << "Tab Bar" << 45278 << true;
        QTest::newRow("tab bar, New Tab under the mouse") << "Tab Bar" << 45279 << true;
        QTest::newRow("tab bar, panes button under the mouse") << "Tab Bar" << 45277 << false;
        QTest::newRow("tab bar, nothing under the mouse") << "Tab Bar" << 0 << false;
        QTest::newRow("Favorites bar") << "Favorites" << 0 << true;
        QTest::newRow("Navigate bar, New Tab last highlighted") << "Navigate" << 45279 << false;
    }

    void toolbarMenu()
    {
        QFETCH(QString, barTitle);
        QFETCH(int, highlighted);
        QFETCH(bool, emptied);
        makeFrame(1);
        orv::toolkit::CommandBars* bars = m_frame->GetCommandBars();
        CommandBar* bar = bars->findBar(barTitle);
        QVERIFY(bar);
        // Set directly instead of through a hover, so each row chooses the control that was last
        // under the mouse.
        m_frame->m_nHighlightedControl = highlighted;
        // The popup is owned here through unique_ptr; its count and fourth caption are taken
        // before the message so they can be compared with what the frame leaves.
        std::unique_ptr<CommandBar> popup(bars->makeToolbarMenu());
        const int entries = popup->controlCount();
        // More than four entries, so controlAt(3) exists and there are entries left after one is
        // hidden.
        QVERIFY(entries > 4);
        const QString fourth = popup->controlAt(3)->caption();

        // The bar and the popup go as pointers in WPARAM and LPARAM; every row expects the handler
        // to return 1.
        QCOMPARE(m_frame->SendMessage(orv::toolkit::MessageToolbarMenu, WPARAM(bar), LPARAM(popup.get())), LRESULT(1));
        if (emptied) {
            QCOMPARE(popup->controlCount(), 0);
            return;
        }
        // No entry is removed in this case; shown.size() being entries - 1 together with the
        // missing fourth caption means exactly the fourth entry was hidden. Example: 8 entries
        // give 7 shown, none of them captioned as entry 3 was.
        QCOMPARE(popup->controlCount(), entries);
        QStringList shown;
        for (Control* entry : popup->controls()) {
            if (entry->isVisible())
                shown << entry->caption();
        }
        QVERIFY(!shown.contains(fourth));
        QCOMPARE(shown.size(), entries - 1);

        // The Customize entry's update leaves the entry, the menu's last, in its place.
        UpdateMenuCmdUI(popup->menu(), m_frame);
        // The last entry, id 35001, must still be the last and visible after the update, and the
        // first entry must not have been hidden by it.
        QCOMPARE(popup->controlAt(entries - 1)->id(), 35001);
        QVERIFY(popup->controlAt(entries - 1)->isVisible());
        QVERIFY(popup->controlAt(0)->isVisible());
    }

    // The toolbar menu as the user opens it, by a right click on a bar or from View > Toolbars,
    // after the frame's update of its entries: Customize is there and opens the dialog.
    void customizeIsInTheToolbarMenus_data()
    {
        // The two ways a user reaches the toolbar menu, each checked for a usable Customize entry.
        QTest::addColumn<bool>("rightClick");
        QTest::newRow("right click on a bar") << true;
        QTest::newRow("View > Toolbars") << false;
    }

    void customizeIsInTheToolbarMenus()
    {
        QFETCH(bool, rightClick);
        makeFrame(0);
        // settle lays out the bars first, so the right click lands on a bar that has its real
        // size.
        settle();
        bool offered = false;
        bool opened = false;
        // The poll is set up before the click because the right click shows the menu in its own
        // loop, which blocks until the menu closes; the step then runs inside that loop.
        whenFound<QMenu>(m_frame, shownToolbarMenu, [&](QMenu* menu) {
            QAction* customize = customizeEntry(menu);
            offered = customize->isVisible() && customize->isEnabled();
            // A hidden or disabled entry closes the menu, ending its loop, so the test fails on
            // offered instead of hanging.
            if (!offered) {
                menu->close();
                return;
            }
            // This second poll is also set up before the click, because the dialog is modal and
            // its loop does not return until the dialog is closed.
            whenFound<orv::toolkit::CustomizeDialog>(m_frame, shownCustomizeDialog,
                                                     [&](orv::toolkit::CustomizeDialog* dialog) {
                                                         opened = dialog->isVisible();
                                                         // reject ends the dialog's modal loop; the click
                                                         // inside the menu's step then returns.
                                                         dialog->reject();
                                                     });
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(customize).center());
        });
        if (rightClick)
            rightClickStandardBar();
        else
            openViewToolbarsMenu();
        // QTRY_VERIFY processes events until the condition holds or its timeout passes; the last
        // check confirms the dialog is gone.
        QTRY_VERIFY(offered);
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // Customize opened from the toolbar menu, its Commands page, All Commands: every command of
    // the bars once, by a name of words; two commands of one caption (Zoom's 100% and
    // Transparency's) by the menu that holds each. The favorites bar is shown, with its list.
    void allCommandsListsEachOnceByName()
    {
        makeFrame(0);
        // The favorites bar is shown so its commands are among those the dialog lists; the wait
        // lets its controls arrive before the dialog is opened.
        m_frame->m_pFavoritesBar->setVisible(true);
        settle();
        QTRY_VERIFY(m_frame->m_pFavoritesBar->controlCount() > 0);
        QStringList names;
        whenFound<QMenu>(m_frame, shownToolbarMenu, [&](QMenu* menu) {
            whenFound<orv::toolkit::CustomizeDialog>(m_frame, shownCustomizeDialog,
                                                     [&](orv::toolkit::CustomizeDialog* dialog) {
                QListWidget* categories = dialog->categoryList();
                // If the category is missing the list keeps its current category, and the checks
                // below then fail on the names found.
                if (QListWidgetItem* all = itemNamed(categories, QStringLiteral("All Commands")))
                    categories->setCurrentItem(all);
                for (int i = 0; i < dialog->commandList()->count(); ++i)
                    names << dialog->commandList()->item(i)->text();
                // An empty placeholder ends the outer wait even when the list is empty; the size
                // check then fails with the names printed.
                if (names.isEmpty())
                    names << QString();
                dialog->reject();
            });
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(customizeEntry(menu)).center());
        });
        rightClickStandardBar();
        QTRY_VERIFY(!names.isEmpty());
        QTRY_VERIFY(!QApplication::activeModalWidget());

        // The failure message lists every name found, joined by '|'.
        QVERIFY2(names.size() > 100, qPrintable(names.join(u'|')));
        QStringList twice;
        QStringList numbers;
        // twice collects each repeated name once; numbers collects names that parse as an integer
        // or are blank, names without words. "100% (Zoom)" does not parse as an integer, while a
        // bare "25" would be flagged.
        for (const QString& name : std::as_const(names)) {
            if (names.count(name) > 1 && !twice.contains(name))
                twice << name;
            bool number = false;
            name.toInt(&number);
            if (number || name.trimmed().isEmpty())
                numbers << name;
        }
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u'|')));
        QVERIFY2(numbers.isEmpty(), qPrintable(numbers.join(u'|')));
        // Both percentages appear under Zoom and Transparency, so each name must carry its menu in
        // parentheses to stay unique.
        for (const char* name : {"100% (Zoom)", "100% (Transparency)", "25% (Zoom)", "25% (Transparency)", "Favorites Bar"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
    }

    // A button moved, one removed and one added in the dialog opened from the toolbar menu; the
    // command again while it is open, and the window's close meanwhile, which waits for it. The
    // next frame, made as the next start makes it, shows the bar as the user left it.
    void customizeChangesSurviveARestart()
    {
        makeFrame(0);
        settle();
        CommandBar* standard = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"));
        QVERIFY(standard);
        // More than four buttons, so the dialog's list has the fifth button that editInDialog
        // takes off.
        const QList<int> original = controlIds(standard);
        QVERIFY(original.size() > 4);
        QList<int> ids;
        int removedId = 0;
        int addedId = 0;
        // dialogs counts dialogs under the frame after the second Customize command;
        // keptDuringClose records whether the frame and the dialog survived the WM_CLOSE sent
        // while the dialog was open.
        int dialogs = 0;
        bool keptDuringClose = false;
        whenFound<QMenu>(m_frame, shownToolbarMenu, [&](QMenu* menu) {
            whenFound<orv::toolkit::CustomizeDialog>(m_frame, shownCustomizeDialog,
                                                     [&](orv::toolkit::CustomizeDialog* dialog) {
                editInDialog(dialog, &ids, &removedId, &addedId);
                // The command again brings this one to the front; a close waits for it.
                m_frame->SendMessage(WM_COMMAND, 35001);
                // After a second 35001 command exactly one dialog must be a child of the frame.
                dialogs = int(m_frame->findChildren<orv::toolkit::CustomizeDialog*>().size());
                m_frame->SendMessage(WM_CLOSE);
                // m_frame is a QPointer, so it reads null if the close had already deleted the
                // frame.
                keptDuringClose = m_frame && !m_frame->IsDestroyed() && dialog->isVisible();
                // The dialog is closed by its Close button when one is found, otherwise by reject;
                // either ends its modal loop.
                QPushButton* close = nullptr;
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text().contains(QStringLiteral("Close")))
                        close = button;
                }
                if (close)
                    QTest::mouseClick(close, Qt::LeftButton);
                else
                    dialog->reject();
            });
            // A hidden Customize entry closes the menu instead, so addedId stays 0 and the wait
            // below fails instead of hanging.
            if (QAction* customize = customizeEntry(menu); customize && customize->isVisible())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(customize).center());
            else
                menu->close();
        });
        rightClickStandardBar();
        // addedId is set only once the dialog's add put exactly one control on the bar.
        QTRY_VERIFY(addedId != 0);
        QList<int> expected = original;
        // The third button moved up one place swaps indexes 1 and 2; the button taken off keeps
        // its place, since it is only hidden, and the added one is last.
        expected.swapItemsAt(1, 2);
        expected.append(addedId);
        QCOMPARE(ids, expected);
        QCOMPARE(dialogs, 1);
        QVERIFY(keptDuringClose);
        // The close went on once the dialog was closed.
        QTRY_VERIFY(!m_frame);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The profile was cleared only at the start of the test, so this frame loads what the
        // close saved.
        makeFrame(0);
        standard = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"));
        QVERIFY(standard);
        QCOMPARE(controlIds(standard), ids);
        // The control taken off is still on the bar, only hidden.
        QVERIFY(!standard->findControl(removedId)->isVisible());
        Control* added = standard->controlAt(standard->controlCount() - 1);
        QCOMPARE(added->id(), addedId);
        QVERIFY(added->isUserAdded());
        QVERIFY(added->isVisible());
    }

    void controlUnderTheMouse()
    {
        makeFrame(1);
        settle();
        // Index 3 is the New Tab button, the same one newTabButton uses.
        Control* newTab = m_frame->m_pTabBarButtons[3];
        // QAction::hover emits hovered, standing in for the mouse entering the button.
        newTab->action()->hover();
        QCOMPARE(m_frame->m_nHighlightedControl, 45279);
        // A Leave event sent straight to the button's widget stands in for the mouse leaving it;
        // the highlight goes back to 0.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(newTab->widget(), &leave);
        QCOMPARE(m_frame->m_nHighlightedControl, 0);
        // Index 4 is the Close Tab button, id 45278.
        m_frame->m_pTabBarButtons[4]->action()->hover();
        QCOMPARE(m_frame->m_nHighlightedControl, 45278);
    }

    void customizeAddsASearchBoxThatIsKept()
    {
        makeFrame(0);
        CommandBar* standard = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"));
        QVERIFY(standard);
        const int before = standard->controlCount();
        // The bar's own search box, id 32775, found through the bars so the added copy can be
        // compared with it.
        auto* original = qobject_cast<CComboBoxSearch*>(m_frame->GetCommandBars()->findControl(32775));
        QVERIFY(original);
        // The name the dialog shows for the box, used to find it in the command list.
        const QString searchBoxName = orv::toolkit::CustomizeDialog::shownName(original);
        QStringList pages;
        QStringList categories;
        bool added = false;
        // Fires inside the dialog's modal loop started by the command below; with no
        // CustomizeDialog active it does nothing and the checks on added fail.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<orv::toolkit::CustomizeDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (int i = 0; i < dialog->pages()->count(); ++i)
                pages << dialog->pages()->tabText(i);
            for (int i = 0; i < dialog->categoryList()->count(); ++i)
                categories << dialog->categoryList()->item(i)->text();
            // Row 0 is the first category, which the check below expects to be All Commands.
            dialog->categoryList()->setCurrentRow(0);
            const auto found = dialog->commandList()->findItems(searchBoxName, Qt::MatchExactly);
            if (!found.isEmpty()) {
                dialog->commandList()->setCurrentItem(found.first());
                dialog->targetBarBox()->setCurrentIndex(dialog->targetBarBox()->findText(QStringLiteral("Standard")));
                dialog->addButton()->click();
                added = true;
            }
            dialog->reject();
        });
        // SendMessage returns only after the dialog closes, so every check below sees the dialog's
        // work done.
        m_frame->SendMessage(WM_COMMAND, 35001);
        QCOMPARE(pages, (QStringList{"&Toolbars", "&Commands", "&Options"}));
        QCOMPARE(categories, (QStringList{"All Commands", "Built-in Menus", "New Menu"}));
        QVERIFY(added);
        // The new box is appended at index before, a separate object that copies the original's
        // item count and current selection.
        QCOMPARE(standard->controlCount(), before + 1);
        auto* box = qobject_cast<CComboBoxSearch*>(standard->controlAt(before));
        QVERIFY(box);
        QVERIFY(box != original);
        QVERIFY(box->isUserAdded());
        QCOMPARE(box->count(), original->count());
        QCOMPARE(box->curSel(), original->curSel());

        // The layout saved as the close saves it brings the box back in the next frame.
        orv::toolkit::AppProfileStore store(app().GetAppProfile());
        QVERIFY(m_frame->GetCommandBars()->saveState(store, QStringLiteral("CommandBarsv2")));
        // The documents are closed and the window destroyed directly; flushing the deferred
        // deletions lets the QPointer read null before the next frame is made.
        app().CloseAllDocuments(FALSE);
        m_frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_frame);
        makeFrame(0);
        standard = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"));
        QCOMPARE(standard->controlCount(), before + 1);
        QVERIFY(qobject_cast<CComboBoxSearch*>(standard->controlAt(before)));
        QVERIFY(standard->controlAt(before)->isUserAdded());
    }

    void boxesAreSerialisable_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        // Both find boxes share id 49138, so the className check shows each is made as its own
        // class.
        QTest::newRow("search box") << "CComboBoxSearch" << int(ControlType::ComboBox) << 32775;
        QTest::newRow("find box") << "CComboBoxFind" << int(ControlType::Edit) << 49138;
        QTest::newRow("Video View search box") << "CComboBoxSearchVideo" << int(ControlType::ComboBox) << 57578;
        QTest::newRow("Video View find box") << "CComboBoxFindVideo" << int(ControlType::Edit) << 49138;
    }

    void boxesAreSerialisable()
    {
        QFETCH(QString, className);
        QFETCH(int, type);
        QFETCH(int, id);
        // The frame registers its boxes when it is made.
        makeFrame(0);
        // createByClass returns an owned control, or null, which fails the check below.
        std::unique_ptr<Control> made(Control::createByClass(className, ControlType(type), id));
        QVERIFY(made);
        QCOMPARE(made->className(), className);
        QCOMPARE(made->id(), id);
        // The copy keeps the class, so a box written out and read back is rebuilt as the same
        // class.
        std::unique_ptr<Control> copy(made->copy());
        QCOMPARE(copy->className(), className);
    }

private:
    void rightClickStandardBar()
    {
        // The click goes to the frame's window, so the point is mapped from the bar's coordinates
        // into the frame's. Four pixels in from the bar's right edge, at half its height.
        QToolBar* bar = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"))->toolBar();
        // An empty part of the bar, past its buttons.
        const QPoint at = bar->mapTo(m_frame, QPoint(bar->width() - 4, bar->height() / 2));
        QTest::mouseClick(m_frame->windowHandle(), Qt::RightButton, {}, at);
    }

    // A failed QVERIFY here returns only from this helper; the test then fails on its own waits.
    void openViewToolbarsMenu()
    {
        QMenuBar* menuBar = m_frame->GetCommandBars()->menuBar()->menuBar();
        QAction* view = nullptr;
        for (QAction* action : menuBar->actions()) {
            if (action->text() == QLatin1String("&View"))
                view = action;
        }
        QVERIFY(view && view->menu());
        // The click shows the View menu; the wait makes sure it is visible before its Toolbars
        // entry is clicked.
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(view).center());
        QTRY_VERIFY(view->menu()->isVisible());
        QAction* toolbars = nullptr;
        for (QAction* action : view->menu()->actions()) {
            if (action->text() == QLatin1String("&Toolbars"))
                toolbars = action;
        }
        QVERIFY(toolbars);
        // The Toolbars entry shows the menu that the poll set up by the test picks up.
        QTest::mouseClick(view->menu(), Qt::LeftButton, {}, view->menu()->actionGeometry(toolbars).center());
    }

    // On the dialog's Toolbars page the Standard bar's third button goes up one place and its
    // fifth is taken off; on its Commands page the first command is added to the bar. The
    // bar's ids as they are then, the one taken off and the one added.
    void editInDialog(orv::toolkit::CustomizeDialog* dialog, QList<int>* ids, int* removedId, int* addedId)
    {
        CommandBar* standard = m_frame->GetCommandBars()->findBar(QStringLiteral("Standard"));
        // Page 0 is Toolbars; selecting Standard fills controlList with its buttons in bar order.
        dialog->pages()->setCurrentIndex(0);
        dialog->barList()->setCurrentItem(itemNamed(dialog->barList(), QStringLiteral("Standard")));
        QListWidget* buttons = dialog->controlList();
        // With fewer than five buttons nothing is edited and addedId stays 0, so the caller's wait
        // fails.
        if (buttons->count() < 5)
            return;
        // The third item, index 2, is selected and moved up to index 1; the caller's expected list
        // swaps 1 and 2 to match.
        QTest::mouseClick(buttons->viewport(), Qt::LeftButton, {}, buttons->visualItemRect(buttons->item(2)).center());
        QTest::mouseClick(dialog->moveUpButton(), Qt::LeftButton);
        // After the move, index 4 is still the fifth button; its UserRole data holds the Control,
        // whose id is recorded before unchecking hides it.
        QListWidgetItem* fifth = buttons->item(4);
        *removedId = qobject_cast<Control*>(fifth->data(Qt::UserRole).value<QObject*>())->id();
        fifth->setCheckState(Qt::Unchecked);

        // Page 1 is Commands; the first command of All Commands is added to Standard.
        dialog->pages()->setCurrentIndex(1);
        dialog->categoryList()->setCurrentItem(itemNamed(dialog->categoryList(), QStringLiteral("All Commands")));
        dialog->commandList()->setCurrentRow(0);
        dialog->targetBarBox()->setCurrentIndex(dialog->targetBarBox()->findText(QStringLiteral("Standard")));
        const int before = standard->controlCount();
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // addedId is set only when exactly one control was appended; ids is read after both edits.
        if (standard->controlCount() == before + 1)
            *addedId = standard->controlAt(before)->id();
        *ids = controlIds(standard);
    }

    QTabBar* tabStrip() const { return m_frame->GetTabClient()->GetWorkspace()->tabBar(); }
    QWidget* newTabButton() const { return m_frame->m_pTabBarButtons[3]->widget(); }

    void settle()
    {
        // Layout requests are posted; a few passes let the bar and the tab strip settle.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Right edge (exclusive) of the last tab in the bar, or of the panes button.
    int expectedRight() const
    {
        // The last tab's right edge is mapped into the bar's coordinates and capped at the strip's
        // right edge, in case the tab runs past the visible strip. Example: a tab at x 300 with
        // width 120 in a strip at x 40 gives 460; with the strip 400 wide the cap is 440, so 440
        // is returned.
        QTabBar* tabs = tabStrip();
        QWidget* bar = m_frame->m_pTabBar->widget();
        if (tabs->count() > 0) {
            const QRect tab = tabs->tabRect(tabs->count() - 1);
            return qMin(tabs->mapTo(bar, tab.topLeft()).x() + tab.width(), tabs->x() + tabs->width());
        }
        // With no tab, index 0 is the panes button and its right edge is used.
        const QRect panes = m_frame->m_pTabBarButtons[0]->widget()->geometry();
        return panes.x() + panes.width();
    }

    void checkNewTabPlace()
    {
        const int right = expectedRight();
        QVERIFY2(right > 0, "the bar has been laid out");
        // New Tab sits three pixels right of that edge. QRect::right() is the last pixel inside,
        // so right() + 1 is the exclusive edge that the workspace must share with it.
        QCOMPARE(newTabButton()->x(), right + 3);
        QCOMPARE(m_frame->GetWorkspaceControl()->GetRect().right() + 1, right);
    }

    void makeFrame(int tabs)
    {
        // The frame becomes the main window before its tabs are opened through the template. A
        // fixed 1200x700 size and waiting for exposure give every test the same real geometry.
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = m_frame;
        for (int i = 0; i < tabs; ++i)
            QVERIFY(g_template->OpenDocumentFile(QString()));
        QCOMPARE(m_frame->GetTabCount(), tabs);
        m_frame->resize(1200, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }

    // QPointer reads null once the frame is deleted, which cleanup and the restart tests rely on.
    QPointer<CMainFrame> m_frame;
};

ORV_TEST_MAIN(TestMainFrameBars)
#include "tst_mainframe_bars.moc"
