// Windows a page opens, the context menu, input on its way into the page and thumbnails:
// everything that needs the browser on screen and a real click.

#include "BrowserTestKit.h"
#include "RecordingHost.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "platform/webcontrol/WebBrowser.h"

#include <QApplication>
#include <QChildEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

using namespace orv::webcontrol;
using browsertest::RecordingHost;

namespace {
// Counts the Resize events reaching the object it filters, and returns false so every event still
// goes on to that object.
class ResizeCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};
} // namespace


class TestWebWindows : public QObject
{
    Q_OBJECT

private:
    // The server is shared by every test. frameIsKeptOnceThePageHasLoaded adds a route and removes
    // it again at its end.
    orvtest::HttpServer m_server;

private slots:
    void initTestCase()
    {
        // window.open runs during load with no click, so the new window has no user gesture.
        m_server.addPage(QStringLiteral("/auto.html"),
                         "<html><head><title>Auto</title></head><body>"
                         "<script>window.open('/popped.html');</script></body></html>");
        // Body margin 0 and absolute positions give centreOf fixed points to click. The count
        // button keeps its tally in window.n and writes "clicks n" into the title.
        m_server.addPage(QStringLiteral("/click.html"),
                         "<html><head><title>Click</title></head><body style='margin:0'>"
                         "<button id='open' style='position:absolute;left:50px;top:50px;width:200px;height:80px'"
                         " onclick=\"window.open('/popped.html')\">open</button>"
                         "<a id='link' href='/target.html' style='position:absolute;left:50px;top:200px'>a link</a>"
                         "<button id='count' style='position:absolute;left:300px;top:50px;width:200px;height:80px'"
                         " onclick=\"n = (window.n || 0) + 1; window.n = n; document.title = 'clicks ' + n\">"
                         "count</button></body></html>");
        m_server.addPage(QStringLiteral("/popped.html"),
                         "<html><head><title>Popped</title></head><body>popped</body></html>");
        m_server.addPage(QStringLiteral("/target.html"),
                         "<html><head><title>Target</title></head><body>target</body></html>");
        // The #fafafa background is the colour tabHiddenBeforeItWasShownIsDrawnOnlyOnceShown
        // samples at (2, 2).
        m_server.addPage(QStringLiteral("/text.html"),
                         "<html><head><title>Text</title></head><body style='background:#fafafa'>"
                         "<h1 style='color:#a03'>Heading</h1><p>Some text, <b>bold</b> and <i>slanted</i>.</p>"
                         "</body></html>");
        // A fully red page lets the thumbnail tests check the centre pixel (400, 300) of an
        // 800×600 picture.
        m_server.addPage(QStringLiteral("/red.html"),
                         "<html><head><title>Red</title></head><body style='background:#ff0000'></body></html>");
    }

    void windowWithoutUserGestureIsNotUserInitiated()
    {
        RecordingHost host;
        WebBrowser browser(&host);
        QList<NewWindowInfo> asked;
        // This handler is connected before the spy, so it has already recorded the request and set
        // the cancel flag when the spy's wait returns.
        connect(&browser, &WebBrowser::NewWindow3, this, [&asked](const NewWindowInfo& info, bool* cancel) {
            asked.append(info);
            *cancel = !info.userInitiated;
        });
        QSignalSpy newWindow(&browser, &WebBrowser::NewWindow3);
        browser.Navigate(m_server.url(QStringLiteral("/auto.html")));
        QVERIFY(newWindow.wait(orvtest::kSlowWorkMs));
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked.first().userInitiated);
        QCOMPARE(asked.first().url, m_server.url(QStringLiteral("/popped.html")));
        // Refused: the host was never asked for a tab.
        QVERIFY(host.windowsAsked.isEmpty());
    }

    void windowAfterAClickOpensInTheHostsBrowser()
    {
        RecordingHost host;
        WebBrowser browser(&host);
        // The view is shown because a real click needs it on screen.
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/click.html"))));
        QList<NewWindowInfo> asked;
        connect(&browser, &WebBrowser::NewWindow3, this, [&asked](const NewWindowInfo& info, bool* cancel) {
            asked.append(info);
            *cancel = !info.userInitiated;
        });
        // windowCreated fires once the host has built the new tab, after the handler let the
        // request through.
        QSignalSpy created(&host, &RecordingHost::windowCreated);
        const QPoint button = browsertest::centreOf(browser, QStringLiteral("open"));
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {}, button);
        QVERIFY(created.wait(orvtest::kSlowWorkMs));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().userInitiated);
        QCOMPARE(host.windowsAsked.first().openerUrl, m_server.url(QStringLiteral("/click.html")));

        // host.opened holds the popups the host created; front() is the one opened by this click.
        // The wait happens only if the title is not yet "Popped", because the popup may have
        // finished loading before the spy existed.
        WebBrowser* popup = host.opened.front().get();
        QSignalSpy complete(popup, &WebBrowser::DocumentComplete);
        if (popup->LocationName() != QLatin1String("Popped"))
            QVERIFY(browsertest::waitForTopLevel(complete));
        // LocationURL returns a string, hence the toString on the expected URL.
        QCOMPARE(popup->LocationURL(), m_server.url(QStringLiteral("/popped.html")).toString());
        QCOMPARE(popup->LocationName(), QStringLiteral("Popped"));
        // The opener stays where it was.
        QCOMPARE(browser.LocationName(), QStringLiteral("Click"));
    }

    void clickedLinkIsUserInitiated()
    {
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/click.html"))));
        QList<NavigationInfo> navigations;
        // Connected after the page has loaded, so only the click's navigation is recorded, and
        // exactly one entry is expected.
        connect(&browser, &WebBrowser::BeforeNavigate2, this,
                [&navigations](const NavigationInfo& info, bool*) { navigations.append(info); });
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {},
                          browsertest::centreOf(browser, QStringLiteral("link")));
        QVERIFY(browsertest::waitForTopLevel(complete));
        QCOMPARE(browser.LocationName(), QStringLiteral("Target"));
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().kind, NavigationKind::LinkClicked);
        QVERIFY(navigations.first().userInitiated);
        QVERIFY(navigations.first().topLevel);
    }

    // Both rows end on a key press. "Alt+Left" from Target goes back to Red. "Alt+Right" first
    // steps back to Red, so that there is a forward entry, then expects Target.
    void altArrowKeysGoBackAndForward_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Alt+Left") << false << QStringLiteral("Red");
        QTest::newRow("Alt+Right") << true << QStringLiteral("Target");
    }

    void altArrowKeysGoBackAndForward()
    {
        QFETCH(bool, forward);
        QFETCH(QString, expected);
        RecordingHost host;
        WebBrowser browser(&host);
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/red.html"))));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/target.html"))));
        // Going back first creates the forward history entry that Alt+Right needs.
        if (forward) {
            QSignalSpy back(&browser, &WebBrowser::DocumentComplete);
            browser.GoBack();
            QVERIFY(browsertest::waitForTopLevel(back));
            QCOMPARE(browser.LocationName(), QStringLiteral("Red"));
        }
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        QTest::keyClick(browsertest::inputWidget(browser), forward ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
        QVERIFY(browsertest::waitForTopLevel(complete));
        QCOMPARE(browser.LocationName(), expected);
    }

    void hostCanKeepInputFromThePage()
    {
        RecordingHost host;
        WebBrowser browser(&host);
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/click.html"))));
        const QPoint button = browsertest::centreOf(browser, QStringLiteral("count"));
        // The host sees the first click but keeps it from the page. The title spy is made only
        // afterwards, so only the second click's title change is waited for.
        host.swallowInput = true;
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {}, button);
        host.swallowInput = false;
        QSignalSpy title(&browser, &WebBrowser::TitleChange);
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::LeftButton, {}, button);
        QVERIFY(title.wait(orvtest::kSlowWorkMs));
        // The page saw only the second click; the host saw both.
        QCOMPARE(browser.LocationName(), QStringLiteral("clicks 1"));
        // Both presses reached the host, though the page counted only one.
        QCOMPARE(host.mousePresses, 2);
    }

    void contextMenuCarriesTheLink()
    {
        RecordingHost host;
        WebBrowser browser(&host);
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/click.html"))));
        QSignalSpy shown(&host, &RecordingHost::menuShown);
        const QPoint link = browsertest::centreOf(browser, QStringLiteral("link"));
        QTest::mouseClick(browsertest::inputWidget(browser), Qt::RightButton, {}, link);
        QVERIFY(shown.wait(orvtest::kSlowWorkMs));
        const ContextMenuInfo& menu = host.menus.first();
        QCOMPARE(menu.kind, ContextMenuInfo::Anchor);
        QCOMPARE(menu.linkUrl, m_server.url(QStringLiteral("/target.html")));
        QCOMPARE(menu.linkText, QStringLiteral("a link"));
        // The menu's position may differ from the click point by up to 2 pixels in Manhattan
        // distance.
        QVERIFY((menu.clientPos - link).manhattanLength() <= 2);
    }

    void thumbnailOfShownAndHiddenView()
    {
        WebBrowser never;
        // A view never shown and never loaded gives a null picture.
        QVERIFY(never.Thumbnail().isNull());

        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QVERIFY(browsertest::loadAndWait(browser, m_server.url(QStringLiteral("/red.html"))));
        // The engine draws asynchronously; the grab itself is cheap.
        QTRY_VERIFY_WITH_TIMEOUT(browser.Thumbnail().pixelColor(400, 300) == QColor(Qt::red), orvtest::kSlowWorkMs);
        const QImage shown = browser.Thumbnail();
        QCOMPARE(shown.size(), QSize(800, 600));

        // A view hidden before its page was drawn (a restored session's tabs) still gives a
        // picture of the view's size.
        WebBrowser blank;
        QVERIFY(browsertest::show(blank));
        // Hidden straight after showing, with no page loaded, the view still gives a non-null
        // picture of its own size.
        blank.widget()->hide();
        QCOMPARE(blank.Thumbnail().size(), blank.widget()->size());

        // The frame shown when the tab is hidden is kept, though nobody asked for it before.
        QCOMPARE(browsertest::call(browser, QStringLiteral("document.body.style.background = '#0000ff'; return 1;")),
                 QJsonValue(1));
        // Waits until the screen shows blue, so that blue is the frame drawn before the hide.
        QTRY_VERIFY_WITH_TIMEOUT(browser.widget()->grab().toImage().pixelColor(400, 300) == QColor(Qt::blue), orvtest::kSlowWorkMs);
        const QImage blue = browser.widget()->grab().toImage();
        // From the hide on, the thumbnail is the kept frame, so the green set afterwards never
        // appears in it.
        browser.widget()->hide();
        QCOMPARE(browsertest::call(browser, QStringLiteral("document.body.style.background = '#00ff00'; return 1;")),
                 QJsonValue(1));
        // Hidden: the last frame drawn while shown.
        QCOMPARE(browser.Thumbnail().pixelColor(400, 300), QColor(Qt::blue));
        // The whole picture, kept in its compact form, comes back as it was drawn.
        QCOMPARE(browser.Thumbnail(), blue);
    }

    // A picture is kept of the page once it has loaded, not while it loads: the grab would hold
    // up the thread the engine commits and paints the page on.
    void frameIsKeptOnceThePageHasLoaded()
    {
        // The stalled response stops partway until releaseStalled, which keeps the tiny iframe
        // loading while the outer page is already shown.
        m_server.route(QStringLiteral("/stalled.html"),
                       orvtest::HttpResponse::ok(QByteArray(2000, ' ')).stallingAfter(20));
        // The iframe covers only 10×10 pixels at the corner, so the centre pixel shows the outer
        // page's red.
        m_server.addPage(QStringLiteral("/loading.html"),
                         "<html><head><title>Loading</title></head><body style='background:#ff0000'>"
                         "<iframe src='/stalled.html' style='position:absolute;left:0;top:0;width:10px;height:10px;"
                         "border:0'></iframe></body></html>");
        WebBrowser browser;
        QVERIFY(browsertest::show(browser));
        QSignalSpy stalled(&m_server, &orvtest::HttpServer::bodyStalled);
        QSignalSpy committed(&browser, &WebBrowser::NavigateComplete2);
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Navigate(m_server.url(QStringLiteral("/loading.html")).toString());
        QVERIFY(committed.wait(orvtest::kSlowWorkMs));
        // bodyStalled may already have fired before the spy could wait, so the count is checked
        // first.
        QVERIFY(stalled.count() > 0 || stalled.wait(orvtest::kSlowWorkMs));
        // The page is committed and painted while its frame still loads.
        QTRY_VERIFY_WITH_TIMEOUT(browser.widget()->grab().toImage().pixelColor(400, 300) == QColor(Qt::red), orvtest::kSlowWorkMs);
        // The short pause gives a grab during loading the chance to happen. The view must still be
        // busy, with no frame kept.
        QTest::qWait(20);
        QVERIFY(browser.Busy());
        QCOMPARE(browser.keptFrameBytes(), qsizetype(0));

        m_server.releaseStalled();
        QVERIFY(browsertest::waitForTopLevel(complete));
        // Only after DocumentComplete does a kept frame appear, with a non-zero size.
        QTRY_VERIFY_WITH_TIMEOUT(browser.keptFrameBytes() > 0, orvtest::kSlowWorkMs);
        // The user leaves the page once it shows: as its frame ends, the engine may show a blank
        // frame for a moment on a busy machine, and a picture kept of it is taken again.
        QTRY_VERIFY_WITH_TIMEOUT(browser.widget()->grab().toImage().pixelColor(400, 300) == QColor(Qt::red), orvtest::kSlowWorkMs);
        browser.widget()->hide();
        QCOMPARE(browser.Thumbnail().pixelColor(400, 300), QColor(Qt::red));
        // Removing the route keeps the stalled response from being served to any later test on the
        // shared server.
        m_server.removeRoute(QStringLiteral("/stalled.html"));
    }

    // Tabs as the frame has them: pages of a stack in one window, the stack held hidden while
    // a session's tabs open one after the other.
    void tabHiddenBeforeItWasShownIsDrawnOnlyOnceShown()
    {
        QWidget window;
        window.resize(800, 600);
        // The zero-margin layout makes the stack fill the 800×600 window.
        auto* stack = new QStackedWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The stack is hidden before any browser is added, so none of the three views is on screen
        // while it loads.
        stack->hide();
        WebBrowser never;
        WebBrowser asked;
        WebBrowser shown;
        QList<QWidget*> pages;
        // Each browser gets its own page, which is made current before loading. shown, the last
        // one, stays current.
        for (WebBrowser* browser : {&never, &asked, &shown}) {
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            pageLayout->setContentsMargins(0, 0, 0, 0);
            pageLayout->addWidget(browser->widget());
            stack->addWidget(page);
            stack->setCurrentWidget(page);
            pages.append(page);
            QVERIFY(browsertest::loadAndWait(*browser, m_server.url(QStringLiteral("/text.html"))));
        }
        // Resizes that reach the engine's surface of the tab never shown (the view's own event
        // filter, which holds them back, goes first again).
        QWidget* surface = never.widget()->focusProxy();
        QVERIFY(surface);
        ResizeCounter delivered;
        surface->installEventFilter(&delivered);
        QChildEvent polished(QEvent::ChildPolished, surface);
        QCoreApplication::sendEvent(never.widget(), &polished);
        // Sized while hidden (as laying out the window's hidden widgets does) to the size it
        // will have when shown: no resize comes with its showing then.
        surface->resize(900, 650);

        // No surface is made for it (on its first resize) by the pictures kept of the shown tab.
        stack->show();
        // Showing the stack shows only its current page, so only shown becomes visible.
        QVERIFY(shown.widget()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(shown.Thumbnail().pixelColor(2, 2) == QColor(0xfa, 0xfa, 0xfa), orvtest::kSlowWorkMs);
        // Resizing the window brings shown to 900×650, and its thumbnail is expected to follow.
        window.resize(900, 650);
        QTRY_COMPARE(shown.widget()->size(), QSize(900, 650));
        QTRY_VERIFY_WITH_TIMEOUT(shown.Thumbnail().size() == QSize(900, 650), orvtest::kSlowWorkMs);
        QVERIFY(!never.widget()->isVisible());
        // The count of zero shows that no resize reached never's surface while shown was drawn,
        // grabbed and resized.
        QCOMPARE(delivered.count, 0);

        // Shown at last, it is sized and draws its page.
        stack->setCurrentWidget(pages.at(0));
        QVERIFY(never.widget()->isVisible());
        // At least one resize must reach the surface on showing, and the surface keeps the 900×650
        // it was given while hidden.
        QVERIFY(delivered.count >= 1);
        QCOMPARE(surface->size(), QSize(900, 650));
        QTRY_VERIFY_WITH_TIMEOUT(never.Thumbnail().pixelColor(2, 2) == QColor(0xfa, 0xfa, 0xfa), orvtest::kSlowWorkMs);
        QCOMPARE(never.Thumbnail().size(), QSize(900, 650));
        surface->removeEventFilter(&delivered);

        // A tab never shown, asked for its picture, gives the one its hide would have kept.
        QVERIFY(!asked.widget()->isVisible());
        // asked was never visible, yet its thumbnail is non-null, the size of its view, and equal
        // to a grab of that view.
        const QImage blank = asked.Thumbnail();
        QVERIFY(!blank.isNull());
        QCOMPARE(blank.size(), asked.widget()->size());
        QVERIFY(blank == asked.widget()->grab().toImage());
    }

    void keptFrameGivesBackTheSamePicture_data()
    {
        // Rows with compact true are single-colour frames, expected to be held in 4 bytes. The
        // others are held at their full sizeInBytes, and the null image holds nothing.
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<bool>("compact");
        QImage white(640, 480, QImage::Format_ARGB32_Premultiplied);
        white.fill(QColor(255, 255, 255));
        QTest::newRow("one colour") << white << true;
        QImage scaled(300, 200, QImage::Format_RGB32);
        scaled.setDevicePixelRatio(2);
        scaled.fill(QColor(12, 34, 56));
        QTest::newRow("one colour, device pixel ratio 2") << scaled << true;
        QImage lastDiffers = white;
        // Only the very last pixel differs, by one in red, so a frame that is one colour except at
        // its end must not be stored compactly.
        lastDiffers.setPixelColor(639, 479, QColor(254, 255, 255));
        QTest::newRow("last pixel differs") << lastDiffers << false;
        QImage firstDiffers = white;
        firstDiffers.setPixelColor(0, 0, Qt::black);
        QTest::newRow("first pixel differs") << firstDiffers << false;
        QImage translucent(100, 50, QImage::Format_ARGB32_Premultiplied);
        // A translucent colour in premultiplied form still counts as one colour.
        translucent.fill(QColor(0, 0, 255, 128));
        QTest::newRow("one translucent colour") << translucent << true;
        QImage narrow(1, 1, QImage::Format_ARGB32_Premultiplied);
        narrow.fill(Qt::green);
        QTest::newRow("one pixel") << narrow << true;
        QTest::newRow("none") << QImage() << false;
    }

    void keptFrameGivesBackTheSamePicture()
    {
        QFETCH(QImage, frame);
        QFETCH(bool, compact);
        KeptFrame kept;
        QVERIFY(kept.isNull());
        // keep followed by image must round-trip format, size, device pixel ratio and every pixel,
        // whether the frame was stored compactly or not.
        kept.keep(frame);
        const QImage back = kept.image();
        QCOMPARE(back.isNull(), frame.isNull());
        QCOMPARE(back.size(), frame.size());
        QCOMPARE(back.format(), frame.format());
        QCOMPARE(back.devicePixelRatio(), frame.devicePixelRatio());
        QVERIFY(back == frame);
        if (compact)
            QCOMPARE(kept.heldBytes(), qsizetype(4));
        else
            QCOMPARE(kept.heldBytes(), frame.sizeInBytes());
    }

    void hiddenFrameIsKeptScaledDown_data()
    {
        // width is the bound passed to reduceTo, and heldSize is the stored picture. For example,
        // 640×480 bounded to 100 gives 100 × 480/640 = 75 rows. A bound of 0, or one no smaller
        // than the width, leaves the size alone, and a single colour is held as 1×1.
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("heldSize");
        QImage detailed(640, 480, QImage::Format_ARGB32_Premultiplied);
        detailed.fill(QColor(255, 255, 255));
        detailed.setPixelColor(320, 240, Qt::black);
        QTest::newRow("wider than the bound") << detailed << 100 << QSize(100, 75);
        QImage scaled(600, 400, QImage::Format_RGB32);
        scaled.setDevicePixelRatio(2);
        scaled.fill(QColor(12, 34, 56));
        scaled.setPixelColor(0, 0, Qt::white);
        QTest::newRow("device pixel ratio 2") << scaled << 150 << QSize(150, 100);
        QTest::newRow("narrower than the bound") << detailed << 640 << QSize(640, 480);
        QTest::newRow("no bound") << detailed << 0 << QSize(640, 480);
        QImage white(640, 480, QImage::Format_ARGB32_Premultiplied);
        white.fill(QColor(255, 255, 255));
        QTest::newRow("one colour") << white << 100 << QSize(1, 1);
    }

    void hiddenFrameIsKeptScaledDown()
    {
        QFETCH(QImage, frame);
        QFETCH(int, width);
        QFETCH(QSize, heldSize);
        KeptFrame kept;
        kept.keep(frame);
        kept.reduceTo(width);
        // Four bytes per held pixel, so 100×75 holds 30000 bytes.
        QCOMPARE(kept.heldBytes(), qsizetype(heldSize.width()) * heldSize.height() * 4);
        const QImage back = kept.image();
        // Drawn into the same place as the whole frame would be.
        QCOMPARE(back.deviceIndependentSize(), frame.deviceIndependentSize());
        QCOMPARE(back.format(), frame.format());
        // Pixel equality is checked only when nothing was lost: a frame kept at full size, or a
        // single colour held as 1×1. A reduced frame is checked only for its size.
        if (heldSize == frame.size() || heldSize == QSize(1, 1))
            QVERIFY(back == frame);
        else
            QCOMPARE(back.size(), heldSize);
    }
};

ORV_TEST_MAIN(TestWebWindows)
#include "tst_webwindows.moc"
