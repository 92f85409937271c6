// The main frame's creation: bars, panes, tab bar, status bar, failure and routing.

#include "MainFrameFixture.h"
#include "ShownMenu.h"

#include "TestEnvironment.h"

#include "frame/BarResources.h"
#include "frame/OptionsCopy.h"
#include "tabs/MisWorkspace.h"
#include "frame/PT_StatusBar.h"
#include "tabs/Tabs.h"
#include "downloads/DlgDM.h"
#include "settings/FrameSettings.h"
#include "view/ViewSettings.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/View.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace mainframe_test;
using orv::toolkit::BarPosition;

namespace {

// Empty document type, needed only so that the template below has a document to create.
class Doc : public CDocument
{
};

// View that handles command 41001 itself, used to check that the active view gets a command before
// the frame does.
class View : public CView
{
public:
    View()
    {
        MapCommand(41001, [] { ++viewRuns; });
    }
    // Counter shared by every View instance, reset before it is read in viewHandlesBeforeFrame.
    static inline int viewRuns = 0;
};

class Child : public CMDIChildWnd
{
};

// Every value under the program's registry key, to compare before and after.
QStringList registryDump(HKEY root, const QString& path)
{
    // Lists "path|name" for each value, then each subkey recursively. Only value names are kept,
    // not their data, so a comparison sees values added or removed but not values rewritten.
    QStringList out;
    HKEY key = nullptr;
    // A key that cannot be opened adds nothing, so a missing application key dumps as an empty
    // list.
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        QString name;
        // 16383 and 255 are the registry's limits on value and key name length, reset before each
        // call.
        DWORD size = 16383;
        // Enumeration stops at the first failed call, which includes running past the last index.
        if (RegEnumValue(key, i, &name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out << path + QLatin1Char('|') + name;
    }
    QStringList subKeys;
    for (DWORD i = 0;; ++i) {
        QString name;
        DWORD size = 255;
        if (RegEnumKeyEx(key, i, &name, &size) != ERROR_SUCCESS)
            break;
        subKeys << name;
    }
    // Subkey names are collected first and the key is closed before recursing, so only one handle
    // is open per level.
    RegCloseKey(key);
    for (const QString& sub : subKeys)
        out << registryDump(root, path + QLatin1Char('\\') + sub);
    return out;
}

// What each control of each toolbar resource shows as its tooltip: the string table's text
// under its command id. Spacers and the Video View search box have no text; the two address
// boxes keep their own single blank and give tooltips by the area under the mouse.
struct ToolbarTip
{
    // Toolbar resource number the control belongs to.
    int bar;
    // Command id of the control, which is also the string-table id its tooltip comes from.
    int id;
    // Expected tooltip. A blank or single-space entry means the table must have no text for this
    // id.
    const char* tooltip;
};

const QList<ToolbarTip>& toolbarTips()
{
    // Built once on first call and shared by the data slot and the coverage check.
    static const QList<ToolbarTip> tips = {
        {2, 148, "Rewind"},
        {2, 149, "Fast Forward"},
        {2, 34019, "New Tab (Ctrl+T)"},
        {2, 57041, "Recently Closed Tabs"},
        {2, 32840, "Refresh All"},
        {2, 32773, "Favorites"},
        {2, 34018, "Favorites (Ctrl+I)"},
        {2, 32786, "History (Ctrl+H)"},
        {2, 32794, "Search"},
        {2, 49058, "RSS (Ctrl+J)"},
        {2, 32795, "Source"},
        {2, 32797, "Folders"},
        {2, 32798, "Notepad"},
        {2, 57040, "Download Manager (Alt+L)"},
        {2, 32803, "Options"},
        {126, 4010, "Themes"},
        {126, 700, "Skins"},
        {126, 701, "Transparency"},
        {185, 139, "Back"},
        {185, 140, "Forward"},
        {185, 141, "Stop"},
        {185, 142, "Refresh"},
        {185, 57545, "Video View (F7)"},
        {185, 57546, "Browser View (F7)"},
        {185, 57901, "Remove Noise (F8)"},
        {185, 32772, "Home"},
        {185, 32776, " "},
        {185, 57048, ""},
        {185, 32811, "Search Engines"},
        {185, 32775, "Enter Internet search here"},
        {185, 57584, "Video Sites (F9)"},
        {185, 57578, ""},
        {185, 57579, " "},
        {186, 601, "Add Favorite"},
        {186, 602, "Organize Favorites"},
        {186, 726, "Expand/Collapse"},
        {186, 600, "Search Favorites"},
        {187, 1005, "Add Feed"},
        {187, 1006, "Expand/Collapse"},
        {187, 1004, "Search Feeds"},
        {187, 1008, "Update"},
        {187, 1007, "Update All"},
        {190, 49146, "Close"},
        {190, 56004, ""},
        {190, 49138, "Find"},
        {190, 49139, "Next"},
        {190, 49140, "Previous"},
        {190, 49141, "Highlight all"},
        {190, 49142, "Match case"},
        {190, 49143, "Whole word"},
        {190, 49144, "Instant search"},
        {190, 49145, "Clear selection"},
        {190, 56005, ""},
        {190, 56003, "Phrase not found."},
        {191, 45283, "Tab Browser"},
        {191, 57041, "Recently Closed Tabs"},
    };
    return tips;
}

// The toolbar of the frame made from resource `id`; the pane toolbars, which no pane loads yet,
// are loaded into a bar of the frame's own for the look-up.
orv::toolkit::CommandBar* toolbarOf(CMainFrame& frame, int id)
{
    orv::toolkit::CommandBars* bars = frame.GetCommandBars();
    // A bar the frame made at creation is returned as it is.
    if (orv::toolkit::CommandBar* bar = bars->findBarById(id))
        return bar;
    // A pane toolbar gets a new bar added to the frame on each call. The null result on a failed
    // load lets the caller's QVERIFY report a missing resource.
    orv::toolkit::CommandBar* bar = bars->addToolBar(QStringLiteral("Toolbar %1").arg(id), id);
    return CBarResources::LoadToolBar(bar, UINT(id)) ? bar : nullptr;
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Creates the shared application once, before any frame is made.
        app();
    }

    void init()
    {
        // Frames read and write the global settings, so each test starts from defaults.
        g_Settings = FrameSettings();
    }

    void barsInOrderWithNamesAndAreas()
    {
        CMainFrame frame;
        // Every test builds its frame from the same main-frame resource.
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        QCOMPARE(frame.GetWindowClassName(), QStringLiteral("OrvellaMainWindow"));
        QVERIFY(frame.GetStyle() & FWS_ADDTOTITLE);
        QVERIFY(frame.GetStyle() & FWS_PREFIXTITLE);

        orv::toolkit::CommandBars* bars = frame.GetCommandBars();
        QVERIFY(bars);
        const QStringList titles = {QStringLiteral("Menu Bar"), QStringLiteral("Standard"), QStringLiteral("Appearance"),
                                    QStringLiteral("Navigate"), QStringLiteral("Favorites"),
                                    QStringLiteral("Advanced Find"), QStringLiteral("Tab Bar")};
        // Bars in creation order, each with its title, side and resource id. Advanced Find is the
        // only one docked at the bottom.
        const QList<BarPosition> positions = {BarPosition::Top, BarPosition::Top, BarPosition::Top, BarPosition::Top,
                                              BarPosition::Top, BarPosition::Bottom, BarPosition::Top};
        const QList<int> barIds = {0, 2, 126, 185, 189, 190, 191};
        QCOMPARE(bars->count(), titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(bars->bar(i)->title(), titles.at(i));
            QCOMPARE(bars->bar(i)->position(), positions.at(i));
            QCOMPARE(bars->bar(i)->barId(), barIds.at(i));
        }
        QCOMPARE(bars->bar(0)->kind(), orv::toolkit::BarKind::MenuBar);
        QCOMPARE(frame.menuBar(), bars->bar(0)->menuBar());

        // Settings of the bar table.
        QCOMPARE(bars->bar(2)->flags(), 31);
        QVERIFY(bars->bar(3)->flags() & 64);
        QCOMPARE(bars->bar(3)->buttonSize(), QSize(24, 24));
        QCOMPARE(bars->bar(4)->flags(), 97);
        QCOMPARE(bars->bar(5)->buttonSize(), QSize(16, 16));
        QCOMPARE(bars->bar(6)->flags(), 0x101003);
        QCOMPARE(bars->bar(6)->buttonSize(), QSize(24, 24));
        QVERIFY(bars->bar(0)->flags() & 0x1700);
        // The global tab-bar pointer must be the seventh bar, the one the frame made.
        QCOMPARE(g_pTabBar, bars->bar(6));

        // The menu bar's top-level menus come from menu resource 2.
        QStringList menus;
        for (const orv::toolkit::Control* control : bars->bar(0)->controls())
            menus << control->caption();
        // Captions keep their '&' mnemonic markers, in the menu resource's order; index 4 is
        // Tools, which later tests use.
        QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                     QStringLiteral("F&avorites"), QStringLiteral("&Tools"), QStringLiteral("&Window"),
                                     QStringLiteral("&Help")}));
        QCOMPARE(bars->hiddenCommands(), (QList<int>{57607, 57609, 57606, 132, 147, 145, 166, 32802, 159}));
        // A successfully created frame is in startup state with the show timer pending. A failed
        // creation must leave neither.
        QVERIFY(frame.m_bStartup);
        QVERIFY(frame.IsCreated());
        QVERIFY(frame.HasTimer(TIMER_SHOW_FRAME));
    }

    void navigateBarAfterCreation()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::CommandBar* navigate = frame.m_pNavigateBar;
        // Stop is at index 2 and Refresh at index 3, as the swap below shows.
        QCOMPARE(navigate->controlCount(), 15);
        // Browser View, Remove Noise, Video Sites and the two Video View boxes hidden; Refresh
        // shown, Stop hidden.
        const QList<bool> visible = {true, true, false, true, true, false, false, true,
                                     true, true, true, true, false, false, false};
        for (int i = 0; i < visible.size(); ++i)
            QVERIFY2(navigate->controlAt(i)->isVisible() == visible.at(i), qPrintable(QString::number(i)));
        // TRUE swaps the pair, showing Stop and hiding Refresh.
        frame.ShowStopOrRefresh(TRUE);
        QVERIFY(navigate->controlAt(2)->isVisible());
        QVERIFY(!navigate->controlAt(3)->isVisible());
    }

    void tabBarControlsInOrder()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::CommandBar* tabBar = frame.m_pTabBar;
        // Id 0 at index 3 is the workspace control, which holds the same workspace as the tab
        // client.
        QCOMPARE(controlIds(tabBar), (QList<int>{45277, 45284, 45285, 0, 45279, 45283, 57041, 45278}));
        QCOMPARE(tabBar->controlAt(3), frame.GetWorkspaceControl());
        QVERIFY(frame.GetWorkspaceControl()->flags() & 0x20);
        QCOMPARE(frame.GetWorkspaceControl()->GetWorkspace(), frame.GetTabClient()->GetWorkspace());
        QCOMPARE(tabBar->controlAt(0)->tooltip(), QStringLiteral("Explorer Bar"));
        QCOMPARE(tabBar->controlAt(1)->tooltip(), QStringLiteral("Arrange All Windows (Ctrl+Alt+W)"));
        // The third control is disabled straight after creation.
        QVERIFY(!tabBar->controlAt(2)->isEnabled());
        QCOMPARE(tabBar->controlAt(4)->tooltip(), QStringLiteral("Left Click: New Tab\nRight Click: New Tab from Clipboard"));
        QCOMPARE(tabBar->controlAt(7)->tooltip(), QStringLiteral("Left Click: Close Tab\nRight Click: Close All"));
        for (int i : {0, 1, 2, 4})
            QVERIFY(tabBar->controlAt(i)->flags() & 4);
        QVERIFY(tabBar->controlAt(7)->flags() & 8);
        QCOMPARE(frame.GetTabClient()->GetFlags(), 35);
        // A new frame has no tabs.
        QCOMPARE(frame.GetTabCount(), 0);
    }

    // Every toolbar button's tooltip is the string table's text under its command id, never
    // the caption of the toolbar file.
    void toolbarTooltipsFromTheStringTable_data()
    {
        // One row per table entry, named by bar and id, so a failing row names the control.
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tooltip");
        for (const ToolbarTip& tip : toolbarTips())
            QTest::addRow("toolbar %d: %d", tip.bar, tip.id) << tip.bar << tip.id << QString::fromUtf8(tip.tooltip);
    }

    void toolbarTooltipsFromTheStringTable()
    {
        QFETCH(int, bar);
        QFETCH(int, id);
        QFETCH(QString, tooltip);
        // The string table is checked first. A blank expectation requires the id to be absent from
        // the table, because any text stored there would become the tooltip.
        if (tooltip.trimmed().isEmpty())
            QVERIFY2(!CStringTable::instance().contains(UINT(id)), "a text in the table would be the tooltip");
        else
            QCOMPARE(ResString(UINT(id)), tooltip);

        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // For a pane toolbar this adds a fresh bar to the frame, which is discarded with it at the
        // end of the row.
        orv::toolkit::CommandBar* toolbar = toolbarOf(frame, bar);
        QVERIFY(toolbar);
        const orv::toolkit::Control* control = toolbar->findControl(id);
        QVERIFY(control);
        QCOMPARE(control->tooltip(), tooltip);
        // What the bar shows for it: its tool button or its box.
        QVERIFY(control->widget());
        // The tooltip must also reach the widget the bar actually shows, not only the control's
        // own record.
        QCOMPARE(control->widget()->toolTip(), tooltip);
    }

    // The table above holds every control of every toolbar resource.
    void tooltipTableCoversEveryToolbar()
    {
        // Pairs of bar and id, so an id used on two bars (57041 on bars 2 and 191) counts once for
        // each bar.
        QSet<QPair<int, int>> listed;
        for (const ToolbarTip& tip : toolbarTips())
            listed.insert({tip.bar, tip.id});
        QSet<QPair<int, int>> shipped;
        const QDir folder(orvtest::TestEnvironment::sourceDir() + QStringLiteral("/resources/toolbars"));
        const QStringList files = folder.entryList({QStringLiteral("toolbar_*.json")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            // The bar number sits between '_' and '.' in the file name: "toolbar_185.json" gives
            // 185.
            const int bar = name.section(u'_', 1).section(u'.', 0, 0).toInt();
            for (const QJsonValue& button : CBarResources::ToolBar(UINT(bar)).value(u"buttons").toArray()) {
                // Separators carry no command and are left out.
                if (!button.toObject().value(u"separator").toBool())
                    shipped.insert({bar, button.toObject().value(u"id").toInt()});
            }
        }
        // Set equality fails both ways: for a control missing from the table and for a table entry
        // no resource ships.
        QCOMPARE(listed, shipped);
    }

    void sevenPanesWithTitles()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::DockingPaneManager* panes = frame.GetDockingPaneManager();
        // Each pane's id, title and the command whose icon it shows, all in creation order.
        const QList<int> ids = {20017, 20000, 20012, 20018, 20013, 20014, 20015};
        const QStringList titles = {QStringLiteral("Favorites"), QStringLiteral("History"), QStringLiteral("Search"),
                                    QStringLiteral("RSS"),       QStringLiteral("Source"),  QStringLiteral("Folders"),
                                    QStringLiteral("Notepad")};
        const QList<int> toggles = {34018, 32786, 32794, 49058, 32795, 32797, 32798};
        QCOMPARE(panes->panes().size(), 7);
        for (int i = 0; i < ids.size(); ++i) {
            orv::toolkit::DockingPane* pane = panes->panes().at(i);
            QCOMPARE(pane->id(), ids.at(i));
            QCOMPARE(pane->title(), titles.at(i));
            QCOMPARE(pane->iconId(), toggles.at(i));
            // Closed after creation, content not made yet.
            QVERIFY(pane->isClosed());
            QVERIFY(!pane->content());
            QCOMPARE(frame.dockWidgetArea(pane->dockWidget()), Qt::LeftDockWidgetArea);
        }
        // Content is made on first show and kept.
        panes->showPane(20018);
        QWidget* feeds = panes->findPane(20018)->content();
        QVERIFY(feeds);
        QCOMPARE(feeds->objectName(), QStringLiteral("RSS"));
        // Closing and showing again must reuse the same content widget, not make a new one.
        panes->closePane(20018);
        panes->showPane(20018);
        QCOMPARE(panes->findPane(20018)->content(), feeds);
    }

    void statusBarPanesByIndex()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        CPT_StatusBar* bar = frame.GetStatusBar();
        QCOMPARE(frame.statusBar(), bar);
        // Twelve panes, looked up by index in this order.
        const QList<int> ids = {101, 56001, 57516, 54111, 54112, 54113, 54114, 54115, 54116, 145, 54117, 54118};
        QCOMPARE(bar->paneCount(), ids.size());
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(bar->paneAt(i)->id(), ids.at(i));
        QVERIFY(bar->paneAt(0)->isStretched());
        // The first pane stretches to fill the bar; the others have fixed widths such as 95, 126
        // and 16.
        QCOMPARE(bar->paneAt(1)->width(), 95);
        // Tooltips from the string table: the pane's own text id, the command id for full screen.
        const QList<QPair<int, UINT>> tips = {{2, 154u}, {3, 57092u}, {4, 57110u}, {5, 57101u},
                                              {7, 57112u}, {8, 57114u}, {9, 145u}, {10, 57115u}};
        for (const auto& [index, textId] : tips) {
            // The text must exist, so that a missing string cannot pass by comparing empty with
            // empty.
            QVERIFY(!ResString(textId).isEmpty());
            QCOMPARE(bar->paneAt(index)->tooltip(), ResString(textId));
        }
        QCOMPARE(bar->paneAt(2)->tooltip(), QStringLiteral("Toggle sound (F12)"));
        QCOMPARE(bar->paneAt(9)->tooltip(), QStringLiteral("Toggle Full Screen (F11)"));
        QCOMPARE(bar->paneAt(8)->text(), QStringLiteral("Internet"));
        QCOMPARE(bar->paneAt(8)->width(), 126);
        QCOMPARE(bar->paneAt(10)->text(), QStringLiteral("100%"));
        QCOMPARE(bar->paneAt(11)->width(), 16);
    }

    // A click on a status pane with a menu opens it below the pane with every entry readable.
    void statusPaneMenusShowTheirEntries_data()
    {
        // Column entries holds the visible non-separator entries in order. Checked and greyed are
        // the subsets of entries that are checked or disabled.
        QTest::addColumn<int>("paneId");
        QTest::addColumn<int>("safetyFilter");
        QTest::addColumn<int>("filterAll");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("greyed");
        QTest::newRow("Safety Filter off")
            << 54115 << 0 << 1
            << QStringList{"Check This Website", "Turn On Safety Filter...", "Report Unsafe Website", "Safety Filter Settings"}
            << QStringList{} << QStringList{};
        // With the filter on, the entry's label turns to "Turn Off" and it is shown checked.
        QTest::newRow("Safety Filter on")
            << 54115 << 1 << 1
            << QStringList{"Check This Website", "Turn Off Safety Filter...", "Report Unsafe Website", "Safety Filter Settings"}
            << QStringList{"Turn Off Safety Filter..."} << QStringList{};
        QTest::newRow("pop-ups blocked") << 54111 << 0 << 1
                                         << QStringList{"Turn Off Pop-up Blocker", "Pop-up Blocker Settings"}
                                         << QStringList{"Turn Off Pop-up Blocker"} << QStringList{};
        // With FilterAll at 0, the entry reads "Turn On" and the settings entry is greyed.
        QTest::newRow("pop-ups allowed") << 54111 << 0 << 0
                                         << QStringList{"Turn On Pop-up Blocker", "Pop-up Blocker Settings"}
                                         << QStringList{} << QStringList{"Pop-up Blocker Settings"};
        // Under the zoom menu, the checked level matches the pane's "100%" text.
        QTest::newRow("zoom") << 54118 << 0 << 1
                              << QStringList{"Zoom In\tCtrl +", "Zoom Out\t Ctrl -", "400%", "200%", "150%", "125%",
                                             "100%", "75%", "50%", "25%", "Custom..."}
                              << QStringList{"100%"} << QStringList{};
    }

    void statusPaneMenusShowTheirEntries()
    {
        QFETCH(int, paneId);
        QFETCH(int, safetyFilter);
        QFETCH(int, filterAll);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, greyed);
        g_Settings.m_bEnableSafetyFilter = safetyFilter;
        // init resets only g_Settings, so the view settings are saved here and put back by hand.
        const ViewSettings viewBefore = g_ViewSettings;
        g_ViewSettings.FilterAll = filterAll;
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Shown and exposed, so that the pane has on-screen geometry for the click and for the
        // menu position.
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget* pane = frame.GetStatusBar()->findPane(paneId)->widget();
        QVERIFY(pane && pane->isVisible());

        QStringList seenEntries, seenChecked, seenGreyed;
        QRect menuAt;
        // The click runs first, then the caught menu is handed to the second lambda; seen records
        // whether a menu was caught.
        const bool seen = shownmenu::onShownMenu([&] {
            QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(pane->width() / 2, pane->height() / 2));
        }, [&](QMenu* menu) {
            menuAt = menu->geometry();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                seenEntries << action->text();
                if (action->isChecked())
                    seenChecked << action->text();
                if (!action->isEnabled())
                    seenGreyed << action->text();
            }
            // Closed inside the callback, so that no menu stays open for the next row.
            menu->close();
        });
        // Restored before any check can end the slot early, so a failed row does not leak
        // FilterAll into later tests.
        g_ViewSettings = viewBefore;
        QVERIFY(seen);
        QCOMPARE(seenEntries, entries);
        QCOMPARE(seenChecked, checked);
        QCOMPARE(seenGreyed, greyed);
        // At the pane's left edge, unless the screen ends before the menu does.
        const int screenRight = pane->screen()->availableGeometry().right();
        // The menu's left edge is the smaller of the pane's left edge and the furthest left that
        // still fits on screen. For example, a pane at 1800 with a 200-wide menu and a screen edge
        // at 1919 gives 1720.
        QCOMPARE(menuAt.x(), qMin(pane->mapToGlobal(QPoint(0, 0)).x(), screenRight + 1 - menuAt.width()));
    }

    void failingBarEndsCreation_data()
    {
        // failBar names a bar whose creation fails; failResource names a toolbar resource whose
        // load fails. Each row breaks exactly one step.
        QTest::addColumn<QString>("failBar");
        QTest::addColumn<uint>("failResource");
        QTest::newRow("Standard made") << QStringLiteral("Standard") << 0u;
        QTest::newRow("Standard loaded") << QString() << 2u;
        QTest::newRow("Appearance") << QString() << 126u;
        QTest::newRow("Navigate") << QString() << 185u;
        QTest::newRow("Favorites") << QStringLiteral("Favorites") << 0u;
        QTest::newRow("Advanced Find") << QString() << 190u;
        QTest::newRow("Tab Bar made") << QStringLiteral("Tab Bar") << 0u;
        QTest::newRow("Tab Bar loaded") << QString() << 191u;
    }

    void failingBarEndsCreation()
    {
        QFETCH(QString, failBar);
        QFETCH(uint, failResource);
        const QString appKey = app().GetAppProfile().GetAppKeyPath();
        // A snapshot of value and key names under the application key, compared after both failed
        // frames are gone.
        const QStringList before = registryDump(HKEY_CURRENT_USER, appKey);
        {
            TestFrame frame;
            frame.failBar = failBar;
            frame.failResource = failResource;
            CREATESTRUCT cs;
            // OnCreate is called directly, so the -1 comes from the bar step and not from window
            // setup.
            QCOMPARE(frame.OnCreate(&cs), -1);
            QVERIFY(!frame.IsCreated());
            QVERIFY(!frame.HasTimer(TIMER_SHOW_FRAME));
        }
        {
            TestFrame frame;
            frame.failBar = failBar;
            frame.failResource = failResource;
            QVERIFY(!frame.LoadFrame(IDR_MAINFRAME));
            // Ending the window saves nothing for a frame that was never made.
            frame.DestroyWindow();
        }
        // Neither failed creation may add or remove any value under the application key.
        QCOMPARE(registryDump(HKEY_CURRENT_USER, appKey), before);
    }

    void destroyedFrameSavesPaneLayout()
    {
        const QString appKey = app().GetAppProfile().GetAppKeyPath();
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // The window is destroyed before the object is deleted, so the layout is written while the
        // frame is still intact.
        frame->DestroyWindow();
        delete frame;
        bool found = false;
        // Matched case-insensitively anywhere in the dumped path or name, so both a key and a
        // value of that name count.
        for (const QString& value : registryDump(HKEY_CURRENT_USER, appKey))
            found = found || value.contains(QStringLiteral("DockingPaneLayouts"), Qt::CaseInsensitive);
        QVERIFY(found);
    }

    void downloadManagerWindow()
    {
        g_Settings.DownloadsFolder.clear();
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // An empty downloads folder is filled in when the frame is created.
        QVERIFY(!g_Settings.DownloadsFolder.isEmpty());
        QVERIFY(frame.m_pDlgDM);
        // No parent widget, so the Download Manager is a top-level window of its own, hidden at
        // first.
        QVERIFY(!frame.m_pDlgDM->parentWidget());
        QVERIFY(!frame.m_pDlgDM->isVisible());
        QCOMPARE(frame.m_pDlgDM->windowTitle(), QStringLiteral("Download Manager"));

        g_Settings.DownloadsFolder = QStringLiteral("/downloads/here");
        CMainFrame second;
        QVERIFY(second.LoadFrame(IDR_MAINFRAME));
        // A folder that is already set is kept as it is.
        QCOMPARE(g_Settings.DownloadsFolder, QStringLiteral("/downloads/here"));
    }

    void cloakingAtCreation()
    {
        // Disabled on start: the frame stays opaque and the switch is cleared for the close.
        g_Settings.CloakingDeviceEnable = 1;
        g_Settings.CloakingDeviceDisableOnStart = 1;
        {
            CMessageBoxResponder responder;
            CMainFrame frame;
            QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
            // The switch is cleared in the settings, so it is stored off when the program closes.
            QCOMPARE(g_Settings.CloakingDeviceEnable, 0);
            QCOMPARE(frame.windowOpacity(), 1.0);
            QCOMPARE(responder.count(), 0);
        }
        // Enabled with the prompt: the message, then the transparency.
        g_Settings.CloakingDeviceEnable = 1;
        g_Settings.CloakingDeviceDisableOnStart = 0;
        g_Settings.CloakingDevicePrompt = 1;
        g_Settings.CloakingTransparencyValue = 50;
        {
            CMessageBoxResponder responder;
            CMainFrame frame;
            QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
            QCOMPARE(responder.count(), 1);
            QCOMPARE(responder.last().text, QStringLiteral("The Cloaking Device is enabled."));
            QCOMPARE(responder.last().type & MB_TYPEMASK, MB_OK);
            QCOMPARE(g_Settings.CloakingDeviceEnable, 1);
            // 50 percent gives alpha 128, the same value the transparency rule yields, so the
            // opacity is 128/255, about 0.502.
            QVERIFY(qAbs(frame.windowOpacity() - 128.0 / 255.0) < 0.01);
        }
    }

    void skinOrThemeAtCreation()
    {
        // A stored skin is applied over theme 3; skin files cannot be drawn here, so that look
        // stays and the skin stays the chosen one.
        g_Settings.ThemesSkin = 1;
        g_Settings.ThemesLastSkinPath = QStringLiteral("/skins/blue.cjstyles");
        g_Settings.Theme = 4;
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        QVERIFY(frame.m_strSkinPath.isEmpty());
        QCOMPARE(g_Settings.ThemesSkin, 1);
        // Theme 3 replaces the stored 4, both in the frame and in the settings.
        QCOMPARE(frame.m_nTheme, 3);
        QCOMPARE(g_Settings.Theme, 3);
        QCOMPARE(g_Settings.ThemesLastSkinPath, QStringLiteral("/skins/blue.cjstyles"));

        // Without a skin, the stored theme and ribbon style are used unchanged.
        g_Settings.ThemesSkin = 0;
        g_Settings.Theme = 5;
        g_Settings.RibbonStyle = 57511;
        CMainFrame themed;
        QVERIFY(themed.LoadFrame(IDR_MAINFRAME));
        QVERIFY(themed.m_strSkinPath.isEmpty());
        QCOMPARE(themed.m_nTheme, 5);
        QCOMPARE(g_Settings.RibbonStyle, 57511);
    }

    void systemMenuItem()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        QMenu* menu = frame.GetSystemMenu();
        QVERIFY(menu);
        // The frame adds exactly two entries to the system menu: the transparency toggle with
        // command 17, then a separator.
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Toggle Transparen&cy"));
        QCOMPARE(GetCommandId(menu->actions().at(0)), 17u);
        QVERIFY(menu->actions().at(1)->isSeparator());
    }

    void commandsReachTheFrame()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // The frame's Options command shows the Options dialog; count its runs.
        int frameRuns = 0;
        // The dialog never shows. Each run is counted and answers IDCANCEL, so nothing is copied
        // back to the settings.
        SetOptionsDialogRunner([&](COptionsValues&, int) {
            ++frameRuns;
            return int(IDCANCEL);
        });
        // Options on the Standard bar, clicked.
        orv::toolkit::Control* options = frame.m_pStandardBar->findControl(32803);
        QVERIFY(options);
        options->action()->trigger();
        QCOMPARE(frameRuns, 1);
        // The same command from the menu bar's Tools menu.
        orv::toolkit::Control* tools = frame.m_pMenuBar->controlAt(4);
        QVERIFY(tools->popupBar()->findControl(32803));
        tools->popupBar()->findControl(32803)->action()->trigger();
        QCOMPARE(frameRuns, 2);
        // The runner captures frameRuns by reference, so it is cleared before the slot returns.
        SetOptionsDialogRunner({});
    }

    void viewHandlesBeforeFrame()
    {
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // With the frame as main window, the template's new document opens as a tab in it.
        app().m_pMainWnd = frame;
        CMultiDocTemplate* docTemplate = CMultiDocTemplate::Make<Doc, Child, View>(IDR_MAINFRAME);
        app().AddDocTemplate(docTemplate);
        CDocument* doc = docTemplate->OpenDocumentFile(QString());
        QVERIFY(doc);
        QCOMPARE(frame->GetTabCount(), 1);
        QVERIFY(frame->GetActiveTabView());

        int frameRuns = 0;
        frame->MapCommand(41001, [&] { ++frameRuns; });
        frame->MapCommand(41002, [&] { ++frameRuns; });
        View::viewRuns = 0;
        // 41001 is mapped on both view and frame. Only the view's handler runs, so the view is
        // asked first and the frame never sees the command.
        frame->SendMessage(WM_COMMAND, 41001, 0);
        QCOMPARE(View::viewRuns, 1);
        QCOMPARE(frameRuns, 0);
        // 41002 is mapped on the frame only, so it falls through to the frame.
        frame->SendMessage(WM_COMMAND, 41002, 0);
        QCOMPARE(frameRuns, 1);

        frame->DestroyWindow();
        // The main-window pointer is cleared before the delete so the application does not keep
        // pointing at a freed frame.
        app().m_pMainWnd = nullptr;
        delete frame;
    }

    void commandUpdateOfFrameCommand()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        frame.show();
        bool enable = false;
        int runs = 0;
        frame.MapCommand(32803, [&] { ++runs; });
        // The update handler drives both enabled state and check mark from the local flag, which
        // the test flips between passes.
        frame.MapUpdateCommandUI(32803, [&](CCmdUI* ui) {
            ui->Enable(enable);
            ui->SetCheck(enable ? 1 : 0);
        });
        orv::toolkit::Control* options = frame.m_pStandardBar->findControl(32803);
        // The idle update pushes the handler's state onto the Standard bar's action.
        frame.OnIdleUpdateCmdUI();
        QVERIFY(!options->action()->isEnabled());
        enable = true;
        frame.OnIdleUpdateCmdUI();
        QVERIFY(options->action()->isEnabled());

        // The Tools menu brings the same command up to date before it shows.
        enable = false;
        QMenu* tools = frame.m_pMenuBar->controlAt(4)->popupBar()->menu();
        // Emitting aboutToShow runs the same update for the Tools menu entry before the menu would
        // appear.
        emit tools->aboutToShow();
        QAction* entry = frame.m_pMenuBar->controlAt(4)->popupBar()->findControl(32803)->action();
        QVERIFY(!entry->isEnabled());
        // A disabled command does not run from a posted WM_COMMAND either.
        frame.SendMessage(WM_COMMAND, 32803, 0);
        // The handler is mapped, yet it does not run because the update has disabled the command.
        QCOMPARE(runs, 0);
    }
};

ORV_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
