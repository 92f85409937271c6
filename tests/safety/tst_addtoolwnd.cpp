// The toolbar add-on host on its own: its site's interfaces, the resize drag, its add-on's
// window going away, and the references it holds. The browser calls on real tabs are tested
// with the frame (tests/frame/tst_addonhost_web.cpp).

#include "safety/AddToolWnd.h"
#include "safety/AddonInstance.h"
#include "safety/Addons.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/WidgetControl.h"

#include "TestAddonFixture.h"
#include "TestEnvironment.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>
#include <QtTest>

namespace {

// Tests CAddToolWnd, the widget that hosts a toolbar add-on, on its own without a browser host.
// init clears the registry's Software tree and the log, reinstalls the test add-on, and clears the
// browser host and the global add-on item list. The add-on writes lines such as band destroyed to
// the file named by ORV_TEST_ADDON_LOG, so tests can see when it is destroyed. CloseCounter stands
// in for a frame that refuses to close, so posted close requests can be counted.
QString logPath()
{
    return orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addon.log");
}

// Reads the add-on's log as lines and drops empty ones. A missing log reads as no lines, which is
// what a test sees before the add-on has written anything.
QStringList logLines()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts the close requests a window receives and refuses them.
class CloseCounter : public QObject
{
public:
    // Number of Close events this filter has seen so far.
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        ++closes;
        // Ignoring the event and returning true keeps the window open and stops the window from
        // handling it, so later closes are counted too.
        event->ignore();
        return true;
    }
};

} // namespace

class TestAddToolWnd : public QObject
{
    Q_OBJECT
private slots:
    // Set once before any test runs, so the add-on finds the log path in its environment whenever
    // it is created.
    void initTestCase() { qputenv("ORV_TEST_ADDON_LOG", QFile::encodeName(logPath())); }

    void init()
    {
        RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        QFile::remove(logPath());
        QVERIFY(!orvtest::installTestAddon(orvtest::TestEnvironment::instance()->root() + QStringLiteral("/addons")).isEmpty());
        // With no browser host, the site's browser calls have nothing to forward to.
        SetAddonBrowserHost(nullptr);
        g_AddonItems.clear();
    }

    void siteInterfaces_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("iid");
        QTest::addColumn<bool>("browserPart");
        // The rows show that QueryService ignores the service name. The browser and base unknown
        // interfaces both come back as the site's browser part, and only the window interface
        // yields a different object.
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
        // Compares pointers, so a browser-part row proves the very same object was returned.
        QCOMPARE(object == static_cast<void*>(browser), browserPart);
        if (!browserPart) {
            void* window = nullptr;
            // The window object reports the host widget itself as its window.
            static_cast<IAddonOleWindow*>(object)->GetWindow(&window);
            QCOMPARE(window, static_cast<void*>(static_cast<QWidget*>(&host)));
        }
        // Each interface obtained is released once, balancing the reference taken by each
        // successful query.
        static_cast<IAddonUnknown*>(object)->Release();
        browser->Release();
        provider->Release();
        void* none = nullptr;
        // Asking for an interface the site lacks fails with ADDON_E_NOINTERFACE and leaves the out
        // pointer null.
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
        // With no browser host set in init, navigation calls report ADDON_S_FALSE rather than an
        // error.
        QCOMPARE(browser->Navigate("http://127.0.0.1/"), ADDON_S_FALSE);
        QCOMPARE(browser->Refresh(), ADDON_S_FALSE);
        char text[8] = "xxxxxxx";
        std::uint32_t length = 99;
        // The buffer starts filled and the length starts at 99, so the checks below prove that the
        // call empties both even though it returns ADDON_S_FALSE.
        QCOMPARE(browser->GetLocationURL(text, sizeof text, &length), ADDON_S_FALSE);
        QCOMPARE(QByteArray(text), QByteArray());
        QCOMPARE(length, 0u);
        // Status text and browser bar requests are accepted and return ADDON_S_OK even with no
        // host.
        QCOMPARE(browser->PutStatusText("ignored"), ADDON_S_OK);
        QCOMPARE(browser->ShowBrowserBar("{x}", true), ADDON_S_OK);
        // The add-on may keep the site after its host went away.
        delete host;
        // A call through the reference the add-on kept still returns ADDON_S_FALSE after the host
        // is deleted.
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
        host->Attach(first.m_pInstance, nullptr, nullptr, 3);
        // Attach stores the index it is given in m_nAddonIndex.
        QCOMPARE(host->m_nAddonIndex, 3);
        ReleaseAddonInstance(&first);
        QVERIFY(!logLines().contains(QStringLiteral("band destroyed"))); // the host still holds it
        host->Attach(second.m_pInstance, nullptr, nullptr, 4);
        QVERIFY(logLines().contains(QStringLiteral("band destroyed"))); // replaced: released
        ReleaseAddonInstance(&second);
        QVERIFY(!logLines().contains(QStringLiteral("helper destroyed")));
        // Deleting the host drops its reference to the second add-on, and only then does the log
        // show it destroyed.
        delete host;
        QVERIFY(logLines().contains(QStringLiteral("helper destroyed")));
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
        // Widths are summed over all descendants, not just direct children: 40 + 60 + the
        // grandchild's 7 gives 107. A widget with no children gives 0.
        QCOMPARE(CAddToolWnd::SumChildWidths(&parent), 107);
        QCOMPARE(CAddToolWnd::SumChildWidths(inner), 0);
    }

    void drag_data()
    {
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<int>("width");
        // Dragging 50 pixels right, from x 190 to 240, widens the 200-pixel host to 250 in a
        // 40-pixel bar. In a 30-pixel bar the width stays 200.
        QTest::newRow("tall bar: resized") << 40 << 250;
        QTest::newRow("bar of 30 pixels: not resized") << 30 << 200;
    }

    void drag()
    {
        QFETCH(int, barHeight);
        QFETCH(int, width);
        auto item = std::make_unique<CAddonItem>();
        // Starts at 0, so the width recorded by the release is visible.
        item->m_nToolbarWidth = 0;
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
        // Index 0 ties the host to the item pushed above, which is where the release writes the
        // width.
        host->Attach(nullptr, nullptr, control, 0);

        // Pressing near the host's right edge starts the drag and sets the global drag flag.
        QTest::mousePress(host, Qt::LeftButton, {}, QPoint(190, 10));
        QVERIFY(g_bHostDragging);
        // The move event is built by hand so that it reports the left button as held during the
        // move.
        QMouseEvent move(QEvent::MouseMove, QPointF(240, 10), host->mapToGlobal(QPointF(240, 10)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(host, &move);
        QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(240, 10));
        QVERIFY(!g_bHostDragging);
        // The release clears the drag flag and resets the shared start point to (-1, -1), so no
        // stale start point carries into the next press.
        QCOMPARE(g_ptHostDragStart, QPoint(-1, -1));
        QCOMPARE(host->width(), width);
        // The release records the width either way.
        QCOMPARE(g_AddonItems.front()->m_nToolbarWidth, width);
        g_AddonItems.clear();
    }

    void addonWindowGoingAwayClosesTheFrame()
    {
        QWidget frame;
        CloseCounter counter;
        frame.installEventFilter(&counter);
        auto* host = new CAddToolWnd(&frame, QStringLiteral("Band"), 300);
        auto* addonWindow = new QWidget(host);
        host->Attach(nullptr, addonWindow, nullptr, 0);
        // Deleting the add-on's window posts a close request to the frame rather than delivering
        // it at once.
        delete addonWindow;
        QCOMPARE(counter.closes, 0); // posted
        QCoreApplication::processEvents();
        // Processing events delivers that one posted close.
        QCOMPARE(counter.closes, 1);

        // Deleting the host with its add-on's window closes nothing.
        auto* second = new CAddToolWnd(&frame, QStringLiteral("Band"), 300);
        second->Attach(nullptr, new QWidget(second), nullptr, 0);
        // Deleting the host also deletes its child, the add-on's window, but this path posts no
        // close request.
        delete second;
        QCoreApplication::processEvents();
        QCOMPARE(counter.closes, 1);
    }
};

ORV_TEST_MAIN(TestAddToolWnd)
#include "tst_addtoolwnd.moc"
