// A toolbar add-on hosted in a bar of the real frame: the test add-on library's band asks its
// host for the page and drives the active tab, on real pages.

#include "BrowserTestKit.h"
#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestAddonFixture.h"
#include "TestEnvironment.h"

#include "frame/MainFrame.h"
#include "addons/AddToolWnd.h"
#include "addons/AddonInstance.h"
#include "addons/Addons.h"
#include "tabs/ChildFrame.h"
#include "view/OrvView.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a small page whose title and body both carry the given text, so a test can tell which
// page a tab holds from its title; the empty inline icon gives the browser an icon without asking
// the server for one.
QByteArray page(const QByteArray& title)
{
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>" + title + "</title></head><body><p>" + title
           + "</p></body></html>";
}

// A band add-on created, hosted in a bar of the frame of its own.
struct HostedBand
{
    // Replaces the global add-on list with a single toolbar record for the test band, creates its
    // instance, then hosts it in a new bar 300 wide. When the instance cannot be created, bar and
    // host stay null, and each test checks host before going on.
    explicit HostedBand(CMainFrame* frame)
    {
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_TOOLBAR;
        item->m_strClsid = QStringLiteral(ORV_TEST_ADDON_BAND);
        item->m_strTitle = QStringLiteral("Test Band");
        // Cleared first so the band's record is the only item; record points into the list, which
        // owns it through the unique_ptr.
        g_AddonItems.clear();
        g_AddonItems.push_back(std::move(item));
        record = g_AddonItems.front().get();
        if (!CreateAddonInstance(record))
            return;
        bar = frame->GetCommandBars()->addToolBar(record->m_strTitle, 43826 + 1);
        host = HostAddonToolbar(bar, 0, 300);
    }
    // The host is removed before the list is cleared, because clearing destroys the record that
    // RemoveAddonToolbarHost is given.
    ~HostedBand()
    {
        RemoveAddonToolbarHost(record);
        g_AddonItems.clear();
    }
    // Searches the hosted window's children by object name; null when there is no host, so a
    // failed band gives a failed check here instead of a crash.
    template<typename T>
    T* find(const QString& name) const
    {
        return host ? host->findChild<T*>(name) : nullptr;
    }
    // Clicks a button of the band's window; what the band's browser call answered, from its log.
    QString click(const QString& name) const
    {
        // Returns "no button" when the band has no button of that name, an empty string when the
        // log has no lines, else the newest log line, which the tests compare with "band call N".
        auto* button = find<QPushButton>(name);
        if (!button)
            return QStringLiteral("no button");
        button->click();
        const QStringList lines = orvtest::addonLogLines();
        return lines.isEmpty() ? QString() : lines.constLast();
    }

    CAddonItem* record = nullptr;
    orv::toolkit::CommandBar* bar = nullptr;
    CAddToolWnd* host = nullptr;
};

} // namespace

using mainframe_test::openTab;

class TestAddonHostWeb : public QObject
{
    Q_OBJECT

private slots:
    // The log path is put in the environment before any add-on is loaded, so the test library
    // writes where addonLogLines reads. The three pages are added once and serve every test.
    void initTestCase()
    {
        qputenv("ORV_TEST_ADDON_LOG", QFile::encodeName(orvtest::addonLogPath()));
        mainframe_test::appWithTabs();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/a.html"), page("Page A"));
        m_server.addPage(QStringLiteral("/b.html"), page("Page B"));
        m_server.addPage(QStringLiteral("/c.html"), page("Page C"));
    }

    // Each test starts from an emptied "Software" tree and no log file, so the log lines it checks
    // are only its own.
    void init()
    {
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        QFile::remove(orvtest::addonLogPath());
        QVERIFY(!orvtest::installTestAddon(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons")).isEmpty());
    }

    // Checks both directions of the record-host link, the hosted window's size, its bar's docking
    // flags and temporary control, and that the band was created, sited and shown in that order.
    void bandIsSitedAndShownInItsBar()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        HostedBand band(run.frame);
        QVERIFY(band.host);
        QCOMPARE(band.record->m_pToolbarHost, band.host);
        QVERIFY(band.find<QWidget>(QStringLiteral("testBand")));
        QCOMPARE(band.host->m_hAddonWnd->objectName(), QStringLiteral("testBand"));
        QCOMPARE(band.host->m_nAddonIndex, 0);
        // Height from the band's information (26), width as asked plus 5.
        QCOMPARE(band.host->size(), QSize(305, 26));
        // Docked only at the top or bottom.
        QCOMPARE(band.bar->flags() & 0x2C, 0);
        QVERIFY(band.bar->flags() & 0x100000);
        orv::toolkit::Control* control = band.bar->findControl(42826);
        QVERIFY(control);
        QCOMPARE(control, band.host->m_pControl.data());
        QVERIFY(control->isTemporary());
        QCOMPARE(control->flags(), 40);
        QCOMPARE(control->caption(), QStringLiteral("Test Band"));
        QCOMPARE(orvtest::addonLogLines(), (QStringList{QStringLiteral("band created"), QStringLiteral("band sited with browser"),
                                          QStringLiteral("band shown")}));
    }

    // Drives the band's buttons with no tab, then with one tab across two navigations, then across
    // two tabs, reading back what the band's label shows.
    void browserCallsReachTheActiveTab()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        HostedBand band(run.frame);
        QVERIFY(band.host);
        auto* where = band.find<QLabel>(QStringLiteral("where"));
        QVERIFY(where);

        // No tab: every call answers S_FALSE and nothing happens.
        QCOMPARE(band.click(QStringLiteral("locate")), QStringLiteral("band call 0"));
        QCOMPARE(where->text(), QStringLiteral("(none) | (none)"));
        QCOMPARE(band.click(QStringLiteral("back")), QStringLiteral("band call 1"));

        COrvView* first = openTab(m_server.url(QStringLiteral("/a.html")));
        QVERIFY(first);
        band.click(QStringLiteral("locate"));
        QCOMPARE(where->text(), m_server.url(QStringLiteral("/a.html")).toString() + QStringLiteral(" | Page A"));

        // Navigate from the band's address box.
        band.find<QLineEdit>(QStringLiteral("address"))->setText(m_server.url(QStringLiteral("/b.html")).toString());
        // The spy is made before the click, so a DocumentComplete emitted while the click is
        // handled is not missed.
        QSignalSpy done(first->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QCOMPARE(band.click(QStringLiteral("go")), QStringLiteral("band call 0"));
        QVERIFY(browsertest::waitForTopLevel(done));
        QCOMPARE(first->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/b.html")).toString());

        // Back goes to the first page.
        QSignalSpy back(first->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        QCOMPARE(band.click(QStringLiteral("back")), QStringLiteral("band call 0"));
        QVERIFY(browsertest::waitForTopLevel(back));
        QCOMPARE(first->GetBrowserApp()->LocationURL(), m_server.url(QStringLiteral("/a.html")).toString());

        // After a tab switch the next call reaches the newly active tab.
        COrvView* second = openTab(m_server.url(QStringLiteral("/c.html")));
        QVERIFY(second);
        band.click(QStringLiteral("locate"));
        QCOMPARE(where->text(), m_server.url(QStringLiteral("/c.html")).toString() + QStringLiteral(" | Page C"));
        // Activating the first tab's child frame makes the band report Page A again: calls follow
        // the active tab, not the tab that was active when the band was sited.
        run.frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(first->GetParentFrame()));
        band.click(QStringLiteral("locate"));
        QCOMPARE(where->text(), m_server.url(QStringLiteral("/a.html")).toString() + QStringLiteral(" | Page A"));
    }

    // A helper object sited through a host that has no bar: the host's site gives the web browser
    // interface, whose unknown interface is passed to SetSite, and the helper logs the active
    // tab's address.
    void helperObjectHostForwardsToo()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        QVERIFY(openTab(m_server.url(QStringLiteral("/a.html"))));
        CAddonItem helper;
        helper.m_nType = ADDON_HELPER_OBJECT;
        helper.m_strClsid = QStringLiteral(ORV_TEST_ADDON_HELPER);
        QCOMPARE(helper.CreateHelperInstance(), TRUE);
        auto* host = new CAddToolWnd(run.frame, QString(), 1);
        IAddonUnknown* site = host->GetSite();
        IAddonWebBrowser* browser = nullptr;
        QCOMPARE(site->QueryInterface(IID_IAddonWebBrowser, reinterpret_cast<void**>(&browser)), ADDON_S_OK);
        IAddonUnknown* unknown = nullptr;
        QCOMPARE(browser->QueryInterface(IID_IAddonUnknown, reinterpret_cast<void**>(&unknown)), ADDON_S_OK);
        QCOMPARE(helper.m_pInstance->SetSite(unknown), ADDON_S_OK);
        QCOMPARE(orvtest::addonLogLines().constLast(), QStringLiteral("helper sited at ") + m_server.url(QStringLiteral("/a.html")).toString());
        // Each interface obtained above is released, in reverse order, before the helper instance
        // and its host go.
        unknown->Release();
        browser->Release();
        site->Release();
        ReleaseAddonInstance(&helper);
        delete host;
        QCOMPARE(orvtest::addonLogLines().constLast(), QStringLiteral("helper destroyed"));
    }

    // Removes the host in two ways: directly, and after its bar was emptied. Both must end with
    // the instance released and the band's removal logged.
    void removingTheHostReleasesTheAddon()
    {
        mainframe_test::ShownFrame run;
        QVERIFY(run.created);
        {
            HostedBand band(run.frame);
            QVERIFY(band.host);
            // QPointer turns null when the host widget is deleted, showing removal destroys it.
            QPointer<CAddToolWnd> host = band.host;
            RemoveAddonToolbarHost(band.record);
            QVERIFY(!host);
            QVERIFY(!band.record->m_pInstance);
            QVERIFY(!band.record->m_pToolbarHost);
            QVERIFY(!band.bar->findControl(42826));
            // The first three log lines are the band's creation steps, so only the lines after
            // them come from the removal.
            QCOMPARE(orvtest::addonLogLines().mid(3), (QStringList{QStringLiteral("band unsited"), QStringLiteral("band destroyed")}));
        }
        {
            // The bar emptied first: the record lets go of the host, and the instance is still released.
            HostedBand band(run.frame);
            QVERIFY(band.host);
            // The log is removed so that only the lines written after the bar is emptied are
            // checked.
            QFile::remove(orvtest::addonLogPath());
            band.bar->removeAll();
            QVERIFY(!band.record->m_pToolbarHost);
            QVERIFY(band.record->m_pInstance);
            RemoveAddonToolbarHost(band.record);
            QVERIFY(!band.record->m_pInstance);
            QCOMPARE(orvtest::addonLogLines(), (QStringList{QStringLiteral("band unsited"), QStringLiteral("band destroyed")}));
        }
        // The frame was not asked to close by the add-on window going with its host.
        QCoreApplication::processEvents();
        QVERIFY(run.frame);
        QVERIFY(run.frame->isVisible());
    }

private:
    // One server for all tests, listening from construction; its pages are added in initTestCase.
    orvtest::HttpServer m_server;
};

ORV_TEST_MAIN(TestAddonHostWeb)
#include "tst_addonhost_web.moc"
