// Add-on commands on real tabs: Find More Add-ons opens the gallery page in the active tab, or in
// a new tab when there is none; an extension's class is sited on the active tab's browser while
// its command runs.

#include "HttpServer.h"
#include "MainFrameFixture.h"
#include "MainFrameTabs.h"
#include "TestEnvironment.h"
#include "addon/InProcessAddon.h"

#include "frame/MainFrame.h"
#include "addons/AddonInstance.h"
#include "addons/Addons.h"
#include "platform/framework/MessageBox.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "settings/ServiceAddresses.h"
#include "view/OrvDoc.h"
#include "view/OrvView.h"

#include "platform/webcontrol/WebBrowser.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mainframe_test;

namespace {

// The class id the probe stands for. The resolver is given this id, and the extension entries the
// test writes name it as their class.
const QString kProbe = QStringLiteral("{50BE0000-0000-4000-8000-0000000000E1}");

// What the in-process extension class saw: its sitings, with the address its site gave.
QStringList g_events;

// An in-process add-on object that records each SetSite call in g_events, so a test can check
// whether the frame sited it and on what.
class ProbeObject final : public CAddonObject<IAddonObjectWithSite>
{
public:
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        // Answers only for the two interfaces it implements; for any other iid, Answer is given a
        // null object.
        return Answer(object, AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite})
                                  ? static_cast<IAddonObjectWithSite*>(this)
                                  : nullptr);
    }
    // A null site is logged as "unsited". Otherwise the site is asked for a web browser and its
    // location is logged: "(no browser)" if the site has none, "(none)" if the location cannot be
    // read.
    AddonResult SetSite(IAddonUnknown* site) override
    {
        if (!site) {
            g_events << QStringLiteral("unsited");
            return ADDON_S_OK;
        }
        void* object = nullptr;
        QString address = QStringLiteral("(no browser)");
        if (site->QueryInterface(IID_IAddonWebBrowser, &object) == ADDON_S_OK) {
            auto* browser = static_cast<IAddonWebBrowser*>(object);
            char buffer[512] = {};
            std::uint32_t length = 0;
            address = browser->GetLocationURL(buffer, sizeof buffer, &length) == ADDON_S_OK ? QString::fromUtf8(buffer)
                                                                                          : QStringLiteral("(none)");
            // Releases the reference that QueryInterface handed out, once the address has been
            // read.
            browser->Release();
        }
        g_events << QStringLiteral("sited at ") + address;
        return ADDON_S_OK;
    }
    // Always fails and hands back null, because the probe does not keep the site it was given.
    AddonResult GetSite(const char*, void** site) override
    {
        *site = nullptr;
        return ADDON_E_FAIL;
    }

private:
    ~ProbeObject() override = default;
};

// The hook installed by SetAddonClassResolver. It passes kProbe as the id it serves, along with
// the class and interface being asked for.
AddonResult probeResolver(std::int32_t, const char* clsid, const char* iid, void** object)
{
    return orvtest::resolveInProcess<ProbeObject>(kProbe.toLatin1().constData(), clsid, iid, object);
}

// Creates or opens the machine-wide key at path and writes one string value. A failed QCOMPARE
// returns only from this helper, so the caller goes on after a failed write.
void putString(const QString& path, const QString& name, const QString& data)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    QCOMPARE(orv::registry::values::writeString(key, name, data), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace

class TestMainFrameAddonsWeb : public QObject
{
    Q_OBJECT

private:
    // One server serves every test; initTestCase registers its pages.
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // An empty inline icon, so the page does not ask the server for one of its own.
        const QByteArray page = "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>page</body></html>";
        m_server.addPage(QStringLiteral("/start.html"), page);
        m_server.addPage(QStringLiteral("/addons/default.aspx"), page);
        // Points the gallery service at the local server, so the command under test loads a page
        // this test serves.
        QVERIFY(SetServiceAddress(ServiceAddress::AddonGallery,
                                  m_server.url(QStringLiteral("/addons/default.aspx")).toString()));
    }

    void findMoreAddons_data()
    {
        QTest::addColumn<bool>("tabBefore");
        QTest::newRow("no tab: a new one") << false;
        QTest::newRow("the active tab") << true;
    }

    // With a tab open beforehand, the command must load the gallery in that same view. Without
    // one, it must open a tab of its own.
    void findMoreAddons()
    {
        QFETCH(bool, tabBefore);
        ShownFrame shown;
        QVERIFY(shown.created);
        if (tabBefore)
            QVERIFY(openTab(m_server.url(QStringLiteral("/start.html"))));
        COrvView* before = shown.activeView();

        shown.frame->SendMessage(WM_COMMAND, 42828);
        COrvView* view = shown.activeView();
        QVERIFY(view);
        // Either row ends with exactly one tab in the frame.
        QCOMPARE(int(shown.frame->MDIGetChildren().size()), 1);
        if (tabBefore)
            QCOMPARE(view, before);
        const QString gallery = m_server.url(QStringLiteral("/addons/default.aspx")).toString();
        // The document may already report the gallery when SendMessage returns. The test waits for
        // a page load only when it does not.
        if (view->GetOrvDoc()->GetUrl() != gallery) {
            QSignalSpy done(view->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
            QVERIFY(browsertest::waitForTopLevel(done, QUrl(gallery)));
        }
        QCOMPARE(view->GetOrvDoc()->GetUrl(), gallery);
    }

    void extensionSitedWhileItsCommandRuns_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::newRow("a tab: sited on its browser") << true;
        QTest::newRow("no tab: never given a site") << false;
    }

    void extensionSitedWhileItsCommandRuns()
    {
        QFETCH(bool, tab);
        const QString extension = QStringLiteral("{E0000000-0000-4000-8000-0000000000E1}");
        // Registers the probe class and one extension entry that names it and gives menu text. The
        // frame then lists one add-on item, as the next check expects.
        putString(QStringLiteral("Software\\Classes\\CLSID\\") + kProbe, QString(), QStringLiteral("Probe Extension"));
        putString(QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions\\") + extension,
                  QStringLiteral("ClsidExtension"), kProbe);
        putString(QStringLiteral("Software\\Microsoft\\Internet Explorer\\Extensions\\") + extension,
                  QStringLiteral("MenuText"), QStringLiteral("Probe"));
        SetAddonClassResolver(&probeResolver);
        // Cleared after the resolver is set and before the frame is made, so only this row's
        // sitings are compared.
        g_events.clear();
        ShownFrame shown;
        QVERIFY(shown.created);
        QCOMPARE(int(g_AddonItems.size()), 1);
        const QUrl start = m_server.url(QStringLiteral("/start.html"));
        if (tab)
            QVERIFY(openTab(start));

        CMessageBoxResponder responder;
        // Sent while a responder is in place, so the command's message box is answered and counted
        // instead of waiting for a user.
        shown.frame->SendMessage(WM_COMMAND, 43826);
        // The class has no default command to run: the command reports it.
        QCOMPARE(responder.count(), 1);
        QCOMPARE(responder.last().text,
                 QStringLiteral("Requested add-on not found, corrupted or isn't standard add-on - Probe Extension"));
        // With a tab, the class is sited on that tab's browser at the start page, then unsited.
        // Without a tab, only the unsiting is recorded.
        const QStringList expected = tab ? QStringList{QStringLiteral("sited at ") + start.toString(), QStringLiteral("unsited")}
                                         : QStringList{QStringLiteral("unsited")};
        QCOMPARE(g_events, expected);
        // Clears the resolver and the add-on list so that later rows and tests start with neither.
        SetAddonClassResolver(nullptr);
        g_AddonItems.clear();
    }
};

ORV_TEST_MAIN(TestMainFrameAddonsWeb)
#include "tst_mainframe_addons_web.moc"
