/*
 * Tests the page-capture code with Qt Test. They check the pagecapture helpers (tiling grid,
 * height probing, trimming, final image sizing, file names, MIME extensions), the image writers,
 * the strip-page HTML writer and thumbnail fitting. They also check the CPT_PrintAsWebPage
 * dialog's stored settings, format list and layout. Each data-driven test pairs a *_data slot that
 * fills named columns with a test slot that reads them through QFETCH and QTEST. Settings tests
 * each build a CWinApp with a registry key of its own, and they drive modal dialogs through a
 * CDialogResponder whose answer function inspects the running dialog and returns the button that
 * ends it. Files go into QTemporaryDir folders.
 */
#include <QtTest>

#include "FileModes.h"
#include "TestEnvironment.h"
#include "view/PageCapture.h"
#include "view/PageThumbnail.h"
#include "view/OrvView.h"

#include "platform/framework/WinApp.h"
#include "system/FolderHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImageReader>
#include <QSpinBox>
#include <QStandardPaths>

namespace {

// A white page 1050 wide with content at x 300..599 and rows 0..399: stripes of 10 rows.
QImage narrowContent(int height = 800)
{
    // Format_RGB32 pixels read back as 0xffRRGGBB, so pixel() compares exactly with qRgb values.
    QImage image(1050, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The height guard lets shorter pages, such as the 600-high one in finalImageByStyle, reuse
    // this pattern, and stops early below 400 rows.
    for (int y = 0; y < 400 && y < height; ++y) {
        // Rows 0..9 are blue, rows 10..19 red, and so on, so adjacent rows differ every 10 rows.
        // Row 5, which the style checks sample, is blue.
        const QRgb colour = (y / 10) % 2 ? qRgb(200, 30, 30) : qRgb(30, 30, 200);
        for (int x = 300; x < 600; ++x)
            image.setPixel(x, y, colour);
    }
    return image;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so the comparisons that use it fail
    // instead of reading garbage.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test in declaration order and feeds a slot the rows of the
// matching *_data slot.
class TestPageCapture : public QObject
{
    Q_OBJECT
private slots:
    void grid_data();
    void grid();
    void probe_data();
    void probe();
    void trimCutsUniformMarginsAndBottom();
    void finalImageByStyle_data();
    void finalImageByStyle();
    void tallCaptureIsScaledTo5500();
    void imageFileName_data();
    void imageFileName();
    void extensionForMime_data();
    void extensionForMime();
    void encoders_data();
    void encoders();
    void failedWriteKeepsTheOldFile();
    void stripsOf20Rows();
    void stripPageEscapesItsTitle();
    void stripPageIsPrivateAndNeedsEveryStrip();
    void thumbnailFit_data();
    void thumbnailFit();
    void settingsDefaultsAndKept();
    void valuesAnotherCopyStoredStay();
    void imageFolderIsTheUsersPictures();
    void formatListByMode_data();
    void formatListByMode();
    void customSizeIsStoredAsEstimate();
    void compactAndExpanded();
    void waitDialogClosesItself();
    void cleanTempFoldersKeepsHiddenFiles();
    void imagePathIsPrivatePerUser();
};

void TestPageCapture::grid_data()
{
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("tile");
    // The 2400-pixel capture in a 600-pixel view fits one column; 5 rows of 480 cover exactly
    // 2400.
    QTest::newRow("2400 high in a 600 view") << QSize(1050, 2400) << QSize(1050, 600) << 1 << 5 << QSize(1050, 480);
    // A width of 1050 over a view of 800 needs 2 columns of 525. The height 7000 over 12 rows
    // gives 583, since 7000 / 12 = 583.33 is truncated.
    QTest::newRow("wider than the view") << QSize(1050, 7000) << QSize(800, 600) << 2 << 12 << QSize(525, 583);
    // Even a capture that fits the view exactly is expected in 2 rows of 300.
    QTest::newRow("the view's own size") << QSize(800, 600) << QSize(800, 600) << 1 << 2 << QSize(800, 300);
}

void TestPageCapture::grid()
{
    QFETCH(QSize, capture);
    QFETCH(QSize, view);
    const pagecapture::Grid grid = pagecapture::GridFor(capture.width(), capture.height(), view.width(), view.height());
    QTEST(grid.columns, "columns");
    QTEST(grid.rows, "rows");
    // Both tile dimensions are compared at once as a QSize.
    QTEST(QSize(grid.tileWidth, grid.tileHeight), "tile");
}

void TestPageCapture::probe_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("measured");
    QTest::addColumn<int>("steps");
    // Steps of 500 up, then back one step and halving down to a step of 15; the first height
    // the page fits plus two steps of margin.
    QTest::newRow("2400") << 2400 << 2430 << 23;
    // A 100-pixel page already fits the first 500-pixel probe, yet the search still narrows down
    // before returning 135.
    QTest::newRow("100") << 100 << 135 << 9;
    // An empty page fits every probe and still yields a non-zero height of 60, the margin the
    // search adds.
    QTest::newRow("empty page") << 0 << 60 << 6;
    // An endless page overflows every probe; the search gives up after 100 probes and returns -1.
    QTest::newRow("endless page") << -1 << -1 << 100;
}

void TestPageCapture::probe()
{
    QFETCH(int, content);
    QList<int> heights;
    QList<int> progress;
    const int measured = pagecapture::ProbePageHeight(
        [&](int height) {
            heights << height;
            return content < 0 || content > height;
        },
        [&](int step) { progress << step; });
    QTEST(measured, "measured");
    QTEST(int(progress.size()), "steps");
    // Each probe is followed by exactly one progress report.
    QCOMPARE(heights.size(), progress.size());
    QCOMPARE(progress.first(), 1);
    QCOMPARE(heights.first(), 500);
    // A successful measurement must exceed the content height, because the margin is added on top
    // of the first fitting height.
    if (measured > 0)
        QVERIFY(measured > content);
}

void TestPageCapture::trimCutsUniformMarginsAndBottom()
{
    // Default-constructed metrics carry the frame and scroll-bar sizes that the expected widths
    // below are built from.
    const pagecapture::Metrics metrics;
    const pagecapture::Trim trim = pagecapture::TrimImage(narrowContent(), 1050, 800, metrics);
    // Bottom: last change between rows 399 and 400, then the second pass from 392 up finds the
    // stripe edge 389/390.
    QCOMPARE(trim.height, 397);
    // The right edge is the last content column, 599.
    QCOMPARE(trim.right, 599);
    // The width adds the frame size and an 8-pixel margin to the right edge.
    QCOMPARE(trim.width, 599 + metrics.cyFrame + 8);
    // The left edge keeps 8 pixels of white before the content at x 300.
    QCOMPARE(trim.left, 300 - 8);

    // No content at all: nothing is cut on either side.
    QImage blank(1050, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const pagecapture::Trim none = pagecapture::TrimImage(blank, 1050, 300, metrics);
    QCOMPARE(none.left, 0);
    // With no content the right edge stays at the full width passed in.
    QCOMPARE(none.right, 1050);
    QCOMPARE(none.width, 1050);
    // The first pass finds no differing lines: one line is left, too few for the second.
    QCOMPARE(none.height, 1);
}

void TestPageCapture::finalImageByStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("scrollBar");
    QTest::addColumn<QSize>("size");
    const pagecapture::Metrics m;
    // Style 0 keeps the 800 by 600 window less the frame, less the vertical scroll-bar width and
    // less the horizontal scroll-bar height.
    QTest::newRow("window extents") << 0 << false << QSize(800 - m.cyFrame - m.cxVScroll, 600 - m.cyFrame - m.cyHScroll);
    // With the scroll-bar flag set, only the frame is taken off both sides.
    QTest::newRow("window extents with scroll bar") << 0 << true << QSize(800 - m.cyFrame, 600 - m.cyFrame);
    // Style 1 crops to the trim: width 599 - 292 + 8 = 315 (right edge minus left edge plus the
    // margin), and height 397 from the trim.
    QTest::newRow("estimated size") << 1 << false << QSize(599 - 292 + 8, 397);
}

void TestPageCapture::finalImageByStyle()
{
    QFETCH(int, style);
    QFETCH(bool, scrollBar);
    const pagecapture::Metrics metrics;
    // Style 0 gets a 600-high page cropped to the 800 by 600 window at the origin; style 1 gets
    // the full 1050 by 800 page.
    QImage whole = style == 0 ? narrowContent(600).copy(0, 0, 800, 600) : narrowContent();
    pagecapture::Trim trim;
    if (style == 0) {
        // For style 0 the trim is set by hand to the whole window, so the result does not depend
        // on TrimImage.
        trim.right = trim.width = 800;
        trim.height = 600;
    } else {
        trim = pagecapture::TrimImage(whole, 1050, 800, metrics);
    }
    const QImage final = pagecapture::FinalImage(whole, style, trim, scrollBar, metrics);
    QTEST(final.size(), "size");
    if (style == 1) {
        // 8 pixels of margin left of the content, the content from x 300 on.
        QCOMPARE(final.pixel(7, 5), qRgb(255, 255, 255));
        // The left edge at 292 puts content column 300 at x 8, so x 7 is margin and x 8 through
        // 307 is content.
        QCOMPARE(final.pixel(8, 5), qRgb(30, 30, 200));
        QCOMPARE(final.pixel(8 + 299, 5), qRgb(30, 30, 200));
        QCOMPARE(final.pixel(8 + 300, 5), qRgb(255, 255, 255));
    } else {
        // Style 0 does not crop on the left, so the content stays at x 300.
        QCOMPARE(final.pixel(300, 5), qRgb(30, 30, 200));
    }
}

void TestPageCapture::tallCaptureIsScaledTo5500()
{
    // Stripes alternate every 100 rows down the whole 6600 rows, so the trim keeps far more than
    // 5500 rows.
    QImage whole(1050, 6600, QImage::Format_RGB32);
    whole.fill(Qt::white);
    for (int y = 0; y < 6600; ++y)
        for (int x = 100; x < 700; ++x)
            whole.setPixel(x, y, (y / 100) % 2 ? qRgb(0, 128, 0) : qRgb(0, 0, 128));
    const pagecapture::Metrics metrics;
    const pagecapture::Trim trim = pagecapture::TrimImage(whole, 1050, 6600, metrics);
    QVERIFY(trim.height > 5500);
    const QImage final = pagecapture::FinalImage(whole, 1, trim, false, metrics);
    QCOMPARE(final.height(), 5500);
    // The width shrinks by the same factor as the height: the trimmed width times 5500 over the
    // trimmed height, truncated to int.
    QCOMPARE(final.width(), int(double(trim.right - trim.left + 8) * 5500.0 / trim.height));
}

void TestPageCapture::imageFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    QTest::newRow("short address") << "http://www.example.com/a b=c" << true << ".png" << "example_com_abc.png";
    // "example.com/some/long/path" maps to example_com_some_long_path, which is cut to its first
    // 20 characters, example_com_some_lon.
    QTest::newRow("cut at 20") << "https://www.example.com/some/long/path" << true << ".jpg" << "example_com_some_lon.jpg";
    QTest::newRow("19 characters stay") << "http://abcdefghijklmno" << true << ".gif" << "abcdefghijklmno.gif";
    // Without a document the name is "unknown" plus the extension, whatever the address.
    QTest::newRow("no document") << "http://example.com/" << false << ".bmp" << "unknown.bmp";
    // "-", "&", "(" and ")" each become one underscore, so "a-b&c(d)" gives a_b_c_d_.
    QTest::newRow("special characters") << "ftp://a-b&c(d)" << true << ".tif" << "a_b_c_d_.tif";
    // The 6 characters of "../../" become 6 underscores, so the name cannot step into a parent
    // folder.
    QTest::newRow("file address climbing up") << "file:///../../etc/x" << true << ".png" << "______etc_x.png";
    // The backslash and the tab each become one underscore.
    QTest::newRow("backslash and control") << QStringLiteral("http://a\\b\tc") << true << ".png" << "a_b_c.png";
}

void TestPageCapture::imageFileName()
{
    QFETCH(QString, url);
    QFETCH(bool, document);
    QFETCH(QString, extension);
    const QString name = pagecapture::ImageFileName(url, document, extension);
    QTEST(name, "name");
    // Whatever the address, the result is a single path component.
    QVERIFY(!name.contains(QChar('/')));
    QVERIFY(name != QLatin1String("..") && name != QLatin1String("."));
}

void TestPageCapture::extensionForMime_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg") << "image/jpeg" << ".jpg";
    QTest::newRow("png") << "image/png" << ".png";
    QTest::newRow("bmp") << "image/bmp" << ".bmp";
    QTest::newRow("gif") << "image/gif" << ".gif";
    QTest::newRow("tiff") << "image/tiff" << ".tif";
    // Types without a mapping give an empty extension.
    QTest::newRow("other") << "image/webp" << "";
    // The match is case-sensitive, so an upper-case type is not recognised.
    QTest::newRow("case matters") << "IMAGE/PNG" << "";
}

void TestPageCapture::extensionForMime()
{
    QFETCH(QString, mime);
    QTEST(pagecapture::ExtensionForMime(mime), "extension");
}

void TestPageCapture::encoders_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QByteArray>("readerFormat");
    QTest::addColumn<int>("tolerance");
    // Tolerance is the largest per-channel difference allowed: 40 for lossy JPEG, 8 for
    // palette-based GIF, and exact for the rest.
    QTest::newRow("jpeg") << "image/jpeg" << QByteArray("jpeg") << 40;
    QTest::newRow("png") << "image/png" << QByteArray("png") << 0;
    QTest::newRow("bmp") << "image/bmp" << QByteArray("bmp") << 0;
    QTest::newRow("gif") << "image/gif" << QByteArray("gif") << 8;
    QTest::newRow("tiff") << "image/tiff" << QByteArray("tiff") << 0;
}

void TestPageCapture::encoders()
{
    QFETCH(QString, mime);
    QFETCH(QByteArray, readerFormat);
    QFETCH(int, tolerance);
    // GetEncoderClsid gives a non-negative result for each supported type and -1 for WebP.
    QVERIFY2(GetEncoderClsid(mime) >= 0, qPrintable(mime));
    QCOMPARE(GetEncoderClsid(QStringLiteral("image/webp")), -1);

    // The top 20 rows are red and the rest white; the sample points (10,5) and (50,30) fall one in
    // each half.
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(200, 20, 20));
    QTemporaryDir dir;
    // The file has no extension, so the written bytes alone must carry the format.
    const QString path = dir.filePath(QStringLiteral("picture"));
    QVERIFY(WriteImageFile(image, path, mime));
    // Forcing the reader's format checks that the file really is in the requested encoding.
    QImageReader reader(path, readerFormat);
    const QImage back = reader.read();
    QVERIFY2(!back.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(back.size(), image.size());
    for (QPoint p : {QPoint(10, 5), QPoint(50, 30)}) {
        const QRgb want = image.pixel(p);
        const QRgb got = back.pixel(p);
        QVERIFY2(qAbs(qRed(want) - qRed(got)) <= tolerance && qAbs(qGreen(want) - qGreen(got)) <= tolerance
                     && qAbs(qBlue(want) - qBlue(got)) <= tolerance,
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(got, 0, 16).arg(p.x()).arg(p.y())));
    }
}

void TestPageCapture::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.png"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // An unsupported type and a null image both fail, and neither may touch the existing file.
    QVERIFY(!WriteImageFile(image, path, QStringLiteral("image/webp")));
    QVERIFY(!WriteImageFile(QImage(), path, QStringLiteral("image/png")));
    QCOMPARE(readAll(path), QByteArray("old content"));
    // A target inside a folder that does not exist fails too.
    QVERIFY(!WriteImageFile(image, dir.filePath(QStringLiteral("missing/x.png")), QStringLiteral("image/png")));
}

void TestPageCapture::stripsOf20Rows()
{
    // Each row's red channel is y * 5, so a pixel reveals its source row. The 45 rows split into
    // strips of rows 0..19, 20..39 and 40..44.
    QImage image(30, 45, QImage::Format_RGB32);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixel(x, y, qRgb(y * 5, 0, 100));
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("shot.html"));
    QList<int> progress;
    QVERIFY(pagecapture::WriteStripPage(image, page, dir.path(), QStringLiteral("shot"), QStringLiteral("image/png"),
                                        QStringLiteral(".png"), [&](int p) { progress << p; }));
    // One progress report per strip, in percent: 0, 50 and 100 for three strips.
    QCOMPARE(progress, (QList<int>{0, 50, 100}));
    for (int i = 0; i < 3; ++i)
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("$%1.png").arg(i))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("$3.png"))));
    const QImage last(dir.filePath(QStringLiteral("$2.png")));
    // The last strip keeps the full 20-row height: rows 40..44 at its top, white below.
    QCOMPARE(last.size(), QSize(30, 20));
    // Row 0 of the third strip is source row 40, red 200.
    QCOMPARE(last.pixel(3, 0), qRgb(40 * 5, 0, 100));
    QCOMPARE(last.pixel(3, 4), qRgb(44 * 5, 0, 100));
    QCOMPARE(last.pixel(3, 5), qRgb(255, 255, 255));
    QCOMPARE(last.pixel(3, 19), qRgb(255, 255, 255));
    const QByteArray html = readAll(page);
    QCOMPARE(html.count("<img src="), 3);
    // The page refers to each strip by its encoded file URL.
    QVERIFY(html.contains(QUrl::fromLocalFile(dir.filePath(QStringLiteral("$0.png"))).toEncoded()));
    // The page ends with the closing table, body and html tags and a CRLF.
    QVERIFY(html.endsWith("</table></body></html>\r\n"));
}

void TestPageCapture::stripPageEscapesItsTitle()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QTemporaryDir dir;
    // A quote and a "<" in the strip folder name check that the strip URLs are encoded rather than
    // pasted raw into the HTML.
    const QString folder = dir.filePath(QStringLiteral("a\"b<c"));
    QVERIFY(QDir().mkpath(folder));
    const QString page = dir.filePath(QStringLiteral("p.html"));
    QVERIFY(pagecapture::WriteStripPage(image, page, folder, QStringLiteral("<b>Ä & ü</b>"), QStringLiteral("image/png"),
                                        QStringLiteral(".png")));
    const QString html = QString::fromUtf8(readAll(page));
    // The title is HTML-escaped, while the non-ASCII letters stay as UTF-8 text.
    QVERIFY(html.contains(QStringLiteral("<title>&lt;b&gt;Ä &amp; ü&lt;/b&gt;</title>")));
    QVERIFY(html.contains(QLatin1String("charset=utf-8")));
    QVERIFY(!html.contains(QLatin1String("a\"b")));
    QVERIFY(!html.contains(QLatin1String("<c")));
}

// The working copies are the user's alone whatever the umask; a page whose strips could not
// be written is not made, and an earlier page there stays.
void TestPageCapture::stripPageIsPrivateAndNeedsEveryStrip()
{
    // Under umask 022 a plain new file would be 0644, so 0600 here shows the mode is set
    // explicitly.
    const orvtest::ScopedUmask umask(022);
    QImage image(10, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("p.html"));
    QVERIFY(pagecapture::WriteStripPage(image, page, dir.path(), QStringLiteral("p"), QStringLiteral("image/png"),
                                        QStringLiteral(".png")));
    QCOMPARE(orvtest::modeOf(page), 0600);
    QCOMPARE(orvtest::modeOf(dir.filePath(QStringLiteral("$0.png"))), 0600);
    QCOMPARE(orvtest::modeOf(dir.filePath(QStringLiteral("$1.png"))), 0600);

    QVERIFY(WritePrivateImageFile(image, dir.filePath(QStringLiteral("shot.png")), QStringLiteral("image/png")));
    QCOMPARE(orvtest::modeOf(dir.filePath(QStringLiteral("shot.png"))), 0600);
    // What the user saves where they chose follows their umask, as their other files do.
    QVERIFY(WriteImageFile(image, dir.filePath(QStringLiteral("mine.png")), QStringLiteral("image/png")));
    QCOMPARE(orvtest::modeOf(dir.filePath(QStringLiteral("mine.png"))), 0644);

    // The strips' folder is a file: no strip can be written.
    const QString notAFolder = dir.filePath(QStringLiteral("strips"));
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file named like the strip folder makes every strip write fail, so the whole call fails.
    QVERIFY(!pagecapture::WriteStripPage(image, page, notAFolder, QStringLiteral("p"), QStringLiteral("image/png"),
                                         QStringLiteral(".png")));
    // The page from the first call still refers to its strips, so the failed call left it
    // unchanged.
    QVERIFY(readAll(page).contains(QUrl::fromLocalFile(dir.filePath(QStringLiteral("$0.png"))).toEncoded()));
}

void TestPageCapture::thumbnailFit_data()
{
    QTest::addColumn<QSizeF>("wanted");
    QTest::addColumn<QSizeF>("client");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("sourceHeight");
    // A 1000 by 600 view scaled to width 222 is 600 * 222 / 1000 = 133.2 high, and the whole
    // client height is sampled.
    QTest::newRow("wide view") << QSizeF(222, 140) << QSizeF(1000, 600) << 133.2 << 600.0;
    // Scaled to width 222, the 400 by 800 view would be 444 high, so the height is capped at 140.
    // Only 140 * 400 / 222 = about 252.25 source rows are sampled.
    QTest::newRow("tall view") << QSizeF(222, 140) << QSizeF(400, 800) << 140.0 << 140.0 * 400 / 222;
    // 600 * 254 / 1000 = 152.4, under the 165 wanted, so again the full 600 rows are used.
    QTest::newRow("tab card") << QSizeF(254, 165) << QSizeF(1000, 600) << 152.4 << 600.0;
}

void TestPageCapture::thumbnailFit()
{
    QFETCH(QSizeF, wanted);
    QFETCH(QSizeF, client);
    QFETCH(double, height);
    QFETCH(double, sourceHeight);
    const CPageThumbnail::Fit fit = CPageThumbnail::FitTo(wanted.width(), wanted.height(), client.width(), client.height());
    // The values are doubles, so they are compared within a small tolerance.
    QVERIFY(qAbs(fit.height - height) < 1e-9);
    QVERIFY(qAbs(fit.sourceHeight - sourceHeight) < 1e-9);
}

void TestPageCapture::settingsDefaultsAndKept()
{
    // Settings are read and written through this application object under its registry key.
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Defaults"));
    {
        CPT_PrintAsWebPage capture;
        QCOMPARE(capture.m_iCaptureStyle, 1);
        QCOMPARE(capture.m_iEstimatedPageWidth, 1050);
        QCOMPARE(capture.m_iEstimatedPageHeight, 3000);
        QCOMPARE(capture.m_iSelectedFormat, 1);
        QCOMPARE(capture.m_bBorders, 0);
        QCOMPARE(capture.m_strMimeType, QStringLiteral("image/png"));
        // Not the program's folder: the user's pictures folder, else the per-user folder.
        QCOMPARE(capture.m_strSavedImageFolder, GetAppDataFolder() + QStringLiteral("Images/"));
        QVERIFY(!QDir(GetProgramFolder() + QStringLiteral("Images")).exists());
        capture.m_iCaptureStyle = 2;
        capture.m_iEstimatedPageHeight = 4321;
        capture.m_iSelectedFormat = 3;
        capture.m_bBorders = 1;
        capture.m_strSavedImageFolder = QStringLiteral("/somewhere/");
    }
    CPT_PrintAsWebPage again;
    QCOMPARE(again.m_iCaptureStyle, 2);
    QCOMPARE(again.m_iEstimatedPageHeight, 4321);
    QCOMPARE(again.m_iSelectedFormat, 3);
    QCOMPARE(again.m_bBorders, 1);
    QCOMPARE(again.m_strSavedImageFolder, QStringLiteral("/somewhere/"));
    // The estimated height is stored under the WebCapture section as iEstimatedPageHeight.
    QCOMPARE(app.GetProfileInt(QStringLiteral("WebCapture"), QStringLiteral("iEstimatedPageHeight"), 0), 4321u);
}

// While this copy's dialog is open, another copy's dialog stores a folder and the borders; this
// dialog changes only the capture style: the other copy's values stay.
void TestPageCapture::valuesAnotherCopyStoredStay()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\TwoCopies"));
    const QString section = QStringLiteral("WebCapture");
    {
        CPT_PrintAsWebPage capture;
        QVERIFY(app.WriteProfileString(section, QStringLiteral("sImageFolder"), QStringLiteral("/theirs/")));
        QVERIFY(app.WriteProfileInt(section, QStringLiteral("bBorders"), 1));
        // This object changes only the capture style; its own copies of folder and borders still
        // hold what it read before the writes above.
        capture.m_iCaptureStyle = 2;
    }
    // After destruction the values written meanwhile survive, so the object did not write back its
    // older folder and borders.
    QCOMPARE(app.GetProfileString(section, QStringLiteral("sImageFolder")), QStringLiteral("/theirs/"));
    QCOMPARE(app.GetProfileInt(section, QStringLiteral("bBorders"), 0), 1u);
    QCOMPARE(app.GetProfileInt(section, QStringLiteral("iCaptureStyle"), 0), 2u);
}

void TestPageCapture::imageFolderIsTheUsersPictures()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Pictures"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures location must lie inside the home folder.
    QVERIFY(pictures.startsWith(QDir::homePath() + u'/'));
    QVERIFY(QDir().mkpath(pictures));
    // A folder stored when the program's own folder was the default gives way too.
    app.WriteProfileString(QStringLiteral("WebCapture"), QStringLiteral("sImageFolder"),
                           GetProgramFolder() + QStringLiteral("Images/"));
    CPT_PrintAsWebPage capture;
    // The stored program-folder path is replaced by the pictures folder with a trailing slash.
    QCOMPARE(capture.m_strSavedImageFolder, pictures + u'/');
    QVERIFY(!QDir(GetProgramFolder() + QStringLiteral("Images")).exists());
    // The pictures folder is removed again after the test.
    QVERIFY(QDir(pictures).removeRecursively());
}

void TestPageCapture::formatListByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("caption");
    // In print mode the list has 4 entries. The stored index 4 is out of range there, so PNG at
    // index 1 is selected.
    QTest::newRow("print shows PNG") << 0 << 4 << 1 << "image/png" << "Print as Web Page";
    // The edit and save modes list 5 formats and keep the stored TIFF at index 4.
    QTest::newRow("edit keeps TIFF") << 1 << 5 << 4 << "image/tiff" << "Edit as Image";
    QTest::newRow("save keeps TIFF") << 2 << 5 << 4 << "image/tiff" << "Save as Image";
}

void TestPageCapture::formatListByMode()
{
    QFETCH(int, mode);
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Mode%1").arg(mode));
    // The format index is stored before construction, so the constructor reads it.
    app.WriteProfileInt(QStringLiteral("WebCapture"), QStringLiteral("iSelectedFormat"), 4);
    CPT_PrintAsWebPage capture;
    capture.m_nMode = mode;
    CDialogResponder responder;
    bool seen = false;
    responder.setAnswerFunction([&](CDialog& running) {
        auto* list = qobject_cast<QComboBox*>(running.GetDlgItem(50034));
        seen = list != nullptr;
        if (list) {
            // QTEST returns from the enclosing function on failure. A void lambda gives it a
            // function to return from, because the answer function itself must return a button
            // value.
            [&] {
                QTEST(list->count(), "entries");
                QTEST(list->currentIndex(), "selected");
            }();
        }
        return IDCANCEL;
    });
    // DoModal returns the button value that the answer function gave.
    QCOMPARE(capture.DoModal(), INT_PTR(IDCANCEL));
    QVERIFY(seen);
    QTEST(capture.m_strMimeType, "mime");
    QTEST(capture.windowTitle(), "caption");
    // First run: the Web 2.0 style, size controls disabled.
    QVERIFY(capture.IsDlgButtonChecked(50072));
    QVERIFY(!capture.GetDlgItem(50029)->isEnabled());
    QVERIFY(!capture.GetDlgItem(50031)->isEnabled());
}

void TestPageCapture::customSizeIsStoredAsEstimate()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Custom"));
    {
        CPT_PrintAsWebPage capture;
        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog& running) {
            // The texts are typed first, then the click switches to style 2, as the check after
            // DoModal shows, and the borders box is checked.
            running.SetDlgItemText(50029, QStringLiteral("800"));
            running.SetDlgItemText(50030, QStringLiteral("2000"));
            qobject_cast<QAbstractButton*>(running.GetDlgItem(50028))->click();
            running.CheckDlgButton(50073, BST_CHECKED);
            return IDOK;
        });
        QCOMPARE(capture.DoModal(), INT_PTR(IDOK));
        QCOMPARE(capture.m_iCaptureStyle, 2);
        QCOMPARE(capture.m_nCaptureWidth, 800);
        QCOMPARE(capture.m_nCaptureHeight, 2000);
        QCOMPARE(capture.m_bBorders, 1);
        QVERIFY(capture.GetDlgItem(50029)->isEnabled());
    }
    // A custom size is stored as the estimated page width and height for later runs.
    QCOMPARE(app.GetProfileInt(QStringLiteral("WebCapture"), QStringLiteral("iEstimatedPageWidth"), 0), 800u);
    QCOMPARE(app.GetProfileInt(QStringLiteral("WebCapture"), QStringLiteral("iEstimatedPageHeight"), 0), 2000u);
    QCOMPARE(app.GetProfileInt(QStringLiteral("WebCapture"), QStringLiteral("iCaptureStyle"), 0), 2u);

    // Text that does not start with a number leaves the size as it was.
    CPT_PrintAsWebPage capture;
    CDialogResponder responder;
    responder.setAnswerFunction([](CDialog& running) {
        // Here the click comes before the texts, and the stored 800 by 2000 is what the dialog
        // starts from.
        qobject_cast<QAbstractButton*>(running.GetDlgItem(50028))->click();
        // "wide" has no leading number, so the width stays 800. "1234px" starts with one, so the
        // height becomes 1234.
        running.SetDlgItemText(50029, QStringLiteral("wide"));
        running.SetDlgItemText(50030, QStringLiteral("1234px"));
        return IDOK;
    });
    QCOMPARE(capture.DoModal(), INT_PTR(IDOK));
    QCOMPARE(capture.m_nCaptureWidth, 800);
    QCOMPARE(capture.m_nCaptureHeight, 1234);
}

void TestPageCapture::compactAndExpanded()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Layout"));
    CPT_PrintAsWebPage capture;
    CDialogResponder responder;
    QList<int> heights;
    QList<int> okTops;
    QList<int> bandsBelowButtons;
    QList<bool> introShown;
    // The compact dialog shows its first rows only: no control of the hidden part shows a strip
    // above the dialog's bottom edge.
    QStringList cut;
    responder.setAnswerFunction([&](CDialog& running) {
        // Only direct children are checked, since their geometry is in dialog coordinates.
        for (QWidget* control : running.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect area = control->geometry();
            // A visible control that starts above the bottom edge but reaches past it would show a
            // cut-off strip.
            if (control->isVisibleTo(&running) && area.top() < running.height() && area.bottom() >= running.height())
                cut << control->objectName();
        }
        heights << running.height();
        okTops << running.GetDlgItem(IDOK)->y();
        introShown << running.GetDlgItem(50042)->isVisible();
        // geometry().bottom() is the last pixel row, so subtracting one more gives the number of
        // pixel rows below Cancel.
        bandsBelowButtons << running.height() - running.GetDlgItem(IDCANCEL)->geometry().bottom() - 1;
        // The click expands the dialog; the same measurements are then taken again.
        qobject_cast<QAbstractButton*>(running.GetDlgItem(50038))->click();
        heights << running.height();
        okTops << running.GetDlgItem(IDOK)->y();
        introShown << running.GetDlgItem(50042)->isVisible();
        bandsBelowButtons << running.height() - running.GetDlgItem(IDCANCEL)->geometry().bottom() - 1;
        // This click collapses it back, and only the height is recorded afterwards.
        qobject_cast<QAbstractButton*>(running.GetDlgItem(50041))->click();
        heights << running.height();
        return IDCANCEL;
    });
    capture.DoModal();
    // Compact, expanded, then compact again.
    QCOMPARE(heights, (QList<int>{162, 437, 162}));
    // Below Continue and Cancel only the margin at their right, in either size.
    QCOMPARE(bandsBelowButtons, (QList<int>{10, 10}));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u',')));
    // OK moves down by 403 - 128 = 275, the same as the growth 437 - 162, so the buttons stay at
    // the bottom.
    QCOMPARE(okTops, (QList<int>{128, 403}));
    // The intro text is hidden in the compact dialog and shown in the expanded one.
    QCOMPARE(introShown, (QList<bool>{false, true}));
}

void TestPageCapture::waitDialogClosesItself()
{
    CDlgPrn wait;
    wait.m_strTitle = QStringLiteral("Save as Image");
    // The delay is in milliseconds.
    wait.m_nDelay = 200;
    QElapsedTimer clock;
    clock.start();
    // With no answer function the dialog closes itself after the delay and reports IDOK.
    QCOMPARE(wait.DoModal(), INT_PTR(IDOK));
    // 150 rather than 200 leaves room for timer slack.
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(wait.windowTitle(), QStringLiteral("Save as Image"));
}

void TestPageCapture::cleanTempFoldersKeepsHiddenFiles()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Clean"));
    // The temporary folder lies in the per-user data folder.
    const QString temp = GetAppDataFolder() + QStringLiteral("Temp/");
    QVERIFY(QDir().mkpath(temp + QStringLiteral("Temp")));
    // Each QFile opened for writing creates an empty file and closes it at the end of the
    // iteration. One file sits in a nested Temp folder.
    for (const QString& name : {QStringLiteral("a.png"), QStringLiteral(".hidden"), QStringLiteral("Temp/$0.png")}) {
        QFile file(temp + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    CPT_PrintAsWebPage capture;
    // Plain files at both levels go; the dot file and the nested folder stay.
    capture.CleanTempFolders();
    QVERIFY(!QFile::exists(temp + QStringLiteral("a.png")));
    QVERIFY(!QFile::exists(temp + QStringLiteral("Temp/$0.png")));
    QVERIFY(QFile::exists(temp + QStringLiteral(".hidden")));
    QVERIFY(QFileInfo(temp + QStringLiteral("Temp")).isDir());
}

void TestPageCapture::imagePathIsPrivatePerUser()
{
    CWinApp app(QStringLiteral("Orvella"));
    app.SetRegistryKey(QStringLiteral("CaptureTest\\Path"));
    CPT_PrintAsWebPage capture;
    capture.m_strImageExt = QStringLiteral(".png");
    // With no document the name is unknown.png, the name ImageFileName gives in that case, placed
    // in the per-user Temp folder.
    const QString path = capture.BuildImagePath();
    QCOMPARE(path, GetAppDataFolder() + QStringLiteral("Temp/unknown.png"));
    QCOMPARE(capture.m_strImageFolder, GetAppDataFolder() + QStringLiteral("Images/"));
    // The mask 0x0077 covers the group and other permission bits, and none may be set.
    QCOMPARE(QFileInfo(GetAppDataFolder() + QStringLiteral("Temp")).permissions() & 0x0077, QFileDevice::Permissions());
    // Building the path also creates the Images folder.
    QVERIFY(QFileInfo(capture.m_strImageFolder).isDir());
    // An unsupported type ends the capture at once.
    capture.m_strMimeType = QStringLiteral("image/webp");
    // An unsupported MIME type makes CapturePage return 0, and the global capturing flag is left
    // FALSE.
    QCOMPARE(capture.CapturePage(), 0);
    QCOMPARE(g_bCapturing, FALSE);
}

ORV_TEST_MAIN(TestPageCapture)
#include "tst_pagecapture.moc"
