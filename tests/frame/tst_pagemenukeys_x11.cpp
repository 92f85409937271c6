// The page's menu opened by keys on a real X display: Shift+F10 on the link that has the keyboard
// opens the menu for that link, and its entries act on it, while the pointer rests on another
// link whose address the status bar shows.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "XdoInput.h"

#include "downloads/DownloadManager.h"
#include "frame/MainFrame.h"
#include "settings/FrameSettings.h"
#include "view/OrvView.h"
#include "frame/PT_StatusBar.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The longest the test waits for the status bar to name the hovered link and for the menu to show,
// taken from the shared slow-work limit.
constexpr int kWaitMs = orvtest::kSlowWorkMs;

// Two 60-pixel-high block links stacked at the top, then a 300-pixel empty block below them;
// margin 0 keeps the elements where the test computes their centres.
const QByteArray kLinksPage =
    "<html><head><link rel=\"icon\" href=\"data:,\"><title>Links</title></head><body style='margin:0'>"
    "<a id=focused href=\"/focused.html\" style=\"display:block;width:400px;height:60px;font-size:30px\">Focused</a>"
    "<a id=pointed href=\"/pointed.html\" style=\"display:block;width:400px;height:60px;font-size:30px\">Pointed</a>"
    "<div id=empty style=\"height:300px\"></div></body></html>";

// Builds a page whose title and body are the same text, e.g. page("Focused page").
QByteArray page(const char* title)
{
    return QByteArray("<html><head><link rel=\"icon\" href=\"data:,\"><title>") + title + "</title></head><body>"
           + title + "</body></html>";
}

// The pointer moved onto the element as a person moves it.
bool pointAt(orv::webcontrol::WebBrowser& browser, const QString& element)
{
    // centreOf gives the element's centre within the input widget; mapToGlobal turns it into the
    // screen point that xdo moves to.
    const QPoint at = browsertest::inputWidget(browser)->mapToGlobal(browsertest::centreOf(browser, element));
    // Two moves, from 3 pixels above the centre onto it, so the page sees the pointer travel onto
    // the link; && skips the second move if the first fails and returns false.
    return orvtest::xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y() - 3)})
           && orvtest::xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// Returns the first visible QMenu among the view's children, or null; the test polls this until
// the menu opened by Shift+F10 shows.
QMenu* shownMenu(COrvView* view)
{
    for (QMenu* menu : view->findChildren<QMenu*>()) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

// Each data row opens a fresh shown frame and resets the download settings; the server and the
// download folder last for the whole run.
class TestPageMenuKeysX11 : public QObject
{
    Q_OBJECT

    orvtest::HttpServer m_server;
    // The empty folder Save Target As writes into without asking.
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        mainframe_test::appWithTabs();
        mainframe_test::appWithTabs().AttachToEventLoop();
        QVERIFY(m_server.isListening());
        // The links page and the two pages its links lead to, all served by the local server.
        m_server.addPage(QStringLiteral("/links.html"), kLinksPage);
        m_server.addPage(QStringLiteral("/focused.html"), page("Focused page"));
        m_server.addPage(QStringLiteral("/pointed.html"), page("Pointed page"));
    }

    void entriesActOnTheFocusedLink_data()
    {
        // The letter pressed once the menu shows, choosing the entry the row is named after.
        QTest::addColumn<QString>("key"); // the entry's letter
        QTest::newRow("Open in New Tab") << QStringLiteral("t");
        QTest::newRow("Save Target As") << QStringLiteral("g");
    }
    void entriesActOnTheFocusedLink()
    {
        QFETCH(QString, key);
        // Downloads go through the download manager, not started, into m_folder without a folder
        // prompt, and from an empty list, so the Save row's count of 1 is its own download.
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsStart = 0;
        g_Settings.DownloadsFolder = m_folder.path();
        g_Settings.DownloadsAskForFolder = 0;
        theDownloadManager.RemoveAll();
        // Cleared so the last check sees that pointed.html was never asked for in this row.
        m_server.clearRequests();
        mainframe_test::ShownFrame run;
        QVERIFY(run.created && run.exposed);
        run.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.frame));
        COrvView* view = mainframe_test::openTab(m_server.url(QStringLiteral("/links.html")));
        QVERIFY(view);
        orv::webcontrol::WebBrowser& browser = *view->GetBrowserApp();
        // Tab count before the menu, so Open in New Tab must show exactly one more.
        const int tabs = run.frame->GetTabCount();

        // A click on the page's empty part, then Tab: the first link has the keyboard.
        QWidget* input = browsertest::inputWidget(browser);
        // A click on the empty block puts focus on the body, so the following Tab lands on the
        // first link, 'focused'.
        QVERIFY(orvtest::clickOnScreen(input, browsertest::centreOf(browser, QStringLiteral("empty"))));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement === document.body;")));
        QVERIFY(orvtest::pressKey(QStringLiteral("Tab")));
        QVERIFY(browsertest::waitForScript(browser, QStringLiteral("return document.activeElement.id === 'focused';")));
        // The pointer on the other link: the status bar names it.
        const QString pointed = m_server.url(QStringLiteral("/pointed.html")).toString();
        QVERIFY(pointAt(browser, QStringLiteral("pointed")));
        // The first pane showing the pointed address proves the hover took before the menu opens.
        QTRY_COMPARE_WITH_TIMEOUT(run.frame->GetStatusBar()->paneText(0), pointed, kWaitMs);

        // Shift+F10 opens the menu for the element with focus.
        QVERIFY(orvtest::pressKey(QStringLiteral("shift+F10")));
        QMenu* menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = shownMenu(view)) != nullptr; }, kWaitMs));
        QVERIFY(orvtest::pressKey(key));

        const QString focused = m_server.url(QStringLiteral("/focused.html")).toString();
        // Open in New Tab fetches the focused page and adds one tab; Save Target As adds one
        // download of the focused address and no tab.
        if (key == QLatin1String("t")) {
            QVERIFY(m_server.waitForRequestsFor(QStringLiteral("/focused.html"), 1));
            QTRY_COMPARE(run.frame->GetTabCount(), tabs + 1);
        } else {
            QTRY_COMPARE(theDownloadManager.GetCount(), 1);
            QCOMPARE(theDownloadManager.GetItem(0)->m_strUrl, focused);
            QCOMPARE(run.frame->GetTabCount(), tabs);
        }
        // In both rows no request went to the pointed link, so no entry acted on it.
        QVERIFY(m_server.requestsFor(QStringLiteral("/pointed.html")).isEmpty());
        theDownloadManager.RemoveAll();
    }
};

ORV_TEST_MAIN_X11(TestPageMenuKeysX11)
#include "tst_pagemenukeys_x11.moc"
