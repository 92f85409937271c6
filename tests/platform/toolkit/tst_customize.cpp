// The bars' customisation: copies of controls, what the saved layout keeps of the user's
// changes, and the customisation dialog.

#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/EditControl.h"
#include "RegistryProfile.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

using namespace orv::toolkit;

// A box class of the program's own, known by name.
class KnownBox : public ComboBoxControl
{
    Q_OBJECT
public:
    // Registered in initTestCase under its meta-object class name, so the tests expect copy() and
    // loadState to rebuild it as a KnownBox rather than as its base class.
    explicit KnownBox(int id) : ComboBoxControl(id) {}
};

// One nobody registered.
class UnknownBox : public ComboBoxControl
{
    Q_OBJECT
public:
    // Never registered, so copyKeepsClassAndState expects a copy of it to come back as a plain
    // ComboBoxControl, and layoutKeepsTheCustomisation expects a saved layout to drop it.
    explicit UnknownBox(int id) : ComboBoxControl(id) {}
};

namespace {

// Builds the same menu bar and two toolbars in the same order each time, so one Frame can save a
// layout and a fresh Frame can load it and be compared control by control.
struct Frame
{
    QMainWindow window;
    // Declared after window because members are initialised in declaration order, and the bars are
    // constructed with the window.
    CommandBars* bars = new CommandBars(&window);
    CommandBar* menu = nullptr;
    CommandBar* standard = nullptr;
    CommandBar* navigate = nullptr;

    Frame()
    {
        menu = bars->setMenuBar();
        Control* file = menu->addControl(ControlType::Popup, 0, "&File");
        // Id 57601 also appears on the Standard bar, which is why the All Commands list in
        // dialogCategories holds "New" once.
        file->popupBar()->addControl(ControlType::Button, 57601, "&New\tCtrl+N");
        // The group flag on Exit is checked again after a copy of this menu goes through a save
        // and load.
        file->popupBar()->addControl(ControlType::Button, 57905, "E&xit")->setBeginGroup(true);
        Control* view = menu->addControl(ControlType::Popup, 0, "&View");
        view->popupBar()->addControl(ControlType::Button, 145, "Full &Screen");
        // The last argument marks a run-time entry: copies of the View menu leave it out, and the
        // All Commands list does not show it.
        view->popupBar()->addControl(ControlType::Button, 9000, "Run-time entry", -1, true);
        standard = bars->addToolBar("Standard", 2);
        // Two buttons share id 139, so the tests can check that a user change to the second
        // occurrence does not reach the first.
        standard->addControl(ControlType::Button, 139, "Back");
        standard->addControl(ControlType::Button, 57601, "New");
        standard->addControl(ControlType::Button, 139, "Back again");
        navigate = bars->addToolBar("Navigate", 185);
        navigate->addControl(ControlType::Button, 140, "Forward");
        // Added without a caption, so it shows as an empty string in captions() until a test names
        // it "Address".
        navigate->addControl(ControlType::ComboBox, 32776);
        window.resize(800, 600);
    }
};

// Gives the captions of all of a bar's controls in bar order, hidden ones included, which the
// order checks rely on (the hidden "New" still sits at index 1).
QStringList captions(const CommandBar* bar)
{
    QStringList shown;
    for (const Control* control : bar->controls())
        shown << control->caption();
    return shown;
}

// Gives the texts of a list widget's rows from top to bottom.
QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class TestCustomize : public QObject
{
    Q_OBJECT

private slots:
    // The factory is registered once for the whole run, before any copy or load needs to build a
    // KnownBox from its class name; it ignores the ControlType it is given.
    void initTestCase()
    {
        Control::registerClass(QString::fromLatin1(KnownBox::staticMetaObject.className()),
                               [](ControlType, int id) { return new KnownBox(id); });
    }

    void copyKeepsClassAndState()
    {
        KnownBox box(32775);
        box.setCaption("Search");
        box.setTooltip("Enter Internet search here");
        box.setStyle(ButtonCaption);
        box.setFlags(FlagStretched);
        box.setWidth(220);
        box.setBeginGroup(true);
        box.addString("Google", 7);
        box.addString("Wikipedia", 8);
        box.setCurSel(1);
        box.setHint("Wikipedia");
        box.setEditText("typed words");
        box.setEditIconId(578);
        // copy() hands back a new control that the test owns, so it is held in a unique_ptr.
        std::unique_ptr<Control> made(box.copy());
        auto* copy = qobject_cast<KnownBox*>(made.get());
        QVERIFY(copy);
        QVERIFY(copy != &box);
        QCOMPARE(copy->id(), 32775);
        QCOMPARE(copy->caption(), QString("Search"));
        QCOMPARE(copy->tooltip(), QString("Enter Internet search here"));
        QCOMPARE(copy->style(), ButtonCaption);
        QCOMPARE(copy->flags(), FlagStretched);
        QCOMPARE(copy->width(), 220);
        QVERIFY(copy->beginGroup());
        QCOMPARE(copy->count(), 2);
        QCOMPARE(copy->string(1), QString("Wikipedia"));
        // The 7 is the data given with "Google" as addString's second argument.
        QCOMPARE(copy->itemData(0).toInt(), 7);
        QCOMPARE(copy->curSel(), 1);
        QCOMPARE(copy->hint(), QString("Wikipedia"));
        QCOMPARE(copy->editText(), QString("typed words"));
        QCOMPARE(copy->editIconId(), 578);

        // A class nobody registered is copied as the toolkit class it derives from.
        UnknownBox unknown(4);
        unknown.addString("a");
        std::unique_ptr<Control> plain(unknown.copy());
        // With no factory for UnknownBox, the copy falls back to ComboBoxControl and still carries
        // the strings.
        QVERIFY(!qobject_cast<UnknownBox*>(plain.get()));
        QVERIFY(qobject_cast<ComboBoxControl*>(plain.get()));
        QCOMPARE(qobject_cast<ComboBoxControl*>(plain.get())->string(0), QString("a"));

        // An EditControl copy keeps both the typed text and the hint.
        EditControl edit(49138);
        edit.setHint("Find");
        edit.setEditText("fox");
        std::unique_ptr<Control> editCopy(edit.copy());
        QCOMPARE(qobject_cast<EditControl*>(editCopy.get())->editText(), QString("fox"));
        QCOMPARE(qobject_cast<EditControl*>(editCopy.get())->hint(), QString("Find"));
    }

    void copyOfAMenuTakesItsEntries()
    {
        Frame frame;
        // Index 1 of the menu bar is the View popup; a nested Zoom popup is added so that the deep
        // copy can be checked one level down.
        Control* view = frame.menu->controlAt(1);
        Control* sub = view->popupBar()->addControl(ControlType::Popup, 0, "&Zoom");
        sub->popupBar()->addControl(ControlType::Button, 49034, "&Bigger");
        std::unique_ptr<Control> copy(view->copy());
        QVERIFY(copy->popupBar());
        // The run-time entry stays behind.
        QCOMPARE(captions(copy->popupBar()), (QStringList{"Full &Screen", "&Zoom"}));
        Control* subCopy = copy->popupBar()->controlAt(1);
        // The nested popup is copied as a new control, not shared with the menu.
        QVERIFY(subCopy != sub);
        QCOMPARE(captions(subCopy->popupBar()), QStringList{"&Bigger"});
        // Changing the copy leaves the menu alone.
        subCopy->popupBar()->removeAll();
        QCOMPARE(sub->popupBar()->controlCount(), 1);
    }

    void layoutKeepsTheCustomisation()
    {
        // registry.store holds the saved layout between the first Frame, destroyed at the end of
        // the block, and the fresh one loaded after it.
        RegistryProfile registry;
        {
            Frame frame;
            // The second of two controls with one id hidden; a program-hidden control shown.
            frame.standard->controlAt(2)->setUserHidden(true);
            // The program hides Forward from customisation and the user then shows it; after
            // loading, Forward is expected to be visible.
            frame.navigate->controlAt(0)->setHideFlag(HideCustomize, true);
            frame.navigate->controlAt(0)->setUserHidden(false);
            auto* known = new KnownBox(32775);
            known->addString("Google");
            known->setWidth(150);
            known->setUserAdded(true);
            // Inserted at index 1, ahead of the combo box, which is why the combo box (32776) is
            // expected at index 2 after loading.
            frame.navigate->insertControl(known, 1);
            Control* menuCopy = frame.menu->controlAt(0)->copy();
            menuCopy->setUserAdded(true);
            // insertControl with no index appends, so the menu copy lands at index 3 after the
            // three own buttons.
            frame.standard->insertControl(menuCopy);
            auto* unknown = new UnknownBox(5);
            unknown->setUserAdded(true);
            // The unknown box is appended after the menu copy, but the count of 4 after loading
            // shows that it is not rebuilt.
            frame.standard->insertControl(unknown);
            // The two options are saved with the layout and checked after loading.
            frame.bars->setShowScreenTips(false);
            frame.bars->setLargeIcons(true);
            QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        }
        Frame frame;
        QVERIFY(frame.bars->loadState(registry.store, "CommandBarsv2"));
        QVERIFY(frame.standard->controlAt(0)->isVisible());
        QVERIFY(!frame.standard->controlAt(2)->isVisible());
        // Only the second 139 button comes back hidden and marked as changed by the user; index 0
        // stays visible.
        QVERIFY(frame.standard->controlAt(2)->isUserChanged());
        QVERIFY(frame.navigate->controlAt(0)->isVisible());

        auto* known = qobject_cast<KnownBox*>(frame.navigate->controlAt(1));
        QVERIFY(known);
        QVERIFY(known->isUserAdded());
        QCOMPARE(known->id(), 32775);
        QCOMPARE(known->width(), 150);
        QCOMPARE(frame.navigate->controlAt(2)->id(), 32776);
        // The menu copy with its entries; the unknown class is left out.
        QCOMPARE(frame.standard->controlCount(), 4);
        Control* menuCopy = frame.standard->controlAt(3);
        QVERIFY(menuCopy->isUserAdded());
        QCOMPARE(menuCopy->caption(), QString("&File"));
        QCOMPARE(captions(menuCopy->popupBar()), (QStringList{"&New\tCtrl+N", "E&xit"}));
        QVERIFY(menuCopy->popupBar()->controlAt(1)->beginGroup());
        QVERIFY(!frame.bars->showsScreenTips());
        QVERIFY(frame.bars->largeIcons());
        // With large icons loaded, the Standard bar's QToolBar is expected to use the bars' large
        // icon size.
        QCOMPARE(frame.standard->toolBar()->iconSize(), frame.bars->largeIconSize());

        // Saved again, the added controls are not added twice.
        QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        Frame again;
        QVERIFY(again.bars->loadState(registry.store, "CommandBarsv2"));
        QCOMPARE(again.standard->controlCount(), 4);
        QCOMPARE(again.navigate->controlCount(), 3);
    }

    void controlsTheProgramAddsLaterTakeTheirState()
    {
        RegistryProfile registry;
        {
            Frame frame;
            // Run-time controls the program puts in after the layout is loaded, like the tab
            // bar's buttons, and a user-added control after them.
            Control* newTab = frame.navigate->addControl(ControlType::Button, 45279, "New Tab", -1, true);
            frame.navigate->addControl(ControlType::Button, 45278, "Close Tab", -1, true);
            newTab->setUserHidden(true);
            Control* copy = frame.menu->controlAt(0)->copy();
            copy->setUserAdded(true);
            frame.navigate->insertControl(copy);
            QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        }
        Frame frame;
        QVERIFY(frame.bars->loadState(registry.store, "CommandBarsv2"));
        // The added menu comes right after the bar's own controls.
        QCOMPARE(captions(frame.navigate), (QStringList{"Forward", QString(), "&File"}));
        // New Tab is added at index 0 this time, not at the end, and still takes its saved hidden
        // state, so the match does not depend on where it is placed.
        Control* newTab = frame.navigate->addControl(ControlType::Button, 45279, "New Tab", 0, true);
        Control* closeTab = frame.navigate->addControl(ControlType::Button, 45278, "Close Tab", -1, true);
        QVERIFY(!newTab->isVisible());
        QVERIFY(newTab->isUserChanged());
        QVERIFY(closeTab->isVisible());
        // Only once: a second control with the id is another occurrence.
        Control* another = frame.navigate->addControl(ControlType::Button, 45279, "New Tab", -1, true);
        QVERIFY(another->isVisible());
    }

    void barsMadeAfterTheLayoutTakeTheirState()
    {
        RegistryProfile registry;
        // Makes the Tab Bar with the same arguments in both frames; the second frame calls it only
        // after loadState, leaving out the run-time buttons.
        const auto makeTabBar = [](Frame& frame, bool addRunTimeButtons) {
            CommandBar* tabBar = frame.bars->addToolBar("Tab Bar", 191);
            tabBar->addControl(ControlType::Button, 45283, "Tab Browser");
            tabBar->addControl(ControlType::Button, 57041, "Recently Closed");
            if (addRunTimeButtons) {
                // Index 0 puts Panes first, so the saved bar reads Panes, Tab Browser, Recently
                // Closed, Close Tab.
                tabBar->addControl(ControlType::Button, 45277, "Panes", 0, true);
                tabBar->addControl(ControlType::Button, 45278, "Close Tab", -1, true);
            }
            return tabBar;
        };
        {
            Frame frame;
            CommandBar* tabBar = makeTabBar(frame, true);
            tabBar->controlAt(1)->setUserHidden(true); // Tab Browser
            tabBar->controlAt(3)->setUserHidden(true); // Close Tab
            // Added between the bar's own controls and the last run-time button.
            Control* copy = frame.menu->controlAt(0)->copy();
            copy->setUserAdded(true);
            // Inserted at index 3, the bar reads Panes, Tab Browser, Recently Closed, File, Close
            // Tab.
            tabBar->insertControl(copy, 3);
            tabBar->setVisible(false);
            QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        }
        Frame frame;
        QVERIFY(frame.bars->loadState(registry.store, "CommandBarsv2"));
        // The bar is created after the layout has been loaded and is still expected to take the
        // saved visibility, hidden states and added control.
        CommandBar* tabBar = makeTabBar(frame, false);
        QVERIFY(!tabBar->isVisible());
        QCOMPARE(captions(tabBar), (QStringList{"Tab Browser", "Recently Closed", "&File"}));
        // Tab Browser now sits at index 0 because Panes is missing, and it comes back hidden.
        QVERIFY(!tabBar->controlAt(0)->isVisible());
        QVERIFY(tabBar->controlAt(1)->isVisible());
        QVERIFY(tabBar->controlAt(2)->isUserAdded());
        // Run-time buttons added later take their saved state as they come in: Panes stays visible
        // and Close Tab is hidden.
        Control* panes = tabBar->addControl(ControlType::Button, 45277, "Panes", 0, true);
        Control* closeTab = tabBar->addControl(ControlType::Button, 45278, "Close Tab", -1, true);
        QVERIFY(panes->isVisible());
        QVERIFY(!closeTab->isVisible());
        // Panes goes to the front because of its index 0, and Close Tab to the end because of its
        // -1, so File stays between the bar's own buttons and Close Tab.
        QCOMPARE(captions(tabBar), (QStringList{"Panes", "Tab Browser", "Recently Closed", "&File", "Close Tab"}));
    }

    void damagedCustomisationChangesNothing_data()
    {
        QTest::addColumn<int>("cut");
        // Each row drops that many bytes from the end of the saved layout; both rows expect the
        // same unchanged frame.
        QTest::newRow("cut in the added controls") << 40;
        QTest::newRow("cut before the options") << 2;
    }

    // A truncated layout is expected to apply none of its changes, neither the hidden Back, the
    // added File copy nor the hidden Navigate bar. The return value of loadState is not checked.
    void damagedCustomisationChangesNothing()
    {
        QFETCH(int, cut);
        RegistryProfile registry;
        {
            Frame frame;
            frame.navigate->setVisible(false);
            frame.standard->controlAt(0)->setUserHidden(true);
            Control* copy = frame.menu->controlAt(0)->copy();
            copy->setUserAdded(true);
            frame.standard->insertControl(copy);
            QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        }
        QByteArray layout = registry.store.readBinary("CommandBarsv2", "Layout");
        // chop removes the last cut bytes; with 40 this is more than with 2.
        layout.chop(cut);
        registry.store.writeBinary("CommandBarsv2", "Layout", layout);
        Frame frame;
        frame.bars->loadState(registry.store, "CommandBarsv2");
        // Standard still has its 3 own controls, so the File copy was not added.
        QCOMPARE(frame.standard->controlCount(), 3);
        QVERIFY(frame.standard->controlAt(0)->isVisible());
        QVERIFY(!frame.navigate->toolBar()->isHidden());
    }

    void dialogShowsAndHidesBarsAndControls()
    {
        Frame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        CustomizeDialog dialog(frame.bars);
        // The bar list shows the toolbars but not the menu bar, with the first one selected, and
        // the control list shows that bar's controls.
        QCOMPARE(items(dialog.barList()), (QStringList{"Standard", "Navigate"}));
        QCOMPARE(dialog.barList()->currentRow(), 0);
        // The combo box is a control too; the bars list names controls without & and keys.
        QCOMPARE(items(dialog.controlList()), (QStringList{"Back", "New", "Back again"}));

        // Unchecking a bar's row hides the bar at once, with no separate apply step.
        dialog.barList()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!frame.navigate->isVisible());
        dialog.barList()->item(1)->setCheckState(Qt::Checked);
        QVERIFY(frame.navigate->isVisible());

        // Row 2 is "Back again"; only that occurrence is hidden, while "Back", which shares its
        // id, stays visible.
        dialog.controlList()->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(!frame.standard->controlAt(2)->isVisible());
        QVERIFY(frame.standard->controlAt(0)->isVisible());
        QVERIFY(frame.standard->controlAt(2)->isUserChanged());
        dialog.controlList()->item(2)->setCheckState(Qt::Checked);
        QVERIFY(frame.standard->controlAt(2)->isVisible());
    }

    // Buttons moved with the dialog, among a hidden one, one the user added and a run-time one:
    // the bar shows them in the new order, and the next frame, which builds its bars in their
    // first order (one of them only after the layout is loaded), comes back with it.
    void dialogMovesButtonsAndTheOrderIsKept()
    {
        RegistryProfile registry;
        // Panes is a run-time button put first, ahead of the three own buttons.
        const auto makeTabBar = [](Frame& frame) {
            CommandBar* tabBar = frame.bars->addToolBar("Tab Bar", 191);
            tabBar->addControl(ControlType::Button, 45277, "Panes", -1, true);
            tabBar->addControl(ControlType::Button, 45283, "Tab Browser");
            tabBar->addControl(ControlType::Button, 57041, "Recently Closed");
            tabBar->addControl(ControlType::Button, 34014, "Quick Tabs");
            return tabBar;
        };
        {
            Frame frame;
            CommandBar* tabBar = makeTabBar(frame);
            frame.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
            // The group flag and the extra Full Screen button are set up the same way again in the
            // frames that load, before loadState, so each frame starts from the same first order.
            frame.standard->controlAt(0)->setBeginGroup(true);
            frame.standard->addControl(ControlType::Button, 145, "Full Screen");
            CustomizeDialog dialog(frame.bars);
            // All Commands is the only category inserted, so it is row 0 when a copy of Forward is
            // added later.
            dialog.insertAllCommandsCategory();
            QCOMPARE(items(dialog.controlList()), (QStringList{"Back", "New", "Back again", "Full Screen"}));
            // With row 0 current nothing can move up.
            QVERIFY(!dialog.moveUpButton()->isEnabled());

            // Full Screen to the front, New hidden, then Back after it; a copy of Forward added.
            dialog.controlList()->setCurrentRow(3);
            QVERIFY(dialog.moveUpButton()->isEnabled());
            QVERIFY(!dialog.moveDownButton()->isEnabled());
            // Three moves take Full Screen from row 3 to row 0, and the current row follows it.
            for (int i = 0; i < 3; ++i)
                dialog.moveUpButton()->click();
            QCOMPARE(dialog.controlList()->currentRow(), 0);
            QCOMPARE(items(dialog.controlList()), (QStringList{"Full Screen", "Back", "New", "Back again"}));
            // Row 2 is now New.
            dialog.controlList()->item(2)->setCheckState(Qt::Unchecked);
            dialog.controlList()->setCurrentRow(1);
            // Moving Back down one row, from row 1 to row 2, puts it after New.
            dialog.moveDownButton()->click();
            QCOMPARE(captions(frame.standard), (QStringList{"Full Screen", "New", "Back", "Back again"}));
            dialog.categoryList()->setCurrentRow(0);
            dialog.commandList()->setCurrentRow(dialog.commandList()->row(
                dialog.commandList()->findItems("Forward", Qt::MatchExactly).value(0)));
            // Target index 0 is the Standard bar, and the copy is appended there as row 4.
            dialog.targetBarBox()->setCurrentIndex(0);
            dialog.addButton()->click();
            dialog.controlList()->setCurrentRow(4);
            // One move up puts Forward ahead of "Back again".
            dialog.moveUpButton()->click();
            QCOMPARE(captions(frame.standard), (QStringList{"Full Screen", "New", "Back", "Forward", "Back again"}));
            // What the bar shows follows, the group line travelling with its button.
            QList<QAction*> shown = frame.standard->toolBar()->actions();
            shown.removeIf([](const QAction* action) { return !action->isVisible(); });
            QCOMPARE(shown.size(), 5);
            QCOMPARE(shown.at(0)->text(), QString("Full Screen"));
            QVERIFY(shown.at(1)->isSeparator());
            QCOMPARE(shown.at(2)->text(), QString("Back"));
            QCOMPARE(shown.at(3)->text(), QString("Forward"));
            QCOMPARE(shown.at(4)->text(), QString("Back again"));

            // The tab bar: Quick Tabs first among the bar's own buttons; the run-time button
            // stays where the program puts it.
            dialog.barList()->setCurrentRow(2);
            QCOMPARE(items(dialog.controlList()), (QStringList{"Panes", "Tab Browser", "Recently Closed", "Quick Tabs"}));
            // Two moves up take Quick Tabs from row 3 to row 1, just behind Panes.
            dialog.controlList()->setCurrentRow(3);
            dialog.moveUpButton()->click();
            dialog.moveUpButton()->click();
            QCOMPARE(captions(tabBar), (QStringList{"Panes", "Quick Tabs", "Tab Browser", "Recently Closed"}));
            QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        }
        Frame frame;
        frame.standard->controlAt(0)->setBeginGroup(true);
        frame.standard->addControl(ControlType::Button, 145, "Full Screen");
        // The layout is loaded into bars built in their first order and is expected to put back
        // the moved order, the hidden New and the added Forward.
        QVERIFY(frame.bars->loadState(registry.store, "CommandBarsv2"));
        QCOMPARE(captions(frame.standard), (QStringList{"Full Screen", "New", "Back", "Forward", "Back again"}));
        QVERIFY(!frame.standard->controlAt(1)->isVisible());
        QVERIFY(frame.standard->controlAt(3)->isUserAdded());
        // The Tab Bar is built after loading and still comes back in the moved order.
        CommandBar* tabBar = makeTabBar(frame);
        QCOMPARE(captions(tabBar), (QStringList{"Panes", "Quick Tabs", "Tab Browser", "Recently Closed"}));

        // Saved again unchanged, loaded again: the same bars.
        QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        Frame again;
        again.standard->controlAt(0)->setBeginGroup(true);
        again.standard->addControl(ControlType::Button, 145, "Full Screen");
        QVERIFY(again.bars->loadState(registry.store, "CommandBarsv2"));
        QCOMPARE(captions(again.standard), (QStringList{"Full Screen", "New", "Back", "Forward", "Back again"}));
        QCOMPARE(captions(makeTabBar(again)), (QStringList{"Panes", "Quick Tabs", "Tab Browser", "Recently Closed"}));
    }

    // Two buttons of one name (a command and a menu called alike) are told apart by their icons.
    void buttonsOfOneNameShowTheirIcons()
    {
        Frame frame;
        // Each icon is a single colour, so its centre pixel (8, 8) tells the two Favorites apart.
        auto solid = [](Qt::GlobalColor colour) {
            QPixmap pixmap(16, 16);
            pixmap.fill(colour);
            return QIcon(pixmap);
        };
        Control* menu = frame.standard->addControl(ControlType::ButtonPopup, 32773, "Favorites");
        menu->setIcon(solid(Qt::blue));
        // A different id and type from the menu button above, with the same caption.
        Control* pane = frame.standard->addControl(ControlType::Button, 34018, "Favorites");
        pane->setIcon(solid(Qt::yellow));
        CustomizeDialog dialog(frame.bars);
        const QList<QListWidgetItem*> rows = dialog.controlList()->findItems("Favorites", Qt::MatchExactly);
        // The control list keeps both Favorites in bar order, each with its own icon.
        QCOMPARE(rows.size(), 2);
        auto colourOf = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
        QCOMPARE(colourOf(rows.at(0)->icon()), QColor(Qt::blue));
        QCOMPARE(colourOf(rows.at(1)->icon()), QColor(Qt::yellow));
        dialog.insertAllCommandsCategory();
        // The last category row is All Commands, the only category inserted here.
        dialog.categoryList()->setCurrentRow(dialog.categoryList()->count() - 1);
        const QList<QListWidgetItem*> commands = dialog.commandList()->findItems("Favorites", Qt::MatchExactly);
        // The All Commands list holds only the yellow Button; the ButtonPopup is not listed.
        QCOMPARE(commands.size(), 1);
        QCOMPARE(colourOf(commands.at(0)->icon()), QColor(Qt::yellow));
    }

    void dialogCategories()
    {
        Frame frame;
        CustomizeDialog dialog(frame.bars);
        // A stand-alone popup bar is used as the source; each of its popups becomes a category
        // named without the &.
        CommandBar source(BarKind::Popup, "Categories");
        Control* tools = source.addControl(ControlType::Popup, 0, "&Tools");
        tools->popupBar()->addControl(ControlType::Button, 146, "&Options...");
        // The entry with id 0 is expected to be left out of the Tools category.
        tools->popupBar()->addControl(ControlType::Button, 0, "separator-like entry");
        dialog.addCategories(&source);
        // The box named as the program's bars name theirs; a blank place holder of a bar, with
        // no name to be known by.
        frame.navigate->controlAt(1)->setCaption("Address");
        // A button with an empty caption, which the All Commands list must not show.
        frame.standard->addControl(ControlType::Button, 56004, QString());
        dialog.insertAllCommandsCategory();
        dialog.insertBuiltInMenus();
        dialog.insertNewMenuCategory();
        // With these calls the categories come out in the order they were added.
        QCOMPARE(items(dialog.categoryList()), (QStringList{"Tools", "All Commands", "Built-in Menus", "New Menu"}));

        dialog.categoryList()->setCurrentRow(0);
        QCOMPARE(items(dialog.commandList()), QStringList{"Options..."});
        // Every command of the bars and menus once, by name; no run-time entries, no menus, no
        // place holders.
        dialog.categoryList()->setCurrentRow(1);
        // Sorted by name, one entry per command: "Back" appears once although id 139 is used
        // twice, and "Back again", "New Tab", the run-time View entry, the popups and the blank
        // button are missing.
        QCOMPARE(items(dialog.commandList()),
                 (QStringList{"Address", "Back", "Exit", "Forward", "Full Screen", "New"}));
        dialog.categoryList()->setCurrentRow(2);
        // The menu bar's popups, named without the &.
        QCOMPARE(items(dialog.commandList()), (QStringList{"File", "View"}));
        dialog.categoryList()->setCurrentRow(3);
        QCOMPARE(items(dialog.commandList()), QStringList{"New Menu"});
    }

    void dialogAddsCopies()
    {
        Frame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.navigate->setVisible(false);
        frame.navigate->controlAt(1)->setCaption("Address");
        CustomizeDialog dialog(frame.bars);
        dialog.insertAllCommandsCategory();
        dialog.insertBuiltInMenus();
        dialog.insertNewMenuCategory();
        // No command is selected yet, so Add is off.
        QVERIFY(!dialog.addButton()->isEnabled());

        // The combo box of the Navigate bar to the end of the Standard bar.
        dialog.categoryList()->setCurrentRow(0);
        dialog.commandList()->setCurrentRow(0);
        dialog.targetBarBox()->setCurrentIndex(0);
        QVERIFY(dialog.addButton()->isEnabled());
        dialog.addButton()->click();
        // The copy is appended to Standard as a fourth control; it is a new ComboBoxControl marked
        // as added by the user.
        QCOMPARE(frame.standard->controlCount(), 4);
        Control* box = frame.standard->controlAt(3);
        QVERIFY(qobject_cast<ComboBoxControl*>(box));
        QVERIFY(box != frame.navigate->controlAt(1));
        QVERIFY(box->isUserAdded());

        // A built-in menu to the hidden Navigate bar, which is shown then.
        dialog.categoryList()->setCurrentRow(1);
        // Row 1 of Built-in Menus is View, since the list reads File, View.
        dialog.commandList()->setCurrentRow(1);
        // Target index 1 is the Navigate bar, which was hidden; adding to it shows it and checks
        // its row in the bar list.
        dialog.targetBarBox()->setCurrentIndex(1);
        QVERIFY(dialog.addButton()->isEnabled());
        dialog.addButton()->click();
        QCOMPARE(frame.navigate->controlCount(), 3);
        QVERIFY(frame.navigate->isVisible());
        QCOMPARE(dialog.barList()->item(1)->checkState(), Qt::Checked);
        Control* view = frame.navigate->controlAt(2);
        QCOMPARE(view->caption(), QString("&View"));
        // The copied menu leaves out the run-time entry, its entries are marked as added by the
        // user, and it has its own popup bar.
        QCOMPARE(captions(view->popupBar()), QStringList{"Full &Screen"});
        QVERIFY(view->popupBar()->controlAt(0)->isUserAdded());
        QVERIFY(view->popupBar() != frame.menu->controlAt(1)->popupBar());

        // New Menu: an empty menu.
        dialog.categoryList()->setCurrentRow(2);
        // The target box still points at Navigate, so the empty menu lands there as the fourth
        // control.
        dialog.commandList()->setCurrentRow(0);
        dialog.addButton()->click();
        Control* newMenu = frame.navigate->controlAt(3);
        QVERIFY(newMenu->popupBar());
        QCOMPARE(newMenu->caption(), QString("New Menu"));
        QCOMPARE(newMenu->popupBar()->controlCount(), 0);
    }

    void optionsPage()
    {
        Frame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        CustomizeDialog dialog(frame.bars);
        // The options page becomes the third tab after the two the dialog already has.
        dialog.addPage(dialog.makeOptionsPage(), "&Options");
        QCOMPARE(dialog.pages()->count(), 3);
        QCOMPARE(dialog.pages()->tabText(2), QString("&Options"));
        const QList<QCheckBox*> boxes = dialog.pages()->widget(2)->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 2);
        // The first box follows the screen tips option, which starts on; the second follows large
        // icons, which starts off.
        QVERIFY(boxes.at(0)->isChecked());
        QVERIFY(!boxes.at(1)->isChecked());

        // A tooltip event at (2, 2) inside the Back button's widget, with the matching global
        // position.
        QWidget* back = frame.standard->controlAt(0)->widget();
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), back->mapToGlobal(QPoint(2, 2)));
        // Screen tips off: the button's tooltip request is spent.
        boxes.at(0)->setChecked(false);
        QVERIFY(!frame.bars->showsScreenTips());
        QVERIFY(QApplication::sendEvent(back, &tip));
        boxes.at(0)->setChecked(true);
        QVERIFY(frame.bars->showsScreenTips());

        // The two bars are given different icon sizes to show that turning large icons off brings
        // back each bar's own size (16 and 20) rather than one shared size.
        frame.standard->setButtonSize(QSize(16, 16));
        frame.navigate->toolBar()->setIconSize(QSize(20, 20));
        boxes.at(1)->setChecked(true);
        QCOMPARE(frame.standard->toolBar()->iconSize(), frame.bars->largeIconSize());
        QCOMPARE(frame.navigate->toolBar()->iconSize(), frame.bars->largeIconSize());
        boxes.at(1)->setChecked(false);
        QCOMPARE(frame.standard->toolBar()->iconSize(), QSize(16, 16));
        QCOMPARE(frame.navigate->toolBar()->iconSize(), QSize(20, 20));

        // A layout saved without large icons leaves every bar's size alone.
        RegistryProfile registry;
        // Large icons are off when this layout is saved, so loading it is expected to keep the 20
        // by 20 size set on the fresh frame's Navigate bar.
        QVERIFY(frame.bars->saveState(registry.store, "CommandBarsv2"));
        Frame again;
        again.navigate->toolBar()->setIconSize(QSize(20, 20));
        QVERIFY(again.bars->loadState(registry.store, "CommandBarsv2"));
        QCOMPARE(again.navigate->toolBar()->iconSize(), QSize(20, 20));
    }
};

ORV_TEST_MAIN(TestCustomize)
#include "tst_customize.moc"
