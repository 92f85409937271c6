// The start-up dialog with real tabs: the first-run page once per version, the home page choice
// sending the tab home, and nothing shown over a tab in Video View.

#include "MainFrameFixture.h"

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "TestEnvironment.h"

#include "tabs/ChildFrame.h"
#include "settings/FrameSettings.h"
#include "app/OrvApp.h"
#include "view/OrvDoc.h"
#include "frame/StartupDlgs.h"
#include "tabs/TabOpening.h"

#include "platform/framework/DocTemplate.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/webcontrol/WebBrowser.h"
#include "addons/NewAddons.h"
#include "view/OrvView.h"
#include "frame/VideoViewMode.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace mainframe_test;

// Runs the start-up dialog against a shown frame with real browser tabs, loading pages from a
// local HTTP server. initTestCase serves two pages and registers the document template once. For
// every test, init builds, shows and waits for a fresh frame set as the main window; cleanup
// clears that pointer, destroys each tab and then frees the frame. The tests cover the first-run
// page opening once per version, the home page choice sending the open tab to the system start
// page, and nothing being shown over a tab in Video View.
class TestStartupDialogsWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    std::unique_ptr<CMainFrame> m_frame;

    int tabCount() const { return int(m_frame->MDIGetChildren().size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Each page gives an empty data icon, so the browser has no favicon to request.
        m_server.addPage(QStringLiteral("/start.html"), "<html><head><link rel=\"icon\" href=\"data:,\"></head>"
                                                        "<body>start</body></html>");
        m_server.addPage(QStringLiteral("/home.html"), "<html><head><link rel=\"icon\" href=\"data:,\"></head>"
                                                       "<body>home</body></html>");
        // Registered once for the whole run, before any test opens a tab.
        app().AddDocTemplate(CMultiDocTemplate::Make<COrvDoc, CChildFrame, COrvView>(2));
    }

    void init()
    {
        g_Settings = FrameSettings();
        bShowStartup = true;
        bAddonsEnabled = false;
        g_bRestarted = FALSE;
        m_frame = std::make_unique<CMainFrame>();
        QVERIFY(m_frame->LoadFrame(IDR_MAINFRAME));
        // Points the application at this frame; cleanup clears the pointer before the frame is
        // freed.
        app().m_pMainWnd = m_frame.get();
        m_frame->resize(900, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        // Cleared first, so the application never holds a pointer to a freed frame.
        app().m_pMainWnd = nullptr;
        // Tabs are destroyed before the frame that holds them.
        for (CMDIChildWnd* child : m_frame->MDIGetChildren())
            child->DestroyWindow();
        m_frame.reset();
    }

    void firstRunPageOncePerVersion()
    {
        g_Settings.bFirstRun = QStringLiteral("3.1");
        m_frame->ShowStartupDialog();
        // The older stored version "3.1" makes the dialog open a first-run page in a new tab.
        CStartupDlg* dialog = openStartupDialog(*m_frame);
        QVERIFY(dialog);
        QCOMPARE(tabCount(), 1);
        auto* view = dynamic_cast<COrvView*>(m_frame->GetActiveTabView());
        QVERIFY(view);
        QCOMPARE(view->GetOrvDoc()->GetUrl(),
                 QStringLiteral("https://www.example.com/product_firstrun/orvella/3.2/"));
        QCOMPARE(g_Settings.bFirstRun, QStringLiteral("3.2"));
        // Stored at once: a second copy started now (New Window) reads it, not the close.
        QCOMPARE(app().GetProfileString(QStringLiteral("MainFrame"), QStringLiteral("bFirstRun"), QString()),
                 QStringLiteral("3.2"));
        // Closes this dialog before the second call.
        dialog->OnCancel();

        // The same version again: the dialog, but no further page.
        m_frame->ShowStartupDialog();
        QVERIFY(openStartupDialog(*m_frame));
        // The version now matches, so the dialog opens but the tab count stays at 1.
        QCOMPARE(tabCount(), 1);
    }

    void homePageChoiceSendsTheTabHome()
    {
        HKEY key = nullptr;
        // The home page goes into the system "Start Page" value, so choosing 57513 has a known
        // target to load.
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), 0,
                                QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 LONG(ERROR_SUCCESS));
        const QUrl home = m_server.url(QStringLiteral("/home.html"));
        QCOMPARE(orv::registry::values::writeString(key, QStringLiteral("Start Page"), home.toString()), LONG(ERROR_SUCCESS));
        RegCloseKey(key);

        // Startup 4 makes 57514 open checked, and the current version keeps a first-run tab from
        // opening.
        g_Settings.Startup = 4;
        g_Settings.bFirstRun = GetFirstRunVersion();
        const QUrl start = m_server.url(QStringLiteral("/start.html"));
        COrvView* view = OpenUrlInTab(FALSE, start.toString(), FALSE, FALSE, TRUE);
        QVERIFY(view);
        // The spy is created before the dialog, so it also catches the later home page load.
        QSignalSpy loaded(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QVERIFY(browsertest::waitForTopLevel(loaded, start));

        m_frame->ShowStartupDialog();
        CStartupDlg* dialog = openStartupDialog(*m_frame);
        QVERIFY(dialog);
        QCOMPARE(dialog->IsDlgButtonChecked(57514), BST_CHECKED);
        qobject_cast<QRadioButton*>(dialog->GetDlgItem(57513))->click();
        QCOMPARE(g_Settings.Startup, 1);
        QCOMPARE(g_Settings.bUseFennickHomePage, 0);
        QVERIFY(browsertest::waitForTopLevel(loaded, home));
        // The existing tab was navigated, and no tab was added.
        QCOMPARE(tabCount(), 1);
    }

    void nothingOverATabInVideoView()
    {
        g_Settings.bFirstRun = QStringLiteral("3.1");
        COrvView* view = OpenUrlInTab(FALSE, m_server.url(QStringLiteral("/start.html")).toString(), FALSE, FALSE, TRUE);
        QVERIFY(view);
        // With the tab in Video View, the start-up phase still ends, but no dialog shows and
        // bFirstRun keeps "3.1".
        view->m_bVideoView = true;
        g_bStartupPhase = true;
        m_frame->ShowStartupDialog();
        QVERIFY(!g_bStartupPhase);
        QVERIFY(!openStartupDialog(*m_frame));
        QCOMPARE(g_Settings.bFirstRun, QStringLiteral("3.1"));
        QCOMPARE(tabCount(), 1);
    }
};

ORV_TEST_MAIN(TestStartupDialogsWeb)
#include "tst_startupdlgs_web.moc"
