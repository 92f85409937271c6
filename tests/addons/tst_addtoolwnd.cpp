// The toolbar add-on host on its own: its site's interfaces, the resize drag, its add-on's
// window going away, and the references it holds. The browser calls on real tabs are tested
// with the frame (tests/frame/tst_addonhost_web.cpp).

#include "addons/AddToolWnd.h"
#include "addons/AddonInstance.h"
#include "addons/Addons.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/WidgetControl.h"

#include "InProcessAddon.h"
#include "TestAddonFixture.h"
#include "TestEnvironment.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>
#include <QtTest>

#include <stdexcept>

namespace {

// Counts the close requests a window receives and refuses them.
class CloseCounter : public QObject
{
public:
    // Close events seen by the watched object.
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only close events are counted; everything else passes on.
        if (event->type() != QEvent::Close)
            return false;
        ++closes;
        // Ignoring the close and returning true stops it, so the frame stays open and later closes
        // can still be counted.
        event->ignore();
        return true;
    }
};

// An in-process band whose window cannot be had: GetWindow fails or throws.
enum class WindowAnswer { Fails, Throws };
// Chosen per row in hostingInABar before the instance is created.
WindowAnswer g_windowAnswer = WindowAnswer::Fails;

// A band that offers site and docking-window interfaces, but whose window can never be obtained.
class WindowlessBand final : public CAddonObject<IAddonObjectWithSite, IAddonDockingWindow>
{
public:
    AddonResult QueryInterface(const char* iid, void** object) override
    {
        void* answer = nullptr;
        // Unknown and site identities share one pointer, and docking and OLE window requests share
        // another. Any other id leaves the answer null.
        if (AddonIidIn(iid, {IID_IAddonUnknown, IID_IAddonObjectWithSite}))
            answer = static_cast<IAddonObjectWithSite*>(this);
        else if (AddonIidIn(iid, {IID_IAddonDockingWindow, IID_IAddonOleWindow}))
            answer = static_cast<IAddonDockingWindow*>(this);
        return Answer(object, answer);
    }
    AddonResult SetSite(IAddonUnknown* site) override
    {
        // The old site is released before the new one is stored. The new one gets its own
        // reference, and null simply clears it.
        if (m_site)
            m_site->Release();
        m_site = site;
        if (site)
            site->AddRef();
        return ADDON_S_OK;
    }
    AddonResult GetSite(const char*, void** site) override
    {
        *site = nullptr;
        return ADDON_E_FAIL;
    }
    // The out-parameter is cleared before failing or throwing, so a caller never sees a stale
    // pointer.
    AddonResult GetWindow(void** window) override
    {
        *window = nullptr;
        if (g_windowAnswer == WindowAnswer::Throws)
            throw std::runtime_error("no window");
        return ADDON_E_FAIL;
    }
    AddonResult ContextSensitiveHelp(bool) override { return ADDON_S_OK; }
    AddonResult ShowDW(bool) override { return ADDON_S_OK; }
    AddonResult CloseDW(std::uint32_t) override { return ADDON_S_OK; }

private:
    // Private, so code outside the class cannot delete it directly. It drops the site reference it
    // may still hold.
    ~WindowlessBand() override
    {
        if (m_site)
            m_site->Release();
    }
    IAddonUnknown* m_site = nullptr;
};

const char* const kWindowless = "{57A71C00-0000-4000-8000-00000000000B}";

// Installed as the class resolver in hostingInABar, where kWindowless stands for WindowlessBand.
AddonResult windowlessResolver(std::int32_t, const char* clsid, const char* iid, void** object)
{
    return orvtest::resolveInProcess<WindowlessBand>(kWindowless, clsid, iid, object);
}

} // namespace

class TestAddToolWnd : public QObject
{
    Q_OBJECT
private slots:
    // Points the test add-on's log at the fixture path, so tests can look for lines such as "band
    // destroyed".
    void initTestCase() { qputenv("ORV_TEST_ADDON_LOG", QFile::encodeName(orvtest::addonLogPath())); }

    void init()
    {
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        QFile::remove(orvtest::addonLogPath());
        // Each test installs the test add-on afresh and starts with no browser host and no
        // records.
        QVERIFY(!orvtest::installTestAddon(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons")).isEmpty());
        SetAddonBrowserHost(nullptr);
        g_AddonItems.clear();
    }

    void siteInterfaces_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("iid");
        QTest::addColumn<bool>("browserPart");
        // Every service, even an empty or unknown one, answers with the site's browser part. Only
        // the window interface answers with a separate object.
        QTest::newRow("browser service, browser") << QStringLiteral(SID_SAddonWebBrowserApp) << QStringLiteral(IID_IAddonWebBrowser) << true;
        QTest::newRow("any service, browser") << QStringLiteral("SomethingElse") << QStringLiteral(IID_IAddonWebBrowser) << true;
        QTest::newRow("any service, unknown") << QString() << QStringLiteral(IID_IAddonUnknown) << true;
        QTest::newRow("window") << QStringLiteral("x") << QStringLiteral(IID_IAddonOleWindow) << false;
    }

    void siteInterfaces()
    {
        QFETCH(QString, service);
        QFETCH(QString, iid);
        QFETCH(bool, browserPart);
        CAddToolWnd host(nullptr, QString(), 1);
        // The caller owns this reference and releases it at the end of the test.
        IAddonUnknown* site = host.GetSite();
        QVERIFY(site);
        IAddonServiceProvider* provider = nullptr;
        QCOMPARE(site->QueryInterface(IID_IAddonServiceProvider, reinterpret_cast<void**>(&provider)), ADDON_S_OK);
        void* object = nullptr;
        QCOMPARE(provider->QueryService(service.toUtf8().constData(), iid.toUtf8().constData(), &object), ADDON_S_OK);
        IAddonWebBrowser* browser = nullptr;
        QCOMPARE(site->QueryInterface(IID_IAddonWebBrowser, reinterpret_cast<void**>(&browser)), ADDON_S_OK);
        // The site's identity is its browser part.
        QCOMPARE(static_cast<void*>(site), static_cast<void*>(browser));
        QCOMPARE(object == static_cast<void*>(browser), browserPart);
        if (!browserPart) {
            void* window = nullptr;
            static_cast<IAddonOleWindow*>(object)->GetWindow(&window);
            // The window object reports the host widget itself as its window.
            QCOMPARE(window, static_cast<void*>(static_cast<QWidget*>(&host)));
        }
        static_cast<IAddonUnknown*>(object)->Release();
        browser->Release();
        provider->Release();
        void* none = nullptr;
        // Unsupported interfaces fail with ADDON_E_NOINTERFACE and leave the out-parameter null.
        QCOMPARE(site->QueryInterface(IID_IAddonDeskBand, &none), ADDON_E_NOINTERFACE);
        QVERIFY(!none);
        site->Release();
    }

    void browserWithoutHostOrAfterTheHostAnswersFalse()
    {
        auto* host = new CAddToolWnd(nullptr, QString(), 1);
        IAddonUnknown* site = host->GetSite();
        IAddonWebBrowser* browser = nullptr;
        QCOMPARE(site->QueryInterface(IID_IAddonWebBrowser, reinterpret_cast<void**>(&browser)), ADDON_S_OK);
        // With no browser host set, which init ensures, browser calls return ADDON_S_FALSE.
        QCOMPARE(browser->Navigate("http://127.0.0.1/"), ADDON_S_FALSE);
        QCOMPARE(browser->Refresh(), ADDON_S_FALSE);
        // Prefilled buffer and length show that a failing GetLocationURL clears both: text becomes
        // empty and length 0.
        char text[8] = "xxxxxxx";
        std::uint32_t length = 99;
        QCOMPARE(browser->GetLocationURL(text, sizeof text, &length), ADDON_S_FALSE);
        QCOMPARE(QByteArray(text), QByteArray());
        QCOMPARE(length, 0u);
        // Status text and browser-bar requests succeed even without a host.
        QCOMPARE(browser->PutStatusText("ignored"), ADDON_S_OK);
        QCOMPARE(browser->ShowBrowserBar("{x}", true), ADDON_S_OK);
        // The add-on may keep the site after its host went away.
        delete host;
        // The browser part outlives its host and still answers after the host is deleted.
        QCOMPARE(browser->GoBack(), ADDON_S_FALSE);
        browser->Release();
        site->Release();
    }

    void attachHoldsItsOwnReference()
    {
        CAddonItem first;
        first.m_strClsid = QStringLiteral(ORV_TEST_ADDON_BAND);
        QCOMPARE(CreateAddonInstance(&first), TRUE);
        CAddonItem second;
        second.m_strClsid = QStringLiteral(ORV_TEST_ADDON_HELPER);
        QCOMPARE(CreateAddonInstance(&second), TRUE);
        auto* host = new CAddToolWnd(nullptr, QString(), 1);
        // Attach takes its own reference to the instance and stores the index 3.
        host->Attach(first.m_pInstance, nullptr, nullptr, 3);
        QCOMPARE(host->m_nAddonIndex, 3);
        ReleaseAddonInstance(&first);
        // Releasing the record's instance leaves the band alive because the host still holds it.
        QVERIFY(!orvtest::addonLogLines().contains(QStringLiteral("band destroyed"))); // the host still holds it
        // Attaching a second instance releases the first, which is then destroyed.
        host->Attach(second.m_pInstance, nullptr, nullptr, 4);
        QVERIFY(orvtest::addonLogLines().contains(QStringLiteral("band destroyed"))); // replaced: released
        ReleaseAddonInstance(&second);
        QVERIFY(!orvtest::addonLogLines().contains(QStringLiteral("helper destroyed")));
        delete host;
        // Deleting the host drops the last reference to the helper.
        QVERIFY(orvtest::addonLogLines().contains(QStringLiteral("helper destroyed")));
    }

    void sumOfChildWidths()
    {
        QWidget parent;
        auto* a = new QWidget(&parent);
        a->setFixedWidth(40);
        auto* b = new QWidget(&parent);
        b->setFixedWidth(60);
        auto* inner = new QWidget(b);
        inner->setFixedWidth(7);
        // Widths are summed over all descendants, not only direct children: 40 + 60 + 7 = 107. A
        // widget with no children gives 0.
        QCOMPARE(CAddToolWnd::SumChildWidths(&parent), 107);
        QCOMPARE(CAddToolWnd::SumChildWidths(inner), 0);
    }

    void drag_data()
    {
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<int>("width");
        // A 50-pixel drag on a 40-pixel bar widens the 200-pixel host to 250. On a 30-pixel bar
        // the host stays at 200.
        QTest::newRow("tall bar: resized") << 40 << 250;
        QTest::newRow("bar of 30 pixels: not resized") << 30 << 200;
    }

    void drag()
    {
        QFETCH(int, barHeight);
        QFETCH(int, width);
        auto item = std::make_unique<CAddonItem>();
        item->m_nToolbarWidth = 0;
        // Record 0 matches the index given to Attach below, so its width is updated on release.
        g_AddonItems.push_back(std::move(item));

        QMainWindow window;
        orv::toolkit::CommandBars bars(&window);
        orv::toolkit::CommandBar* bar = bars.addToolBar(QStringLiteral("Band"), 43827);
        bar->toolBar()->setFixedHeight(barHeight);
        auto* host = new CAddToolWnd(bar->widget(), QStringLiteral("Band"), 300);
        host->setFixedSize(200, 22);
        auto* control = new orv::toolkit::WidgetControl(42826, host);
        bar->insertControl(control);
        window.resize(900, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host->Attach(nullptr, nullptr, control, 0);

        // A left press at x = 190 inside the 200-pixel host starts the drag and sets the global
        // drag flag.
        QTest::mousePress(host, Qt::LeftButton, {}, QPoint(190, 10));
        QVERIFY(g_bHostDragging);
        // The move is sent directly with the left button held: 240 − 190 = 50 pixels, so 200 + 50
        // = 250 when resizing applies.
        QMouseEvent move(QEvent::MouseMove, QPointF(240, 10), host->mapToGlobal(QPointF(240, 10)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(host, &move);
        QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(240, 10));
        QVERIFY(!g_bHostDragging);
        // The release clears the flag and resets the start point to (-1, -1).
        QCOMPARE(g_ptHostDragStart, QPoint(-1, -1));
        QCOMPARE(host->width(), width);
        // The release records the width either way.
        QCOMPARE(g_AddonItems.front()->m_nToolbarWidth, width);
        g_AddonItems.clear();
    }

    void hostingInABar_data()
    {
        QTest::addColumn<QString>("clsid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<bool>("systemColour");
        QTest::newRow("band") << QStringLiteral(ORV_TEST_ADDON_BAND) << QStringLiteral("Band") << true << false;
        QTest::newRow("titled Google: system colour") << QStringLiteral(ORV_TEST_ADDON_BAND) << QStringLiteral("Google")
                                                      << true << true;
        QTest::newRow("titled google: bar colour") << QStringLiteral(ORV_TEST_ADDON_BAND) << QStringLiteral("google")
                                                   << true << false;
        QTest::newRow("window fails") << QString::fromLatin1(kWindowless) << QStringLiteral("Band") << false << false;
        QTest::newRow("window throws") << QString::fromLatin1(kWindowless) + QStringLiteral("throws")
                                       << QStringLiteral("Band") << false << false;
    }

    void hostingInABar()
    {
        QFETCH(QString, clsid);
        QFETCH(QString, title);
        QFETCH(bool, hosted);
        QFETCH(bool, systemColour);
        // A "throws" suffix selects the throwing GetWindow and is stripped to leave the real id.
        g_windowAnswer = clsid.endsWith(QLatin1String("throws")) ? WindowAnswer::Throws : WindowAnswer::Fails;
        clsid.remove(QStringLiteral("throws"));
        SetAddonClassResolver(&windowlessResolver);
        auto item = std::make_unique<CAddonItem>();
        item->m_nType = ADDON_TOOLBAR;
        item->m_strClsid = clsid;
        item->m_strTitle = title;
        g_AddonItems.push_back(std::move(item));
        CAddonItem* record = g_AddonItems.front().get();
        // Creating the instance succeeds even for the windowless band; hosting is what fails.
        QCOMPARE(CreateAddonInstance(record), TRUE);

        QMainWindow window;
        orv::toolkit::CommandBars bars(&window);
        orv::toolkit::CommandBar* bar = bars.addToolBar(title, 43827);
        // Flags are preset so the test can see the host replace them on success.
        bar->setFlags(0x2C | 0x1);
        QList<unsigned> shown;
        CAddToolWnd* host = HostAddonToolbar(bar, 0, 300, [&shown](unsigned id) { shown << id; });
        QCOMPARE(host != nullptr, hosted);
        // The first two ids are reported whether or not hosting succeeds; the third only when it
        // does.
        QCOMPARE(shown.mid(0, 2), (QList<unsigned>{57078, 57079}));
        if (hosted) {
            QCOMPARE(shown, (QList<unsigned>{57078, 57079, 57080}));
            // Only the exact first title selects the system colour; the lower-case one keeps the
            // bar colour.
            QCOMPARE(host->m_bSystemColour, systemColour);
            QCOMPARE(bar->flags(), 0x100001);
            QCOMPARE(bar->controlCount(), 1);
            QCOMPARE(record->m_pToolbarHost, host);
        } else {
            QCOMPARE(bar->controlCount(), 0);
            QVERIFY(!record->m_pToolbarHost);
            QVERIFY(record->m_pInstance); // the caller decides what becomes of it
        }
        // Removal releases the instance and leaves the bar without controls, whether hosting
        // worked or not.
        RemoveAddonToolbarHost(record);
        QVERIFY(!record->m_pInstance);
        QCOMPARE(bar->controlCount(), 0);
        g_AddonItems.clear();
        // Restores the default resolver for later tests.
        SetAddonClassResolver(nullptr);
    }

    void addonWindowGoingAwayClosesTheFrame()
    {
        QWidget frame;
        CloseCounter counter;
        frame.installEventFilter(&counter);
        auto* host = new CAddToolWnd(&frame, QStringLiteral("Band"), 300);
        auto* addonWindow = new QWidget(host);
        host->Attach(nullptr, addonWindow, nullptr, 0);
        // Losing the add-on's window posts a close to the host's parent, which arrives only when
        // events are processed.
        delete addonWindow;
        QCOMPARE(counter.closes, 0); // posted
        QCoreApplication::processEvents();
        QCOMPARE(counter.closes, 1);

        // Deleting the host with its add-on's window closes nothing.
        auto* second = new CAddToolWnd(&frame, QStringLiteral("Band"), 300);
        second->Attach(nullptr, new QWidget(second), nullptr, 0);
        // Deleting the host together with its add-on's window posts no close, so the count stays
        // 1.
        delete second;
        QCoreApplication::processEvents();
        QCOMPARE(counter.closes, 1);
    }
};

ORV_TEST_MAIN(TestAddToolWnd)
#include "tst_addtoolwnd.moc"
