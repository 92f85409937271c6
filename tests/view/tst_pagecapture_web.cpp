// The whole-page capture and the page thumbnail on the real engine under a real X display: a
// page of coloured bands taller than the view is measured and captured into one image whose
// rows hold the bands, and a hidden tab's thumbnail is the picture kept while it was shown.

#include "ViewTestKit.h"

#include "view/OrvView.h"
#include "view/PageCapture.h"
#include "view/PageThumbnail.h"
#include "system/FolderHelpers.h"
#include "platform/framework/MessageBox.h"

#include "FileModes.h"
#include "HttpServer.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace {

const QRgb kBands[] = {0xff0000, 0x00a000, 0x0000ff, 0xc0c000, 0x00c0c0, 0xc000c0,
                       0x804000, 0x408000, 0x004080, 0x800040, 0x606060};
constexpr int kBandCount = 11;
constexpr int kBandHeight = 300;
constexpr int kCanvasHeight = 200;

// 800-pixel column of bands on white; a dark 1-pixel rule ends every 20 rows, as lines of
// text would, so the trimming sees the page change down to its last row.
QByteArray bandsPage()
{
    QByteArray body;
    for (int i = 0; i < kBandCount; ++i) {
        const QByteArray colour = QByteArray::number(kBands[i] & 0xffffff, 16).rightJustified(6, '0');
        for (int j = 0; j < kBandHeight / 20; ++j)
            body += "<div style=\"height:19px;background:#" + colour + "\"></div><div style=\"height:1px;background:#101010\"></div>";
    }
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>Bands</title>"
           "<style>html,body{margin:0;padding:0;background:#fff}#c{width:800px;margin:0 auto}</style></head>"
           "<body><div id=\"c\">" + body + "</div></body></html>";
}

// The bands under a canvas that a script repaints on every animation frame, in a colour of
// no green, so no two frames of the page are alike.
QByteArray animatedPage()
{
    QByteArray page = bandsPage();
    page.replace("<div id=\"c\">", "<div id=\"c\"><canvas id=\"a\" width=\"800\" height=\"" + QByteArray::number(kCanvasHeight)
                                       + "\" style=\"display:block\"></canvas>");
    page.replace("</body>", "<script>var n = 0; var g = document.getElementById('a').getContext('2d');"
                            "function draw() { n = (n + 9) % 256; g.fillStyle = 'rgb(' + n + ',0,' + (255 - n) + ')';"
                            " g.fillRect(0, 0, 800, " + QByteArray::number(kCanvasHeight) + "); requestAnimationFrame(draw); }"
                            "requestAnimationFrame(draw);</script></body>");
    return page;
}

// Lines of text on coloured blocks, with thin rules: detail a scaled-down copy could lose.
QByteArray detailPage()
{
    QByteArray body;
    for (int i = 0; i < 24; ++i) {
        const QByteArray colour = QByteArray::number(kBands[i % kBandCount] & 0xffffff, 16).rightJustified(6, '0');
        body += "<p style=\"margin:0;padding:4px;border-bottom:1px solid #000;background:#" + colour
                + (i % 2 ? ";color:#fff" : ";color:#000") + "\">Line " + QByteArray::number(i)
                + " of the page, small text that the tab card shows as texture</p>";
    }
    return "<html><head><link rel=\"icon\" href=\"data:,\"><title>Detail</title></head>"
           "<body style=\"margin:0;font:13px sans-serif\">" + body + "</body></html>";
}

QByteArray colourPage(const char* colour)
{
    return QByteArray("<html><head><link rel=\"icon\" href=\"data:,\"><title>") + colour
           + "</title></head><body style=\"margin:0;background:" + colour + "\"></body></html>";
}

bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString colourName(QRgb c) { return QString::number(c & 0xffffff, 16); }

// What the capture drew into the page to tell its frames apart is gone again.
bool pageKeptNoneOfTheCapture(COrvView* view)
{
    bool answered = false;
    QVariant count;
    view->GetBrowserApp()->ExecScript(QStringLiteral("document.querySelectorAll('orv-capture-mark').length"),
                                      [&](const QVariant& value) {
                                          count = value;
                                          answered = true;
                                      });
    return QTest::qWaitFor([&] { return answered; }, 10000) && count.toInt() == 0;
}

} // namespace

class TestPageCaptureWeb : public QObject
{
    Q_OBJECT

private:
    orvtest::HttpServer m_server;
    std::unique_ptr<viewtest::TabsFixture> m_tabs;

private slots:
    void initTestCase()
    {
        ORV_REQUIRE_VIRTUAL_DISPLAY();
        QVERIFY(m_server.isListening());
        m_server.addPage(QStringLiteral("/bands.html"), bandsPage());
        m_server.addPage(QStringLiteral("/red.html"), colourPage("red"));
        m_server.addPage(QStringLiteral("/detail.html"), detailPage());
        m_server.addPage(QStringLiteral("/blue.html"), colourPage("blue"));
        m_server.addPage(QStringLiteral("/next.html"), colourPage("green"));
        m_server.addPage(QStringLiteral("/animated.html"), animatedPage());
    }

    void init()
    {
        m_tabs = std::make_unique<viewtest::TabsFixture>();
        m_tabs->app->SetRegistryKey(QStringLiteral("CaptureWeb\\") + QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(m_tabs->exposed);
    }

    void cleanup() { m_tabs.reset(); }

    void tallPageIsCapturedWithItsBands()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/bands.html"))));
        const QRect placeBefore = view->GetBrowserApp()->widget()->geometry();
        QVERIFY(view->height() < kBandCount * kBandHeight);

        const orvtest::ScopedUmask umask(022);
        CPT_PrintAsWebPage capture;
        QCOMPARE(capture.MeasurePage(), 1);
        QCOMPARE(capture.m_iEstimatedPageWidth, 1050);
        // The probe ends on the first height the page fits, plus two steps of 15.
        QVERIFY2(capture.m_iEstimatedPageHeight > 3300 && capture.m_iEstimatedPageHeight <= 3300 + 45,
                 qPrintable(QString::number(capture.m_iEstimatedPageHeight)));
        QCOMPARE(view->GetBrowserApp()->widget()->geometry(), placeBefore);
        QCOMPARE(g_bCapturing, FALSE);

        capture.m_iCaptureStyle = 1;
        capture.m_strMimeType = QStringLiteral("image/png");
        QCOMPARE(capture.CapturePage(), 1);
        QCOMPARE(g_bCapturing, FALSE);
        QCOMPARE(view->GetBrowserApp()->widget()->geometry(), placeBefore);
        QVERIFY(capture.GetImagePath().endsWith(QLatin1String(".png")));
        QVERIFY(capture.GetImagePath().startsWith(GetAppDataFolder() + QStringLiteral("Temp/")));
        QCOMPARE(orvtest::modeOf(capture.GetImagePath()), 0600);

        const QImage image = QImageReader(capture.GetImagePath()).read();
        QVERIFY(!image.isNull());
        // The tiles sit one pixel up and left, so the rules are on image rows 18 mod 20. The
        // first pass ends below the last rule (3299); the second starts 8 rows above that and
        // stops at the rule before (3278), keeping 8 rows under it.
        QCOMPARE(image.height(), 3278 + 8);
        // The 800-pixel column with 8 pixels of margin on both sides (a pixel more on the right).
        QVERIFY2(qAbs(image.width() - (800 + 16)) <= 2, qPrintable(QString::number(image.width())));
        const int x = image.width() / 2;
        for (int i = 0; i < kBandCount; ++i) {
            const int y = qMin(i * kBandHeight + kBandHeight / 2, image.height() - 2);
            QVERIFY2(near(image.pixel(x, y), kBands[i] | 0xff000000u),
                     qPrintable(QStringLiteral("band %1 at row %2: %3").arg(i).arg(y).arg(colourName(image.pixel(x, y)))));
        }
        // Margins are the page's white.
        QVERIFY(near(image.pixel(2, 100), qRgb(255, 255, 255)));
        QVERIFY(near(image.pixel(image.width() - 3, 100), qRgb(255, 255, 255)));
        QVERIFY(pageKeptNoneOfTheCapture(view));

        // The printable page: strips of 20 rows next to the image.
        QVERIFY(capture.BuildPrintPage());
        const QString html = capture.GetImagePath().chopped(4) + QStringLiteral(".html");
        QCOMPARE(orvtest::modeOf(html), 0600);
        QFile page(html);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll().count("<img src="), image.height() / 20 + 1);
    }

    void windowExtentsCaptureTheVisiblePart()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/bands.html"))));
        CPT_PrintAsWebPage capture;
        capture.m_iCaptureStyle = 0;
        capture.m_strMimeType = QStringLiteral("image/jpeg");
        QCOMPARE(capture.CapturePage(), 1);
        QVERIFY(capture.GetImagePath().endsWith(QLatin1String(".jpg")));
        const QImage image = QImageReader(capture.GetImagePath()).read();
        const pagecapture::Metrics metrics;
        QCOMPARE(image.size(), QSize(view->width() - metrics.cyFrame - metrics.cxVScroll,
                                     view->height() - metrics.cyFrame - metrics.cyHScroll));
        QVERIFY2(near(image.pixel(image.width() / 2, 100), kBands[0] | 0xff000000u, 40), qPrintable(colourName(image.pixel(image.width() / 2, 100)) + QStringLiteral(" %1x%2").arg(image.width()).arg(image.height())));
        // The top left corner is the page's, red band or white margin.
        QVERIFY2(near(image.pixel(1, 1), kBands[0] | 0xff000000u, 40) || near(image.pixel(1, 1), qRgb(255, 255, 255), 40),
                 qPrintable(colourName(image.pixel(1, 1))));
        QVERIFY(pageKeptNoneOfTheCapture(view));
    }

    // A page that never stops animating gives no two frames alike: its last frame is captured
    // at the time-out, the whole page with its still parts.
    void animatedPageIsCapturedAtTheTimeOut()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/animated.html"))));
        const QRect placeBefore = view->GetBrowserApp()->widget()->geometry();
        CPT_PrintAsWebPage capture;
        capture.m_nLayoutTimeout = 12000;
        QCOMPARE(capture.MeasurePage(), 1);
        const int pageHeight = kCanvasHeight + kBandCount * kBandHeight;
        QVERIFY2(capture.m_iEstimatedPageHeight > pageHeight && capture.m_iEstimatedPageHeight <= pageHeight + 45,
                 qPrintable(QString::number(capture.m_iEstimatedPageHeight)));

        capture.m_iCaptureStyle = 1;
        capture.m_strMimeType = QStringLiteral("image/png");
        CMessageBoxResponder boxes;
        QCOMPARE(capture.CapturePage(), 1);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(view->GetBrowserApp()->widget()->geometry(), placeBefore);
        const QImage image = QImageReader(capture.GetImagePath()).read();
        QVERIFY(!image.isNull());
        QVERIFY2(image.height() > pageHeight - 40, qPrintable(QString::number(image.height())));
        const int x = image.width() / 2;
        const QRgb canvas = image.pixel(x, kCanvasHeight / 2);
        QVERIFY2(qGreen(canvas) < 30 && qAbs(qRed(canvas) + qBlue(canvas) - 255) < 40, qPrintable(colourName(canvas)));
        for (int i = 0; i < kBandCount; ++i) {
            const int y = qMin(kCanvasHeight + i * kBandHeight + kBandHeight / 2, image.height() - 2);
            QVERIFY2(near(image.pixel(x, y), kBands[i] | 0xff000000u),
                     qPrintable(QStringLiteral("band %1 at row %2: %3").arg(i).arg(y).arg(colourName(image.pixel(x, y)))));
        }
    }

    // The tab is closed while the capture waits for its page: the operation ends, the rest of
    // the window stays.
    void tabClosedDuringTheWait_data()
    {
        QTest::addColumn<bool>("measuring");
        QTest::newRow("measure") << true;
        QTest::newRow("capture") << false;
    }

    void tabClosedDuringTheWait()
    {
        QFETCH(bool, measuring);
        COrvView* other = nullptr;
        QVERIFY(viewtest::openAndWait(other, FALSE, m_server.url(QStringLiteral("/red.html"))));
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/animated.html"))));
        QPointer<QWidget> browser = view->GetBrowserApp()->widget();
        const QRect placeBefore = browser->geometry();
        QPointer<CMDIChildWnd> tab = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
        QVERIFY(tab);
        // Closed as soon as the capture has moved the page to lay it out.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (browser && browser->geometry() != placeBefore && tab) {
                closer.stop();
                tab->DestroyWindow();
            }
        });
        closer.start(20);
        CPT_PrintAsWebPage capture;
        capture.m_iCaptureStyle = 1;
        capture.m_iEstimatedPageWidth = 1050;
        capture.m_iEstimatedPageHeight = 2000;
        CMessageBoxResponder boxes;
        QCOMPARE(measuring ? capture.MeasurePage() : capture.CapturePage(), 0);
        QVERIFY(!closer.isActive());
        QVERIFY(!tab);
        QCOMPARE(g_bCapturing, FALSE);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(m_tabs->frame->MDIGetChildren().size(), 1);
    }

    // No frame at all (the page is busy all the while): the user is told, nothing is written.
    void pageWithoutAFrameIsReported()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/red.html"))));
        orv::webcontrol::WebBrowser& browser = viewtest::browserOf(view);
        const QRect placeBefore = browser.widget()->geometry();
        CPT_PrintAsWebPage capture;
        capture.m_nLayoutTimeout = 300;
        capture.m_iCaptureStyle = 0;
        capture.m_strMimeType = QStringLiteral("image/png");
        // Busy at once: every script the capture sends waits behind this one.
        browser.ExecScript(QStringLiteral("var end = Date.now() + 3000; while (Date.now() < end) {} true"));
        CMessageBoxResponder boxes;
        QCOMPARE(capture.CapturePage(), 0);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QLatin1String("could not be captured")), qPrintable(boxes.last().text));
        QCOMPARE(browser.widget()->geometry(), placeBefore);
        const QString imageName = pagecapture::ImageFileName(m_server.url(QStringLiteral("/red.html")).toString(), true,
                                                             QStringLiteral(".png"));
        QVERIFY(!QFile::exists(GetAppDataFolder() + QStringLiteral("Temp/") + imageName));
        QCOMPARE(browsertest::call(browser, QStringLiteral("return 6 * 7;")), QJsonValue(42));
    }

    // Saving the captured image where the user chose: written in the chosen format, or said
    // when it cannot be, the file already there left as it was.
    void savedImageOrItsFailureIsShown()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/red.html"))));
        CPT_PrintAsWebPage capture;
        capture.m_iCaptureStyle = 0;
        capture.m_strMimeType = QStringLiteral("image/png");
        QCOMPARE(capture.CapturePage(), 1);
        QTemporaryDir dir;
        CMessageBoxResponder boxes;
        const QString saved = dir.filePath(QStringLiteral("shot.jpg"));
        capture.SaveImageAs(QStringLiteral("image/jpeg"), saved);
        QCOMPARE(boxes.count(), 0);
        QImageReader reader(saved);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QVERIFY(near(reader.read().pixel(50, 50), qRgb(255, 0, 0), 30));

        capture.SaveImageAs(QStringLiteral("image/png"), dir.filePath(QStringLiteral("missing/shot.png")));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QLatin1String("missing")), qPrintable(boxes.last().text));
        // A folder where the file would go: nothing replaces it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.png")));
        capture.SaveImageAs(QStringLiteral("image/png"), dir.filePath(QStringLiteral("taken.png")));
        QCOMPARE(boxes.count(), 2);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.png"))).isDir());
    }

    // The page answers after the capture stopped waiting for it: the late answer must find
    // nothing of the wait's frame (a sanitizer build reports a write into it).
    void lateAnswerAfterTheWaitGaveUp()
    {
        COrvView* view = nullptr;
        QVERIFY(viewtest::openAndWait(view, FALSE, m_server.url(QStringLiteral("/red.html"))));
        orv::webcontrol::WebBrowser& browser = viewtest::browserOf(view);
        // Busy for a second and a half, so the page answers nothing meanwhile.
        browser.ExecScript(QStringLiteral("setTimeout(function () { var end = Date.now() + 1500;"
                                          " while (Date.now() < end) {} }, 0); true"));
        QVERIFY(pagecapture::GrabLaidOut(view, browser.widget()->size(), 200).isNull());
        // Answers come in order: once this one is in, the late one has come too.
        QCOMPARE(browsertest::call(browser, QStringLiteral("return 6 * 7;")), QJsonValue(42));
        QVERIFY(!pagecapture::GrabLaidOut(view, browser.widget()->size(), orvtest::kSlowWorkMs).isNull());
    }

    void hiddenTabKeepsItsThumbnail()
    {
        COrvView* red = nullptr;
        QVERIFY(viewtest::openAndWait(red, FALSE, m_server.url(QStringLiteral("/red.html"))));
        // The page has painted before its picture is taken, as it has when a person hovers its tab.
        QVERIFY(!pagecapture::GrabLaidOut(red, red->GetBrowserApp()->widget()->size(), orvtest::kSlowWorkMs).isNull());
        CPageThumbnail* thumbnail = red->GetThumbnail();
        QVERIFY(thumbnail);
        QVERIFY(thumbnail->Capture());
        QCOMPARE(thumbnail->GetWidth(), 222.0);
        QCOMPARE(thumbnail->GetBitmap().width(), 222);
        QVERIFY(near(thumbnail->GetBitmap().pixel(100, 60), qRgb(255, 0, 0), 30));

        COrvView* blue = nullptr;
        QVERIFY(viewtest::openAndWait(blue, FALSE, m_server.url(QStringLiteral("/blue.html"))));
        QVERIFY(!red->isVisible());
        // The tab card's size, drawn from the frame kept while the tab was shown.
        QVERIFY(thumbnail->Capture(254, 165));
        const QImage picture = thumbnail->GetBitmap();
        QCOMPARE(picture.width(), 254);
        QCOMPARE(picture.height(), int(thumbnail->GetHeight()));
        QVERIFY2(near(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(255, 0, 0), 30),
                 qPrintable(colourName(picture.pixel(picture.width() / 2, picture.height() / 2))));

        QTemporaryDir dir;
        QVERIFY(thumbnail->SaveAsPng(dir.filePath(QStringLiteral("t.png"))));
        QCOMPARE(QImage(dir.filePath(QStringLiteral("t.png"))).width(), 254);
        // A navigation start forgets the picture: nothing to save.
        QSignalSpy loaded(red->GetBrowserApp(), &orv::webcontrol::WebBrowser::DocumentComplete);
        red->Navigate2(m_server.url(QStringLiteral("/next.html")).toString());
        QVERIFY(browsertest::waitForTopLevel(loaded));
        QVERIFY(thumbnail->GetBitmap().isNull());
        QVERIFY(!thumbnail->SaveAsPng(dir.filePath(QStringLiteral("u.png"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("u.png"))));
    }

    // A hidden tab keeps a frame only wide enough for the pictures drawn from it, and those
    // pictures look as they did when drawn from the whole frame.
    void hiddenTabKeepsASmallFrameDrawnAlike_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("quick tabs") << -1 << -1;
        QTest::newRow("tab card") << 254 << 165;
    }

    void hiddenTabKeepsASmallFrameDrawnAlike()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        COrvView* page = nullptr;
        QVERIFY(viewtest::openAndWait(page, FALSE, m_server.url(QStringLiteral("/detail.html"))));
        orv::webcontrol::WebBrowser* browser = page->GetBrowserApp();
        const QSize size = browser->widget()->size();
        QVERIFY(size.width() > CPageThumbnail::kKeptFrameWidth);
        QVERIFY(!pagecapture::GrabLaidOut(page, size, orvtest::kSlowWorkMs).isNull());
        CPageThumbnail* thumbnail = page->GetThumbnail();
        // Shown, the picture is drawn from the whole frame, grabbed anew.
        QVERIFY(thumbnail->Capture(width, height));
        const QImage whole = thumbnail->GetBitmap();
        QVERIFY(!whole.isNull());

        COrvView* other = nullptr;
        QVERIFY(viewtest::openAndWait(other, FALSE, m_server.url(QStringLiteral("/blue.html"))));
        QVERIFY(!page->isVisible());
        const qreal ratio = browser->widget()->devicePixelRatioF();
        const qsizetype wholeBytes = qsizetype(size.width() * ratio) * qsizetype(size.height() * ratio) * 4;
        const int keptHeight = int(std::ceil(double(CPageThumbnail::kKeptFrameWidth) * size.height() / size.width()));
        QVERIFY2(browser->keptFrameBytes() <= qsizetype(CPageThumbnail::kKeptFrameWidth) * keptHeight * 4,
                 qPrintable(QStringLiteral("%1 bytes kept, the whole frame has %2").arg(browser->keptFrameBytes()).arg(wholeBytes)));

        QVERIFY(thumbnail->Capture(width, height));
        const QImage hidden = thumbnail->GetBitmap();
        QCOMPARE(hidden.size(), whole.size());
        // Within scaling tolerance (text turns to texture at this size): no pixel far off, and on
        // average a few steps; a shifted or stretched picture of these bands is far off.
        int worst = 0;
        qint64 sum = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = whole.pixel(x, y);
                const QRgb b = hidden.pixel(x, y);
                const int d = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
                worst = qMax(worst, d);
                sum += d;
            }
        }
        const double mean = double(sum) / (whole.width() * whole.height());
        qInfo("largest difference %d, mean %.2f", worst, mean);
        QVERIFY2(worst <= 64 && mean <= 6.0, qPrintable(QStringLiteral("largest %1, mean %2").arg(worst).arg(mean)));
    }
};

ORV_TEST_MAIN_X11(TestPageCaptureWeb)
#include "tst_pagecapture_web.moc"
