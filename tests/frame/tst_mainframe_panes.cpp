// The side panes: the stored pane state applied at creation and saved back, the panes button,
// the pane commands, and the tab bar's buttons and mouse on tabs.

#include "MainFrameFixture.h"
#include "frame/Themes.h"
#include "TestEnvironment.h"

#include "settings/FrameSettings.h"
#include "tabs/ChildFrame.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowMessages.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "tabs/Tabs.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

using namespace mainframe_test;

namespace {

// Empty document, view and child window types, used only as the types of the template that opens
// the frame's tabs.
class Doc : public CDocument
{
};
class View : public CView
{
};
class Child : public CMDIChildWnd
{
};

// Set once in initTestCase and kept for every case; makeFrame opens each tab through it.
CMultiDocTemplate* g_template = nullptr;

const CAppProfile& profile()
{
    return app().GetAppProfile();
}

// The order matters: openPanes returns ids in this order, so the expected lists are written in it,
// and index i is the bit 1 << i of ExplorerBars when the state is saved.
const QList<int> kAllPanes{20000, 20013, 20014, 20015, 20012, 20017, 20018};

// Walks kAllPanes rather than the manager, so the result follows kAllPanes' order whatever order
// the panes opened in.
QList<int> openPanes(orv::toolkit::DockingPaneManager* manager)
{
    QList<int> open;
    for (int id : kAllPanes) {
        if (!manager->isPaneClosed(id))
            open << id;
    }
    return open;
}

// Answers -1 for a value the profile does not hold, so a case can tell a value never written from
// a written 0.
int stored(const char* name)
{
    return int(profile().GetProfileInt(QStringLiteral("MainFrame"), QString::fromLatin1(name), -1));
}

void store(const char* name, int value)
{
    profile().WriteProfileInt(QStringLiteral("MainFrame"), QString::fromLatin1(name), value);
}

} // namespace

class TestMainFramePanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        app();
        g_template = CMultiDocTemplate::Make<Doc, Child, View>(IDR_MAINFRAME);
        app().AddDocTemplate(g_template);
    }

    // Each case starts from default settings, the tabbed workspace and no application key in the
    // registry, so every stored value reads -1 until the frame or the case writes it.
    void init()
    {
        g_Settings = FrameSettings();
        g_bTabbedWorkspace = TRUE;
        RegDeleteTree(HKEY_CURRENT_USER, profile().GetAppKeyPath());
    }

    // destroyFrame leaves the QPointer null, which the check confirms; the application then stops
    // pointing at the destroyed frame before the next case builds its own.
    void cleanup()
    {
        destroyFrame(m_frame);
        QVERIFY(!m_frame);
        app().m_pMainWnd = nullptr;
    }

    void storedStateIsApplied_data()
    {
        QTest::addColumn<int>("bSelected");
        QTest::addColumn<int>("iSelected");
        QTest::addColumn<int>("explorerBars");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QList<int>>("open");
        QTest::addColumn<int>("front");

        // A bSelected of -1 makes the case store nothing, as on a first run: with ExplorerBars
        // 4095 no pane opens and none is in front.
        QTest::newRow("first run") << -1 << -1 << 4095 << -1 << QList<int>{} << 0;
        QTest::newRow("nothing selected") << 0 << 20017 << 33 << 0 << QList<int>{} << 0;
        QTest::newRow("Favorites and History, Favorites in front")
            << 1 << 20017 << 33 << 0 << QList<int>{20000, 20017} << 20017;
        QTest::newRow("History and RSS, History in front, auto-hidden")
            << 1 << 20000 << 65 << 1 << QList<int>{20000, 20018} << 20000;
        QTest::newRow("bars 0 shows all") << 1 << 20015 << 0 << 0 << kAllPanes << 20015;
        QTest::newRow("selected 0 shows all") << 1 << 0 << 2 << 0 << kAllPanes << 0;
        QTest::newRow("negative selection shows none") << 1 << -5 << 127 << 0 << QList<int>{} << 0;
    }

    void storedStateIsApplied()
    {
        QFETCH(int, bSelected);
        QFETCH(int, iSelected);
        QFETCH(int, explorerBars);
        QFETCH(int, hidden);
        QFETCH(QList<int>, open);
        QFETCH(int, front);
        // Only rows with a stored selection write the pane state; the first-run row leaves the
        // profile empty.
        if (bSelected >= 0) {
            store("bSelectedPane", bSelected);
            store("iSelectedPane", iSelected);
            store("bIsPaneHidden", hidden);
            store("iTheme", 2);
        }
        // The frame settings' theme, kept while the program runs, decides over the pane
        // state's copy written at the close.
        g_Settings.Theme = 4;
        g_Settings.ExplorerBars = explorerBars;
        makeFrame(0);
        m_frame->show();
        orv::toolkit::DockingPaneManager* manager = m_frame->GetDockingPaneManager();
        QCOMPARE(openPanes(manager), open);
        QCOMPARE(m_frame->m_bPanesShown, BOOL(!open.isEmpty()));
        // A front of 0 means the row expects no particular pane selected, so selection and
        // auto-hide are not checked.
        if (front > 0) {
            QVERIFY(manager->isPaneSelected(front));
            QCOMPARE(manager->findPane(front)->isAutoHidden(), hidden == 1);
        }
        // The stored iTheme of 2 did not overwrite the running setting of 4, and the window's
        // palette follows theme 4.
        QCOMPARE(g_Settings.Theme, 4);
        QCOMPARE(m_frame->palette().color(QPalette::Window),
                 LookOfTheme(4, g_Settings.RibbonStyle).palette.color(QPalette::Window));

        // Saved again, the state reads back the same.
        m_frame->SavePaneState();
        // Checked only where a pane was in front, since the other rows state no selection to read
        // back.
        if (front > 0) {
            QCOMPARE(stored("iSelectedPane"), front);
            QCOMPARE(stored("bSelectedPane"), 1);
            QCOMPARE(stored("bIsPaneHidden"), hidden);
        }
        if (!open.isEmpty()) {
            // Each open pane adds its bit by its index in kAllPanes: open {20000, 20017} gives 1 +
            // 32 = 33, {20000, 20018} gives 1 + 64 = 65, all seven give 127, matching the rows'
            // ExplorerBars.
            int bars = 0;
            const QList<int> bits{1, 2, 4, 8, 16, 32, 64};
            for (int i = 0; i < kAllPanes.size(); ++i)
                bars += open.contains(kAllPanes.at(i)) ? bits.at(i) : 0;
            QCOMPARE(g_Settings.ExplorerBars, bars);
        }
    }

    void panesButtonOnFirstRun()
    {
        g_Settings.ExplorerBars = 4095;
        makeFrame(0);
        m_frame->show();
        orv::toolkit::DockingPaneManager* manager = m_frame->GetDockingPaneManager();
        QVERIFY(openPanes(manager).isEmpty());

        // The panes button with nothing stored and ExplorerBars 4095 opens every pane, with 20012
        // selected, auto-hidden and recorded as the selected pane.
        m_frame->SendMessage(WM_COMMAND, 45277);
        QCOMPARE(openPanes(manager), kAllPanes);
        QVERIFY(manager->isPaneSelected(20012));
        QVERIFY(manager->findPane(20012)->isAutoHidden());
        QCOMPARE(m_frame->m_iSelectedPane, 20012);

        // Off: the state is saved and every pane closes.
        m_frame->SendMessage(WM_COMMAND, 45277);
        QVERIFY(openPanes(manager).isEmpty());
        // 127 is all seven bits, one for each pane that was open when the button closed them.
        QCOMPARE(g_Settings.ExplorerBars, 127);
        QCOMPARE(stored("bSelectedPane"), 1);
        QVERIFY(kAllPanes.contains(stored("iSelectedPane")));

        // On again: the saved set comes back.
        m_frame->SendMessage(WM_COMMAND, 45277);
        QCOMPARE(openPanes(manager), kAllPanes);
    }

    void paneCommandsToggle_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("pane");
        QTest::newRow("History") << 32786 << 20000;
        QTest::newRow("Source") << 32795 << 20013;
        QTest::newRow("Folders") << 32797 << 20014;
        QTest::newRow("Notepad") << 32798 << 20015;
        QTest::newRow("Search") << 32794 << 20012;
        QTest::newRow("Favorites") << 34018 << 20017;
        QTest::newRow("RSS") << 49058 << 20018;
    }

    void paneCommandsToggle()
    {
        QFETCH(int, command);
        QFETCH(int, pane);
        makeFrame(0);
        m_frame->show();
        orv::toolkit::DockingPaneManager* manager = m_frame->GetDockingPaneManager();
        // checkOf reads 0 for unchecked, 1 for checked and -1 when the update handler sets no
        // check at all.
        QCOMPARE(checkOf(UINT(command)), 0);
        m_frame->SendMessage(WM_COMMAND, WPARAM(command));
        QCOMPARE(openPanes(manager), QList<int>{pane});
        QVERIFY(manager->findPane(pane)->content());
        QCOMPARE(checkOf(UINT(command)), 1);
        m_frame->SendMessage(WM_COMMAND, WPARAM(command));
        QVERIFY(openPanes(manager).isEmpty());
        QCOMPARE(checkOf(UINT(command)), 0);
    }

    // Every pane open in one group: each tab reads its pane's whole name, however narrow the
    // group (the tabs scroll instead).
    void paneTabsReadWholeNames()
    {
        g_Settings.ExplorerBars = 4095;
        makeFrame(0);
        m_frame->resize(1000, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
        m_frame->SendMessage(WM_COMMAND, 45277);
        QCOMPARE(openPanes(m_frame->GetDockingPaneManager()), kAllPanes);
        QTabBar* group = nullptr;
        // Polled, because the group's tab bar appears and fills only after the frame has laid out
        // the opened panes.
        QTRY_VERIFY((group = paneTabs()) != nullptr);
        QTRY_COMPARE(group->count(), kAllPanes.size());
        QCoreApplication::processEvents();
        const QFontMetrics metrics(group->font());
        for (int i = 0; i < group->count(); ++i) {
            const QString name = group->tabText(i);
            // Strictly narrower than the tab, so a name cut off or just fitting fails and prints
            // itself.
            QVERIFY2(metrics.horizontalAdvance(name) < group->tabRect(i).width(), qPrintable(name));
        }
    }

    void tabBarButtonsFollowTheTabs_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("closeVisible");
        QTest::addColumn<bool>("freeVisible");
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("one") << 1 << true << false;
        QTest::newRow("two") << 2 << true << true;
    }

    void tabBarButtonsFollowTheTabs()
    {
        QFETCH(int, tabs);
        QFETCH(bool, closeVisible);
        QFETCH(bool, freeVisible);
        makeFrame(tabs);
        // visibleOf counts a command whose update leaves visibility unset as visible.
        QCOMPARE(visibleOf(45278), closeVisible);
        QCOMPARE(visibleOf(45284), freeVisible);

        // Close Tab closes the active tab only when there is one.
        m_frame->SendMessage(WM_COMMAND, 45278);
        // Runs pending deferred deletions now, so a closed tab is gone before the count is read;
        // with no tab the count stays at 0, hence the qMax.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_frame->GetTabCount(), qMax(0, tabs - 1));
    }

    void middleClickActivatesThenCloses()
    {
        makeFrame(3);
        m_frame->show();
        orv::toolkit::TabWorkspace* workspace = m_frame->GetTabClient()->GetWorkspace();
        // Tabs sit in opening order, so the last one opened is the active one.
        QWidget* first = workspace->childAt(0);
        QWidget* last = workspace->childAt(2);
        QCOMPARE(workspace->activeChild(), last);
        QPointer<QWidget> guard(first);

        // A middle press answered 1 handled it: the first tab was activated and then closed, which
        // the guard shows once deferred deletions have run.
        QCOMPARE(m_frame->OnTabBarMouse(WM_MBUTTONDOWN, QPoint(), 0), LRESULT(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(m_frame->GetTabCount(), 2);
        // With the first tab gone, the former third tab moves from index 2 to 1.
        QCOMPARE(workspace->indexOf(last), 1);

        // A message no rule handles is passed on.
        QCOMPARE(m_frame->OnTabBarMouse(WM_LBUTTONDOWN, QPoint(), 0), LRESULT(0));
    }

private:
    // Runs the frame's update handler for the command id with no menu or button behind it and
    // reports what it set.
    int checkOf(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame, FALSE);
        return ui.m_check.value_or(-1);
    }

    bool visibleOf(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame, FALSE);
        return ui.m_visible.value_or(true);
    }

    // The shown tab bar of the panes' group; null while there is none.
    QTabBar* paneTabs() const
    {
        // Direct children only; a visible bar with more than one tab is taken as the panes' group,
        // and bars with one tab are passed over.
        for (QTabBar* bar : m_frame->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
            if (bar->isVisible() && bar->count() > 1)
                return bar;
        }
        return nullptr;
    }

    // A failed check here returns from this helper only, so the calling case goes on with m_frame
    // as it stands and fails at its own next check.
    void makeFrame(int tabs)
    {
        m_frame = new CMainFrame;
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = m_frame;
        for (int i = 0; i < tabs; ++i)
            QVERIFY(g_template->OpenDocumentFile(QString()));
        QCOMPARE(m_frame->GetTabCount(), tabs);
    }

    // A QPointer, so cleanup can confirm the frame was destroyed and a case cannot reach a deleted
    // frame.
    QPointer<CMainFrame> m_frame;
};

ORV_TEST_MAIN(TestMainFramePanes)
#include "tst_mainframe_panes.moc"
