/*
 * Table-driven checks of the quick-tabs layout helpers: GridFor must give the listed column and
 * row counts for a width and tab count, with a content width of at least 350, while ThumbnailRect,
 * CloseRect and ContentHeight must return fixed pixel values.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "frame/QuickTabs.h"

class TestQuickTabs : public QObject
{
    Q_OBJECT
private slots:
    void grid_data();
    void grid();
    void placesAndContentHeight();
};

void TestQuickTabs::grid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("4 tabs, 700 wide") << 700 << 4 << 2 << 2;
    QTest::newRow("3 tabs, 1 column") << 349 << 3 << 1 << 3;
    QTest::newRow("5 tabs, 2 columns") << 650 << 5 << 2 << 3;
    QTest::newRow("21 tabs, 20 columns") << 6050 << 21 << 20 << 2;
    QTest::newRow("narrower than 350") << 200 << 2 << 1 << 2;
    QTest::newRow("one tab") << 1200 << 1 << 3 << 1;
    // Zero tabs still expects one row, the same as a single tab.
    QTest::newRow("no tab") << 1200 << 0 << 3 << 1;
}

void TestQuickTabs::grid()
{
    QFETCH(int, width);
    QFETCH(int, tabs);
    const quicktabs::Grid grid = quicktabs::GridFor(width, tabs);
    QTEST(grid.columns, "columns");
    QTEST(grid.rows, "rows");
    // For the 200-wide row this expects 350, and for the 6050-wide row 6050.
    QCOMPARE(grid.contentWidth, qMax(width, 350));
}

void TestQuickTabs::placesAndContentHeight()
{
    QCOMPARE(quicktabs::ThumbnailRect(0, 2), QRect(40, 50, 270, 220));
    // With two columns, index 3 is expected 300 px right of index 0 and 260 px below it.
    QCOMPARE(quicktabs::ThumbnailRect(3, 2), QRect(340, 310, 270, 220));
    QCOMPARE(quicktabs::CloseRect(0, 2), QRect(283, 24, 17, 16));
    QCOMPARE(quicktabs::CloseRect(3, 2), QRect(583, 284, 17, 16));
    // The close button sits on its thumbnail's top-right corner.
    QVERIFY(quicktabs::CloseRect(5, 3).right() < quicktabs::ThumbnailRect(5, 3).right());
    QCOMPARE(quicktabs::ContentHeight(2, 400), 620);
    QCOMPARE(quicktabs::ContentHeight(2, 900), 895);
}

ORV_TEST_MAIN(TestQuickTabs)
#include "tst_quicktabs.moc"
