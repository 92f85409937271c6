/*
 * Tests TabWorkspace, which shows its child widgets either as tabs or as subwindows of a QMdiArea
 * (its free area), and whose QTabBar is hosted in a command-bar toolbar. Most tests build a
 * TabFrame: the workspace becomes the main window's central widget, and its tab bar goes into a
 * "Tab Bar" toolbar through a WidgetControl. Many then show the window and wait for it to be
 * exposed before sending mouse events. Signals such as activated, modeChanged, countChanged,
 * closeRequested and tabMoved are counted with QSignalSpy. Further tests cover the mouse-handler
 * hook, double clicks taken as presses, the position kept in a profile, and the order in which
 * command bars and workspace are torn down.
 */
#include "platform/toolkit/CommandBars.h"
#include "RegistryProfile.h"
#include "platform/toolkit/TabWorkspace.h"
#include "TestEnvironment.h"
#include "platform/toolkit/WidgetControl.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <vector>

using namespace orv::toolkit;

namespace {

// The tab text is checked against the window title, so the title is set as well as the label text.
// The label has no parent, so each caller hands it to addChild or deletes it.
QWidget* makeChild(const QString& title)
{
    auto* child = new QLabel(title);
    child->setWindowTitle(title);
    return child;
}

// A solid 16 by 16 fill lets a test read any pixel of the tab icon, such as (4, 4), and compare
// its colour.
QIcon colourIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A frame whose client is the workspace and whose "Tab Bar" toolbar hosts the tab bar.
struct TabFrame
{
    // The workspace and command bars are parented into this window, so destroying the frame
    // deletes them with it.
    QMainWindow window;
    TabWorkspace* workspace = new TabWorkspace;
    CommandBars* bars = new CommandBars(&window);
    // QPointer entries turn null when a child is deleted, which lets tests check whether the
    // workspace deleted a child or kept it.
    QList<QPointer<QWidget>> children;

    explicit TabFrame(int count)
    {
        window.setCentralWidget(workspace);
        CommandBar* tabBar = bars->addToolBar("Tab Bar", 191);
        // The WidgetControl is what moves the tab bar into the toolbar; the first test checks that
        // the tab bar's parent is then that toolbar.
        tabBar->insertControl(new WidgetControl(0, workspace->tabBar()));
        for (int i = 0; i < count; ++i) {
            // Children are added in order, so child i sits at tab i. Each addChild activates its
            // child, so the last one added ends up active.
            QWidget* child = makeChild(QStringLiteral("Page %1").arg(i));
            children.append(child);
            workspace->addChild(child);
        }
        window.resize(800, 600);
    }
};

} // namespace

class TestTabWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void tabsFollowTheChildFrames();
    void clickingATabActivatesItsChild();
    void heldWorkspaceShowsOnlyTheLastActiveChild_data();
    void heldWorkspaceShowsOnlyTheLastActiveChild();
    void switchingModesKeepsTheChildFrames();
    void deletedChildLeavesItsTab_data();
    void deletedChildLeavesItsTab();
    void freeWindowCloseIsLeftToTheFrame();
    void tabsReorder();
    void mouseHandlerSeesTabsFirst();
    void doubleClickAsPress_data();
    void doubleClickAsPress();
    void positionComesFromTheProfile();
    void tabBarGivenToAControlAlreadyInTheBar();
    void handledRightPressSpendsTheContextMenu_data();
    void handledRightPressSpendsTheContextMenu();
    void barDeletedByItsCommandBarIsNoLongerWatched();
};

// Tab text and tooltip follow the child's window title, and the tab icon follows its window icon.
// Passing false to addChild appends a tab without taking activation from the current child.
void TestTabWorkspace::tabsFollowTheChildFrames()
{
    TabFrame frame(3);
    QCOMPARE(frame.workspace->tabBar()->parentWidget(), frame.bars->findBar("Tab Bar")->toolBar());
    QCOMPARE(frame.workspace->count(), 3);
    QCOMPARE(frame.workspace->tabText(1), QString("Page 1"));
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data()); // added ones are activated

    frame.children.at(1)->setWindowTitle("Example Domain");
    QCOMPARE(frame.workspace->tabText(1), QString("Example Domain"));
    QCOMPARE(frame.workspace->tabToolTip(1), QString("Example Domain"));
    frame.children.at(1)->setWindowIcon(colourIcon(Qt::green));
    QCOMPARE(frame.workspace->tabIcon(1).pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::green));

    // A child added in the background leaves the active one.
    QWidget* background = makeChild("Background");
    frame.workspace->addChild(background, false);
    QCOMPARE(frame.workspace->count(), 4);
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data());
    QCOMPARE(frame.workspace->childAt(3), background);
}

// A click on tab 0 emits activated once, for child 0; it shows that child and hides the previously
// active child 2. Calling activate on the child that is already active emits nothing.
void TestTabWorkspace::clickingATabActivatesItsChild()
{
    TabFrame frame(3);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QSignalSpy activated(frame.workspace, &TabWorkspace::activated);
    QTabBar* tabs = frame.workspace->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, frame.workspace->tabRect(0).center());
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).value<QWidget*>(), frame.children.at(0).data());
    QVERIFY(frame.children.at(0)->isVisible());
    QVERIFY(!frame.children.at(2)->isVisible());

    frame.workspace->activate(frame.children.at(1));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(frame.children.at(1)->isVisible());
    QCOMPARE(activated.size(), 2);
    frame.workspace->activate(frame.children.at(1)); // already active: no signal
    QCOMPARE(activated.size(), 2);
}

namespace {
// Counts the show events a widget receives.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    // Returning false lets every event go on to the widget, so counting does not change what the
    // widget sees.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};
} // namespace

void TestTabWorkspace::heldWorkspaceShowsOnlyTheLastActiveChild_data()
{
    QTest::addColumn<bool>("tabbed");
    QTest::newRow("tabs") << true;
    QTest::newRow("free windows") << false;
}

// holdChildren(true) hides the current child and keeps added and activated children hidden. On
// release in tab mode, only the last activated child (index 1) is shown, and exactly once. Free
// windows all appear. The filters are removed at the end because the counters are destroyed before
// the frame that holds the children.
void TestTabWorkspace::heldWorkspaceShowsOnlyTheLastActiveChild()
{
    QFETCH(bool, tabbed);
    TabFrame frame(1);
    frame.workspace->setTabbed(tabbed);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QList<QWidget*> added;
    std::vector<std::unique_ptr<ShowCounter>> counters;
    frame.workspace->holdChildren(true);
    QVERIFY(!frame.children.at(0)->isVisible());
    for (int i = 0; i < 3; ++i) {
        QWidget* child = makeChild(QStringLiteral("Held %1").arg(i));
        counters.push_back(std::make_unique<ShowCounter>());
        child->installEventFilter(counters.back().get());
        frame.workspace->addChild(child);
        added.append(child);
        QVERIFY(!child->isVisible());
    }
    frame.workspace->activate(added.at(1));
    for (const auto& counter : counters)
        QCOMPARE(counter->shows, 0);
    frame.workspace->holdChildren(false);
    QCOMPARE(frame.workspace->activeChild(), added.at(1));
    QVERIFY(added.at(1)->isVisible());
    QCOMPARE(counters.at(1)->shows, 1);
    if (tabbed) {
        // The tabs activated in between were never shown.
        QVERIFY(!added.at(0)->isVisible());
        QVERIFY(!added.at(2)->isVisible());
        QCOMPARE(counters.at(0)->shows, 0);
        QCOMPARE(counters.at(2)->shows, 0);
        QVERIFY(!frame.children.at(0)->isVisible());
    } else {
        // Free windows all show once the hold ends, as they do without it.
        QVERIFY(added.at(0)->isVisible());
        QVERIFY(added.at(2)->isVisible());
    }
    for (QWidget* child : added)
        child->removeEventFilter(counters.at(size_t(added.indexOf(child))).get());
}

// Switching to free windows wraps each child in its own subwindow, in tab order, and keeps the
// same widgets and the same active child. Activating a subwindow moves the current tab with it.
// Switching back removes every subwindow. modeChanged fires only when the mode really changes,
// hence two signals for three calls.
void TestTabWorkspace::switchingModesKeepsTheChildFrames()
{
    TabFrame frame(3);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    frame.workspace->activate(frame.children.at(1));
    QSignalSpy modes(frame.workspace, &TabWorkspace::modeChanged);

    frame.workspace->setTabbed(false);
    QVERIFY(!frame.workspace->isTabbed());
    const QList<QMdiSubWindow*> windows = frame.workspace->freeArea()->subWindowList();
    QCOMPARE(windows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(frame.children.at(i)); // none was deleted
        QCOMPARE(frame.workspace->childAt(i), frame.children.at(i).data());
        QVERIFY(frame.children.at(i)->isVisible());
    }
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(1).data());
    QCOMPARE(frame.workspace->freeArea()->activeSubWindow()->widget(), frame.children.at(1).data());
    QCOMPARE(frame.workspace->subWindowOf(frame.children.at(1)), frame.workspace->freeArea()->activeSubWindow());
    frame.workspace->freeArea()->tileSubWindows();

    // Activating a free window moves the current tab with it.
    frame.workspace->freeArea()->setActiveSubWindow(windows.at(2));
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data());
    QCOMPARE(frame.workspace->tabBar()->currentIndex(), 2);

    frame.workspace->setTabbed(true);
    QVERIFY(frame.workspace->freeArea()->subWindowList().isEmpty());
    QCOMPARE(frame.workspace->subWindowOf(frame.children.at(1)), nullptr);
    QCOMPARE(frame.workspace->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(frame.children.at(i));
        QCOMPARE(frame.workspace->tabText(i), QStringLiteral("Page %1").arg(i));
    }
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data());
    QVERIFY(frame.children.at(2)->isVisible());
    QVERIFY(!frame.children.at(0)->isVisible());
    QCOMPARE(modes.size(), 2);
    frame.workspace->setTabbed(true); // no change, no signal
    QCOMPARE(modes.size(), 2);
}

// Runs in both modes. Deleting the active child (index 1) removes its tab and emits countChanged
// once, and the child after it (old index 2, now index 1) becomes active.
void TestTabWorkspace::deletedChildLeavesItsTab()
{
    QFETCH(bool, tabbed);
    TabFrame frame(3);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    frame.workspace->setTabbed(tabbed);
    frame.workspace->activate(frame.children.at(1));
    QSignalSpy counts(frame.workspace, &TabWorkspace::countChanged);

    delete frame.children.at(1).data();
    QCOMPARE(frame.workspace->count(), 2);
    QCOMPARE(frame.workspace->tabBar()->count(), 2);
    QCOMPARE(frame.workspace->tabText(1), QString("Page 2"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data()); // the neighbour takes over
    // Flushing deferred deletes lets any subwindow scheduled for deletion go before the free
    // area's subwindows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!tabbed)
        QCOMPARE(frame.workspace->freeArea()->subWindowList().size(), 2);

    // Taken out without deletion: the child lives on outside the workspace.
    QWidget* kept = frame.children.at(0);
    // removeChild takes the child out and unparents it without deleting it, so the test deletes it
    // itself.
    frame.workspace->removeChild(kept);
    QCOMPARE(frame.workspace->count(), 1);
    QVERIFY(frame.children.at(0));
    QCOMPARE(kept->parentWidget(), nullptr);
    delete kept;

    // Deleting the last child leaves no tabs and no active child.
    delete frame.children.at(2).data();
    QCOMPARE(frame.workspace->count(), 0);
    QCOMPARE(frame.workspace->activeChild(), nullptr);
}

void TestTabWorkspace::deletedChildLeavesItsTab_data()
{
    QTest::addColumn<bool>("tabbed");
    QTest::newRow("tabbed") << true;
    QTest::newRow("free windows") << false;
}

// Closing a free subwindow is refused: close() returns false, closeRequested carries the child,
// and the count and visibility stay as they were, so the decision is left to the frame.
void TestTabWorkspace::freeWindowCloseIsLeftToTheFrame()
{
    TabFrame frame(2);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    frame.workspace->setTabbed(false);
    QSignalSpy requests(frame.workspace, &TabWorkspace::closeRequested);
    QMdiSubWindow* window = frame.workspace->freeArea()->subWindowList().constFirst();
    QVERIFY(!window->close());
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).value<QWidget*>(), window->widget());
    QCOMPARE(frame.workspace->count(), 2);
    QVERIFY(window->isVisible());

    // A tab's close button asks the same way.
    frame.workspace->setTabbed(true);
    // The close buttons only exist once tabs are made closable, so tabButton returns one for the
    // right side here.
    frame.workspace->tabBar()->setTabsClosable(true);
    QWidget* close = frame.workspace->tabBar()->tabButton(0, QTabBar::RightSide);
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).at(0).value<QWidget*>(), frame.children.at(0).data());
    QCOMPARE(frame.workspace->count(), 2);
}

// moveTab(0, 2) takes child 0 to the end, giving the order 1, 2, 0. Child 2 stays active, and its
// tab index shifts from 2 to 1.
void TestTabWorkspace::tabsReorder()
{
    TabFrame frame(3);
    QSignalSpy moved(frame.workspace, &TabWorkspace::tabMoved);
    frame.workspace->moveTab(0, 2);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(frame.workspace->childAt(0), frame.children.at(1).data());
    QCOMPARE(frame.workspace->childAt(2), frame.children.at(0).data());
    QCOMPARE(frame.workspace->tabText(2), QString("Page 0"));
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data());
    QCOMPARE(frame.workspace->tabBar()->currentIndex(), 1);
    // Index 7 is past the last of three tabs, so tabMoved is not emitted.
    frame.workspace->moveTab(0, 7);
    QCOMPARE(moved.size(), 1);
}

// The handler receives each mouse event on the bar together with the tab index before the bar
// itself does. Returning true keeps the event from the bar: the first left click leaves child 2
// active, and the second click, passed on, activates child 0.
void TestTabWorkspace::mouseHandlerSeesTabsFirst()
{
    TabFrame frame(3);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QList<std::pair<Qt::MouseButton, int>> seen;
    bool take = true;
    frame.workspace->setMouseHandler([&](QMouseEvent* event, int tab) {
        seen.append({event->button(), tab});
        return take;
    });
    QTabBar* tabs = frame.workspace->tabBar();
    QTest::mouseClick(tabs, Qt::MiddleButton, {}, frame.workspace->tabRect(0).center());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0), std::make_pair(Qt::MiddleButton, 0));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, frame.workspace->tabRect(0).center());
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data()); // taken: no activation
    take = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, frame.workspace->tabRect(0).center());
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(0).data());
    // A point 20 pixels past the last tab hits no tab, so the handler gets -1. The bar may not
    // reach that far, which is why the double click is only sent when the point lies inside it.
    const QPoint empty(frame.workspace->tabRect(2).right() + 20, frame.workspace->tabRect(2).center().y());
    if (tabs->rect().contains(empty)) {
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, empty);
        QCOMPARE(seen.constLast().second, -1);
    }
}

// Each row gives the bar's expected click and double-click counts, and the index of the active
// child after a double click on tab 1 (child 2 is active to start with).
void TestTabWorkspace::doubleClickAsPress_data()
{
    QTest::addColumn<bool>("asPress");
    QTest::addColumn<bool>("handlerTakesIt");
    QTest::addColumn<int>("barPresses");
    QTest::addColumn<int>("barDoubleClicks");
    QTest::addColumn<int>("activeAfter");
    QTest::newRow("as a press") << true << false << 1 << 0 << 1;
    // Left to itself the bar does not even choose the tab.
    QTest::newRow("the bar's own double click") << false << false << 1 << 1 << 2;
    QTest::newRow("taken by the handler") << true << true << 0 << 0 << 2;
}

void TestTabWorkspace::doubleClickAsPress()
{
    QFETCH(bool, asPress);
    QFETCH(bool, handlerTakesIt);
    TabFrame frame(3);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(2).data());
    frame.workspace->setDoubleClickAsPress(asPress);
    QList<QEvent::Type> asked;
    frame.workspace->setMouseHandler([&](QMouseEvent* event, int tab) {
        if (tab == 1)
            asked << event->type();
        return handlerTakesIt;
    });
    QTabBar* tabs = frame.workspace->tabBar();
    QSignalSpy presses(tabs, &QTabBar::tabBarClicked);
    QSignalSpy doubles(tabs, &QTabBar::tabBarDoubleClicked);
    const QPoint at = frame.workspace->tabRect(1).center();
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, at);
    // The release ends the button sequence that the double click began.
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, at);
    // The handler is asked once, about the double click; the press made of it is not offered again.
    QCOMPARE(asked, QList<QEvent::Type>{QEvent::MouseButtonDblClick});
    QTEST(int(presses.count()), "barPresses");
    QTEST(int(doubles.count()), "barDoubleClicks");
    QFETCH(int, activeAfter);
    QCOMPARE(frame.workspace->activeChild(), frame.children.at(activeAfter).data());
}

// Without a stored value, loadPosition yields 0. It reads "TabDocking"/"Position" from the store,
// and savePosition writes the new value back, which is then visible through the profile.
void TestTabWorkspace::positionComesFromTheProfile()
{
    RegistryProfile registry;
    TabWorkspace workspace;
    workspace.loadPosition(registry.store);
    QCOMPARE(workspace.position(), 0);
    registry.store.writeInt("TabDocking", "Position", 2);
    workspace.loadPosition(registry.store);
    QCOMPARE(workspace.position(), 2);
    workspace.setPosition(1);
    QVERIFY(workspace.savePosition(registry.store));
    QCOMPARE(registry.profile.GetProfileInt("TabDocking", "Position", 0), 1u);
}

namespace {
// A control that receives its widget after it was put into its bar.
class LateWidgetControl : public Control
{
public:
    LateWidgetControl()
        : Control(ControlType::Custom, 0)
    {
    }
    // Sets the widget only after the control is already in its bar, which is the case the next
    // test covers.
    void show(QWidget* widget) { setControlWidget(widget); }
};
} // namespace

// The control sits between two buttons and gets the tab bar only afterwards. The tab bar must
// still end up in the toolbar, visible, as the widget of the control's action at index 1.
void TestTabWorkspace::tabBarGivenToAControlAlreadyInTheBar()
{
    QMainWindow window;
    CommandBars bars(&window);
    TabWorkspace* workspace = new TabWorkspace;
    window.setCentralWidget(workspace);
    workspace->addChild(makeChild("Page"));
    CommandBar* tabBar = bars.addToolBar("Tab Bar", 191);
    tabBar->addControl(ControlType::Button, 45277, "Panes");
    auto* control = new LateWidgetControl;
    tabBar->insertControl(control);
    tabBar->addControl(ControlType::Button, 45279, "New Tab");
    control->show(workspace->tabBar());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(workspace->tabBar()->parentWidget(), tabBar->toolBar());
    QVERIFY(workspace->tabBar()->isVisible());
    QCOMPARE(tabBar->toolBar()->actions().indexOf(control->action()), 1);
    QCOMPARE(tabBar->toolBar()->widgetForAction(control->action()), workspace->tabBar());
}

void TestTabWorkspace::handledRightPressSpendsTheContextMenu_data()
{
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("barMenus");
    QTest::newRow("handled: the bar shows no menu of its own") << true << 0;
    QTest::newRow("passed on: the bar's menu") << false << 1;
}

// A handled right press spends only the context-menu request that follows it. Two rounds show that
// nothing carries over into the next press.
void TestTabWorkspace::handledRightPressSpendsTheContextMenu()
{
    QFETCH(bool, handled);
    QFETCH(int, barMenus);
    QMainWindow window;
    CommandBars bars(&window);
    auto* workspace = new TabWorkspace;
    window.setCentralWidget(workspace);
    workspace->addChild(makeChild("Page"));
    CommandBar* tabBar = bars.addToolBar("Tab Bar", 191);
    tabBar->insertControl(new WidgetControl(0, workspace->tabBar()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    workspace->setMouseHandler([&](QMouseEvent*, int) { return handled; });
    // The bar's own right-click menu would block; count its requests instead.
    tabBar->toolBar()->disconnect(&bars);
    QSignalSpy barMenu(tabBar->toolBar(), &QWidget::customContextMenuRequested);

    QTabBar* tabs = workspace->tabBar();
    const QPoint onTab = workspace->tabRect(0).center();
    for (int round = 0; round < 2; ++round) {
        QTest::mousePress(tabs, Qt::RightButton, {}, onTab);
        QContextMenuEvent request(QContextMenuEvent::Mouse, onTab, tabs->mapToGlobal(onTab));
        QApplication::sendEvent(tabs, &request);
        QTest::mouseRelease(tabs, Qt::RightButton, {}, onTab);
        // With handled set, both rounds give 0; with it passed on, the count is 1 after the first
        // round and 2 after the second.
        QCOMPARE(barMenu.count(), barMenus * (round + 1));
    }
    // The context key is no mouse press: it always reaches the bar.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, onTab, tabs->mapToGlobal(onTab));
    QApplication::sendEvent(tabs, &key);
    // The keyboard request always adds one, so the final count is 1 when handled and 3 when passed
    // on.
    QCOMPARE(barMenu.count(), barMenus * 2 + 1);
}

namespace {
// Counts the events the workspace is given for a bar that is no longer a tab bar: one inside
// its destructor.
class WatchingWorkspace : public TabWorkspace
{
public:
    // Set once the tab bar is visible, so that earlier events go straight to the base filter.
    QObject* bar = nullptr;
    int halfDestroyed = 0;

protected:
    // After QTabBar's destructor has run, qobject_cast no longer sees a QTabBar in the object. So
    // any event for the watched bar that fails the cast arrived while it was being destroyed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == bar && !qobject_cast<QTabBar*>(watched)) {
            ++halfDestroyed;
            return false;
        }
        return TabWorkspace::eventFilter(watched, event);
    }
};
} // namespace

// The command bars go before the frame's client (the frame's close): the tab bar they delete
// must not reach the workspace's filter from inside its destructor.
void TestTabWorkspace::barDeletedByItsCommandBarIsNoLongerWatched()
{
    QMainWindow window;
    auto* workspace = new WatchingWorkspace;
    window.setCentralWidget(workspace);
    auto* bars = new CommandBars(&window);
    CommandBar* tabBar = bars->addToolBar("Tab Bar", 191);
    tabBar->insertControl(new WidgetControl(0, workspace->tabBar()));
    for (int i = 0; i < 3; ++i)
        workspace->addChild(makeChild(QStringLiteral("Page %1").arg(i)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(workspace->tabBar()->isVisible());
    workspace->bar = workspace->tabBar();
    // The mouse move sends events for the watched bar while it is still a QTabBar, so they take
    // the base filter path.
    QTest::mouseMove(workspace->tabBar(), workspace->tabRect(1).center());

    // Deleting the command bars deletes the tab bar they host. Afterwards tabBar() is null and no
    // event reached the filter during destruction.
    delete bars;
    QVERIFY(!workspace->tabBar());
    QCOMPARE(workspace->halfDestroyed, 0);
}

ORV_TEST_MAIN(TestTabWorkspace)
#include "tst_tabworkspace.moc"
