#include <QtTest>

#include "TestEnvironment.h"
#include "widgets/ExtWndShadow.h"

namespace {

QImage whiteImage(int width = 100, int height = 100)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

int redAt(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

} // namespace

class TestExtWndShadow : public QObject
{
    Q_OBJECT
private slots:
    void shadeValues_data();
    void shadeValues();
    void nothingToPaint_data();
    void nothingToPaint();
    void secondPaintOnlyRestoresSavedAreas();
    void paletteDisplayIsDottedAndAtMostFourWide();
    void palette();
    void bitmapSurfaceHandsItsImageOver();
    void memorySurfaceCopiesWhenItEnds();
};

// Rectangle (10, 10) 40 x 30, shadow 4: the band of index i is 75 + i * 25 / 4 percent bright,
// one row up from where it is named (the original reads row y - 1); corners fade radially.
void TestExtWndShadow::shadeValues_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("value");
    // bottom band: (x, height + i) -> image row height + i - 1
    QTest::newRow("bottom band 0") << QPoint(10 + 20, 10 + 30 - 1) << 255 * 75 / 100;
    QTest::newRow("bottom band 1") << QPoint(10 + 20, 10 + 30) << 255 * 81 / 100;
    QTest::newRow("bottom band 2") << QPoint(10 + 20, 10 + 31) << 255 * 87 / 100;
    QTest::newRow("bottom band 3") << QPoint(10 + 20, 10 + 32) << 255 * 93 / 100;
    QTest::newRow("below the bands") << QPoint(10 + 20, 10 + 33) << 255;
    QTest::newRow("bottom-left corner 0,0") << QPoint(10 + 8, 10 + 29) << 255 * 75 / 100;
    QTest::newRow("left of the bottom-left corner") << QPoint(10 + 4, 10 + 29) << 255;
    QTest::newRow("bottom band first column") << QPoint(10 + 9, 10 + 29) << 255 * 75 / 100;
    // right band: (width + i, y) -> image row y - 1
    QTest::newRow("right band 0") << QPoint(10 + 40, 10 + 15 - 1) << 255 * 75 / 100;
    QTest::newRow("right band 3") << QPoint(10 + 43, 10 + 15 - 1) << 255 * 93 / 100;
    QTest::newRow("right of the bands") << QPoint(10 + 44, 10 + 14) << 255;
    // corners: i = j = 2 is at distance 2 (floor of sqrt 8), i = j = 3 lies outside the circle
    QTest::newRow("bottom-right corner 2,2") << QPoint(10 + 42, 10 + 32 - 1) << 255 * 87 / 100;
    QTest::newRow("bottom-right corner 3,3 outside") << QPoint(10 + 43, 10 + 33 - 1) << 255;
    QTest::newRow("top-right corner 0,0") << QPoint(10 + 40, 10 + 8 - 1) << 255 * 75 / 100;
    QTest::newRow("inside the rectangle") << QPoint(10 + 20, 10 + 15) << 255;
}

void TestExtWndShadow::shadeValues()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, value);
    QImage image = whiteImage();
    CExtWndShadow shadow;
    QVERIFY(shadow.Paint(QRect(10, 10, 40, 30), image, 4, FALSE));
    QCOMPARE(redAt(image, pixel.x(), pixel.y()), value);
    QCOMPARE(qBlue(image.pixel(pixel)), value);
}

void TestExtWndShadow::nothingToPaint_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<uint>("size");
    QTest::newRow("size 0") << QRect(10, 10, 40, 30) << 0u;
    QTest::newRow("empty rectangle") << QRect(10, 10, 0, 30) << 5u;
}

void TestExtWndShadow::nothingToPaint()
{
    QFETCH(QRect, rect);
    QFETCH(uint, size);
    QImage image = whiteImage();
    const QImage before = image;
    CExtWndShadow shadow;
    QVERIFY(shadow.Paint(rect, image, size, TRUE));
    QCOMPARE(image, before);
}

void TestExtWndShadow::secondPaintOnlyRestoresSavedAreas()
{
    QImage image = whiteImage();
    CExtWndShadow shadow;
    QVERIFY(shadow.Paint(QRect(10, 10, 40, 30), image, 4, TRUE));
    const QImage shaded = image;
    // Painting again over the shaded picture would darken it twice; the saved areas come back.
    QVERIFY(shadow.Paint(QRect(10, 10, 40, 30), image, 4, TRUE));
    QCOMPARE(image, shaded);
    // After a destroy there is nothing to restore.
    shadow.Destroy();
    QVERIFY(!shadow.Restore(image));
}

void TestExtWndShadow::paletteDisplayIsDottedAndAtMostFourWide()
{
    QImage image = whiteImage();
    CExtWndShadow shadow;
    QVERIFY(shadow.Paint(QRect(10, 10, 40, 30), image, 10, FALSE, 8));
    // The right band: x 50..53, from y = 14 to the bottom; pattern row 0 (0x55) blackens even x.
    int black = 0;
    for (int x = 50; x < 54; ++x)
        for (int y = 14; y < 40; ++y)
            black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    QVERIFY(black > 0);
    for (int y = 0; y < 100; ++y)
        QCOMPARE(image.pixel(54, y), qRgb(255, 255, 255));
    // Row 1 of the pattern (0xFF) leaves the pixel, row 0 (0x55) blackens bit 0 (even x).
    QCOMPARE(image.pixel(52, 16), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(53, 16), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(52, 17), qRgb(255, 255, 255));
    // Nothing above the band or left of the bottom band's start.
    QCOMPARE(image.pixel(50, 13), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(13, 40), qRgb(255, 255, 255));
}

void TestExtWndShadow::palette()
{
    const auto& palette = CExtWndShadow::Palette();
    QCOMPARE(palette.size(), size_t(252));
    QCOMPARE(palette[0], qRgb(0, 0, 0));
    QCOMPARE(palette[1], qRgb(0, 0, 51));
    QCOMPARE(palette[6], qRgb(0, 51, 0));
    QCOMPARE(palette[36], qRgb(42, 0, 0));
    QCOMPARE(palette[251], qRgb(255, 255, 255));
}

void TestExtWndShadow::bitmapSurfaceHandsItsImageOver()
{
    QImage handed;
    {
        CBitmapDC surface(30, 20);
        QCOMPARE(surface.image().size(), QSize(30, 20));
        QCOMPARE(surface.image().pixel(29, 19), qRgb(255, 255, 255));
        handed = surface.DetachBitmap();
        QVERIFY(surface.image().isNull());
    }
    QCOMPARE(handed.size(), QSize(30, 20));
    QCOMPARE(handed.pixel(0, 0), qRgb(255, 255, 255));
}

void TestExtWndShadow::memorySurfaceCopiesWhenItEnds()
{
    QImage target = whiteImage(50, 50);
    {
        QPainter painter(&target);
        {
            CMisMemDC surface(&painter, QRect(10, 10, 20, 20));
            QVERIFY(surface.isOffscreen());
            surface.painter()->fillRect(QRect(15, 15, 5, 5), Qt::red);
            // Nothing reaches the target before the surface ends.
            QCOMPARE(target.pixel(16, 16), qRgb(255, 255, 255));
        }
    }
    QCOMPARE(target.pixel(16, 16), qRgb(255, 0, 0));
    QCOMPARE(target.pixel(5, 5), qRgb(255, 255, 255));
}

ORV_TEST_MAIN(TestExtWndShadow)
#include "tst_extwndshadow.moc"
