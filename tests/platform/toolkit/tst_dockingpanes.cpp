/*
 * Tests DockingPaneManager on a main window with seven left-side panes tabbed into one group. The
 * tests check ids, lazy content creation, selection, auto-hide and layout saving to a profile
 * store. PaneFrame builds that window, and its notify handler records each pane id whose content
 * is requested, so tests can compare the made list with what they expect. The layout tests save
 * from one frame, let it be destroyed, and then load into a fresh frame before it is shown. The
 * last test interleaves saves from two live frames and expects each save to keep the panes the
 * other one closed.
 */
#include "platform/toolkit/DockingPaneManager.h"
#include "RegistryProfile.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

using namespace orv::toolkit;

namespace {

// Seven panes tabbed under the first, as the browser frame makes its side panes.
struct PaneFrame
{
    // Declared before panes so the window already exists when panes is initialised with its
    // address.
    QMainWindow window;
    DockingPaneManager* panes = new DockingPaneManager(&window);
    // Filled only for PaneActionShowWindow requests, so a repeated id means content was asked for
    // twice.
    QList<int> made; // content requests, in order
    // Order matters: panes() is expected in this order, and the first entry heads the tab group.
    const QList<std::pair<int, QString>> table{{20017, "Favorites"}, {20000, "History"}, {20012, "Search"},
                                               {20018, "RSS"},       {20013, "Source"},  {20014, "Folders"},
                                               {20015, "Notepad"}};

    PaneFrame()
    {
        window.setCentralWidget(new QLabel("client"));
        window.resize(900, 600);
        // The handler answers true only after it has given a pane its content; any other code gets
        // false.
        panes->setNotifyHandler([this](int code, DockingPane* pane) {
            if (code != PaneActionShowWindow)
                return false;
            made.append(pane->id());
            pane->setContent(new QLabel(pane->title()));
            return true;
        });
        // Each pane is created next to the previous one; createPane returns nullptr on a duplicate
        // id, which the assert catches in debug builds.
        DockingPane* previous = nullptr;
        for (const auto& [id, title] : table) {
            previous = panes->createPane(id, title, QSize(200, 120), DockSide::Left, previous);
            Q_ASSERT(previous);
        }
        DockingPane* first = panes->findPane(20017);
        // mid(1) skips the head so it is not attached to itself; the other six end up tabbed with
        // it.
        for (const auto& entry : table.mid(1))
            panes->attachPane(panes->findPane(entry.first), first);
    }

    // Tab bars with one tab or none are skipped; the first bar holding two or more is taken as the
    // group's, and nullptr is returned when there is none.
    QTabBar* groupTabs() const
    {
        for (QTabBar* bar : window.findChildren<QTabBar*>()) {
            if (bar->count() > 1)
                return bar;
        }
        return nullptr;
    }
};

} // namespace

class TestDockingPanes : public QObject
{
    Q_OBJECT

private slots:
    void panesHaveIdsTitlesAndOneGroup();
    void contentIsMadeOnFirstShowOnly();
    void contentIsMadeWhenTheUserPicksATab();
    void showBringsThePaneToTheFront();
    void layoutIsRestored();
    void nothingStoredLeavesTheLayout();
    void twoWindowsKeepEachOthersPanes();
};

void TestDockingPanes::panesHaveIdsTitlesAndOneGroup()
{
    PaneFrame frame;
    QCOMPARE(frame.panes->panes().size(), 7);
    for (int i = 0; i < frame.table.size(); ++i) {
        QCOMPARE(frame.panes->panes().at(i)->id(), frame.table.at(i).first);
        QCOMPARE(frame.panes->panes().at(i)->title(), frame.table.at(i).second);
    }
    QCOMPARE(frame.panes->createPane(20000, "Again", QSize()), nullptr); // ids are unique
    // tabifiedDockWidgets leaves out the widget asked about, so seven tabbed panes give 6.
    QCOMPARE(frame.window.tabifiedDockWidgets(frame.panes->findPane(20017)->dockWidget()).size(), 6);
    QCOMPARE(frame.window.dockWidgetArea(frame.panes->findPane(20015)->dockWidget()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame.panes->findPane(1), nullptr);
    QVERIFY(frame.panes->isPaneClosed(1)); // unknown ids count as closed and are otherwise ignored
    // No check follows: the test passes if these calls with an unknown id return normally.
    frame.panes->showPane(1);
    frame.panes->closePane(1);
}

void TestDockingPanes::contentIsMadeOnFirstShowOnly()
{
    PaneFrame frame;
    // Every pane is closed before the first show, so no pane is in front when the window appears
    // and none asks for content.
    for (const auto& entry : frame.table)
        frame.panes->closePane(entry.first);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QVERIFY(frame.made.isEmpty());
    QCOMPARE(frame.panes->findPane(20000)->content(), nullptr);

    // The handler runs exactly once here, for 20000 alone.
    frame.panes->showPane(20000);
    QCOMPARE(frame.made, QList<int>{20000});
    QVERIFY(!frame.panes->isPaneClosed(20000));
    QWidget* content = frame.panes->findPane(20000)->content();
    QVERIFY(content);
    QVERIFY(content->isVisible());

    // Closing only hides: the content lives on and is not made again.
    frame.panes->closePane(20000);
    QVERIFY(frame.panes->isPaneClosed(20000));
    QVERIFY(!content->isVisible());
    frame.panes->showPane(20000);
    QCOMPARE(frame.made, QList<int>{20000});
    QCOMPARE(frame.panes->findPane(20000)->content(), content);

    // The pane's own close button closes it too.
    QSignalSpy closed(frame.panes, &DockingPaneManager::paneClosed);
    // Closing the dock widget directly bypasses closePane; the manager is still expected to mark
    // the pane closed and emit paneClosed with the id as its first argument.
    frame.panes->findPane(20000)->dockWidget()->close();
    QVERIFY(frame.panes->isPaneClosed(20000));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 20000);
}

void TestDockingPanes::contentIsMadeWhenTheUserPicksATab()
{
    PaneFrame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // Shown with the frame: only the pane in front asked for its content.
    QCOMPARE(frame.made.size(), 1);
    frame.panes->showPane(20017);
    QTabBar* tabs = frame.groupTabs();
    QVERIFY(tabs);
    const int notepad = [&] {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == "Notepad")
                return i;
        }
        return -1;
    }();
    QVERIFY(notepad >= 0);
    // A real click on the tab's centre stands in for the user; the tab text is the pane title
    // given in table.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(notepad).center());
    QVERIFY(frame.made.contains(20015));
    QVERIFY(frame.panes->isPaneSelected(20015));
    QVERIFY(!frame.panes->isPaneSelected(20017));
}

void TestDockingPanes::showBringsThePaneToTheFront()
{
    PaneFrame frame;
    // The window is never shown here; selection is still expected to follow showPane and to drop
    // when the selected pane closes.
    frame.panes->showPane(20012);
    QVERIFY(frame.panes->isPaneSelected(20012));
    frame.panes->showPane(20000);
    QVERIFY(frame.panes->isPaneSelected(20000));
    QVERIFY(!frame.panes->isPaneSelected(20012));
    frame.panes->closePane(20000);
    QVERIFY(!frame.panes->isPaneSelected(20000));
    frame.panes->setAutoHide(20012, true);
    QVERIFY(frame.panes->findPane(20012)->isAutoHidden());
}

void TestDockingPanes::layoutIsRestored()
{
    RegistryProfile registry;
    {
        PaneFrame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        frame.panes->closePane(20013);
        frame.panes->closePane(20014);
        frame.panes->showPane(20018);
        frame.panes->setAutoHide(20018, true);
        // A width of 260 is set so that the restored frame can be checked for exactly that value.
        frame.window.resizeDocks({frame.panes->findPane(20018)->dockWidget()}, {260}, Qt::Horizontal);
        // The frame is destroyed at the closing brace, so the load below starts from a frame that
        // never saw these changes.
        QVERIFY(frame.panes->saveState(registry.store, "Standard"));
    }
    QVERIFY(!registry.store.readBinary("DockingPaneLayouts", "Standard").isEmpty());

    PaneFrame frame;
    // Loading before show lets the restored layout decide which pane is in front on first show,
    // and so whose content is made.
    QVERIFY(frame.panes->loadState(registry.store, "Standard"));
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QVERIFY(frame.panes->isPaneClosed(20013));
    QVERIFY(frame.panes->isPaneClosed(20014));
    QVERIFY(!frame.panes->isPaneClosed(20017));
    QVERIFY(frame.panes->isPaneSelected(20018));
    QVERIFY(frame.panes->findPane(20018)->isAutoHidden());
    QVERIFY(!frame.panes->findPane(20017)->isAutoHidden());
    QCOMPARE(frame.panes->findPane(20018)->dockWidget()->width(), 260);
    // Only the pane in front needed its content; closed panes never got any.
    QVERIFY(frame.made.contains(20018));
    QVERIFY(!frame.made.contains(20013));
    QVERIFY(!frame.made.contains(20014));
}

void TestDockingPanes::nothingStoredLeavesTheLayout()
{
    RegistryProfile registry;
    PaneFrame frame;
    QVERIFY(!frame.panes->loadState(registry.store, "Standard"));
    // Forty 'x' bytes are not a layout: loadState must refuse them and leave the default layout,
    // with all panes open.
    registry.store.writeBinary("DockingPaneLayouts", "Standard", QByteArray(40, 'x'));
    QVERIFY(!frame.panes->loadState(registry.store, "Standard"));
    for (const auto& entry : frame.table)
        QVERIFY(!frame.panes->isPaneClosed(entry.first));
}

// Two windows of two copies of the program keep one pane layout: one closes a pane, the other
// closes another and later closes without touching the first one's. The next window has both
// panes closed.
void TestDockingPanes::twoWindowsKeepEachOthersPanes()
{
    RegistryProfile registry;
    {
        PaneFrame earlier;
        earlier.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&earlier.window));
        // The earlier frame stores the default layout so both frames below can load it.
        QVERIFY(earlier.panes->saveState(registry.store, "Standard"));
    }
    PaneFrame first;
    PaneFrame second;
    for (PaneFrame* frame : {&first, &second}) {
        QVERIFY(frame->panes->loadState(registry.store, "Standard"));
        frame->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame->window));
        // Both frames take the stored layout as their starting point; the saves below are expected
        // to merge rather than overwrite, as the checks on next show.
        frame->panes->takeLayoutAsStored();
    }
    first.panes->closePane(20013);
    QVERIFY(first.panes->saveState(registry.store, "Standard"));
    second.panes->closePane(20014);
    QVERIFY(second.panes->saveState(registry.store, "Standard"));
    // Trace: first stores 20013 closed, second adds 20014, then first saves again and must still
    // leave 20014 closed although it never closed that pane.
    QVERIFY(first.panes->saveState(registry.store, "Standard"));

    PaneFrame next;
    QVERIFY(next.panes->loadState(registry.store, "Standard"));
    next.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next.window));
    QVERIFY(next.panes->isPaneClosed(20013));
    QVERIFY(next.panes->isPaneClosed(20014));
    QVERIFY(!next.panes->isPaneClosed(20017));
}

ORV_TEST_MAIN(TestDockingPanes)
#include "tst_dockingpanes.moc"
