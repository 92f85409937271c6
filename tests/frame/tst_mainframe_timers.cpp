// The main frame's timers, the restart's saved settings and handshake, and the small frame
// commands: tab list, Reopen tab, Alt+Enter, Compatibility View, Open Favorites.

#include "MainFrameFixture.h"
#include "ShownMenu.h"

#include "TestEnvironment.h"

#include "tabs/ChildFrame.h"
#include "tabs/ClosedTabs.h"
#include "settings/CompatViewList.h"
#include "view/FilterSites.h"
#include "view/OrvDoc.h"
#include "process/SelfRestart.h"
#include "frame/BarResources.h"
#include "system/FolderHelpers.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"
#include "platform/registry/AppProfile.h"
#include "platform/registry/Registry.h"
#include "platform/webcontrol/WebBrowser.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/toolkit/TabWorkspace.h"
#include "addons/NewAddons.h"
#include "view/OrvView.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QProcess>
#include <QtTest>

#include <functional>

using namespace mainframe_test;
using orv::toolkit::Control;

namespace {

CAppProfile profile()
{
    CAppProfile p;
    p.SetProfileName(QStringLiteral("Orvella"));
    p.SetRegistryKey(QStringLiteral("Fennick\\Orvella\\3.2"));
    return p;
}

const QString kSection = QStringLiteral("MainFrame");

// A frame that remembers its closes instead of closing, and the settings each close saw.
class ClosingFrame : public CMainFrame
{
public:
    void OnClose() override
    {
        ++closes;
        settingsAtClose = ReloadModeSettings::Live();
    }
    int closes = 0;
    ReloadModeSettings settingsAtClose;
};

// The frame as start-up makes it: the application's main window, with the tab template.
struct Frame
{
    ClosingFrame* frame = new ClosingFrame;

    Frame()
    {
        CWinApp& application = app();
        static const bool templated = [&application] {
            application.AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(IDR_MAINFRAME));
            return true;
        }();
        Q_UNUSED(templated);
        loaded = frame->LoadFrame(IDR_MAINFRAME);
        application.m_pMainWnd = frame;
    }
    ~Frame()
    {
        app().m_pMainWnd = nullptr;
        for (CMDIChildWnd* child : frame->MDIGetChildren())
            child->DestroyWindow();
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    orv::toolkit::TabWorkspace* workspace() const { return frame->GetTabClient()->GetWorkspace(); }

    // Shown, wide enough for the tab bar and the menus; true once it is exposed.
    bool showOnScreen()
    {
        frame->resize(1200, 700);
        frame->show();
        return QTest::qWaitForWindowExposed(frame);
    }

    // Right-clicks the tab at `index` as the user does; `act` gets the tab's menu once it shows.
    // True if it showed.
    bool onTabMenu(int index, const std::function<void(QMenu*)>& act)
    {
        return shownmenu::onShownMenu([&] {
            QTabBar* bar = workspace()->tabBar();
            const QPoint onTab = bar->tabRect(index).center();
            QTest::mousePress(bar, Qt::RightButton, {}, onTab);
            QTest::mouseRelease(bar, Qt::RightButton, {}, onTab);
        }, act);
    }

    QString activeUrl() const
    {
        CView* view = frame->GetActiveTabView();
        auto* doc = view ? dynamic_cast<COrvDoc*>(view->GetDocument()) : nullptr;
        return doc ? doc->GetUrl() : QString();
    }

    // Runs the command the way a menu entry does.
    void command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

    CCmdUI update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }

    bool loaded = false;
};

ReloadModeSettings distinctSettings()
{
    // Every value differs from both the restart's values and the defaults where it can.
    ReloadModeSettings s;
    s.ConfirmExit = 3;
    s.ConfirmCloseAll = 4;
    s.OneInstance = 1;
    s.Startup = 3;
    s.RestoreWindowPos = 0;
    s.DeleteURLsOnExit = 1;
    s.StartupVideoView = 5;
    s.PromptVideoView = 6;
    s.PromptVideoView2 = 7;
    s.ShowStartup = 1;
    s.TestDefaultWebBrowser = 8;
    return s;
}

} // namespace

class TestMainFrameTimers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { app(); }

    void init()
    {
        g_Settings = FrameSettings();
        bShowStartup = true;
        bAddonsEnabled = false;
        g_ClosedTabUrls.clear();
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software"));
    }

    // Timer 102 shows the frame once; 106 posts the start-up prompts once; other ids do nothing.
    void oneShotTimers()
    {
        Frame f;
        QVERIFY(f.loaded);
        QVERIFY(f.frame->HasTimer(102));
        QVERIFY(!f.frame->isVisible());
        f.frame->SendMessage(WM_TIMER, 102);
        QVERIFY(f.frame->isVisible());
        QVERIFY(!f.frame->HasTimer(102));

        int prompts = 0;
        f.frame->MapMessage(UM_STARTUP_PROMPTS, [&prompts](WPARAM w, LPARAM l) {
            prompts += (w == 0 && l == 0) ? 1 : 100;
            return LRESULT(0);
        });
        f.frame->SetTimer(106, 1000);
        f.frame->SendMessage(WM_TIMER, 106);
        QVERIFY(!f.frame->HasTimer(106));
        QCOMPARE(prompts, 0); // posted, not sent
        QCoreApplication::sendPostedEvents();
        QCOMPARE(prompts, 1);

        f.frame->SetTimer(4242, 1000);
        f.frame->SendMessage(WM_TIMER, 4242);
        QVERIFY(f.frame->HasTimer(4242));
        QCOMPARE(f.frame->closes, 0);
        QCOMPARE(f.frame->GetTabCount(), 0);
    }

    // Timer 111 opens the one-shot start page in a new tab and empties it.
    void startupPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("a page") << "http://127.0.0.1:9/first-run";
        QTest::newRow("none") << "";
    }
    void startupPage()
    {
        QFETCH(QString, page);
        const CAppProfile p = profile();
        if (!page.isEmpty())
            QVERIFY(p.WriteProfileString(kSection, QStringLiteral("StartupPage"), page));
        Frame f;
        f.frame->SetTimer(111, 6000);
        f.frame->SendMessage(WM_TIMER, 111);
        QVERIFY(!f.frame->HasTimer(111));
        if (page.isEmpty()) {
            QCOMPARE(f.frame->GetTabCount(), 0);
            // Nothing is written back.
            QCOMPARE(p.GetProfileString(kSection, QStringLiteral("StartupPage"), QStringLiteral("absent")),
                     QStringLiteral("absent"));
        } else {
            QCOMPARE(f.frame->GetTabCount(), 1);
            QCOMPARE(f.activeUrl(), page);
            QCOMPARE(p.GetProfileString(kSection, QStringLiteral("StartupPage"), QStringLiteral("absent")), QString());
        }
    }

    // Timer 120 puts the saved values back, missing ones by their defaults, and runs once.
    void finishRestart_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved values") << true;
        QTest::newRow("nothing saved: defaults") << false;
    }
    void finishRestart()
    {
        QFETCH(bool, saved);
        if (saved)
            distinctSettings().Write(profile());
        Frame f;
        ReloadModeSettings::ForRestart().Apply();
        f.frame->SetTimer(120, 1000);
        f.frame->SendMessage(WM_TIMER, 120);
        QVERIFY(!f.frame->HasTimer(120));
        QCOMPARE(ReloadModeSettings::Live(), saved ? distinctSettings() : ReloadModeSettings());
        QCOMPARE(bShowStartup, true);
        // Nothing was written: the restored values are saved by the next close.
        QCOMPARE(profile().GetProfileInt(kSection, QStringLiteral("ConfirmExit"), 77), 77u);
    }

    // A restarted copy closed before timer 120 still gets its own settings back first.
    void closeBeforeTimer120Restores()
    {
        distinctSettings().Write(profile());
        Frame f;
        ReloadModeSettings::ForRestart().Apply();
        f.frame->SetTimer(120, 1000);
        f.frame->SendMessage(WM_CLOSE);
        QCOMPARE(f.frame->closes, 1);
        QCOMPARE(f.frame->settingsAtClose, distinctSettings());
        QVERIFY(!f.frame->HasTimer(120));

        // Without a pending timer 120 the close leaves the settings alone.
        ReloadModeSettings::ForRestart().Apply();
        f.frame->SendMessage(WM_CLOSE);
        QCOMPARE(f.frame->closes, 2);
        QCOMPARE(f.frame->settingsAtClose, ReloadModeSettings::ForRestart());
    }

    // Timer 10 waits while a visible dialog shows a percentage in its title.
    void deferredClose_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("waits");
        QTest::newRow("progress dialog") << "45% of file.zip" << true << true << true;
        QTest::newRow("percent at the end") << "Done 100%" << true << true << true;
        QTest::newRow("dialog without percent") << "Downloading" << true << true << false;
        QTest::newRow("hidden progress dialog") << "45% of file.zip" << true << false << false;
        QTest::newRow("window that is no dialog") << "45% of file.zip" << false << true << false;
        QTest::newRow("no window") << "" << false << false << false;
    }
    void deferredClose()
    {
        QFETCH(QString, title);
        QFETCH(bool, dialog);
        QFETCH(bool, visible);
        QFETCH(bool, waits);
        Frame f;
        std::unique_ptr<QWidget> window;
        if (!title.isEmpty()) {
            window.reset(dialog ? new QDialog : new QWidget);
            window->setWindowTitle(title);
            if (visible)
                window->show();
        }
        f.frame->m_bCloseRetry = false;
        f.frame->SetTimer(10, 3000);
        f.frame->SendMessage(WM_TIMER, 10);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.frame->HasTimer(10), waits);
        QCOMPARE(f.frame->m_bCloseRetry, !waits);
        QCOMPARE(f.frame->closes, waits ? 0 : 1);
        if (waits) {
            // The next tick after the window went closes.
            window->hide();
            f.frame->SendMessage(WM_TIMER, 10);
            QCoreApplication::sendPostedEvents();
            QVERIFY(!f.frame->HasTimer(10));
            QVERIFY(f.frame->m_bCloseRetry);
            QCOMPARE(f.frame->closes, 1);
        }
    }

    // The tab list of a tab's context menu, opened by a right click on the tab: one entry per
    // tab, the clicked (now active) tab's ticked, Lock Tab ticked for a locked tab, and the entry
    // clicked selects its tab.
    void tabList_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("locked");
        QTest::addColumn<int>("chosen");
        QTest::newRow("the locked middle tab, then the last") << 1 << 1 << 2;
        QTest::newRow("the first tab with another locked, then the second") << 0 << 1 << 1;
        QTest::newRow("the last tab, then the first") << 2 << -1 << 0;
    }
    void tabList()
    {
        QFETCH(int, clicked);
        QFETCH(int, locked);
        QFETCH(int, chosen);
        Frame f;
        QVERIFY(f.loaded);
        QVERIFY(f.showOnScreen());
        for (const char* url : {"about:blank#1", "about:blank#2", "about:blank#3"})
            QVERIFY(OpenUrlInTab(FALSE, QString::fromLatin1(url), FALSE, FALSE, TRUE));
        orv::toolkit::TabWorkspace* tabs = f.workspace();
        QCOMPARE(tabs->count(), 3);
        const QStringList captions = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
        for (int i = 0; i < 3; ++i)
            tabs->setTabText(i, captions.at(i));
        if (locked >= 0) {
            tabs->activate(tabs->childAt(locked));
            f.command(32801);
        }
        tabs->activate(tabs->childAt(chosen == 0 ? 1 : 0));

        QStringList entries, ticked, greyed;
        bool listGrouped = false;
        const bool seen = f.onTabMenu(clicked, [&](QMenu* menu) {
            QAction* target = nullptr;
            bool afterSeparator = false;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible())
                    continue;
                if (action->isSeparator()) {
                    afterSeparator = true;
                    continue;
                }
                if (action->text().startsWith(QStringLiteral("1: ")))
                    listGrouped = afterSeparator;
                afterSeparator = false;
                entries << action->text();
                if (action->isChecked())
                    ticked << action->text();
                if (!action->isEnabled())
                    greyed << action->text();
                if (action->text().startsWith(QStringLiteral("%1: ").arg(chosen + 1)))
                    target = action;
            }
            if (target)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
            else
                menu->close();
        });
        QVERIFY(seen);

        // The menu's own entries, then the list in a group of its own.
        const QStringList list = {QStringLiteral("1: First"), QStringLiteral("2: Second"), QStringLiteral("3: Third")};
        QVERIFY2(entries.size() > 3 && entries.mid(entries.size() - 3) == list, qPrintable(entries.join(u'|')));
        QVERIFY(entries.contains(QStringLiteral("Workspace Actions")));
        QVERIFY(listGrouped);
        // Only the clicked tab's entry is ticked, and Lock Tab when that tab is locked.
        QVERIFY2(ticked.size() == (locked == clicked ? 2 : 1) && ticked.last() == list.at(clicked),
                 qPrintable(ticked.join(u'|')));
        if (locked == clicked)
            QVERIFY2(ticked.first().startsWith(QStringLiteral("&Lock Tab")), qPrintable(ticked.join(u'|')));
        for (const QString& entry : list)
            QVERIFY(!greyed.contains(entry));

        // The entry clicked selects its tab.
        QCOMPARE(tabs->activeChild(), tabs->childAt(chosen));
    }

    // An entry chosen in a tab's menu runs once: Lock Tab chosen there locks the tab.
    void tabMenuEntryRunsOnce()
    {
        Frame f;
        QVERIFY(f.loaded);
        QVERIFY(f.showOnScreen());
        COrvView* view = OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, TRUE);
        QVERIFY(view && !view->m_bLocked);
        const bool seen = f.onTabMenu(0, [](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("&Lock Tab"))) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            }
            menu->close();
        });
        QVERIFY(seen);
        QVERIFY(view->m_bLocked);
    }

    // Command 36000 selects nothing; 36001 + i selects tab i.
    void tabListCommands()
    {
        Frame f;
        for (const char* url : {"about:blank#1", "about:blank#2", "about:blank#3"})
            QVERIFY(OpenUrlInTab(FALSE, QString::fromLatin1(url), FALSE, FALSE, TRUE));
        orv::toolkit::TabWorkspace* tabs = f.workspace();
        f.command(36003);
        QCOMPARE(tabs->activeChild(), tabs->childAt(2));
        f.command(36000);
        QCOMPARE(tabs->activeChild(), tabs->childAt(2));
        f.command(36001);
        QCOMPARE(tabs->activeChild(), tabs->childAt(0));
    }

    // List entries that are no command to choose are greyed in the frame's own menus: the
    // trash can's "&Empty URL Trash Can" while no tab was closed, and the placeholder of a page
    // without videos, which clicked leaves the tab in Browser View.
    void greyedListEntries_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("trash can, no tab closed") << 57041 << QStringList{} << "&Empty URL Trash Can" << false;
        QTest::newRow("trash can, a tab closed")
            << 57041 << QStringList{"http://closed.example/"} << "&Empty URL Trash Can" << true;
        QTest::newRow("videos of a page without any") << 57548 << QStringList{} << "No videos available to view" << false;
    }
    void greyedListEntries()
    {
        QFETCH(int, list);
        QFETCH(QStringList, closed);
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        Frame f;
        QVERIFY(f.loaded);
        QVERIFY(f.showOnScreen());
        auto* view = OpenUrlInTab(FALSE, QStringLiteral("about:blank"), FALSE, FALSE, TRUE);
        QVERIFY(view);
        g_ClosedTabUrls = closed;

        // The menu that holds the list: the trash can button's, the menu bar's videos menu.
        Control* control = f.frame->GetCommandBars()->findControl(list);
        QVERIFY(control);
        orv::toolkit::CommandBar* popup = control->popupBar() ? control->popupBar() : control->parentBar();
        QMenu* menu = popup ? popup->menu() : nullptr;
        QVERIFY(menu);
        menu->popup(f.frame->mapToGlobal(QPoint(100, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* shown = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->text() == entry)
                shown = action;
        }
        QVERIFY(shown);
        QCOMPARE(shown->isEnabled(), enabled);

        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(shown).center());
        menu->close();
        QCOMPARE(g_ClosedTabUrls.isEmpty(), true);
        QVERIFY(!view->m_bVideoView);
        g_ClosedTabUrls.clear();
    }

    // Reopen tab takes the newest closed address first, also from a full list.
    void reopenTab()
    {
        Frame f;
        f.command(57536);
        QCOMPARE(f.frame->GetTabCount(), 0); // empty list: nothing

        g_ClosedTabUrls = {QStringLiteral("about:blank#a"), QStringLiteral("about:blank#b")};
        f.command(57536);
        QCOMPARE(f.frame->GetTabCount(), 1);
        QCOMPARE(f.activeUrl(), QStringLiteral("about:blank#b"));
        QCOMPARE(g_ClosedTabUrls, QStringList{QStringLiteral("about:blank#a")});
        f.command(57536);
        QCOMPARE(f.frame->GetTabCount(), 2);
        QCOMPARE(f.activeUrl(), QStringLiteral("about:blank#a"));
        QVERIFY(g_ClosedTabUrls.isEmpty());

        for (int i = 0; i < kMaxClosedTabUrls; ++i)
            g_ClosedTabUrls.append(QStringLiteral("about:blank#%1").arg(i));
        f.command(57536);
        QCOMPARE(f.frame->GetTabCount(), 3);
        QCOMPARE(f.activeUrl(), QStringLiteral("about:blank#98"));
        QCOMPARE(g_ClosedTabUrls.size(), kMaxClosedTabUrls - 1);
    }

    // Alt+Enter opens the active tab's address in a new active tab.
    void altEnter()
    {
        Frame f;
        f.command(57530);
        QCOMPARE(f.frame->GetTabCount(), 1); // no tab: a blank one
        QCOMPARE(f.activeUrl(), QStringLiteral("about:blank"));

        COrvView* first = OpenUrlInTab(FALSE, QStringLiteral("data:text/html,<title>Alt</title>page"), FALSE, FALSE, TRUE);
        QVERIFY(first);
        QSignalSpy loaded(first->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        while (first->GetBrowserApp()->LocationURL().isEmpty()
               || first->GetBrowserApp()->LocationURL() == QLatin1String("about:blank"))
            QVERIFY(loaded.wait(orvtest::kSlowWorkMs));
        // The control's own location, not the document's stored address, is what is opened.
        const QString page = first->GetBrowserApp()->LocationURL();
        first->GetOrvDoc()->SetUrl(QStringLiteral("http://stale.example/"));
        f.command(57530);
        QCOMPARE(f.frame->GetTabCount(), 3);
        QVERIFY(f.frame->GetActiveTabView() != first);
        QCOMPARE(f.activeUrl(), page);
    }

    // The Compatibility View toggle follows the active tab's site and restarts the program; a
    // restart whose new copy cannot be started leaves this copy running with its settings. From a
    // fresh store, the site is still listed and checked in the next copy's frame.
    void compatViewToggle()
    {
        const QString page = QStringLiteral("http://compat.example/page");
        orv::os::LaunchRecorder launches;
        launches.setResult(false);
        {
            Frame f;
            CCmdUI none = f.update(57802);
            QCOMPARE(none.m_enabled, std::optional<bool>(false));

            QVERIFY(OpenUrlInTab(FALSE, page, FALSE, FALSE, TRUE));
            CCmdUI unlisted = f.update(57802);
            QCOMPARE(unlisted.m_enabled, std::optional<bool>(true));
            QCOMPARE(unlisted.m_check, std::optional<int>(0));

            const ReloadModeSettings live = distinctSettings();
            live.Apply();
            CMessageBoxResponder boxes;
            f.command(57802);
            QVERIFY(IsCompatViewSite(page));
            // The copy could not be started: the user is told to start it by hand.
            QCOMPARE(boxes.count(), 1);
            QVERIFY(boxes.last().text.contains(QLatin1String("start it again")));
            QCOMPARE(f.update(57802).m_check, std::optional<int>(1));

            // It tried to start this program, by its path and without arguments.
            QCOMPARE(launches.requests().size(), 1);
            QCOMPARE(launches.requests().first().program, GetModulePath());
            QVERIFY(launches.requests().first().arguments.isEmpty());
            // The copy stays, with its settings in memory and saved, and no restart under way.
            QCOMPARE(f.frame->closes, 0);
            QCOMPARE(ReloadModeSettings::Live(), live);
            const CAppProfile p = profile();
            QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("reload_mode_"), 9), 0u);
            QCOMPARE(ReloadModeSettings::Read(p), live);
            QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("Startup"), 9), 3u);
            QCOMPARE(p.GetProfileInt(kSection, QStringLiteral("ConfirmExit"), 9), 3u);
        }

        // The next copy's frame, on the same page: the entry is checked, the settings list it.
        Frame f;
        QVERIFY(OpenUrlInTab(FALSE, page, FALSE, FALSE, TRUE));
        QCOMPARE(f.update(57802).m_check, std::optional<int>(1));
        ReloadCompatViewSites();
        QCOMPARE(g_CompatViewSites, QStringList{QStringLiteral("compat.example")});

        CMessageBoxResponder boxes;
        f.command(57802);
        QVERIFY(!IsCompatViewSite(page));
        QCOMPARE(f.update(57802).m_check, std::optional<int>(0));
        QCOMPARE(launches.requests().size(), 2);
    }

    // The old copy's wait: the new copy must clear the value and still run; it ends early when
    // the new copy is gone, and gives up after its time-out.
    void handshake_data()
    {
        QTest::addColumn<int>("reloadMode");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("done");
        QTest::newRow("cleared, new copy runs") << 0 << true << true;
        QTest::newRow("cleared, new copy ended") << 0 << false << false;
        QTest::newRow("never cleared: time-out") << 1 << true << false;
        QTest::newRow("never cleared, new copy ended") << 1 << false << false;
    }
    void handshake()
    {
        QFETCH(int, reloadMode);
        QFETCH(bool, running);
        QFETCH(bool, done);
        const CAppProfile p = profile();
        WriteReloadMode(p, reloadMode);
        QProcess process;
        process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        if (!running) {
            process.kill();
            QVERIFY(process.waitForFinished());
        }
        CRestartHandshake handshake(p, pid);
        handshake.SetTimeout(running ? 400 : 60000);
        handshake.SetPollInterval(20);
        QCOMPARE(handshake.Wait(), done);
        process.kill();
        process.waitForFinished();
    }

    // Open Favorites shows the Favorites pane when closed and closes it when shown.
    void openFavorites()
    {
        Frame f;
        orv::toolkit::DockingPaneManager* panes = f.frame->GetDockingPaneManager();
        QVERIFY(panes->isPaneClosed(IDR_PANE_FAVORITES));
        f.command(57538);
        QVERIFY(!panes->isPaneClosed(IDR_PANE_FAVORITES));
        f.command(57538);
        QVERIFY(panes->isPaneClosed(IDR_PANE_FAVORITES));
    }

    // "Remove All Add-ons..." is enabled only while add-ons are enabled.
    void removeAllAddonsFollowsAddons()
    {
        Frame f;
        for (bool enabled : {false, true, false}) {
            bAddonsEnabled = enabled;
            QCOMPARE(f.update(42829).m_enabled, std::optional<bool>(enabled));
        }
    }
};

ORV_TEST_MAIN(TestMainFrameTimers)
#include "tst_mainframe_timers.moc"
