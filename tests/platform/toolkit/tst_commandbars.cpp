/*
 * Exercises the toolkit's command bars with Qt Test, driving them through real widget events,
 * signal spies and handler lambdas. Each case builds its own Frame: a main window holding a menu
 * bar and four toolbars, added in a fixed order. Commands leave the bars either as a
 * commandExecuted signal or through a notify handler, and a true return from that handler takes
 * the execute away from the signal. Layout and shortcut cases save into a RegistryProfile, whose
 * key is new for each fixture, then load into a second Frame built after the first is gone. Frame
 * messages go to a handler set on the bars, and the tests record them as FrameMessage values.
 */
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ComboBoxControl.h"
#include "platform/toolkit/EditControl.h"
#include "platform/toolkit/ImageManager.h"
#include "RegistryProfile.h"
#include "platform/toolkit/ShortcutManager.h"
#include "ShownMenu.h"
#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace orv::toolkit;

namespace {

// The framework's command update finds a command id on any action this way.
unsigned GetCommandIdOf(const QAction* action)
{
    // Reads the "commandId" dynamic property. An action without it gives an invalid variant and so
    // 0, which toolbarMenuListsTheBars relies on for its bar entries.
    return action->property("commandId").toUInt();
}

// One call of the notify handler as the tests record it, so they can check the ids and codes that
// arrived and their order.
struct Notification
{
    int id;
    int code;
    // The control that notified; parameter() is read back from it after the call.
    Control* control;
};

// A frame with the bars a browser window has, built the way the main frame builds them.
struct Frame
{
    // Declared before bars because members are built in declaration order, and bars takes the
    // window's address when it is constructed.
    QMainWindow window;
    CommandBars* bars = new CommandBars(&window);
    // Set in the constructor body, once bars exists.
    CommandBar* menu = nullptr;
    CommandBar* standard = nullptr;
    CommandBar* navigate = nullptr;
    CommandBar* find = nullptr;
    CommandBar* tabs = nullptr;

    Frame()
    {
        // The menu bar is added first, so it is bar 0 and the four toolbars follow at 1 to 4.
        menu = bars->setMenuBar();
        Control* file = menu->addControl(ControlType::Popup, 0, "&File");
        file->popupBar()->addControl(ControlType::Button, 57601, "&New\tCtrl+N");
        // setBeginGroup puts a group break before Exit; controlsByIdAndIndex reads it back through
        // beginGroup().
        file->popupBar()->addControl(ControlType::Button, 57905, "E&xit")->setBeginGroup(true);
        // The second argument is the bar id that findBarById looks up; a bar added with no
        // position is expected at the top.
        standard = bars->addToolBar("Standard", 2);
        standard->addControl(ControlType::Button, 139, "Back");
        standard->addControl(ControlType::Button, 32786, "History");
        navigate = bars->addToolBar("Navigate", 185);
        navigate->addControl(ControlType::SplitButtonPopup, 140, "Forward");
        navigate->addControl(ControlType::ComboBox, 32776);
        // Placed at the bottom and on the left, so layout and area tests see bars outside the top
        // row.
        find = bars->addToolBar("Advanced Find", 190, BarPosition::Bottom);
        find->addControl(ControlType::Edit, 49138);
        tabs = bars->addToolBar("Tab Bar", 191, BarPosition::Left);
        // A fixed size gives the layout tests a known width before anything is shown.
        window.resize(800, 600);
    }
};

} // namespace

class TestCommandBars : public QObject
{
    Q_OBJECT

private slots:
    void barsKeepOrderNamesAndAreas();
    void topBarsTakeARowEachAndStretchedBoxesFillIt();
    void controlsByIdAndIndex();
    void controlFactoryChangesOrMakesControls();
    void hiddenControlsAreNotShown();
    void executingAButtonSendsItsCommand();
    void splitArrowOpensWhileItsCommandIsOff();
    void notifyHandlerTakesTheExecute();
    void comboEnterAndDropButtonNotify();
    void closedComboKeysOnlyChoose_data();
    void closedComboKeysOnlyChoose();
    void fillingTheListKeepsTheEditField_data();
    void fillingTheListKeepsTheEditField();
    void editEnterNotifies();
    void layoutRestoresHiddenBar();
    void twoWindowsKeepEachOthersChoices_data();
    void twoWindowsKeepEachOthersChoices();
    void layoutKeepsWhetherTheStatusBarShows_data();
    void layoutKeepsWhetherTheStatusBarShows();
    void floatingBarComesBackNoLargerThanTheScreen();
    void layoutLoadWithNothingStoredChangesNothing();
    void barAddedToAShownFrameIsVisibleAtOnce();
    void imageManagerIconsFollowChanges();
    void shortcutTableRoundTrip();
    void shortcutKeysTriggerCommands();
    void menuKeysFollowTheShortcutTable();
    void menuEntriesShowOnlyAKeyThatRunsThem_data();
    void menuEntriesShowOnlyAKeyThatRunsThem();
    void enterKeysBelongToTheFocusedBox();
    void barLayoutTellsTheFrame();
    void toolbarMenuListsTheBars();
    void toolbarMenuGoesToTheFrameFirst();
    void trackedMenuBelongsToTheBarsWhileShown();
    void hoveredControlIsReported();
    void descriptionGoesWhenAControlMenuLeftThePointerElsewhere();
    void toolbarListInAMenu();
};

void TestCommandBars::barsKeepOrderNamesAndAreas()
{
    Frame frame;
    // Five bars, because the menu bar counts along with the four toolbars.
    QCOMPARE(frame.bars->count(), 5);
    const QStringList titles{"Menu Bar", "Standard", "Navigate", "Advanced Find", "Tab Bar"};
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(frame.bars->bar(i)->title(), titles.at(i));
    QCOMPARE(frame.bars->menuBar(), frame.menu);
    // The menu bar control wraps the window's own QMenuBar.
    QCOMPARE(frame.window.menuBar(), frame.menu->menuBar());
    QCOMPARE(frame.standard->position(), BarPosition::Top);
    QCOMPARE(frame.find->position(), BarPosition::Bottom);
    QCOMPARE(frame.tabs->position(), BarPosition::Left);
    QCOMPARE(frame.window.toolBarArea(frame.find->toolBar()), Qt::BottomToolBarArea);
    QCOMPARE(frame.bars->findBar("Navigate"), frame.navigate);
    QCOMPARE(frame.bars->findBarById(191), frame.tabs);
    // An unknown title gives null rather than a bar.
    QCOMPARE(frame.bars->findBar("Nothing"), nullptr);
}

void TestCommandBars::topBarsTakeARowEachAndStretchedBoxesFillIt()
{
    Frame frame;
    Control* box = frame.bars->findControl(32776);
    QVERIFY(box);
    // 150 is the width the box must return to once the stretch flag is cleared.
    box->setWidth(150);
    box->setFlags(FlagStretched);
    // At 1000 pixels, a row holding only the Navigate bar leaves room for the box to grow past
    // 500.
    frame.window.resize(1000, 600);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));

    // Side by side the second bar would push the address box into the overflow.
    const QRect standard = frame.standard->toolBar()->geometry();
    const QRect navigate = frame.navigate->toolBar()->geometry();
    QVERIFY2(navigate.top() >= standard.bottom(), "the Navigate bar starts a row of its own");
    QVERIFY(box->widget()->isVisible());
    // Stretched, the box takes what the row has left, which is far more than its own 150.
    QVERIFY(box->widget()->width() > 500);

    // Without the flag the box keeps its width.
    box->setFlags(0);
    // Read without waiting, so clearing the flag is expected to lay the bar out again at once.
    QCOMPARE(box->widget()->width(), 150);
}

void TestCommandBars::controlsByIdAndIndex()
{
    Frame frame;
    QCOMPARE(frame.standard->controlCount(), 2);
    QCOMPARE(frame.standard->controlAt(1)->id(), 32786);
    QCOMPARE(frame.standard->findControl(139)->index(), 0);
    // Index 2 is one past the end of a two-control bar; both out-of-range indexes give null.
    QCOMPARE(frame.standard->controlAt(2), nullptr);
    QCOMPARE(frame.standard->controlAt(-1), nullptr);

    // Inserting before an index shifts the rest, in the bar's widget too.
    Control* inserted = frame.standard->addControl(ControlType::Button, 142, "Refresh", 1);
    QCOMPARE(inserted->index(), 1);
    // History moved from index 1 to 2 because Refresh went in before it.
    QCOMPARE(frame.standard->controlAt(2)->id(), 32786);
    const QList<QAction*> shown = frame.standard->toolBar()->actions();
    QCOMPARE(shown.indexOf(inserted->action()), 1);

    // Menu entries are found through the popups, the first match across all bars.
    QVERIFY(frame.menu->findControl(57601) == nullptr);
    Control* entry = frame.menu->findControl(57601, true);
    QVERIFY(entry);
    QCOMPARE(frame.bars->findControl(57601), entry);
    // The entry's bar is the File popup, whose parent control is the menu bar's control at index
    // 0.
    QCOMPARE(entry->parentBar()->parentControl(), frame.menu->controlAt(0));
    QCOMPARE(frame.bars->findControl(57905)->beginGroup(), true);

    Control* again = frame.find->addControl(ControlType::Button, 32786, "History");
    // The same id now sits on two bars: controls() returns every match, while findControl returns
    // only the first.
    QCOMPARE(frame.bars->controls(32786).size(), 2);
    QVERIFY(frame.bars->controls(32786).contains(again));

    // Index 1 is now Refresh; once it is removed, the bar holds Back and History again.
    frame.standard->removeAt(1);
    QCOMPARE(frame.standard->controlCount(), 2);
    QCOMPARE(frame.standard->findControl(142), nullptr);
    // The removed control's action leaves the toolbar widget, and no null is left in its place.
    QVERIFY(!frame.standard->toolBar()->actions().contains(nullptr));
}

void TestCommandBars::controlFactoryChangesOrMakesControls()
{
    QMainWindow window;
    CommandBars bars(&window);
    QList<std::pair<int, bool>> asked;
    // The factory is asked about every control before it is made; returning false keeps the
    // control the caller asked for.
    bars.setControlFactory([&](ControlCreation& record) {
        asked.append({record.id, record.toolBar});
        // Only id 4010 on bar 126 changes: its type becomes a split button with a caption style,
        // and the bar then gives it a popup.
        if (record.id == 4010 && record.bar->barId() == 126) {
            record.type = ControlType::SplitButtonPopup;
            record.buttonStyle = ButtonCaption;
            return true;
        }
        // The address box is replaced only on toolbars; in a menu the same id stays a plain
        // button.
        if (record.id == 32776 && record.toolBar) {
            auto* combo = new ComboBoxControl(record.id);
            combo->setWidth(150);
            // A control placed in record.control is used instead of the one the bar would make.
            record.control = combo;
            return true;
        }
        return false;
    });
    CommandBar* appearance = bars.addToolBar("Appearance", 126);
    Control* split = appearance->addControl(ControlType::Button, 4010, "Text Size");
    QCOMPARE(split->type(), ControlType::SplitButtonPopup);
    QCOMPARE(split->style(), ButtonCaption);
    QVERIFY(split->popupBar());
    auto* button = qobject_cast<QToolButton*>(split->widget());
    QVERIFY(button);
    QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    // ButtonCaption shows as text only on the tool button.
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);

    CommandBar* navigate = bars.addToolBar("Navigate", 185);
    Control* address = navigate->addControl(ControlType::Button, 32776);
    QVERIFY(qobject_cast<ComboBoxControl*>(address));
    QCOMPARE(address->widget()->width(), 150);

    CommandBar* menu = bars.setMenuBar();
    menu->addControl(ControlType::Button, 32776, "Address");
    // The last request came from the menu bar with toolBar false, so the factory declined it.
    QCOMPARE(asked.constLast(), std::make_pair(32776, false));
    QCOMPARE(menu->controlAt(0)->type(), ControlType::Button);
}

void TestCommandBars::hiddenControlsAreNotShown()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    Control* history = frame.standard->findControl(32786);
    QVERIFY(history->widget()->isVisible());
    // A hide flag hides the control on its own; the widget follows later, hence QTRY.
    history->setHideFlag(HideCustomize, true);
    QVERIFY(!history->isVisible());
    QTRY_VERIFY(!history->widget()->isVisible());
    history->setVisible(true); // clears only the generic flag
    // HideCustomize still holds after setVisible(true), so the control stays hidden until
    // setHideFlags(0) clears every flag.
    QVERIFY(!history->isVisible());
    history->setHideFlags(0);
    QTRY_VERIFY(history->widget()->isVisible());

    // The bars keep a set of hidden command ids; 139 is not among them.
    frame.bars->setHiddenCommands({57607, 132});
    QVERIFY(frame.bars->isHiddenCommand(132));
    QVERIFY(!frame.bars->isHiddenCommand(139));
}

void TestCommandBars::executingAButtonSendsItsCommand()
{
    Frame frame;
    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    QSignalSpy notified(frame.bars, &CommandBars::notified);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));

    Control* back = frame.standard->findControl(139);
    // fromAction maps the action back to the control that owns it.
    QCOMPARE(Control::fromAction(back->action()), back);
    QCOMPARE(GetCommandIdOf(back->action()), 139u);
    // Checked beforehand, to show that a click does not toggle the check.
    back->setChecked(true);
    QTest::mouseClick(back->widget(), Qt::LeftButton);
    QCOMPARE(executed.size(), 1);
    QVERIFY(back->isChecked()); // the click leaves the check to command update
    back->action()->setChecked(false); // command update works on the action
    QVERIFY(!back->isChecked());
    QCOMPARE(executed.at(0).at(0).toInt(), 139);
    // A plain execute also passes through notified, with NotifyExecute as the code in its second
    // argument.
    QCOMPARE(notified.at(0).at(1).toInt(), NotifyExecute);

    // A menu entry runs its command the same way.
    frame.bars->findControl(57601)->action()->trigger();
    QCOMPARE(executed.size(), 2);
    QCOMPARE(executed.at(1).at(0).toInt(), 57601);

    // A disabled control does nothing.
    back->setEnabled(false);
    // While the control is disabled the click sends no command, so the count stays at 2.
    QTest::mouseClick(back->widget(), Qt::LeftButton);
    QCOMPARE(executed.size(), 2);
}

// A split button's arrow opens what its popup holds also while its command is off (Forward on
// the newest page still lists the tab's history); its command part then does nothing. With an
// empty popup the whole button is off.
void TestCommandBars::splitArrowOpensWhileItsCommandIsOff()
{
    Frame frame;
    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    Control* forward = frame.navigate->findControl(140);
    // This one entry in the popup is what keeps the arrow usable while the command is off.
    forward->popupBar()->addControl(ControlType::Button, 33001, "http://a.example/");
    auto* button = qobject_cast<QToolButton*>(forward->widget());
    QVERIFY(button);

    forward->action()->setEnabled(false); // as command update does
    // The action is off, yet the button stays enabled because its popup has something to list.
    QVERIFY(button->isEnabled());
    // x = 4 lands on the command part at the left edge, which runs nothing while the action is
    // off.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCOMPARE(executed.size(), 0);

    QStringList listed;
    const bool shown = shownmenu::onShownMenu(
        [&] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2)); },
        [&](QMenu* menu) {
            for (QAction* action : menu->actions())
                listed << action->text();
            // Closing the menu ends its event loop, so the test can go on.
            menu->close();
        });
    QVERIFY(shown);
    QCOMPARE(listed, QStringList{QStringLiteral("http://a.example/")});

    // On again: the click runs the command.
    forward->action()->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCOMPARE(executed.size(), 1);

    // Nothing to list: off as a whole.
    forward->popupBar()->removeAll();
    forward->action()->setEnabled(false);
    QVERIFY(!button->isEnabled());
}

void TestCommandBars::notifyHandlerTakesTheExecute()
{
    Frame frame;
    QList<Notification> seen;
    frame.bars->setNotifyHandler([&](int id, int code, Control* control) {
        seen.append({id, code, control});
        // Handles only the New entry; returning false for other ids leaves them to the
        // commandExecuted signal.
        return id == 57601;
    });
    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    Control* entry = frame.bars->findControl(57601);
    // The parameter rides on the control, and the handler reads it back through the control
    // pointer it receives.
    entry->setParameter("/home/user/Favorites/a.url");
    entry->execute();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).control->parameter(), QString("/home/user/Favorites/a.url"));
    QCOMPARE(executed.size(), 0); // handled: no plain command
    // Exit is not handled, so it arrives as a plain command carrying its own id.
    frame.bars->findControl(57905)->execute();
    QCOMPARE(executed.size(), 1);
    QCOMPARE(executed.at(0).at(0).toInt(), 57905);
}

void TestCommandBars::comboEnterAndDropButtonNotify()
{
    Frame frame;
    QList<Notification> seen;
    frame.bars->setNotifyHandler([&](int id, int code, Control* control) {
        seen.append({id, code, control});
        // Returns true for every call, so no commandExecuted signal is expected in this case.
        return true;
    });
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    auto* combo = qobject_cast<ComboBoxControl*>(frame.bars->findControl(32776));
    QVERIFY(combo);
    // Emptied first, so the check below shows that filling the list did not set the field.
    combo->setEditText("");
    combo->addString("http://example.com/");
    combo->addString("http://example.org/");
    QCOMPARE(combo->editText(), QString()); // filling the list leaves the field alone
    // -1 means no entry is chosen after the strings are added.
    QCOMPARE(combo->curSel(), -1);

    combo->lineEdit()->setFocus();
    QTest::keyClicks(combo->lineEdit(), "example.net");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).id, 32776);
    QCOMPARE(seen.at(0).code, NotifyExecute);
    QCOMPARE(combo->editText(), QString("example.net"));
    // Enter notifies with the typed text, but the box does not keep that text as a list entry, so
    // the count stays at 2.
    QCOMPARE(combo->count(), 2); // Enter does not add to the list

    // A real key press goes to the focus widget, which is the box (the field's focus proxy):
    // it must execute the same way.
    QCOMPARE(QApplication::focusWidget(), combo->comboBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1).code, NotifyExecute);
    // Dropped, so the drop button's notification lands at index 1.
    seen.removeLast();

    // The drop button: its notification first, then the list opens.
    QComboBox* box = combo->comboBox();
    // The arrow's rectangle comes from the style for an editable box, so the click lands on the
    // drop button whatever style is in use.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1).id, 32776);
    QCOMPARE(seen.at(1).code, NotifyDropButton);
    // The list opens after the notification, possibly a little later, hence QTRY.
    QTRY_VERIFY(combo->isDroppedDown());

    // Picking an entry executes the control with the entry's text.
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(2).code, NotifyExecute);
    // Only the shared prefix is checked, so either of the two entries passes.
    QVERIFY(combo->editText().startsWith("http://example."));
}

// A key or the wheel moving through the closed list of a box only chooses the entry; the box
// is executed by Enter or by an entry picked from the open list, never on the way.
void TestCommandBars::closedComboKeysOnlyChoose_data()
{
    // Editable makes a drop-down box with an edit field; otherwise the box is a drop list.
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("chosen");
    for (const bool editable : {true, false}) {
        const QString style = editable ? QStringLiteral("drop-down, ") : QStringLiteral("drop list, ");
        // Each row starts from entry 1, beta. Up and PgUp go to 0; Down, Ctrl+PgDown and the wheel
        // go to 2 of the three entries.
        QTest::newRow(qPrintable(style + "Up")) << editable << QStringLiteral("Up") << 0;
        QTest::newRow(qPrintable(style + "Down")) << editable << QStringLiteral("Down") << 2;
        QTest::newRow(qPrintable(style + "PageUp")) << editable << QStringLiteral("PgUp") << 0;
        QTest::newRow(qPrintable(style + "Ctrl+PageDown")) << editable << QStringLiteral("Ctrl+PgDown") << 2;
        QTest::newRow(qPrintable(style + "wheel")) << editable << QStringLiteral("wheel") << 2;
    }
    // These rows apply only to a drop list, which has no edit field to take End or a letter. End
    // goes to the last entry and C goes to charlie, both index 2.
    QTest::newRow("drop list, End") << false << QStringLiteral("End") << 2;
    QTest::newRow("drop list, a letter") << false << QStringLiteral("C") << 2;
}

void TestCommandBars::closedComboKeysOnlyChoose()
{
    QFETCH(bool, editable);
    QFETCH(QString, how);
    QFETCH(int, chosen);
    Frame frame;
    QList<Notification> seen;
    frame.bars->setNotifyHandler([&](int id, int code, Control* control) {
        seen.append({id, code, control});
        return true;
    });
    frame.window.show();
    // Active rather than merely exposed, because keys sent to the focus widget need the window to
    // hold focus.
    QVERIFY(QTest::qWaitForWindowActive(&frame.window));
    auto* combo = qobject_cast<ComboBoxControl*>(frame.bars->findControl(32776));
    QVERIFY(combo);
    combo->setEditable(editable);
    for (const char* entry : {"alpha", "beta", "charlie"})
        combo->addString(QString::fromLatin1(entry));
    // Starts at beta, index 1, so a move in either direction is visible.
    combo->setCurSel(1);
    QComboBox* box = combo->comboBox();
    box->setFocus();
    // The keys go to whatever holds focus, as a real key press would.
    QVERIFY(QApplication::focusWidget());

    if (how == QLatin1String("wheel")) {
        const QPointF at = box->rect().center();
        // An angle delta of -120 is one notch turned toward the user, which moves the closed list
        // down one entry, from 1 to 2.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    } else {
        // The row's text, such as "Ctrl+PgDown", is parsed into a key and its modifiers.
        const QKeyCombination key = QKeySequence::fromString(how)[0];
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }
    QCOMPARE(combo->curSel(), chosen);
    // The field shows the chosen entry's text even though no execute happened.
    QCOMPARE(combo->editText(), combo->string(chosen));
    // Moving through the list must not notify at all.
    QCOMPARE(seen.size(), 0);

    // Enter executes the box with the chosen entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).code, NotifyExecute);
    // Enter keeps the choice it executes with.
    QCOMPARE(combo->curSel(), chosen);
}

void TestCommandBars::editEnterNotifies()
{
    Frame frame;
    QList<Notification> seen;
    frame.bars->setNotifyHandler([&](int id, int code, Control* control) {
        seen.append({id, code, control});
        return true;
    });
    auto* edit = qobject_cast<EditControl*>(frame.bars->findControl(49138));
    QVERIFY(edit);
    // Afterwards, editText holds only the typed word, not the hint.
    edit->setHint("Find");
    QTest::keyClicks(edit->lineEdit(), "word");
    // Key_Enter, the keypad key, works like Return here.
    QTest::keyClick(edit->lineEdit(), Qt::Key_Enter);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).id, 49138);
    QCOMPARE(seen.at(0).code, NotifyExecute);
    QCOMPARE(edit->editText(), QString("word"));
}

void TestCommandBars::layoutRestoresHiddenBar()
{
    RegistryProfile registry;
    // Written through the ProfileStore base, which is how the bars see the store.
    orv::toolkit::ProfileStore& store = registry.store;
    {
        // Inner scope: this frame is destroyed before the second one loads, so only the store is
        // shared.
        Frame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.navigate->setVisible(false);
        // A toolbar break and a move to the right area give the layout something beyond the
        // defaults to restore.
        frame.window.addToolBarBreak(Qt::TopToolBarArea);
        frame.window.addToolBar(Qt::RightToolBarArea, frame.standard->toolBar());
        QVERIFY(frame.bars->saveState(store, "CommandBarsv2"));
    }
    // Saving wrote the layout as binary under section CommandBarsv2, entry Layout.
    QVERIFY(!store.readBinary("CommandBarsv2", "Layout").isEmpty());

    Frame frame;
    // A fresh frame starts with every bar shown; only loading hides Navigate.
    QVERIFY(frame.navigate->isVisible());
    QVERIFY(frame.bars->loadState(store, "CommandBarsv2"));
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QVERIFY(!frame.navigate->isVisible());
    QVERIFY(frame.standard->isVisible());
    QCOMPARE(frame.standard->position(), BarPosition::Right);
    // The Advanced Find bar keeps the bottom area it was given at creation.
    QCOMPARE(frame.find->position(), BarPosition::Bottom);
}

void TestCommandBars::twoWindowsKeepEachOthersChoices_data()
{
    QTest::addColumn<bool>("firstClosesLast");
    QTest::newRow("the first window closes last") << true;
    QTest::newRow("the second window closes last") << false;
}

// Two windows of two copies of the program keep one layout and one shortcut table: one hides a
// bar and adds a key, the other hides another bar and takes a key away. Each saves as it
// changes and again as it closes, in either order: the next window has what both did.
void TestCommandBars::twoWindowsKeepEachOthersChoices()
{
    QFETCH(bool, firstClosesLast);
    RegistryProfile registry;
    orv::toolkit::ProfileStore& store = registry.store;
    // Both windows and the final one share this default table, so the stored table can be compared
    // against it.
    const QList<Shortcut> defaults{{QKeySequence("Ctrl+T"), 34019}, {QKeySequence("F5"), 142}};
    {
        // Seeds the store with an unchanged layout and table, so both windows start from the same
        // stored state.
        Frame earlier;
        earlier.bars->shortcuts()->setDefaultTable(defaults);
        earlier.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&earlier.window));
        QVERIFY(earlier.bars->saveState(store, "CommandBarsv2"));
    }
    auto first = std::make_unique<Frame>();
    auto second = std::make_unique<Frame>();
    for (Frame* frame : {first.get(), second.get()}) {
        frame->bars->shortcuts()->setDefaultTable(defaults);
        QVERIFY(frame->bars->loadState(store, "CommandBarsv2"));
        frame->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame->window));
        // Called once each window shows; the test expects later saves from either window to keep
        // what the other one stored.
        frame->bars->takeLayoutAsStored();
    }
    // First window: hides Navigate and adds a second key for 142.
    first->navigate->setVisible(false);
    first->bars->shortcuts()->add(QKeySequence("Ctrl+Shift+R"), 142);
    QVERIFY(first->bars->saveState(store, "CommandBarsv2"));
    second->find->setVisible(false);
    // In the second window 142 has only F5, so indexesOf(142).constFirst() removes F5.
    QVERIFY(second->bars->shortcuts()->removeAt(second->bars->shortcuts()->indexesOf(142).constFirst()));
    QVERIFY(second->bars->saveState(store, "CommandBarsv2"));
    // Each window saves once more as it closes, and both closing orders must end with the same
    // result.
    if (firstClosesLast) {
        QVERIFY(second->bars->saveState(store, "CommandBarsv2"));
        second.reset();
        QVERIFY(first->bars->saveState(store, "CommandBarsv2"));
        first.reset();
    } else {
        QVERIFY(first->bars->saveState(store, "CommandBarsv2"));
        first.reset();
        QVERIFY(second->bars->saveState(store, "CommandBarsv2"));
        second.reset();
    }

    Frame next;
    next.bars->shortcuts()->setDefaultTable(defaults);
    QVERIFY(next.bars->loadState(store, "CommandBarsv2"));
    next.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next.window));
    // Navigate, hidden by the first window, and Advanced Find, hidden by the second, are both
    // hidden here.
    QVERIFY(!next.navigate->isVisible());
    QVERIFY(!next.find->isVisible());
    QVERIFY(next.standard->isVisible());
    // The added Ctrl+Shift+R remains, and the removed F5 stays gone.
    QCOMPARE(next.bars->shortcuts()->keysFor(142), QList<QKeySequence>{QKeySequence("Ctrl+Shift+R")});
    // Ctrl+T, touched by neither window, keeps its command.
    QCOMPARE(next.bars->shortcuts()->commandFor(QKeySequence("Ctrl+T")), 34019);
}

void TestCommandBars::layoutKeepsWhetherTheStatusBarShows_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void TestCommandBars::layoutKeepsWhetherTheStatusBarShows()
{
    QFETCH(bool, shown);
    RegistryProfile registry;
    orv::toolkit::ProfileStore& store = registry.store;
    {
        Frame frame;
        // A status bar is set before showing, so its visibility is part of what is saved.
        frame.window.setStatusBar(new QStatusBar);
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.window.statusBar()->setVisible(shown);
        QVERIFY(frame.bars->saveState(store, "CommandBarsv2"));
    }
    // The next frame's status bar starts the other way; the layout, loaded before the frame
    // shows, decides.
    Frame frame;
    frame.window.setStatusBar(new QStatusBar);
    // Started the opposite way, so the check below can pass only if loading changed it.
    frame.window.statusBar()->setVisible(!shown);
    QVERIFY(frame.bars->loadState(store, "CommandBarsv2"));
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QCOMPARE(frame.window.statusBar()->isVisible(), shown);
}

// A damaged layout that floats a bar far larger than the screen brings it back the screen's
// size at most: a window that large takes the program down.
void TestCommandBars::floatingBarComesBackNoLargerThanTheScreen()
{
    RegistryProfile registry;
    orv::toolkit::ProfileStore& store = registry.store;
    {
        Frame frame;
        QVERIFY(frame.bars->saveState(store, "CommandBarsv2"));
        // The bar's entry in the window's own state: its name, shown flag, position and size,
        // then its floating rectangle packed in two numbers (bit 0 of the first: floating).
        const QByteArray windowState = frame.window.saveState(2);
        QByteArray layout = store.readBinary("CommandBarsv2", "Layout");
        // The window's own state is expected inside the layout bytes after some data of the bars'
        // own, so its offset is above 0.
        const qsizetype stateAt = layout.indexOf(windowState);
        QVERIFY(stateAt > 0);
        QByteArray name;
        {
            QDataStream out(&name, QIODevice::WriteOnly);
            // The bar's object name is written the way QDataStream writes a QString, which is how
            // it appears in the window state.
            out << frame.navigate->toolBar()->objectName();
        }
        const qsizetype nameAt = windowState.indexOf(name);
        QVERIFY(nameAt > 0);
        constexpr quint32 side = 30000;
        // The upper 16 bits hold 30000 and the lower 16 hold 0x7FFF. The whole value is shifted
        // one bit left so that bit 0 can carry the floating flag, which is set here.
        const quint32 geom0 = (((side << 16) | 0x7FFFu) << 1) | 1u;
        // The second number packs the same two halves, without the shift or the flag.
        const quint32 geom1 = (side << 16) | 0x7FFFu;
        QByteArray packed;
        {
            QDataStream out(&packed, QIODevice::WriteOnly);
            out << geom0 << geom1;
        }
        // Skips the name, one byte of shown flag and two 4-byte numbers for position and size,
        // then overwrites the two packed numbers in place.
        layout.replace(stateAt + nameAt + name.size() + 1 + 4 + 4, packed.size(), packed);
        store.writeBinary("CommandBarsv2", "Layout", layout);
    }
    Frame frame;
    QVERIFY(frame.bars->loadState(store, "CommandBarsv2"));
    QToolBar* bar = frame.navigate->toolBar();
    // The edited entry makes Navigate float on load.
    QVERIFY(bar->isFloating());
    // The bar's size is checked against the screen's available area, not against the stored
    // rectangle.
    const QRect screen = bar->screen()->availableGeometry();
    QVERIFY2(bar->width() <= screen.width() && bar->height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(bar->width()).arg(bar->height())));
}

void TestCommandBars::barAddedToAShownFrameIsVisibleAtOnce()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // Callers decide on a new bar's visibility before any event runs (show it, then hide it
    // again when it was not shown): it must already read as shown.
    CommandBar* added = frame.bars->addToolBar(QStringLiteral("Added"), 777);
    // Read right after adding, before any event is processed.
    QVERIFY(added->isVisible());
    added->setVisible(false);
    // Events run so the hide reaches the widget before it is read back.
    QCoreApplication::processEvents();
    QVERIFY(!added->isVisible());

    // A bar added while the frame is hidden shows with the frame.
    Frame hidden;
    CommandBar* early = hidden.bars->addToolBar(QStringLiteral("Early"), 778);
    // Still reads as shown while the frame is hidden, and its widget appears once the frame shows.
    QVERIFY(early->isVisible());
    hidden.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden.window));
    QVERIFY(early->toolBar()->isVisible());
}

void TestCommandBars::layoutLoadWithNothingStoredChangesNothing()
{
    RegistryProfile registry;
    orv::toolkit::ProfileStore& store = registry.store;
    Frame frame;
    // With nothing stored, loading reports false.
    QVERIFY(!frame.bars->loadState(store, "CommandBarsv2"));
    // Bytes that are not a layout must also fail without touching the bars.
    store.writeBinary("CommandBarsv2", "Layout", QByteArray("not a layout"));
    QVERIFY(!frame.bars->loadState(store, "CommandBarsv2"));
    QVERIFY(frame.navigate->isVisible());
    QCOMPARE(frame.find->position(), BarPosition::Bottom);
}

void TestCommandBars::imageManagerIconsFollowChanges()
{
    ImageManager images;
    QMainWindow window;
    CommandBars bars(&window, &images);
    CommandBar* bar = bars.addToolBar("Navigate", 185);
    // Button size 24, matching the 24-pixel image set below.
    bar->setButtonSize(QSize(24, 24));
    Control* back = bar->addControl(ControlType::Button, 139, "Back");
    // No icon has been set for 139 yet, so the control shows none.
    QVERIFY(back->icon().isNull());

    QPixmap small(16, 16);
    small.fill(Qt::red);
    QPixmap large(24, 24);
    large.fill(Qt::blue);
    images.setIcon(139, QIcon(small), 16);
    // One command id holds an image per size: red at 16 and blue at 24.
    images.setIcon(139, QIcon(large), 24);
    QVERIFY(!back->icon().isNull());
    // The control picks up the 24-pixel image as soon as it is set.
    QCOMPARE(back->icon().pixmap(24, 24).toImage().pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(images.icon(139, 16).pixmap(16, 16).toImage().pixelColor(5, 5), QColor(Qt::red));
    // The alternative state falls back to the normal image; unknown sizes to the nearest.
    QCOMPARE(images.icon(139, 16, 1).pixmap(16, 16).toImage().pixelColor(5, 5), QColor(Qt::red));
    // 18 has no image of its own; 16 is the nearest size, so the result is red.
    QCOMPARE(images.icon(139, 18).pixmap(18, 18).toImage().pixelColor(5, 5), QColor(Qt::red));
    // The same icon set again changes nothing: the controls showing it are not redrawn.
    QSignalSpy changed(&images, &ImageManager::iconChanged);
    const QIcon same = images.icon(139, 24);
    // Setting the icon that is already stored emits no iconChanged.
    images.setIcon(139, same, 24);
    QCOMPARE(changed.count(), 0);
    images.setIcon(139, QIcon(small), 24);
    QCOMPARE(changed.count(), 1);
    // The control follows the change at 24 without being asked.
    QCOMPARE(back->icon().pixmap(24, 24).toImage().pixelColor(5, 5), QColor(Qt::red));

    // Icon id 0 leaves the control with no icon.
    back->setIconId(0);
    QVERIFY(back->icon().isNull());
    // A file that cannot be read stores nothing, as hasIcon shows.
    QVERIFY(!images.setIconFromFile(140, "/nonexistent/icon.svg"));
    QVERIFY(!images.hasIcon(140));
    QVERIFY(!images.setIconFromTheme(140, "no-such-icon-name-anywhere"));
}

void TestCommandBars::shortcutTableRoundTrip()
{
    RegistryProfile registry;
    orv::toolkit::ProfileStore& store = registry.store;
    {
        Frame frame;
        ShortcutManager* keys = frame.bars->shortcuts();
        // The saved table is these three defaults plus one added key, minus Ctrl+H.
        keys->setDefaultTable({{QKeySequence("Ctrl+T"), 34019}, {QKeySequence("Ctrl+H"), 32786},
                               {QKeySequence("F5"), 142}});
        keys->add(QKeySequence("Ctrl+Shift+R"), 142);
        // indexesOf(32786) holds the Ctrl+H entry; removing it leaves Ctrl+T, F5 and Ctrl+Shift+R.
        QVERIFY(keys->removeAt(keys->indexesOf(32786).constFirst()));
        QVERIFY(frame.bars->saveState(store, "CommandBarsv2"));
    }
    Frame frame;
    ShortcutManager* keys = frame.bars->shortcuts();
    // This frame's defaults lack F5, so F5 can only come back from the store.
    keys->setDefaultTable({{QKeySequence("Ctrl+T"), 34019}, {QKeySequence("Ctrl+H"), 32786}});
    QVERIFY(frame.bars->loadState(store, "CommandBarsv2"));
    // Three entries, so the stored table replaces the defaults instead of adding to them.
    QCOMPARE(keys->count(), 3);
    QCOMPARE(keys->keysFor(142), (QList<QKeySequence>{QKeySequence("F5"), QKeySequence("Ctrl+Shift+R")}));
    // Ctrl+H, removed before saving, stays removed even though the defaults have it.
    QVERIFY(keys->keysFor(32786).isEmpty());
    QCOMPARE(keys->commandFor(QKeySequence("Ctrl+T")), 34019);
    // keyText gives the key in the platform's native text.
    QCOMPARE(keys->keyText(keys->indexesOf(34019).constFirst()), QKeySequence("Ctrl+T").toString(QKeySequence::NativeText));

    // Reset goes back to the program's own table, not to the loaded one.
    keys->resetAll();
    // Back to the two entries of this frame's default table.
    QCOMPARE(keys->count(), 2);
    QCOMPARE(keys->commandFor(QKeySequence("Ctrl+H")), 32786);

    QVERIFY(!keys->fromBinary(QByteArray("garbage")));
    // Bytes that do not decode return false and leave the table as it was.
    QCOMPARE(keys->count(), 2);
}

void TestCommandBars::shortcutKeysTriggerCommands()
{
    Frame frame;
    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    ShortcutManager* keys = frame.bars->shortcuts();
    // The same keys on two commands stay with the first, so the key is never ambiguous.
    keys->setDefaultTable({{QKeySequence("Ctrl+T"), 34019}, {QKeySequence("Ctrl+T"), 150}});
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame.window));
    QTest::keyClick(&frame.window, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(executed.size(), 1);
    QCOMPARE(executed.at(0).at(0).toInt(), 34019);
    QVERIFY(keys->actionFor(150) == nullptr);

    // Removing row 0 frees Ctrl+T for 150, which then runs on the same key.
    keys->removeAt(0);
    QTest::keyClick(&frame.window, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(executed.size(), 2);
    QCOMPARE(executed.at(1).at(0).toInt(), 150);
}

void TestCommandBars::menuKeysFollowTheShortcutTable()
{
    Frame frame;
    ShortcutManager* keys = frame.bars->shortcuts();
    keys->setDefaultTable({{QKeySequence("Ctrl+N"), 57601}});
    Control* entry = frame.bars->findControl(57601);
    // The program's own keys: the menu text stays exactly as given.
    QCOMPARE(entry->action()->text(), QString("&New\tCtrl+N"));
    keys->add(QKeySequence("Ctrl+Shift+N"), 57601);
    // The table now holds Ctrl+N at 0 and Ctrl+Shift+N at 1. Removing 0 leaves Ctrl+Shift+N, which
    // replaces the caption's key in native text.
    keys->removeAt(0);
    QCOMPARE(entry->action()->text(), "&New\t" + QKeySequence("Ctrl+Shift+N").toString(QKeySequence::NativeText));
    // caption() keeps the text as given; only the action's text follows the table.
    QCOMPARE(entry->caption(), QString("&New\tCtrl+N"));
    keys->removeAt(0);
    // With no key left, the tab and key part go too.
    QCOMPARE(entry->action()->text(), QString("&New"));
    keys->resetAll();
    QCOMPARE(entry->action()->text(), QString("&New\tCtrl+N"));
    // A new key for an entry that had none; toolbar buttons keep their captions.
    keys->add(QKeySequence("F12"), 57905);
    // The key is appended, after a tab, to a caption that had none.
    QCOMPARE(frame.bars->findControl(57905)->action()->text(), QString("E&xit\tF12"));
    keys->add(QKeySequence("Alt+Left"), 139);
    QCOMPARE(frame.standard->findControl(139)->action()->text(), QString("Back"));
}

void TestCommandBars::menuEntriesShowOnlyAKeyThatRunsThem_data()
{
    QTest::addColumn<QString>("caption");
    // The rows give keys in portable text, and the test parses them with PortableText.
    QTest::addColumn<QStringList>("keys"); // the command's keys in the table
    QTest::addColumn<QString>("shown");
    const auto native = [](const char* keys) { return QKeySequence(QString::fromLatin1(keys)).toString(QKeySequence::NativeText); };
    // Ctrl+Shift+T belongs to 57536 in the table and this command has no key, so the written key
    // is dropped along with its tab.
    QTest::newRow("another command's key") << "Close All &But This\t Ctrl+Shift+T" << QStringList{} << "Close All &But This";
    QTest::newRow("a key the table gives elsewhere")
        << "&Duplicate Current Document\tCtrl+T" << QStringList{"Ctrl+K"} << "&Duplicate Current Document\t" + native("Ctrl+K");
    QTest::newRow("a key that does nothing") << "Tab &Browser\tCTRL+B" << QStringList{"Ctrl+Q"} << "Tab &Browser\t" + native("Ctrl+Q");
    QTest::newRow("no key written, one in the table") << "&Help Topics" << QStringList{"F1"} << "&Help Topics\t" + native("F1");
    // Texts that name the command's own key keep their form.
    QTest::newRow("capitals") << "Tab &Browser\tCTRL+Q" << QStringList{"Ctrl+Q"} << "Tab &Browser\tCTRL+Q";
    QTest::newRow("spaced plus") << "Zoom In\tCtrl +" << QStringList{"Ctrl++"} << "Zoom In\tCtrl +";
    QTest::newRow("spaced minus") << "Zoom Out\t Ctrl -" << QStringList{"Ctrl+-"} << "Zoom Out\t Ctrl -";
    QTest::newRow("Enter") << "Toggle Transparen&cy\tCtrl+Enter" << QStringList{"Ctrl+Return"} << "Toggle Transparen&cy\tCtrl+Enter";
    // A caption may name any of the command's keys, not only the first.
    QTest::newRow("second key") << "&Find\tCtrl+Alt+F3" << QStringList{"Ctrl+F", "Ctrl+Alt+F3"} << "&Find\tCtrl+Alt+F3";
    QTest::newRow("modifiers in another order") << "&Reopen\tShift+Ctrl+T" << QStringList{"Ctrl+Shift+T"} << "&Reopen\tShift+Ctrl+T";
    // Ctrl+T is not Ctrl+Shift+T: a missing modifier counts as a different key.
    QTest::newRow("modifier of another key") << "&Reopen\tCtrl+T" << QStringList{"Ctrl+Shift+T"} << "&Reopen\t" + native("Ctrl+Shift+T");
}

// In the menu bar and in a menu shown at the pointer alike.
void TestCommandBars::menuEntriesShowOnlyAKeyThatRunsThem()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    constexpr int command = 34100;
    Frame frame;
    // 57536 owns Ctrl+Shift+T, so rows can name a key that belongs to another command.
    QList<Shortcut> table{{QKeySequence("Ctrl+Shift+T"), 57536}};
    for (const QString& key : keys)
        table.append({QKeySequence(key, QKeySequence::PortableText), command});
    frame.bars->shortcuts()->setDefaultTable(table);

    Control* file = frame.menu->controlAt(0);
    Control* entry = file->popupBar()->addControl(ControlType::Button, command, caption);
    // The menu bar's entry shows the expected text as soon as it is added.
    QCOMPARE(entry->action()->text(), shown);

    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // A popup outside the bars, shown through trackPopup, must follow the same rule.
    CommandBar menu(BarKind::Popup, "Tab");
    Control* head = menu.addControl(ControlType::Popup, 0, "Tab");
    Control* tracked = head->popupBar()->addControl(ControlType::Button, command, caption);
    QString seen;
    QTimer reader;
    // Polls every 10 ms until the popup shows, reads the tracked entry's text while it is up, then
    // closes the menu so trackPopup returns.
    connect(&reader, &QTimer::timeout, this, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open || !open->isVisible())
            return;
        reader.stop();
        seen = tracked->action()->text();
        open->close();
    });
    reader.start(10);
    // trackPopup returns only after the menu closes, so seen is filled by then.
    frame.bars->trackPopup(&menu, frame.window.mapToGlobal(QPoint(50, 50)));
    QCOMPARE(seen, shown);
}

void TestCommandBars::enterKeysBelongToTheFocusedBox()
{
    Frame frame;
    QList<Notification> seen;
    frame.bars->setNotifyHandler([&](int id, int code, Control* control) {
        seen.append({id, code, control});
        return true;
    });
    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    // Ctrl+Return is a window shortcut here, yet a focused box or field takes the key first.
    frame.bars->shortcuts()->setDefaultTable({{QKeySequence("Ctrl+Return"), 731}});
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame.window));

    auto* combo = qobject_cast<ComboBoxControl*>(frame.bars->findControl(32776));
    combo->lineEdit()->setFocus();
    // In the address box, the key notifies the box and runs no shortcut.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).id, 32776);
    QCOMPARE(executed.size(), 0);

    auto* edit = qobject_cast<EditControl*>(frame.bars->findControl(49138));
    edit->lineEdit()->setFocus();
    QTest::keyClick(edit->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1).id, 49138);
    QCOMPARE(executed.size(), 0);

    // Elsewhere the key is the window's shortcut.
    frame.window.setFocus();
    // Focus moves to the toolbar, away from any box, so the window shortcut fires.
    frame.standard->toolBar()->setFocus();
    QTest::keyClick(frame.standard->toolBar(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(executed.size(), 1);
    QCOMPARE(executed.at(0).at(0).toInt(), 731);
}


// The list changes under the edit field (the address box refills it while a page loads): what
// the user sees there, the caret and the selection, stays, so the next key lands as before.
void TestCommandBars::fillingTheListKeepsTheEditField_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("selectFrom"); // -1: only the caret, at selectTo
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QString>("afterTyping");
    // Typing over the whole selection leaves just "x".
    const QString all = QStringLiteral("x");
    for (const char* change : {"resetContent", "addString", "insertString"}) {
        QTest::newRow(qPrintable(QString::fromLatin1(change) + ", all selected")) << change << 0 << 19 << all;
        QTest::newRow(qPrintable(QString::fromLatin1(change) + ", caret inside")) << change << -1 << 7
                                                                               << QStringLiteral("http://xexample.com/");
        // From 18 back to 7 selects "example.com", so the x replaces it and the final slash stays.
        QTest::newRow(qPrintable(QString::fromLatin1(change) + ", selected backwards"))
            << change << 18 << 7 << QStringLiteral("http://x/");
    }
}

void TestCommandBars::fillingTheListKeepsTheEditField()
{
    QFETCH(QString, change);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(QString, afterTyping);
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame.window));
    auto* combo = qobject_cast<ComboBoxControl*>(frame.bars->findControl(32776));
    QVERIFY(combo);
    combo->addString(QStringLiteral("http://example.org/"));
    combo->setEditText(QStringLiteral("http://example.com/"));
    QLineEdit* edit = combo->lineEdit();
    edit->setFocus();
    // With a selection, the length may be negative: 7 - 18 = -11 in the backwards row selects
    // backwards from 18.
    if (selectFrom < 0)
        edit->setCursorPosition(selectTo);
    else
        edit->setSelection(selectFrom, selectTo - selectFrom);

    if (change == QLatin1String("resetContent")) {
        // resetContent empties the list, then one entry goes back so the box is not left empty.
        combo->resetContent();
        combo->addString(QStringLiteral("http://example.net/"));
    } else if (change == QLatin1String("addString")) {
        combo->addString(QStringLiteral("http://example.net/"));
    } else {
        combo->insertString(0, QStringLiteral("http://example.net/"));
    }
    // The field text survives every kind of list change.
    QCOMPARE(combo->editText(), QStringLiteral("http://example.com/"));
    // The x goes to whatever holds focus, so it lands where the caret and selection left it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(combo->editText(), afterTyping);
}

namespace {
// One frame message as the handler received it, kept for checks after the events have run.
struct FrameMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Events handled here can post more events, so the flush runs three rounds before the test reads
// the messages.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
} // namespace

void TestCommandBars::barLayoutTellsTheFrame()
{
    Frame frame;
    Control* first = frame.tabs->addControl(ControlType::Button, 45277, "Panes");
    Control* moved = frame.tabs->addControl(ControlType::Button, 45279, "New Tab");
    QList<FrameMessage> messages;
    // The frame places one button itself at the end of every layout of the tab bar.
    frame.bars->setFrameMessageHandler([&](UINT message, WPARAM wParam, LPARAM lParam) {
        messages.append({message, wParam, lParam});
        // lParam names the bar being laid out; messages for other bars are only recorded.
        if (message == MessageBarLayoutEnd && lParam == LPARAM(frame.tabs) && moved->widget())
            moved->widget()->move(first->widget()->geometry().right() + 40, moved->widget()->y());
        // Returns 0 for every message it records.
        return LRESULT(0);
    });
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    settle();
    QVERIFY(!messages.isEmpty());
    // Start and end come in pairs, for each bar, with the bar as lParam.
    for (int i = 0; i < messages.size(); i += 2) {
        QCOMPARE(messages.at(i).message, MessageBarLayoutStart);
        QVERIFY(i + 1 < messages.size());
        QCOMPARE(messages.at(i + 1).message, MessageBarLayoutEnd);
        QCOMPARE(messages.at(i + 1).lParam, messages.at(i).lParam);
    }
    const QList<LPARAM> barsLaidOut = [&] {
        QList<LPARAM> seen;
        for (const FrameMessage& entry : std::as_const(messages))
            seen << entry.lParam;
        return seen;
    }();
    for (CommandBar* bar : {frame.standard, frame.navigate, frame.find, frame.tabs})
        QVERIFY(barsLaidOut.contains(LPARAM(bar)));
    // The menu bar sends no layout messages.
    QVERIFY(!barsLaidOut.contains(LPARAM(frame.menu)));
    QCOMPARE(moved->widget()->x(), first->widget()->geometry().right() + 40);

    // A new control and a resize lay the bar out again; the frame's placement holds.
    messages.clear();
    // Adding a control lays the tab bar out again, and the frame's move must follow.
    frame.tabs->addControl(ControlType::Button, 45278, "Close Tab");
    settle();
    QVERIFY(!messages.isEmpty());
    QCOMPARE(moved->widget()->x(), first->widget()->geometry().right() + 40);
    messages.clear();
    // Resizing the window triggers another layout of the bars.
    frame.window.resize(600, 500);
    settle();
    QVERIFY(!messages.isEmpty());
    QCOMPARE(moved->widget()->x(), first->widget()->geometry().right() + 40);
}

void TestCommandBars::toolbarMenuListsTheBars()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    frame.navigate->setVisible(false);
    // Held in a unique_ptr, so the test deletes the menu it was handed.
    std::unique_ptr<CommandBar> popup(frame.bars->makeToolbarMenu());
    QStringList captions;
    for (Control* entry : popup->controls())
        captions << entry->caption();
    // One entry per toolbar in bar order, then Customize; the menu bar gets no entry.
    QCOMPARE(captions, (QStringList{"Standard", "Navigate", "Advanced Find", "Tab Bar", "&Customize..."}));
    // A check marks a shown bar; Navigate was hidden above.
    QVERIFY(popup->controlAt(0)->isChecked());
    QVERIFY(!popup->controlAt(1)->isChecked());
    Control* customize = popup->controlAt(4);
    QCOMPARE(customize->id(), CommandCustomize);
    QVERIFY(customize->beginGroup());
    // Bar entries carry no command: the command update leaves them alone.
    QCOMPARE(GetCommandIdOf(popup->controlAt(0)->action()), 0u);

    // Picking an entry shows or hides its bar, and sends no command.
    QSignalSpy commands(frame.bars, &CommandBars::commandExecuted);
    // Hidden Navigate shows and shown Standard hides, and neither sends a command.
    popup->controlAt(1)->action()->trigger();
    QVERIFY(frame.navigate->isVisible());
    popup->controlAt(0)->action()->trigger();
    QVERIFY(!frame.standard->isVisible());
    QCOMPARE(commands.count(), 0);
    // Customize sends its command.
    customize->action()->trigger();
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), CommandCustomize);
}

void TestCommandBars::toolbarMenuGoesToTheFrameFirst()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QList<FrameMessage> menus;
    // Decides whether the handler empties the menu or only hides one entry.
    bool empty = true;
    frame.bars->setFrameMessageHandler([&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != MessageToolbarMenu)
            return LRESULT(0);
        menus.append({message, wParam, lParam});
        // lParam is the menu about to show; wParam is the bar it was asked for.
        auto* popup = reinterpret_cast<CommandBar*>(lParam);
        // Emptied, the menu does not show at all, so showToolbarMenu returns at once.
        if (empty)
            popup->removeAll();
        else
            popup->controlAt(3)->setVisible(false);
        // Returns 1 for the toolbar menu message.
        return LRESULT(1);
    });
    // Emptied: nothing shows (exec would not return here).
    frame.bars->showToolbarMenu(frame.standard, QPoint(10, 10));
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.at(0).wParam, WPARAM(frame.standard));

    // Left with entries: the menu shows without the hidden one.
    empty = false;
    QStringList shown;
    // Fires inside the menu's own event loop, reads the visible entries that are not separators,
    // then closes the menu so the call returns.
    QTimer::singleShot(0, [&] {
        if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : open->actions()) {
                if (action->isVisible() && !action->isSeparator())
                    shown << action->text();
            }
            open->close();
        }
    });
    frame.bars->showToolbarMenu(frame.tabs, QPoint(10, 10));
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(1).wParam, WPARAM(frame.tabs));
    // Tab Bar, at index 3, was hidden by the handler.
    QCOMPARE(shown, (QStringList{"Standard", "Navigate", "Advanced Find", "&Customize..."}));
}

// A menu made on the spot and shown through the bars: while it shows its controls are found
// (before the bars' own with the same id) and it announces itself like the bars' popups; the
// entry clicked is answered to the caller, which runs it, not executed by the bars too.
void TestCommandBars::trackedMenuBelongsToTheBarsWhileShown()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // Has the same id as the tracked entry, so the lookup order can be seen.
    frame.standard->addControl(ControlType::Button, 130, "Duplicate");
    CommandBar menu(BarKind::Popup, "Tab");
    Control* head = menu.addControl(ControlType::Popup, 0, "Tab");
    Control* duplicate = head->popupBar()->addControl(ControlType::Button, 130, "&Duplicate Tab");
    head->popupBar()->addControl(ControlType::Button, 32801, "&Lock Tab");

    QSignalSpy executed(frame.bars, &CommandBars::commandExecuted);
    QList<CommandBar*> announced;
    Control* foundWhileShown = nullptr;
    bool trackedWhileShown = false;
    // Reads lookup and isTracked while the menu is up.
    connect(frame.bars, &CommandBars::popupAboutToShow, this, [&](CommandBar* popup) {
        announced << popup;
        foundWhileShown = frame.bars->findControl(130);
        trackedWhileShown = frame.bars->isTracked(popup);
    });
    QTimer chooser;
    // Polls every 10 ms until the popup shows, then clicks the Duplicate entry at the centre of
    // its own rectangle.
    connect(&chooser, &QTimer::timeout, this, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open || !open->isVisible())
            return;
        chooser.stop();
        QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(duplicate->action()).center());
    });
    chooser.start(10);
    // trackPopup returns the clicked control instead of running it.
    QCOMPARE(frame.bars->trackPopup(&menu, frame.window.mapToGlobal(QPoint(50, 50))), duplicate);
    // The announcement is for the submenu that shows, not for the bar passed to trackPopup.
    QCOMPARE(announced, QList<CommandBar*>{head->popupBar()});
    QCOMPARE(foundWhileShown, duplicate);
    QVERIFY(trackedWhileShown);
    // The clicked entry runs no command through the bars.
    QVERIFY(executed.isEmpty());

    // Once closed it is the caller's bar again.
    QVERIFY(!frame.bars->isTracked(head->popupBar()));
    QCOMPARE(frame.bars->findControl(130), frame.standard->findControl(130));
    // Detached again: once tracking ends, the menu reports no owning bars.
    QCOMPARE(menu.commandBars(), nullptr);
}

void TestCommandBars::hoveredControlIsReported()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QList<WPARAM> reported;
    frame.bars->setFrameMessageHandler([&](UINT message, WPARAM wParam, LPARAM) {
        if (message == MessageControlHighlighted)
            reported << wParam;
        return LRESULT(0);
    });
    Control* back = frame.standard->controlAt(0);
    QWidget* button = back->widget();
    QVERIFY(button);
    // Moving the pointer onto the button reports it, possibly after events run, hence QTRY.
    QTest::mouseMove(button);
    QTRY_COMPARE(reported.value(0), WPARAM(back));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    // Leaving reports 0, meaning no control is highlighted.
    QCOMPARE(reported.last(), WPARAM(0));
}

// A menu the frame shows for a control takes the mouse: the control never hears the pointer
// leave when the menu closes with it elsewhere, and its description must not stay in the
// status bar.
void TestCommandBars::descriptionGoesWhenAControlMenuLeftThePointerElsewhere()
{
    Frame frame;
    QStatusBar* status = frame.window.statusBar();
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // Empties any toolbar menu, so nothing waits in an event loop.
    frame.bars->setFrameMessageHandler([](UINT message, WPARAM, LPARAM lParam) {
        // No toolbar menu after the control's own (exec would not return here).
        if (message == MessageToolbarMenu)
            reinterpret_cast<CommandBar*>(lParam)->removeAll();
        return LRESULT(0);
    });
    Control* back = frame.standard->controlAt(0);
    back->setDescription(QStringLiteral("http://127.0.0.1/b.html"));
    QWidget* button = back->widget();
    QVERIFY(button);
    // A synthetic enter puts the control's description into the status bar, as the check below
    // confirms.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(status->currentMessage(), QStringLiteral("http://127.0.0.1/b.html"));
    // Moves the pointer away when the control is right-clicked, so no leave ever reaches the
    // button.
    QObject::connect(frame.bars, &CommandBars::controlRightClicked, frame.bars, [&frame] {
        QCursor::setPos(frame.window.mapToGlobal(QPoint(400, 400)));
    });
    // Emitting the toolbar's context-menu signal stands in for a right click at the button's
    // centre.
    emit frame.standard->toolBar()->customContextMenuRequested(button->geometry().center());
    // Once the control's menu closes, the status bar is empty even though no leave arrived.
    QCOMPARE(status->currentMessage(), QString());
}

void TestCommandBars::toolbarListInAMenu()
{
    Frame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    Control* toolbars = frame.menu->addControl(ControlType::Popup, 0, "&Toolbars");
    CommandBar* popup = toolbars->popupBar();
    // This entry itself is not among the shown entries; the bars' entries appear in its place.
    popup->addControl(ControlType::Button, CommandToolbarList, "Toolbars");
    popup->addControl(ControlType::Button, CommandCustomize, "&Customize...")->setBeginGroup(true);
    // Advanced Find is hidden, so its entry should show unchecked.
    frame.find->setVisible(false);

    const auto shown = [popup] {
        QStringList entries;
        for (Control* entry : popup->controls()) {
            // A star marks a checked entry.
            if (entry->isVisible())
                entries << entry->caption() + (entry->isChecked() ? "*" : "");
        }
        return entries;
    };
    // Shown twice, and the list must not grow on the second show.
    for (int round = 0; round < 2; ++round) {
        // Emitting aboutToShow fills the list the way opening the menu would.
        emit popup->menu()->aboutToShow();
        QCOMPARE(shown(), (QStringList{"Standard*", "Navigate*", "Advanced Find", "Tab Bar*", "&Customize..."}));
    }
    // Six controls: the list entry, four bars and Customize. The list entry does not show.
    QCOMPARE(popup->controlCount(), 6);
    // Index 3 is the Advanced Find entry, and triggering it shows the bar.
    popup->controlAt(3)->action()->trigger();
    QVERIFY(frame.find->isVisible());
    emit popup->menu()->aboutToShow();
    // After the next show, its entry is checked.
    QCOMPARE(shown().at(2), QString("Advanced Find*"));
}

ORV_TEST_MAIN(TestCommandBars)
#include "tst_commandbars.moc"
