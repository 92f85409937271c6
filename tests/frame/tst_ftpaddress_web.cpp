// The engine has no FTP, so no tab can show an ftp: address. Wherever the user opens one in a new
// tab or window (a middle click, Ctrl or Shift with a click, the page menu's Open in New Tab and
// Open in New Window, a window the page opens on a click) it goes the way a click on a link to it
// goes: no tab is left blank and loading for the session to keep, no window is started for it. A
// session that holds such an address (kept by an earlier version) opens without it, asking and
// fetching nothing.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"

#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "frame/PT_StatusBar.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/Launcher.h"
#include "platform/registry/Registry.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using mainframe_test::openTab;

namespace {

const QString kFile = QStringLiteral("ftp://127.0.0.1:2121/pub/notes.bin");
const QString kFolder = QStringLiteral("ftp://127.0.0.1:2121/pub/");

QByteArray linkPage(const QString& address)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>FTP</title></head><body style='margin:0'>"
           "<a id=link href=\"" + address.toLatin1() + "\" style=\"display:block;width:300px;height:80px\">notes</a>"
           "<button id=open onclick=\"window.open('" + address.toLatin1() + "')\" style='width:300px;height:80px'>"
           "open</button></body></html>";
}

// The earlier frames' tabs kept for the next start (each frame keeps its own).
void forgetEarlierFramesTabs(const CWinApp& application)
{
    const QString section = application.GetAppProfile().GetAppKeyPath() + QStringLiteral("\\MainFrame");
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteTree(key, QStringLiteral("Copies"));
    RegCloseKey(key);
}

} // namespace

class TestFtpAddressWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mainframe_test::appWithTabs();
        // Input goes through the program's pre-translation, as in the running program.
        mainframe_test::appWithTabs().AttachToEventLoop();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/file.html"), linkPage(kFile));
        m_server.addPage(QStringLiteral("/folder.html"), linkPage(kFolder));
        m_server.addPage(QStringLiteral("/a.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>A</title></head><body>a</body></html>");
        m_server.addPage(QStringLiteral("/b.html"),
                         "<html><head><link rel=\"icon\" href=\"data:,\"><title>B</title></head><body>b</body></html>");
    }

    void init()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsStart = 0;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = m_folder.path();
        theDownloadManager.ClearQueue();
    }

    void cleanup() { theDownloadManager.ClearQueue(); }

    void newTabForAnFtpAddressIsNone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("manager");
        QTest::newRow("middle click on a file") << "middle" << false << true;
        QTest::newRow("middle click on a folder") << "middle" << true << true;
        QTest::newRow("middle click without the manager") << "middle" << false << false;
        QTest::newRow("ctrl click") << "ctrl" << false << true;
        QTest::newRow("shift click") << "shift" << false << true;
        QTest::newRow("page menu's Open in New Tab") << "menu" << false << true;
        QTest::newRow("page menu's Open in New Window") << "window" << false << true;
        QTest::newRow("page menu's Open in New Window on a folder") << "window" << true << true;
        QTest::newRow("window opened on a click") << "script" << false << true;
    }
    void newTabForAnFtpAddressIsNone()
    {
        QFETCH(QString, how);
        QFETCH(bool, folder);
        QFETCH(bool, manager);
        g_Settings.DownloadsUseDM = manager ? 1 : 0;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        const QUrl page = m_server.url(folder ? QStringLiteral("/folder.html") : QStringLiteral("/file.html"));
        COrvView* view = openTab(page);
        QVERIFY(view);
        const int tabs = run.frame->GetTabCount();
        CMessageBoxResponder boxes;
        orv::os::LaunchRecorder launches;
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        QWidget* input = browsertest::inputWidget(browser);
        const QString address = folder ? kFolder : kFile;

        if (how == QLatin1String("script")) {
            QTest::mouseClick(input, Qt::LeftButton, {}, browsertest::centreOf(browser, QStringLiteral("open")));
        } else {
            // The pointer over the link first, as the status bar then names it.
            const QPoint at = browsertest::centreOf(browser, QStringLiteral("link"));
            // From off the link, where the last row may have left the pointer.
            QTest::mouseMove(input, QPoint(at.x(), input->height() - 5));
            QTest::mouseMove(input, at);
            QTRY_COMPARE(run.frame->GetStatusBar()->paneText(0), address);
            if (how == QLatin1String("middle")) {
                QTest::mouseClick(input, Qt::MiddleButton, {}, at);
            } else if (how == QLatin1String("ctrl")) {
                QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, at);
            } else if (how == QLatin1String("shift")) {
                QTest::mouseClick(input, Qt::LeftButton, Qt::ShiftModifier, at);
            } else {
                QTest::mouseClick(input, Qt::RightButton, {}, at);
                QMenu* menu = nullptr;
                QTRY_VERIFY((menu = view->findChild<QMenu*>()) && menu->isVisible());
                const int command = how == QLatin1String("window") ? 2138 : 2137;
                QAction* open = nullptr;
                for (QAction* action : menu->actions())
                    open = action->data().toInt() == command ? action : open;
                QVERIFY(open);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
            }
        }

        if (folder || !manager) {
            QTRY_COMPARE(boxes.count(), 1);
            const QString expected = folder ? QStringLiteral("FTP folder") : QStringLiteral("cannot be fetched");
            QVERIFY2(boxes.last().text.contains(address) && boxes.last().text.contains(expected),
                     qPrintable(boxes.last().text));
            QCOMPARE(theDownloadManager.GetCount(), 0);
        } else {
            QTRY_COMPARE(theDownloadManager.GetCount(), 1);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, address);
            QCOMPARE(boxes.count(), 0);
        }
        // No tab or window was left for the address; the page's tab stays on its page.
        QCOMPARE(run.frame->GetTabCount(), tabs);
        QCOMPARE(launches.requests().size(), 0);
        QCOMPARE(run.activeView(), view);
        QCOMPARE(browser.LocationURL(), page.toString());
    }

    // A session an earlier version kept with a tab of an ftp: address opens its other tabs only:
    // no message, nothing queued, no blank tab.
    void sessionWithAnFtpTabOpensWithoutIt()
    {
        g_Settings.DownloadsUseDM = 1;
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        CWinApp& application = mainframe_test::appWithTabs();
        forgetEarlierFramesTabs(application);
        const QString a = m_server.url(QStringLiteral("/a.html")).toString();
        const QString b = m_server.url(QStringLiteral("/b.html")).toString();
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisited"),
                                       a + QLatin1Char(';') + kFile + QLatin1Char(';') + b + QLatin1Char(';'));
        application.WriteProfileString(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedState"),
                                       QStringLiteral("0;0;0;"));
        application.WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("LastVisitedActive"), 0);
        CMessageBoxResponder boxes;
        run.frame->RestoreSession();
        QCOMPARE(run.frame->GetTabCount(), 2);
        QStringList addresses;
        for (CMDIChildWnd* child : run.frame->MDIGetChildren()) {
            auto* view = dynamic_cast<COrvView*>(child->GetActiveView());
            QVERIFY(view);
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            if (view->GetBrowserApp()->ReadyState() != READYSTATE_COMPLETE)
                QVERIFY(browsertest::waitForTopLevel(done));
            addresses << view->GetBrowserApp()->LocationURL();
        }
        QCOMPARE(addresses, (QStringList{a, b}));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(theDownloadManager.GetCount(), 0);
    }

private:
    orvtest::HttpServer m_server;
    QTemporaryDir m_folder;
};

ORV_TEST_MAIN(TestFtpAddressWeb)
#include "tst_ftpaddress_web.moc"
