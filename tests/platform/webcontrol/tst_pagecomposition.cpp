// How pages reach the screen on a real X display. A virtual display's GL is drawn on the
// processor: there the page is painted into the window, the window is not composed through GL,
// and the page shows on screen.

#include "BrowserTestKit.h"
#include "platform/webcontrol/PageComposition.h"
#include "platform/webcontrol/WebBrowser.h"

#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include <QtTest>

#include <QScreen>
#include <QTimer>
#include <QWindow>

using orv::webcontrol::WebBrowser;

class TestPageComposition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ORV_REQUIRE_VIRTUAL_DISPLAY(); }

    void softwareRenderersAreKnown_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("OpenSWR") << QByteArray("SWR (LLVM 11.0.1, 256 bits)") << true;
        QTest::newRow("zink on lavapipe") << QByteArray("zink (Lavapipe (LLVM 15.0.6, 256 bits))") << true;
        QTest::newRow("SwiftShader") << QByteArray("Google SwiftShader") << true;
        // A hardware driver built on LLVM names LLVM too.
        QTest::newRow("radeonsi") << QByteArray("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)") << false;
        QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1080/PCIe/SSE2") << false;
        QTest::newRow("virgl") << QByteArray("virgl (AMD Radeon RX 580)") << false;
        QTest::newRow("a word holding swr") << QByteArray("Mesa DRI Swrizzle 9000") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void softwareRenderersAreKnown()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(orv::webcontrol::IsSoftwareRenderer(renderer), software);
    }

    void pageIsPaintedIntoTheWindowOnASoftwareRenderer()
    {
        const QByteArray renderer = orv::webcontrol::DisplayGlRenderer();
        if (renderer.isEmpty())
            QSKIP("this display has no GL");
        const bool software = orv::webcontrol::IsSoftwareRenderer(renderer);

        browsertest::BrowserInWindow shown;
        QVERIFY(shown.show());
        QWidget& window = shown.window;
        WebBrowser& browser = shown.browser;
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.SetHtml(QStringLiteral("<html><body style=\"margin:0;background:#00c000\"></body></html>"));
        QVERIFY(complete.wait(orvtest::kSlowWorkMs));

        // The window on screen, read back from the X server: the page's green fills its middle
        // once the engine's frame has been drawn. Until then the view shows white, the engine's
        // colour before its first frame, so only green ends the wait.
        const auto isPageGreen = [](QRgb pixel) {
            return qRed(pixel) < 0x20 && qGreen(pixel) >= 0xb0 && qBlue(pixel) < 0x20;
        };
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(50);
        QRgb middle = 0;
        for (const QDeadlineTimer deadline(orvtest::kSlowWorkMs); !deadline.hasExpired() && !isPageGreen(middle);) {
            QVERIFY(ticks.wait(orvtest::kSlowWorkMs));
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            middle = shot.pixel(shot.width() / 2, shot.height() / 2);
        }
        QVERIFY2(isPageGreen(middle), qPrintable(QString::number(middle & 0xffffff, 16)));
        QCOMPARE(window.windowHandle()->surfaceType() == QSurface::RasterSurface, software);
    }
};

ORV_TEST_MAIN_X11(TestPageComposition)
#include "tst_pagecomposition.moc"
