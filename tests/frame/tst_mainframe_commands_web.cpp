// The frame's and the view's commands on real tabs: favorites and folders, Duplicate, the
// closed-tab list, the middle click on a link, Close All But This, text size, encodings, the
// page's address on the clipboard, the shortcut file named after the title, the security zone
// pane and the progress pane.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "commands/CommandIds.h"
#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "frame/SecurityZones.h"
#include "navigation/ComboBoxURL.h"
#include "settings/FrameSettings.h"
#include "tabs/ChildFrame.h"
#include "tabs/ClosedTabs.h"
#include "tabs/TabOpening.h"
#include "tabs/Tabs.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"
#include "view/ViewSettings.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/WindowMessages.h"
#include "platform/os/Launcher.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/TabWorkspace.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

namespace {

// Builds a minimal page whose title and only paragraph both carry the given text, so a tab's title
// and its visible text match. The icon link points the page's icon at an empty data: address
// rather than at the server.
QByteArray page(const QByteArray& title)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body><p>" + title
           + "</p></body></html>";
}

// The frames of the earlier tests ended without a close: like crashed copies, their tabs wait in
// the store for the next resume. A test's resume is of the session it wrote alone.
void forgetEarlierFramesTabs(const CWinApp& application)
{
    // The key sits under the current user's hive at the application's profile path, in its
    // MainFrame section, where the restore tests also write their LastVisited values.
    const QString section = application.GetAppProfile().GetAppKeyPath() + QStringLiteral("\\MainFrame");
    HKEY key = nullptr;
    // No MainFrame key means no earlier frame left anything behind, so there is nothing to remove.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // The whole Copies subtree goes, with every value under it. RestoreSession in the calling test
    // then sees only the session the test writes next.
    RegDeleteTree(key, QStringLiteral("Copies"));
    // The handle is closed only on the path where the open succeeded.
    RegCloseKey(key);
}

// Walks the workspace's children in tab order and takes each child's active view's document
// address. A child that is not an MDI child, has no COrvView or has no document yields an empty
// string. The list is therefore always exactly count() long, and its positions match tab indices
// for value(i) checks.
QStringList tabAddresses(CMainFrame* frame)
{
    QStringList addresses;
    orv::toolkit::TabWorkspace* workspace = frame->GetTabClient()->GetWorkspace();
    for (int i = 0; i < workspace->count(); ++i) {
        auto* child = dynamic_cast<CMDIChildWnd*>(workspace->childAt(i));
        auto* view = child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
        addresses << (view && view->GetOrvDoc() ? view->GetOrvDoc()->GetUrl() : QString());
    }
    return addresses;
}

// Runs one command-update pass for the id against the target with a fresh CCmdUI. It returns the
// check state the update handler set, or -1 when no handler set one. A test can then tell
// "unchecked" (0) apart from "nobody answered".
int checkOf(CCmdTarget* target, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(target, FALSE);
    // m_check is optional; -1 is the marker for "left unset".
    return ui.m_check.value_or(-1);
}

// Same update pass as checkOf, but reads the enabled state. A state no handler touched counts as
// enabled, so false means a handler actively disabled the command.
bool enabledOf(CCmdTarget* target, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(target, FALSE);
    return ui.m_enabled.value_or(true);
}

// Records the widgets it watches as they are shown.
class ShowRecorder : public QObject
{
public:
    // The recorder only holds a reference to the caller's list. That list must outlive every
    // widget the recorder is installed on.
    explicit ShowRecorder(QList<QWidget*>& shown) : m_shown(shown) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of widgets count; the cast is guarded by isWidgetType.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_shown.append(static_cast<QWidget*>(watched));
        // Returning false lets the event go on to the widget, so recording never changes what is
        // shown.
        return false;
    }

private:
    // A reference, not a copy: appends land directly in the test's list.
    QList<QWidget*>& m_shown;
};

// Writes an internet-shortcut file in INI form with a single URL entry and CRLF line ends. QVERIFY
// inside this void helper returns only from the helper. A failed open records a test failure, but
// the calling test keeps running.
void writeShortcut(const QString& path, const QString& url)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The address goes in as UTF-8 after "URL=", with no quoting, exactly as the tests pass it.
    file.write("[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
}

} // namespace

using mainframe_test::openTab;

// One frame per test comes from ShownFrame, while a single local HTTP server, filled in
// initTestCase, serves every test. The globals the frame reads are reset in init, because frames
// of different tests share them.
class TestMainFrameCommandsWeb : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The encoding list is written before appWithTabs so that the
    // application sees it, then the server's pages are registered.
    void initTestCase()
    {
        // Two entries, UTF-8 first and windows-1251 second. encodingCommand depends on the second
        // being the Cyrillic one.
        QVERIFY(mainframe_test::writeEncodingList("[Encoding]\r\nline0=utf-8,Unicode (UTF-8)\r\nline1=windows-1251,Cyrillic (Windows)\r\n"));
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
        // The padded page stalls partway through its response, so its load stays in progress until
        // a test calls releaseStalled. startHeldLoad and the progress tests rely on this.
        m_server.route(QStringLiteral("/held.html"),
                       orvtest::HttpResponse::ok(page("Held") + QByteArray(200000, ' '), "text/html").stallingAfter(2000));
        // A title with a colon and a slash, characters a file name cannot hold, for
        // shortcutFileNamedAfterTheTitle.
        m_server.addPage(QStringLiteral("/colon.html"), page("News: today / all"));
        // Sent slowly, so the restore test can watch the shown tab's page still arriving while it
        // checks that nothing else has been requested.
        m_server.route(QStringLiteral("/slow.html"), orvtest::HttpResponse::ok(page("Slow") + QByteArray(2000, ' '), "text/html").slowly(400, 100));
        // Cyrillic bytes without a declared character set.
        m_server.addPage(QStringLiteral("/plain.html"), "<html><body><p id=t>\xcf\xf0\xe8</p></body></html>", "text/html");
    }

    // These are process-wide globals that earlier tests change: textSize sets FontSize,
    // freeWindowsArranged flips g_bTabbedWorkspace, and the closed-tab tests fill g_ClosedTabUrls.
    // Each test therefore starts from defaults.
    void init()
    {
        g_Settings = FrameSettings();
        g_ViewSettings = ViewSettings();
        g_ClosedTabUrls.clear();
        g_bInternetConnected = FALSE;
        g_bTabbedWorkspace = TRUE;
    }

    // Only the http row is expected to open; the script and data addresses must be refused.
    void favoriteLinkOpensOnlyWebAndFileAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << m_server.url(QStringLiteral("/b.html")).toString() << true;
        QTest::newRow("script") << "javascript:document.title='x'" << false;
        QTest::newRow("data") << "data:text/html,<title>x</title>" << false;
    }
    // OpenFavoriteLink must return TRUE only for an accepted address. Either way no tab is added,
    // and a refused link leaves the active tab on a.html.
    void favoriteLinkOpensOnlyWebAndFileAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // The temporary directory and the shortcut in it are removed when the test returns.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("Site.url"));
        writeShortcut(link, address);
        QCOMPARE(run.frame->OpenFavoriteLink(link), opens ? TRUE : FALSE);
        // The link reuses the active tab.
        QCOMPARE(run.frame->GetTabCount(), 1);
        // On success the reused tab shows the shortcut's address; on refusal it still shows the
        // page opened above.
        QCOMPARE(view->GetOrvDoc()->GetUrl(), opens ? address : m_server.url(QStringLiteral("/a.html")).toString());
    }

    // The folder holds three http .url shortcuts (one with an upper-case extension), a .url with a
    // script address, a .txt file holding an http address and a directory whose name ends in .url.
    // Only the three http shortcuts may open, and each opens in its own tab.
    void folderItemsOpenInNewTabs()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        QTemporaryDir dir;
        QStringList expected;
        const QStringList names{"one.url", "two.URL", "three.url"};
        for (int i = 0; i < names.size(); ++i)
            writeShortcut(dir.filePath(names[i]), m_server.url(QStringLiteral("/a.html?%1").arg(i)).toString());
        writeShortcut(dir.filePath(QStringLiteral("evil.url")), QStringLiteral("javascript:alert(1)"));
        writeShortcut(dir.filePath(QStringLiteral("notes.txt")), m_server.url(QStringLiteral("/c.html")).toString());
        // A directory named like a shortcut, which must be skipped because it is not a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.url")));
        // The return value is the number of tabs opened: three.
        QCOMPARE(run.frame->OpenFolderItems(dir.path()), 3);
        QCOMPARE(run.frame->GetTabCount(), 3);
        // The expected list is rebuilt with the same filters (files only, an http address, a .url
        // name in any case), in the directory's unsorted order. The test fixes no order of its
        // own.
        for (const QString& file : QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted)) {
            // Reads each file's URL back through the profile reader. A file without the section
            // yields an empty string and is dropped by the check below.
            const QString url = GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(),
                                                        dir.filePath(file));
            if (url.startsWith(QLatin1String("http")) && file.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
                expected << url;
        }
        // In the order the file system lists the files.
        QCOMPARE(tabAddresses(run.frame), expected);
    }

    void duplicateAndClosedTabs()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        // With no tab open, command 130 is reported disabled; once a page is open it is enabled.
        QVERIFY(!enabledOf(run.frame, 130));
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        QVERIFY(enabledOf(run.frame, 130));
        // Command 134 must add a second tab showing the same address as the first.
        run.frame->SendMessage(WM_COMMAND, 134);
        QCOMPARE(run.frame->GetTabCount(), 2);
        QCOMPARE(tabAddresses(run.frame).value(1), m_server.url(QStringLiteral("/a.html")).toString());

        // b.html is the older and c.html the newer closed address.
        g_ClosedTabUrls = QStringList{m_server.url(QStringLiteral("/b.html")).toString(),
                                      m_server.url(QStringLiteral("/c.html")).toString()};
        // The first entry is the oldest closed address; it stays in the list.
        run.frame->SendMessage(WM_COMMAND, 33102);
        // One command reopened a tab, placed third, with the older address b.html. The list still
        // holds two entries.
        QCOMPARE(run.frame->GetTabCount(), 3);
        QCOMPARE(tabAddresses(run.frame).value(2), m_server.url(QStringLiteral("/b.html")).toString());
        QCOMPARE(g_ClosedTabUrls.size(), 2);
        // Command 33104 leaves the tab count unchanged.
        run.frame->SendMessage(WM_COMMAND, 33104);
        QCOMPARE(run.frame->GetTabCount(), 3);
        // Command 33101 empties the closed-tab list.
        run.frame->SendMessage(WM_COMMAND, 33101);
        QVERIFY(g_ClosedTabUrls.isEmpty());
    }

    // A tab whose page failed to load (the engine's error page of a refused connection) goes to
    // the closed tabs with that address, as their newest: Ctrl+Shift+T brings it back after the
    // tab is closed with Ctrl+F4. A full list makes room for it.
    void failedPageIsReopened_data()
    {
        // listed is how many entries are already in the closed list before the failure. The last
        // row fills it to kMaxClosedTabUrls.
        QTest::addColumn<bool>("newTab");
        QTest::addColumn<int>("listed");
        QTest::newRow("the only page of a new tab") << true << 0;
        QTest::newRow("after a page") << false << 0;
        QTest::newRow("full list") << false << int(kMaxClosedTabUrls);
    }
    void failedPageIsReopened()
    {
        QFETCH(bool, newTab);
        QFETCH(int, listed);
        QString refused;
        {
            orvtest::HttpServer closed;
            refused = closed.url(QStringLiteral("/gone.html")).toString();
        }
        // Distinct about:blank fragments, so the prefilled entries are never equal to each other
        // or to the refused address.
        for (int i = 0; i < listed; ++i)
            g_ClosedTabUrls.append(QStringLiteral("about:blank#%1").arg(i));
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        // Key clicks go to the frame only once it is the active window, so activation is awaited
        // before any key is sent.
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        if (newTab) {
            // Ctrl+T must give the frame its first tab in the new-tab row; the other rows open
            // a.html instead.
            QTest::keyClick(run.frame, Qt::Key_T, Qt::ControlModifier);
            QCOMPARE(run.frame->GetTabCount(), 1);
        } else {
            QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        }
        COrvView* view = run.activeView();
        QVERIFY(view);
        // The spy is made before the address is typed, so it cannot miss the error signal.
        QSignalSpy failed(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::NavigateError);
        CComboBoxURL* box = GetAddressCombo();
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        // Selecting everything first makes the typed address replace whatever the box showed.
        edit->selectAll();
        QTest::keyClicks(edit, refused);
        // The list of matching sites, when it shows, has the keys.
        QTest::keyClick(box->isDroppedDown() ? box->comboBox()->view() : static_cast<QWidget*>(edit), Qt::Key_Return);
        // The load must end in NavigateError; the address never loads.
        QVERIFY(failed.wait(orvtest::kSlowWorkMs));
        // After Return the list of matching sites must be closed again.
        QVERIFY(!box->isDroppedDown());

        run.frame->activateWindow();
        // Activation arrives asynchronously, so the check retries until the frame is the active
        // window.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(run.frame.data()));
        // The QPointer becomes null when the view is deleted, which shows that Ctrl+F4 really
        // destroyed the tab.
        const QPointer<COrvView> closing(view);
        QTest::keyClick(run.frame, Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(!closing);
        QCOMPARE(run.frame->GetTabCount(), 0);
        // The newest closed address is the last entry in the list.
        QCOMPARE(g_ClosedTabUrls.value(g_ClosedTabUrls.size() - 1), refused);
        // In the full-list row the list must not grow past its maximum even though the refused
        // address was added.
        if (listed == kMaxClosedTabUrls)
            QCOMPARE(g_ClosedTabUrls.size(), int(kMaxClosedTabUrls));

        // Ctrl+Shift+T reopens the newest entry: one tab again, at the refused address, and that
        // address leaves the list.
        QTest::keyClick(run.frame, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(run.frame->GetTabCount(), 1);
        QVERIFY(run.activeView());
        QCOMPARE(run.activeView()->GetOrvDoc()->GetUrl(), refused);
        QVERIFY(!g_ClosedTabUrls.contains(refused));
    }

    // The frame sees a double click on a tab first (Duplicate); one it leaves reaches the tabs as
    // a plain press: the tab is chosen and nothing more happens.
    void tabDoubleClick()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        QTabBar* bar = workspace->tabBar();
        // Both spies must stay at 0 in the first part. That shows the frame took the double click
        // before the tab bar saw it as a double click or a press.
        QSignalSpy doubles(bar, &QTabBar::tabBarDoubleClicked);
        QSignalSpy presses(bar, &QTabBar::tabBarClicked);

        // A double click on the first tab (a.html) must yield a third tab, a second a.html.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, workspace->tabRect(0).center());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, workspace->tabRect(0).center());
        QTRY_COMPARE(run.frame->GetTabCount(), 3);
        QCOMPARE(tabAddresses(run.frame).count(m_server.url(QStringLiteral("/a.html")).toString()), 2);
        QCOMPARE(doubles.count(), 0);
        QCOMPARE(presses.count(), 0);

        // With a handler that returns false for every event, the frame leaves the double click to
        // the tab bar.
        workspace->setMouseHandler([](QMouseEvent*, int) { return false; });
        QWidget* second = workspace->childAt(1);
        // This time the tab bar gets exactly one press and no double-click signal. Tab 1 becomes
        // active and no tab is added.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, workspace->tabRect(1).center());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, workspace->tabRect(1).center());
        QCOMPARE(doubles.count(), 0);
        QCOMPARE(presses.count(), 1);
        QCOMPARE(workspace->activeChild(), second);
        QCOMPARE(run.frame->GetTabCount(), 3);
    }

    void middleClickOpensTheLinkInABackgroundTab_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("opens");
        // Only a lower-case https address counts as a link: the capital scheme and plain status
        // text are refused.
        QTest::newRow("secure link") << "https://127.0.0.1:1/x" << true;
        QTest::newRow("capital scheme") << "HTTPS://127.0.0.1:1/x" << false;
        QTest::newRow("status text") << "Done" << false;
    }
    void middleClickOpensTheLinkInABackgroundTab()
    {
        QFETCH(QString, status);
        QFETCH(bool, opens);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // The link's address is read from the status bar's first pane. In the opening row the new
        // tab's address below equals this text.
        run.frame->GetStatusBar()->setPaneText(0, status);
        // A synthetic middle-button press, wrapped in a MSG aimed at the browser widget.
        // PreTranslateMessage returns TRUE when it acted on the press.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton, Qt::MiddleButton,
                          Qt::NoModifier);
        MSG msg;
        msg.hwnd = view->GetBrowserApp()->widget();
        msg.message = WM_MBUTTONDOWN;
        msg.event = &press;
        QCOMPARE(run.frame->PreTranslateMessage(&msg), opens ? TRUE : FALSE);
        // In the refused rows nothing is added and the press is not taken.
        QCOMPARE(run.frame->GetTabCount(), opens ? 2 : 1);
        // The new tab stays in the background.
        QCOMPARE(run.activeView(), view);
        if (opens) {
            QCOMPARE(tabAddresses(run.frame).value(1), status);
            // Behind the shown tab, not drawn over it.
            QWidget* background = run.frame->GetTabClient()->GetWorkspace()->childAt(1);
            QVERIFY(background);
            QVERIFY(!background->isVisible());
            QVERIFY(view->isVisible());
            // Chosen, it is shown in its turn.
            run.frame->GetTabClient()->GetWorkspace()->activate(background);
            QVERIFY(background->isVisible());
            QVERIFY(!view->isVisible());
            // Puts the original tab back in front, so the last block starts from the same shown
            // tab in every row.
            run.frame->GetTabClient()->GetWorkspace()->activate(view->GetParentFrame() ? dynamic_cast<QWidget*>(view->GetParentFrame()) : nullptr);
            QVERIFY(view->isVisible());
        }

        // A middle click on the tab strip is the tab bar's, whatever the status bar shows.
        run.frame->GetStatusBar()->setPaneText(0, QStringLiteral("http://127.0.0.1:1/y"));
        msg.hwnd = run.frame->GetTabClient()->GetWorkspace()->tabBar();
        // Aimed at the tab bar, the press is never taken and the tab count stays as it was.
        QCOMPARE(run.frame->PreTranslateMessage(&msg), FALSE);
        QCOMPARE(run.frame->GetTabCount(), opens ? 2 : 1);
    }

    void freeWindowsArranged()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        for (const char* path : {"/a.html", "/b.html", "/c.html"})
            QVERIFY(openTab(m_server.url(QString::fromLatin1(path))));
        // Command 57908 is disabled while the workspace is tabbed.
        QVERIFY(!enabledOf(run.frame, 57908));
        // The tab bar's button: free windows, side by side.
        run.frame->SendMessage(WM_COMMAND, ID_TABBAR_FREE_WINDOWS);
        QVERIFY(!g_bTabbedWorkspace);
        QVERIFY(enabledOf(run.frame, 57908));
        QCOMPARE(checkOf(run.frame, 32837), 0);
        QTRY_COMPARE(run.frame->GetArrangeMode(), int(CMainFrame::ArrangeSideBySide));
        const QSize area = run.frame->GetTabClient()->GetWorkspace()->freeArea()->viewport()->size();
        QList<QWidget*> windows = run.frame->FreeWindows();
        QCOMPARE(windows.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(windows[i]->geometry(), QRect(i * (area.width() / 3), 0, area.width() / 3, area.height()));
        // Stacked, and kept stacked when the frame changes size.
        run.frame->SendMessage(WM_COMMAND, 57907);
        QCOMPARE(windows[2]->geometry(), QRect(0, 2 * (area.height() / 3), area.width(), area.height() / 3));
        // Shrinking the frame shrinks the viewport. The stacked windows are laid out again, so the
        // first one's width follows the new viewport width.
        run.frame->resize(run.frame->width() - 200, run.frame->height() - 120);
        QTRY_VERIFY(run.frame->GetTabClient()->GetWorkspace()->freeArea()->viewport()->size() != area);
        const QSize smaller = run.frame->GetTabClient()->GetWorkspace()->freeArea()->viewport()->size();
        QTRY_COMPARE(windows[0]->width(), smaller.width());
        // The menu's switch is greyed while the windows are free; the tab bar's button goes back.
        QVERIFY(!enabledOf(run.frame, 32837));
        // The same tab-bar command switches back: tabbed again, with no arrangement mode.
        run.frame->SendMessage(WM_COMMAND, ID_TABBAR_FREE_WINDOWS);
        QVERIFY(g_bTabbedWorkspace);
        QCOMPARE(run.frame->GetArrangeMode(), int(CMainFrame::ArrangeNone));
    }

    // New Tab: the new tab waits for an address, so the keyboard is in the address box (not in
    // the page, as for a tab activated otherwise).
    void newTabPageTakesTheFocus()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        COrvView* first = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(first);
        // The new tab becomes the active one, distinct from the first view.
        run.frame->SendMessage(WM_COMMAND, ID_NEW_TAB);
        QCOMPARE(run.frame->GetTabCount(), 2);
        COrvView* blank = run.activeView();
        QVERIFY(blank && blank != first);
        QLineEdit* address = GetAddressCombo() ? GetAddressCombo()->lineEdit() : nullptr;
        QVERIFY(address);
        // Focus may sit on the line edit itself or on a widget that contains it, such as the combo
        // box.
        QTRY_VERIFY(QApplication::focusWidget() == address || QApplication::focusWidget()->isAncestorOf(address));
    }

    // At start-up the first tab is made before the frame is active (hidden, or shown and not
    // yet activated); once the frame is active, keys go to that tab's page, not to the address
    // box.
    void firstTabMadeBeforeTheFrameIsActiveTakesTheFocus_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("frame hidden") << false;
        QTest::newRow("frame shown") << true;
    }

    void firstTabMadeBeforeTheFrameIsActiveTakesTheFocus()
    {
        QFETCH(bool, shownFirst);
        // Built by hand rather than through ShownFrame, so that in one row it can stay hidden
        // until the tab exists. The QPointer shows whether it still exists.
        QPointer<CMainFrame> frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // Registered as the application's main window for this test. It is cleared again before
        // the frame is deleted at the end.
        mainframe_test::appWithTabs().m_pMainWnd = frame;
        frame->resize(1200, 800);
        // Another window holds the activation meanwhile.
        QWidget other;
        if (shownFirst) {
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QVERIFY(!frame->isActiveWindow());
        }
        // The tab is opened while the frame is either hidden or inactive: the start-up situation
        // the test is about.
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        // Once the frame is active, the focus must end up inside the tab's view, not in the
        // address box.
        QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
        mainframe_test::appWithTabs().m_pMainWnd = nullptr;
        // The tab windows are destroyed before the frame itself is deleted.
        for (CMDIChildWnd* child : frame->MDIGetChildren())
            child->DestroyWindow();
        delete frame;
    }

    // A restored session: only its active tab is shown, and its page has the keyboard focus,
    // as it has when every restored tab is made active in turn.
    void restoredSessionShowsOnlyItsActiveTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        QString session;
        QString marks;
        // The session is a list of addresses, each followed by ';', with one "0;" mark per address
        // in the parallel state list.
        for (const char* path : {"/a.html", "/b.html", "/c.html"}) {
            session += m_server.url(QString::fromLatin1(path)).toString() + QLatin1Char(';');
            marks += QStringLiteral("0;");
        }
        CWinApp& application = mainframe_test::appWithTabs();
        // Tabs saved by earlier frames are removed first, so the restore brings back only this
        // session.
        forgetEarlierFramesTabs(application);
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), session);
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"), marks);
        // Index 1 names b.html, the middle tab, as the active tab.
        application.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedActive"), 1);
        // Shows of the restored tabs' frames, counted as they are added.
        QList<QWidget*> shownFrames;
        ShowRecorder recorder(shownFrames);
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        // Each time the tab count changes, the recorder is installed on every child frame. Frames
        // added during the restore are then watched before they can be shown.
        QObject::connect(workspace, &orv::toolkit::TabWorkspace::countChanged, &recorder, [&] {
            for (QWidget* child : workspace->childFrames())
                child->installEventFilter(&recorder);
        });
        run.frame->RestoreSession();
        QCOMPARE(run.frame->GetTabCount(), 3);
        QWidget* active = workspace->childAt(1);
        QCOMPARE(workspace->activeChild(), active);
        QVERIFY(active->isVisible());
        QVERIFY(!workspace->childAt(0)->isVisible());
        QVERIFY(!workspace->childAt(2)->isVisible());
        // Exactly one Show was recorded, for the active tab. The other tabs were never shown, not
        // even for a moment in turn.
        QCOMPARE(shownFrames, QList<QWidget*>{active});
        COrvView* view = run.activeView();
        QVERIFY(view);
        QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
        // The filters are removed before the recorder, a local, goes out of scope while the frames
        // live on.
        for (QWidget* child : workspace->childFrames())
            child->removeEventFilter(&recorder);
    }

    // The tabs open in their order with the tab shown as before, but only the shown tab's page
    // is asked for until it has loaded; the others follow in their order, and all of them load.
    void restoredSessionLoadsItsShownTabFirst()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QString session;
        QString marks;
        for (const char* path : {"/a.html", "/b.html", "/slow.html", "/c.html"}) {
            session += m_server.url(QString::fromLatin1(path)).toString() + QLatin1Char(';');
            marks += QStringLiteral("0;");
        }
        CWinApp& application = mainframe_test::appWithTabs();
        forgetEarlierFramesTabs(application);
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"), session);
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"), marks);
        // Index 2 names slow.html, the tab to be shown and loaded first.
        application.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedActive"), 2);
        // Earlier tests' requests are dropped, so only the restore's requests are counted.
        m_server.clearRequests();
        // Only requests for .html pages count; other requests the engine makes are ignored.
        const auto pagesAsked = [&] {
            QStringList paths;
            for (const orvtest::HttpRequest& request : m_server.requests()) {
                if (request.path.endsWith(QLatin1String(".html")))
                    paths << request.path;
            }
            return paths;
        };
        run.frame->RestoreSession();
        QCOMPARE(run.frame->GetTabCount(), 4);
        orv::toolkit::TabWorkspace* workspace = run.frame->GetTabClient()->GetWorkspace();
        QCOMPARE(workspace->activeChild(), workspace->childAt(2));
        COrvView* shown = run.activeView();
        QVERIFY(shown);
        // The spy is made only after RestoreSession, so the check below accepts a completion it
        // already caught or waits for one.
        QSignalSpy shownDone(shown->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The shown page is still coming in (slowly): nothing else has been asked for.
        QVERIFY(m_server.waitForRequests(1));
        // While the slow page is still arriving, it is the only page requested.
        QCOMPARE(pagesAsked(), QStringList{QStringLiteral("/slow.html")});
        QVERIFY(!shownDone.isEmpty() || shownDone.wait(orvtest::kSlowWorkMs));
        QCOMPARE(shown->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/slow.html")).toString());

        QList<COrvView*> others;
        // Positions 0, 1 and 3 are the tabs that are not shown.
        for (int position : {0, 1, 3}) {
            auto* child = dynamic_cast<CMDIChildWnd*>(workspace->childAt(position));
            auto* view = child ? dynamic_cast<COrvView*>(child->GetActiveView()) : nullptr;
            QVERIFY(view);
            others << view;
        }
        for (COrvView* view : std::as_const(others)) {
            // Only a tab that has not finished yet is waited for.
            if (view->GetBrowserApp()->ReadyState() != READYSTATE_COMPLETE) {
                QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
                QVERIFY(done.wait(orvtest::kSlowWorkMs));
            }
        }
        // The first request must be slow.html. The other three may come in any order, so they are
        // sorted before comparing.
        QStringList asked = pagesAsked();
        QCOMPARE(asked.value(0), QStringLiteral("/slow.html"));
        asked.removeFirst();
        asked.sort();
        QCOMPARE(asked, (QStringList{QStringLiteral("/a.html"), QStringLiteral("/b.html"), QStringLiteral("/c.html")}));
        // others[0] is position 0 (a.html) and others[2] is position 3 (c.html).
        QCOMPARE(others.at(0)->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/a.html")).toString());
        QCOMPARE(others.at(2)->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/c.html")).toString());
        // Still the tab the session names is the one shown.
        QCOMPARE(workspace->activeChild(), workspace->childAt(2));
        QVERIFY(!workspace->childAt(0)->isVisible());
    }

    void quickTabsCommandNeedsTwoTabs()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        // Command 34014 is disabled with one tab, enabled with two, and disabled again once
        // EnableQuickTabs is 0, even with two tabs.
        QVERIFY(!enabledOf(run.frame, 34014));
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        QVERIFY(enabledOf(run.frame, 34014));
        g_Settings.EnableQuickTabs = 0;
        QVERIFY(!enabledOf(run.frame, 34014));
    }

    void newWindowGetsTheAddressAsOneArgument()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        orv::os::LaunchRecorder launches;
        // With no tab open, command 32848 makes a single launch request with no arguments.
        run.frame->SendMessage(WM_COMMAND, 32848);
        QCOMPARE(launches.requests().size(), 1);
        QVERIFY(launches.requests()[0].program.endsWith(QLatin1String("/Ondrell")));
        QVERIFY(launches.requests()[0].arguments.isEmpty());
        // An address with blanks, quotes and a semicolon stays one argument.
        const QString address = m_server.url(QStringLiteral("/a.html?q=a%20b\"';rm%20-rf")).toString();
        QVERIFY(openTab(QUrl(address)));
        launches.clear();
        run.frame->SendMessage(WM_COMMAND, 32848);
        QCOMPARE(launches.requests().size(), 1);
        // The whole document address arrives as the single argument item, not split into several.
        QCOMPARE(launches.requests()[0].arguments, QStringList{run.activeView()->GetOrvDoc()->GetUrl()});
    }

    void closeAllButThis()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* first = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(first);
        // Command 32839 is disabled on the only tab and enabled on the last of three.
        QVERIFY(!enabledOf(first, 32839));
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        COrvView* kept = openTab(m_server.url(QStringLiteral("/c.html")));
        QVERIFY(kept);
        QVERIFY(enabledOf(kept, 32839));
        run.frame->SendMessage(WM_COMMAND, 32839);
        // Closing may finish after the command returns, so the count is retried. The tab the
        // command was sent for is the one that remains.
        QTRY_COMPARE(run.frame->GetTabCount(), 1);
        QCOMPARE(run.activeView(), kept);
    }

    // With the last tab closed the address box draws neither the favorites star nor a label:
    // there is no tab they could stand for.
    void lastTabClosedLeavesNoStarInTheAddressBox()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        CComboBoxURL* box = GetAddressCombo();
        QVERIFY(box);
        // The star is found by its object name among the line edit's children.
        QWidget* star = box->lineEdit()->findChild<QWidget*>(QStringLiteral("favoriteStar"));
        QVERIFY(star);
        QTRY_VERIFY(star->isVisible());
        // Command 57602 closes the active and only tab.
        run.frame->SendMessage(WM_COMMAND, 57602);
        QCOMPARE(run.frame->GetTabCount(), 0);
        QTRY_VERIFY(!star->isVisible());
        // The label must be hidden as well as the star.
        QVERIFY(!box->LabelWidget()->isVisible());
    }

    void closeCommandClosesTheActiveTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* kept = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(kept);
        QVERIFY(openTab(m_server.url(QStringLiteral("/b.html"))));
        QCOMPARE(run.frame->GetTabCount(), 2);
        // Close (Ctrl+F4, the tab menu, Ctrl+click on a tab) lies inside the view's video-site
        // range; it must still reach the tab.
        run.frame->SendMessage(WM_COMMAND, 57602);
        QCOMPARE(run.frame->GetTabCount(), 1);
        QCOMPARE(run.activeView(), kept);
    }

    // File > Recent File lists a file opened with File > Open, and opens it; a file gone since
    // is told and leaves the list.
    void recentFileOpensTheFile()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        CWinApp& app = mainframe_test::appWithTabs();
        app.LoadStdProfileSettings(4);
        const QString folder = orvtest::TestEnvironment::instance()->root() + QStringLiteral("/recent");
        QVERIFY(QDir().mkpath(folder));
        // A name with a blank and an ampersand, to check how the menu caption escapes it.
        const QString path = folder + QStringLiteral("/saved & kept.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page("Saved"));
        file.close();
        QVERIFY(app.OpenDocumentFile(path));
        QCOMPARE(run.frame->GetTabCount(), 1);

        orv::toolkit::CommandBar* fileMenu = run.frame->m_pMenuBar->controlAt(0)->popupBar();
        // Emitting aboutToShow makes the File menu refresh its recent-file entries as a real
        // opening would. The lambda then returns the first visible temporary control with id
        // 57616, or null.
        const auto shownEntry = [&]() -> orv::toolkit::Control* {
            emit fileMenu->menu()->aboutToShow();
            for (orv::toolkit::Control* c : fileMenu->controls()) {
                if (c->id() == 57616 && c->isVisible() && c->isTemporary())
                    return c;
            }
            return nullptr;
        };
        orv::toolkit::Control* entry = shownEntry();
        QVERIFY(entry);
        // The caption is "&1 " followed by the native path with each & doubled, so "saved &
        // kept.html" reads "saved && kept.html" and the name supplies no mnemonic.
        QCOMPARE(entry->caption(), QStringLiteral("&1 ") + QDir::toNativeSeparators(path).replace("&", "&&"));
        QVERIFY(entry->action()->isEnabled());

        // Opened again from the list: the file comes back in a tab.
        run.frame->SendMessage(WM_COMMAND, 57602);
        QCOMPARE(run.frame->GetTabCount(), 0);
        entry->action()->trigger();
        QCOMPARE(run.frame->GetTabCount(), 1);
        QCOMPARE(run.activeView()->GetOrvDoc()->GetUrl(), QStringLiteral("file://") + path);

        // The file is gone: the user is told and the entry leaves the list.
        run.frame->SendMessage(WM_COMMAND, 57602);
        // The file is removed after its tab is closed, so the next trigger finds it gone.
        QVERIFY(QFile::remove(path));
        entry = shownEntry();
        QVERIFY(entry);
        // The responder records each message box shown while it exists.
        CMessageBoxResponder boxes;
        entry->action()->trigger();
        QCOMPARE(run.frame->GetTabCount(), 0);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains(QDir::toNativeSeparators(path)));
        // No temporary entry is left. The placeholder with the same id stays visible but not
        // temporary, and its action is disabled.
        QVERIFY(!shownEntry());
        const orv::toolkit::Control* placeholder = fileMenu->findControl(57616);
        QVERIFY(placeholder && placeholder->isVisible() && !placeholder->isTemporary());
        QVERIFY(!placeholder->action()->isEnabled());
    }

    void textSize_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<UINT>("command");
        QTest::addColumn<int>("after");
        // The rows cover command 32787 moving from 4 to 0 and from 2 to 3, and commands 32789,
        // 32791 and 32793 setting 4, 2 and 0 from other sizes.
        QTest::newRow("next from 4 wraps to 0") << 4 << UINT(32787) << 0;
        QTest::newRow("next from 2") << 2 << UINT(32787) << 3;
        QTest::newRow("largest") << 0 << UINT(32789) << 4;
        QTest::newRow("medium") << 4 << UINT(32791) << 2;
        QTest::newRow("smallest") << 3 << UINT(32793) << 0;
    }
    void textSize()
    {
        QFETCH(int, before);
        QFETCH(UINT, command);
        QFETCH(int, after);
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        g_ViewSettings.FontSize = before;
        run.frame->SendMessage(WM_COMMAND, command);
        QCOMPARE(g_ViewSettings.FontSize, after);
        QCOMPARE(view->GetBrowserApp()->TextSize(), after);
        // Exactly one id between 32789 and 32793 must be checked: the one where 32793 - id equals
        // the new size. For size 2 that is 32791; for size 4 it is 32789.
        for (UINT id = 32789; id <= 32793; ++id)
            QCOMPARE(checkOf(view, id), int(32793 - id) == after ? 1 : 0);
    }

    void contentSwitchesAskForARestart()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        CMessageBoxResponder boxes;
        // The queued IDOK answers the notice the first command brings up.
        boxes.queueAnswer(IDOK);
        // Command 32833 sets EnableScripts to 0, shows one notice with this exact text and leaves
        // its own check state at 0.
        run.frame->SendMessage(WM_COMMAND, 32833);
        QCOMPARE(g_ViewSettings.EnableScripts, 0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Please re-start Orvella for this change to take effect."));
        QCOMPARE(checkOf(run.activeView(), 32833), 0);
        // Sounds switch without a notice.
        run.frame->SendMessage(WM_COMMAND, 32831);
        QCOMPARE(g_ViewSettings.EnableSounds, 0);
        QCOMPARE(boxes.count(), 1);
    }

    void encodingCommand()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/plain.html")));
        QVERIFY(view);
        // The spy is made before the command because the page is read again after the switch, and
        // that completion must not be missed.
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        run.frame->SendMessage(WM_COMMAND, 8194);
        // Command 8194 is stored on the view, checked, and 8193 is unchecked.
        QCOMPARE(view->m_nEncodingId, 8194);
        QCOMPARE(checkOf(view, 8194), 1);
        QCOMPARE(checkOf(view, 8193), 0);
        QVERIFY(browsertest::waitForTopLevel(done));
        // The page without a declared character set is read as Cyrillic now.
        QCOMPARE(browsertest::call(*view->GetBrowserApp(), QStringLiteral("return document.getElementById('t').textContent;"))
                     .toString(),
                 QString::fromUtf8("При"));
        // An entry beyond the list does nothing.
        run.frame->SendMessage(WM_COMMAND, 8200);
        QCOMPARE(view->m_nEncodingId, 8194);
    }

    void copyUrlPutsTheAddressOnTheClipboard()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        // An address with a percent-encoded query, to check the form in which the clipboard
        // receives it.
        const QString address = m_server.url(QStringLiteral("/b.html?x=%E2%82%AC")).toString();
        COrvView* view = openTab(QUrl(address));
        QVERIFY(view);
        // The clipboard starts with other text, so a match below can only come from the command.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        run.frame->SendMessage(WM_COMMAND, 32847);
        // The clipboard must hold exactly what the browser reports as its location, and that must
        // start with the page's path.
        QCOMPARE(QGuiApplication::clipboard()->text(), view->GetBrowserApp()->LocationURL());
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(m_server.url(QStringLiteral("/b.html")).toString()));
    }

    void shortcutFileNamedAfterTheTitle()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/colon.html")));
        QVERIFY(view);
        // The title arrives after the load, so the check retries until it matches.
        QTRY_COMPARE(view->m_strTitle, QStringLiteral("News: today / all"));
        const QString path = view->WritePageShortcut();
        QVERIFY(!path.isEmpty());
        // The colon becomes a blank and the slash a hyphen, so "News: today / all" gives "News
        // today - all.url", with two blanks.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("News  today - all.url"));
        // The shortcut's URL entry holds the page's address.
        QCOMPARE(GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path),
                 m_server.url(QStringLiteral("/colon.html")).toString());
        QFile::remove(path);
    }

    void zonePane_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("image");
        // Without a connection a web page still shows its own zone, never the local machine.
        QTest::newRow("no connection found") << false << QStringList{"10.1.1.1"} << "Local intranet" << 11;
        QTest::newRow("intranet address") << true << QStringList{"10.1.1.1"} << "Local intranet" << 11;
        QTest::newRow("internet address") << true << QStringList{"93.184.216.34"} << "Internet" << 6;
        QTest::newRow("unresolved") << true << QStringList{} << "Restricted sites" << 22;
    }
    void zonePane()
    {
        QFETCH(bool, connected);
        QFETCH(QStringList, addresses);
        QFETCH(QString, text);
        QFETCH(int, image);
        // Set before the frame is made, so the frame sees the row's connection state from the
        // start.
        g_bInternetConnected = connected ? TRUE : FALSE;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        // The lookup ignores the host name and answers with the row's addresses.
        CZoneResolver::Instance().SetLookup([addresses](const QString&, std::function<void(QList<QHostAddress>)> done) {
            QList<QHostAddress> list;
            for (const QString& a : addresses)
                list << QHostAddress(a);
            // The answer comes later, as a real lookup's does.
            QTimer::singleShot(0, [done, list] { done(list); });
        });
        // A host name, so that the zone comes from the lookup.
        view->GetOrvDoc()->SetUrl(QStringLiteral("http://host.example/"));
        // Asks the panes to refresh now. Because the answer comes through a zero timer, the text
        // check below retries.
        run.frame->RefreshStatusPanes();
        CPT_StatusBar* bar = run.frame->GetStatusBar();
        QTRY_COMPARE(bar->paneAt(8)->text(), text);
        QCOMPARE(bar->paneAt(8)->imageIndex(), image);
        // The lookup is cleared, so later tests do not get this answer.
        CZoneResolver::Instance().SetLookup({});
    }

    void progressFollowsTheLoad()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        CPT_StatusBar* bar = run.frame->GetStatusBar();
        // A loaded page (stage 3) shows no progress.
        view->m_nLoadStage = 3;
        // Progress is set but not shown while the view's load stage is 3.
        bar->SetProgress(40);
        QVERIFY(!bar->IsProgressShown());
        // Moving the stage back to 1 shows the same progress without another SetProgress, so
        // IsProgressShown reads the stage each time it is asked.
        view->m_nLoadStage = 1;
        QVERIFY(bar->IsProgressShown());
        // A progress of 100 hides the pane even at stage 1.
        bar->SetProgress(100);
        QVERIFY(!bar->IsProgressShown());
    }

    // At idle a progress no page reports any more goes back to 0; a loading page's and a
    // capture's stay; nothing is updated while the status bar is hidden.
    void progressIsResetAtIdleUnlessAPageLoads()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        CPT_StatusBar* bar = run.frame->GetStatusBar();
        CWinApp& app = mainframe_test::appWithTabs();

        bar->SetProgress(40); // left over: the page is complete
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 0);

        // While g_bCapturing is set, idle keeps the progress at 60. The next idle after it is
        // cleared resets it to 0.
        g_bCapturing = TRUE;
        bar->SetProgress(60);
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 60);
        g_bCapturing = FALSE;
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 0);

        bar->SetProgress(100);
        // While the bar is hidden, idle leaves the 100 alone; once it is shown again, idle resets
        // it.
        bar->hide();
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 100);
        bar->show();
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 0);

        // A page that is still loading keeps the progress it reported, idle or not.
        const int reported = startHeldLoad(view);
        QVERIFY2(reported > 0, "the page reported no progress while loading");
        // A stage of 2 or less means the page is still loading.
        QVERIFY(view->m_nLoadStage <= 2);
        QCOMPARE(bar->GetProgress(), reported);
        QVERIFY(bar->IsProgressShown());
        auto* pane = dynamic_cast<orv::toolkit::ProgressPane*>(bar->findPane(56001));
        QVERIFY(pane);
        // Two idle passes leave the loading page's progress and the pane's position untouched.
        app.OnIdle(0);
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), reported);
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->pos(), reported);

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The stalled response is released, the page completes, and the next idle clears the
        // progress and hides the pane.
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done));
        app.OnIdle(0);
        QCOMPARE(bar->GetProgress(), 0);
        QVERIFY(!pane->isVisible());
    }

    // A page loading repaints the status bar for its progress, not the menu bar above the page.
    void loadingRepaintsNoMenuBar()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        QWidget* menuBar = run.frame->menuBar();
        QVERIFY(menuBar && menuBar->isVisible());
        // Paints pending from the load of a.html are delivered before the counters start, so they
        // are not counted.
        QCoreApplication::processEvents();
        PaintCounter menuPaints(menuBar);
        PaintCounter statusPaints(run.frame->GetStatusBar());
        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        view->GetBrowserApp()->Navigate(m_server.url(QStringLiteral("/b.html")));
        QVERIFY(browsertest::waitForTopLevel(done));
        // Posted events, pending paints among them, are delivered before the counts are read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(statusPaints.count > 0);
        QCOMPARE(menuPaints.count, 0);
    }

    // Progress reports of a loading page move the status bar's progress pane; the Navigate bar
    // above the page, whose look does not change with them, is not repainted.
    void progressRepaintsNoNavigateBar()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        COrvView* view = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(view);
        auto* bar = dynamic_cast<CPT_StatusBar*>(run.frame->GetStatusBar());
        QVERIFY(bar);
        auto* pane = dynamic_cast<orv::toolkit::ProgressPane*>(bar->findPane(56001));
        // The Home button's widget stands for the Navigate bar's contents; it must exist and be
        // visible.
        orv::toolkit::Control* home = run.frame->m_pNavigateBar->findControl(ID_GO_HOME);
        QVERIFY(pane && home && home->widget() && home->widget()->isVisible());

        // A load is kept in progress, so the reports below land on a loading page.
        QVERIFY2(startHeldLoad(view) > 0, "the page reported no progress while loading");
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        // The counters are installed only after everything has settled, so they see only paints
        // caused by the two reports.
        PaintCounter navigatePaints(run.frame->m_pNavigateBar->widget());
        PaintCounter homePaints(home->widget());
        PaintCounter statusPaints(bar);
        // Two reports out of 100, 30 then 60, emitted directly on the browser's signal.
        for (const LONG progress : {LONG(30), LONG(60)})
            emit view->GetBrowserApp()->ProgressChange(progress, 100);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The pane follows the last report, 60.
        QCOMPARE(pane->pos(), 60);
        QVERIFY(pane->isVisible());
        QVERIFY(statusPaints.count > 0);
        QCOMPARE(navigatePaints.count, 0);
        QCOMPARE(homePaints.count, 0);

        QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        // The held response is released and completes, so no stalled load is left for later tests.
        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(done));
    }

private:
    // Starts the load of the page the server holds back and waits for the first progress it
    // reports while loading; 0 when none came.
    int startHeldLoad(COrvView* view)
    {
        // The spy is made before Navigate, so reports that arrive early are kept.
        QSignalSpy reports(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::ProgressChange);
        view->GetBrowserApp()->Navigate(m_server.url(QStringLiteral("/held.html")));
        // At most 20 reports are examined, and each wait happens only when the queue is empty. A
        // report counts only with a maximum of 100 and a progress strictly between 0 and 100:
        // (0,100) is skipped, while (40,100) returns 40.
        for (int i = 0; i < 20; ++i) {
            if (reports.isEmpty() && !reports.wait(orvtest::kSlowWorkMs))
                return 0;
            const QList<QVariant> report = reports.takeFirst();
            const LONG progress = report.at(0).value<LONG>();
            if (report.at(1).value<LONG>() == 100 && progress > 0 && progress < 100)
                return int(progress);
        }
        return 0;
    }

    // Counts the paint events a widget gets.
    struct PaintCounter : QObject
    {
        // The counter installs itself on the widget at construction and must outlive the events it
        // counts.
        explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            // Returning false lets the widget still paint, so counting never changes what is
            // drawn.
            return false;
        }
        int count = 0;
    };

    // One server for the whole test class; its pages are registered once in initTestCase and kept
    // between tests.
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestMainFrameCommandsWeb)
#include "tst_mainframe_commands_web.moc"
