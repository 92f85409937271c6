// The tab bar's card on the real engine under a real X display: the card of a background tab
// shows the picture its page had while shown, no card over a tab's close area, the ordinary
// tooltips while the snapshot setting is off, and the card on the screen wherever the tab bar
// is docked. The Tab Browser driven with the real mouse and keyboard.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "X11Stacking.h"

#include "frame/MainFrame.h"
#include "frame/QuickTabs.h"
#include "settings/FrameSettings.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "tabs/UrlToolTip.h"
#include "view/OrvView.h"
#include "view/PageCapture.h"

#include "platform/framework/WindowMessages.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/os/WatchedObjects.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QHelpEvent>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

namespace {

QByteArray colourPage(const char* colour)
{
    return QByteArray("<html><head><link rel=\"icon\" href=\"data:,\"><title>") + colour
           + " page</title></head><body style=\"margin:0;background:" + colour + "\"><p>x</p></body></html>";
}

bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

constexpr UINT kTabPositionCommand = 56814;

// The real pointer and keyboard of the display, through xdotool; true when it ran.
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool clickAt(const QPoint& global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

QPoint centreOnScreen(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Counts the quick-tabs windows that show.
class GridShows : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Told by the title: the filter sees the web engine's objects too, which are asked nothing more.
        if (QWidget* widget = event->type() == QEvent::Show ? orv::os::WatchedWidget(watched) : nullptr;
            widget && widget->isWindow() && widget->windowTitle() == QLatin1String("Tab Browser"))
            ++count;
        return false;
    }
};

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject
{
public:
    QHash<QObject*, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

} // namespace

using mainframe_test::openTab;

class TestTabCardWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        m_server.addPage(QStringLiteral("/red.html"), colourPage("red"));
        m_server.addPage(QStringLiteral("/blue.html"), colourPage("blue"));
        m_server.addPage(QStringLiteral("/keys.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>Keys</title><script>"
                         "document.onkeydown = function(e) { document.body.setAttribute('data-keys', document.body.getAttribute('data-keys') + e.key); };"
                         "</script></head><body data-keys=\"\" style=\"height:600px\">keys</body></html>");
        // Input goes through the program's pre-translation, as in the running program.
        mainframe_test::appWithTabs().AttachToEventLoop();
    }

    void cutLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("30 whole") << QString(30, QChar('a')) << QString(30, QChar('a'));
        QTest::newRow("31 cut") << QString(31, QChar('b')) << QString(30, QChar('b')) + QStringLiteral("...");
        QTest::newRow("empty") << QString() << QString();
    }

    void cutLine()
    {
        QFETCH(QString, text);
        QTEST(CUrlToolTip::CutLine(text), "shown");
    }

    void cardOfABackgroundTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* red = openTab(m_server.url(QStringLiteral("/red.html")));
        QVERIFY(red);
        // The page has painted, as it has when a person looks at it.
        QVERIFY(!pagecapture::GrabLaidOut(red, red->GetBrowserApp()->widget()->size(), orvtest::kSlowWorkMs).isNull());
        QVERIFY(!red->GetBrowserApp()->Thumbnail().isNull());
        QVERIFY(openTab(m_server.url(QStringLiteral("/blue.html"))));
        QVERIFY(!red->isVisible());

        const int showSetting = g_Settings.ShowWebpageSnapshotTooltip;
        g_Settings.ShowWebpageSnapshotTooltip = 1;
        CUrlToolTip* card = InstallTabToolTip(run.frame->GetTabClient());
        QVERIFY(card);
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        const int redTab = workspace->indexOf(dynamic_cast<QWidget*>(red->GetParentFrame()));
        QVERIFY(redTab >= 0);
        const QRect tab = workspace->tabRect(redTab);

        QCOMPARE(card->SizeFor(redTab, tab.center() - QPoint(tab.width() / 4, 0)), QSize(269, 208));
        QCOMPARE(card->SizeFor(redTab, QPoint(tab.right() - 10, tab.center().y())), QSize());
        QCOMPARE(card->SizeFor(redTab, QPoint(tab.right() - 16, tab.center().y())), QSize(269, 208));

        const QImage image = card->DrawCard(redTab);
        QCOMPARE(image.size(), QSize(269 + 3, 208 + 3));
        // The thumbnail, 254 wide, from x 6; the page is red.
        QVERIFY2(reddish(image.pixel(6 + 127, 21 + 82)), qPrintable(QString::number(image.pixel(6 + 127, 21 + 82), 16)));
        QVERIFY(!reddish(image.pixel(3, 21 + 82)));
        // The shadow darkens the backdrop right of the card.
        QVERIFY(qRed(image.pixel(269, 100)) < 255);

        // A tooltip event over the tab shows the card; over the close area nothing.
        QTabBar* bar = workspace->tabBar();
        const QPoint inside = tab.center() - QPoint(tab.width() / 4, 0);
        QHelpEvent help(QEvent::ToolTip, inside, bar->mapToGlobal(inside));
        QApplication::sendEvent(bar, &help);
        QVERIFY(card->isVisible());
        QCOMPARE(card->shownTab(), redTab);
        QMouseEvent press(QEvent::MouseButtonPress, inside, bar->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &press);
        QVERIFY(!card->isVisible());
        const QPoint closeArea(tab.right() - 8, tab.center().y());
        QHelpEvent overClose(QEvent::ToolTip, closeArea, bar->mapToGlobal(closeArea));
        QApplication::sendEvent(bar, &overClose);
        QVERIFY(!card->isVisible());

        // With the setting off the bar keeps its own tooltips.
        g_Settings.ShowWebpageSnapshotTooltip = 0;
        QHelpEvent plain(QEvent::ToolTip, inside, bar->mapToGlobal(inside));
        QApplication::sendEvent(bar, &plain);
        QVERIFY(!card->isVisible());
        g_Settings.ShowWebpageSnapshotTooltip = showSetting;
    }

    void quickTabsShowEveryTabAndSwitchOrClose()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* red = openTab(m_server.url(QStringLiteral("/red.html")));
        QVERIFY(red);
        QVERIFY(openTab(m_server.url(QStringLiteral("/blue.html"))));
        QVERIFY(openTab(m_server.url(QStringLiteral("/red.html"))));
        QCOMPARE(run.frame->GetTabCount(), 3);

        run.frame->SendMessage(WM_COMMAND, 45283, 0);
        auto* window = dynamic_cast<CDlgQuickTabs*>(run.frame->m_pQuickTabs);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tab Browser"));
        CExtraView* view = window->view();
        QCOMPARE(view->m_arrButtons.size(), 3);
        // Laid out for the tab's width before the window's first show.
        QCOMPARE(view->m_grid.columns, quicktabs::GridFor(red->width() - 40, 3).columns);
        QVERIFY(view->m_grid.columns >= 3);
        QCOMPARE(view->m_arrCloseButtons.size(), 3);
        QVERIFY(view->m_arrButtons.at(2)->m_bSelected);
        QVERIFY(!view->m_arrButtons.at(0)->m_bSelected);
        QCOMPARE(view->m_arrButtons.at(1)->geometry(), quicktabs::ThumbnailRect(1, view->m_grid.columns));
        // A second open does not make a second window.
        QVERIFY(CDlgQuickTabs::s_bOpen);

        // The close button of the first tab closes it; the grid is made again for two.
        view->m_arrCloseButtons.at(0)->click();
        QTRY_COMPARE(run.frame->GetTabCount(), 2);
        QCOMPARE(view->m_arrButtons.size(), 2);

        // A thumbnail click switches to its tab and closes the window.
        QPointer<CDlgQuickTabs> guard(window);
        QTest::mouseClick(view->m_arrButtons.at(0), Qt::LeftButton);
        QCOMPARE(run.frame->GetActiveTabView(), run.frame->GetTabClient() ? static_cast<CView*>(view->ViewOfTab(0)) : nullptr);
        QTRY_VERIFY(!guard);
        QVERIFY(!run.frame->m_pQuickTabs);
        QVERIFY(!CDlgQuickTabs::s_bOpen);

        // A key press closes it, the mouse inside does not.
        run.frame->SendMessage(WM_COMMAND, 45283, 0);
        QPointer<QWidget> again = run.frame->m_pQuickTabs;
        QVERIFY(again);
        QCursor::setPos(again->mapToGlobal(again->rect().center()));
        run.frame->CloseQuickTabs(0x0200);
        QVERIFY(again && run.frame->m_pQuickTabs);
        run.frame->CloseQuickTabs(0x0100);
        QTRY_VERIFY(!again);
    }

    // Four tabs, Ctrl+Q, and the real mouse on the grid: a card's close button closes its tab and
    // the grid stays with the other cards, also for the tab the grid opened over; a click outside
    // the grid closes it, and so does a key.
    void quickTabsStayOpenWhileClosingTabsFromThem()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("not installed: xdotool");
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        for (const char* page : {"/red.html", "/blue.html", "/red.html", "/blue.html"})
            QVERIFY(openTab(m_server.url(QString::fromLatin1(page))));
        QCOMPARE(run.frame->GetTabCount(), 4);
        run.frame->showMaximized();
        const QRect available = run.frame->screen()->availableGeometry();
        QVERIFY(QTest::qWaitFor([&] { return run.frame->isMaximized() && run.frame->frameGeometry().width() == available.width(); }, 20000));
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        const auto openGrid = [&run]() -> CDlgQuickTabs* {
            // In the page, as the user reads it, then Ctrl+Q.
            QWidget* page = run.activeView();
            if (!page || !clickAt(page->mapToGlobal(QPoint(page->width() / 2, page->height() - 20)))
                || !xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}))
                return nullptr;
            if (!QTest::qWaitFor([&run] { return run.frame->m_pQuickTabs && run.frame->m_pQuickTabs->isVisible(); }, 20000))
                return nullptr;
            const QPointer<CDlgQuickTabs> grid = dynamic_cast<CDlgQuickTabs*>(run.frame->m_pQuickTabs);
            return grid && QTest::qWaitFor([&grid] { return !grid || grid->windowHandle()->isExposed(); }, 20000) ? grid.data()
                                                                                                               : nullptr;
        };
        QPointer<CDlgQuickTabs> window = openGrid();
        QVERIFY(window);
        CExtraView* grid = window->view();
        QCOMPARE(grid->m_arrButtons.size(), 4);

        // A background tab's card.
        QVERIFY(!grid->m_arrButtons.at(1)->m_bSelected);
        QVERIFY(clickAt(centreOnScreen(grid->m_arrCloseButtons.at(1))));
        QTRY_COMPARE(run.frame->GetTabCount(), 3);
        QVERIFY(window && window->isVisible());
        QCOMPARE(grid->m_arrButtons.size(), 3);

        // The card of the tab the grid lies over.
        int active = -1;
        for (CQTabButton* card : std::as_const(grid->m_arrButtons)) {
            if (card->m_bSelected)
                active = card->m_nIndex;
        }
        QVERIFY(active >= 0);
        QVERIFY(clickAt(centreOnScreen(grid->m_arrCloseButtons.at(active))));
        QTRY_COMPARE(run.frame->GetTabCount(), 2);
        QVERIFY(window && window->isVisible());
        QCOMPARE(grid->m_arrButtons.size(), 2);
        QCOMPARE(grid->m_arrCloseButtons.size(), 2);
        QVERIFY(run.frame->m_pQuickTabs == window);

        // Outside the grid: the empty end of the menu bar.
        QMenuBar* menuBar = run.frame->menuBar();
        const QPoint menuBarEnd = menuBar->mapToGlobal(QPoint(menuBar->width() - 8, menuBar->height() / 2));
        QVERIFY(available.contains(menuBarEnd));
        QVERIFY(!window->frameGeometry().contains(menuBarEnd));
        QVERIFY(clickAt(menuBarEnd));
        QTRY_VERIFY(!window);
        QCOMPARE(run.frame->GetTabCount(), 2);

        window = openGrid();
        QVERIFY(window);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!window);
        QCOMPARE(run.frame->GetTabCount(), 2);
    }

    // With the grid open, the Tab Browser's own key or its tab-bar button closes it and no grid
    // opens in its place (the key the page hands back, or the button's release, would run the
    // command again).
    void quickTabsKeyOrButtonClosesTheGrid_data()
    {
        QTest::addColumn<bool>("key");
        QTest::newRow("Ctrl+Q") << true;
        QTest::newRow("tab bar button") << false;
    }
    void quickTabsKeyOrButtonClosesTheGrid()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("not installed: xdotool");
        QFETCH(bool, key);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/red.html"))));
        COrvView* page = openTab(m_server.url(QStringLiteral("/keys.html")));
        QVERIFY(page);
        run.frame->showMaximized();
        const QRect available = run.frame->screen()->availableGeometry();
        QVERIFY(QTest::qWaitFor([&] { return run.frame->isMaximized() && run.frame->frameGeometry().width() == available.width(); }, 20000));
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        // Every grid that shows, counted.
        GridShows shows;
        qApp->installEventFilter(&shows);
        const auto stopCounting = qScopeGuard([&shows] { qApp->removeEventFilter(&shows); });

        // In the page, as the user reads it, then Ctrl+Q.
        orv::webcontrol::WebBrowser& browser = *page->GetBrowserApp();
        QWidget* input = browsertest::inputWidget(browser);
        QVERIFY(clickAt(input->mapToGlobal(QPoint(input->width() / 2, input->height() - 20))));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.hasFocus();")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QTRY_VERIFY(run.frame->m_pQuickTabs && run.frame->m_pQuickTabs->isVisible());
        const QPointer<QWidget> grid = run.frame->m_pQuickTabs;
        QTRY_VERIFY(grid->windowHandle() && grid->windowHandle()->isExposed());
        QCOMPARE(shows.count, 1);

        if (key) {
            // As a person presses it: Ctrl first, its Q once the Ctrl has reached the page.
            browsertest::call(browser, QStringLiteral("document.body.setAttribute('data-keys', '');"));
            QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
            const auto releaseCtrl = qScopeGuard([] { xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}); });
            QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.body.getAttribute('data-keys') == 'Control';")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("q")}));
        } else {
            orv::toolkit::Control* button = run.frame->m_pTabBar->findControl(45283);
            QVERIFY(button && button->widget() && button->widget()->isVisible());
            QVERIFY(clickAt(centreOnScreen(button->widget())));
        }
        QTRY_VERIFY(!grid);
        // A letter typed afterwards reaches the page: the key, and whatever the page handed back
        // of it, have been handled.
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("z")}));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.body.getAttribute('data-keys').indexOf('z') >= 0;")));
        QCOMPARE(shows.count, 1);
        QVERIFY(!run.frame->m_pQuickTabs);
    }

    // The card of a tab hovered with the real pointer in a window that fills the screen: below
    // the pointer with the tab bar at the top, above the tab with the tab bar at the bottom,
    // always whole on the tab's screen.
    void cardStaysOnTheScreen_data()
    {
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("tab bar at the top") << false;
        QTest::newRow("tab bar at the bottom") << true;
    }

    void cardStaysOnTheScreen()
    {
        QFETCH(bool, atBottom);
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("not installed: xdotool");
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/red.html"))));
        QVERIFY(openTab(m_server.url(QStringLiteral("/blue.html"))));
        const int showSetting = g_Settings.ShowWebpageSnapshotTooltip;
        g_Settings.ShowWebpageSnapshotTooltip = 1;
        // The stored tab position and the setting as they were for the tests after this one.
        const auto restore = qScopeGuard([&run, showSetting] {
            g_Settings.ShowWebpageSnapshotTooltip = showSetting;
            if (run.frame && run.frame->GetTabPosition() == 2)
                run.frame->SendMessage(WM_COMMAND, kTabPositionCommand);
        });
        CUrlToolTip* card = InstallTabToolTip(run.frame->GetTabClient());
        QVERIFY(card);
        if (atBottom)
            run.frame->SendMessage(WM_COMMAND, kTabPositionCommand);
        QCOMPARE(run.frame->GetTabPosition() == 2, atBottom);
        run.frame->showMaximized();
        const QRect available = run.frame->screen()->availableGeometry();
        QVERIFY(QTest::qWaitFor([&] { return run.frame->isMaximized() && orvtest::serverGeometry(run.frame).bottom() == available.bottom(); }, 20000));
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));

        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        QTabBar* bar = workspace->tabBar();
        QTRY_VERIFY(bar->isVisible() && bar->count() == 2);
        // Laid out in the maximised window: the tab bar in its lower or upper part.
        QTRY_VERIFY(run.frame->geometry() == orvtest::serverGeometry(run.frame)
                    && (bar->mapTo(run.frame, QPoint(0, 0)).y() > run.frame->height() / 2) == atBottom);
        const QRect tab(bar->mapToGlobal(workspace->tabRect(0).topLeft()), workspace->tabRect(0).size());
        QVERIFY(available.contains(tab));
        QCOMPARE(tab.bottom() > available.bottom() - 211, atBottom);
        const QPoint over(tab.left() + tab.width() / 3, tab.center().y());
        QCOMPARE(bar->tabAt(bar->mapFromGlobal(over)), 0);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
        QVERIFY(QTest::qWaitFor([&] { return card->isVisible() && card->shownTab() == 0; }, 20000));
        // A tooltip window: placed where the program puts it, no window manager moves it.
        const QRect shown = card->frameGeometry();
        QCOMPARE(shown.size(), QSize(269 + 3, 208 + 3));
        QVERIFY2(available.contains(shown), qPrintable(QDebug::toString(shown) + QDebug::toString(available)));
        if (atBottom)
            QVERIFY2(shown.bottom() < tab.top(), qPrintable(QDebug::toString(shown) + QDebug::toString(tab)));
        else
            QVERIFY2(shown.top() > over.y(), qPrintable(QDebug::toString(shown) + QDebug::toString(tab)));
        card->hide();
    }

    // A page that completes while the window is open has its thumbnail drawn again at once, and
    // only its own; with the window closed a completion reaches nothing.
    void quickTabsRedrawTheTabWhosePageCompleted()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/red.html"))));
        COrvView* active = openTab(m_server.url(QStringLiteral("/blue.html")));
        QVERIFY(active);
        // Closed: a completion has nothing to draw.
        {
            QSignalSpy done(active->GetBrowserApp(), &orv::webcontrol::WebBrowser::DownloadComplete);
            active->GetBrowserApp()->Navigate(m_server.url(QStringLiteral("/red.html")));
            QVERIFY(done.wait(orvtest::kSlowWorkMs));
        }

        run.frame->SendMessage(WM_COMMAND, 45283, 0);
        QPointer<CDlgQuickTabs> window = dynamic_cast<CDlgQuickTabs*>(run.frame->m_pQuickTabs);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, orvtest::kSlowWorkMs));
        CExtraView* grid = window->view();
        QCOMPARE(grid->m_arrButtons.size(), 2);
        QCOMPARE(grid->ViewOfTab(1), active);
        PaintCounter counter;
        for (CQTabButton* button : grid->m_arrButtons)
            button->installEventFilter(&counter);

        // The load's end reports progress just before the completion: what is painted between
        // the two is painted by the completion.
        QHash<QObject*, int> before, after;
        QObject::connect(active->GetBrowserApp(), &orv::webcontrol::WebBrowser::ProgressChange, &counter,
                         [&](LONG, LONG progressMax) {
                             if (progressMax == 0)
                                 before = counter.paints;
                         });
        QObject::connect(active->GetBrowserApp(), &orv::webcontrol::WebBrowser::DownloadComplete, &counter,
                         [&] { after = counter.paints; });
        QSignalSpy done(active->GetBrowserApp(), &orv::webcontrol::WebBrowser::DownloadComplete);
        active->GetBrowserApp()->Navigate(m_server.url(QStringLiteral("/blue.html")));
        QVERIFY(done.wait(orvtest::kSlowWorkMs));
        QVERIFY(window);
        QObject* completed = grid->m_arrButtons.at(1);
        QObject* other = grid->m_arrButtons.at(0);
        QVERIFY2(after.value(completed) > before.value(completed), "the completed tab's thumbnail was not drawn");
        QCOMPARE(after.value(other), before.value(other));
        run.frame->CloseQuickTabs(0x0100);
        QTRY_VERIFY(!window);
    }
};

ORV_TEST_MAIN_X11(TestTabCardWeb)
#include "tst_tabcard_web.moc"
