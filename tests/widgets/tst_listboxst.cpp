/*
 * Tests CListBoxST, a list widget whose rows carry item data and an enabled flag, and which can
 * draw an icon column beside the text. The data tests insert and read rows by index and expect
 * LB_ERR at positions out of range. The drawing tests call MeasureItem, DrawItem and DrawRowIcon
 * directly on blank images, then count pixels of the fixed palette colours set in initTestCase.
 * The icon tests use the desktop icon theme found through the standard data paths and skip when it
 * is missing. The last test shows the list and sends real mouse events to it.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "WidgetTestKit.h"
#include "widgets/ListBoxST.h"

#include <QStandardPaths>

using namespace widgettest;

namespace {

// One 24-by-24 pixmap, enough for SetImageList to give the list an icon column of that size.
QList<QPixmap> iconList()
{
    QPixmap icon(24, 24);
    icon.fill(Qt::red);
    return {icon};
}

// A fixed 12-pixel face without antialiasing, so drawn text has exact palette colours and
// countNear can find it with a tolerance of 0.
QFont plainFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Pixels that are neither of the two background colours.
int drawnPixels(const QImage& image, const QRect& area)
{
    // Area size minus the pixels that exactly match the window or highlight colour. For example, a
    // 30-by-28 strip has 840 pixels; if 800 of them are window colour, the result is 40.
    return area.width() * area.height() - countNear(image, area, kWindow, 0) - countNear(image, area, kHighlight, 0);
}

} // namespace

class TestListBoxST : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void itemData();
    void everyRowHasARecord();
    void rowHeights_data();
    void rowHeights();
    void rowDrawing_data();
    void rowDrawing();
    void iconsByPosition();
    void doubleClickOnDisabledRow();
};

void TestListBoxST::initTestCase()
{
    // Fixes the palette so that kWindow, kHighlight, kGrayText and the other constants equal what
    // the list paints.
    useFixedPalette();
    // Adds every icons directory under the generic data locations and selects the Adwaita theme,
    // so the QIcon::fromTheme names used in iconsByPosition can resolve.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                               + QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                           QStandardPaths::LocateDirectory));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

void TestListBoxST::itemData()
{
    CListBoxST list;
    // InsertString returns the row the item landed at. Inserting at 1 a second time pushes Alpha
    // down to row 2. Index 9 with only 3 rows fails with LB_ERR and does not append.
    QCOMPARE(list.InsertString(0, QStringLiteral("Zeta"), 3), 0);
    QCOMPARE(list.InsertString(1, QStringLiteral("Alpha"), 4), 1);
    QCOMPARE(list.InsertString(1, QStringLiteral("Middle"), 5), 1);
    QCOMPARE(list.InsertString(9, QStringLiteral("Beyond"), 5), LB_ERR);
    QCOMPARE(list.item(0)->text(), QStringLiteral("Zeta"));
    QCOMPARE(list.item(2)->text(), QStringLiteral("Alpha"));
    // Item data starts at 0. With 3 rows, index 3 and index -1 are out of range, so reads return
    // LB_ERR and writes fail.
    QCOMPARE(list.GetItemData(0), UINT_PTR(0));
    QVERIFY(list.SetItemData(2, UINT_PTR(0xC0FFEE)) != LB_ERR);
    QCOMPARE(list.GetItemData(2), UINT_PTR(0xC0FFEE));
    QCOMPARE(list.GetItemData(1), UINT_PTR(0));
    QCOMPARE(list.GetItemData(3), UINT_PTR(LB_ERR));
    QCOMPARE(list.GetItemData(-1), UINT_PTR(LB_ERR));
    QCOMPARE(list.SetItemData(3, 1), LB_ERR);
    QVERIFY(list.IsItemEnabled(1));
}

void TestListBoxST::everyRowHasARecord()
{
    CListBoxST list;
    // Rows made by AddString, by QListWidget::addItem and by insertItem must all get a record with
    // data 0, including the rows the list did not insert itself.
    list.AddString(QStringLiteral("added"));
    list.addItem(QStringLiteral("through the list itself"));
    list.insertItem(0, QStringLiteral("inserted first"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(list.GetItemData(row), UINT_PTR(0));
    QVERIFY(list.SetItemData(1, 77) != LB_ERR);
    QCOMPARE(list.GetItemData(1), UINT_PTR(77));
    // A row with a record is drawn.
    list.setFont(plainFont());
    QImage image = blankImage(200, 30);
    {
        QPainter painter(&image);
        painter.setFont(plainFont());
        // Row 2 is the addItem row, after insertItem(0) pushed the other rows down. It must fill
        // the whole rectangle, so no magenta from the blank image is left, and it must draw its
        // text in window text colour.
        list.DrawItem(painter, 2, CRect(0, 0, 200, 30), {});
    }
    QCOMPARE(countNear(image, image.rect(), Qt::magenta, 0), 0);
    QVERIFY(countNear(image, image.rect(), kWindowText, 0) > 10);
}

void TestListBoxST::rowHeights_data()
{
    QTest::addColumn<bool>("images");
    QTest::newRow("24-pixel icons") << true;
    QTest::newRow("no image list") << false;
}

void TestListBoxST::rowHeights()
{
    QFETCH(bool, images);
    CListBoxST list;
    list.setFont(plainFont());
    list.InsertString(0, QStringLiteral("General"), 0);
    if (images)
        list.SetImageList(iconList());
    const int textHeight = QFontMetrics(plainFont()).height();
    // With the 24-pixel image list the row height is max(text height, 26) + 2. For example, a
    // 14-pixel text height gives max(14, 26) + 2 = 28. Without images it is text height + 2.
    QCOMPARE(list.MeasureItem(0, 150), images ? qMax(textHeight, 26) + 2 : textHeight + 2);
    if (images)
        QVERIFY(list.MeasureItem(0, 150) >= 28);
}

void TestListBoxST::rowDrawing_data()
{
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QColor>("iconBack");  // invalid: no icon column
    QTest::addColumn<QColor>("textBack");
    QTest::addColumn<QColor>("text");
    // The selected text colour is window text with its RGB bits inverted. For example, black
    // 000000 becomes ffffff.
    const QColor inverse = QColor::fromRgb(~kWindowText.rgb() & 0xFFFFFF);
    QTest::newRow("plain") << true << false << false << false << kWindow << kWindow << kWindowText;
    QTest::newRow("selected") << true << true << true << false << kHighlight << kHighlight << inverse;
    // A selected row that is also disabled draws like an unselected row, with grey text.
    QTest::newRow("selected, disabled") << true << true << false << true << kWindow << kWindow << kGrayText;
    QTest::newRow("no image list") << false << true << false << false << QColor() << kHighlight << inverse;
}

void TestListBoxST::rowDrawing()
{
    QFETCH(bool, images);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(bool, disabled);
    QFETCH(QColor, iconBack);
    QFETCH(QColor, textBack);
    QFETCH(QColor, text);
    CListBoxST list;
    list.setFont(plainFont());
    list.InsertString(0, QString(), 0);
    list.InsertString(1, QStringLiteral("MMMM"), 0);
    if (images)
        list.SetImageList(iconList());
    // Row 11 has no icon, so the icon column shows only its background.
    for (int row = 2; row < 12; ++row)
        list.InsertString(row, QStringLiteral("row"), 0);
    QImage image = blankImage(200, 28);
    {
        QPainter painter(&image);
        painter.setFont(plainFont());
        // DrawItem takes the selected, focused and disabled flags in that order.
        list.DrawItem(painter, 11, CRect(0, 0, 200, 28), {selected, focused, disabled});
    }
    // With images, the text area starts 30 pixels in, after the icon column. The icon itself is
    // placed at x = 3 in iconsByPosition.
    const int textLeft = images ? 30 : 0;
    if (iconBack.isValid())
        QCOMPARE(countNear(image, QRect(1, 1, 29, 26), iconBack, 0), 29 * 26);
    // The point 150 pixels right of the text start lies past the short text, so it shows only the
    // text background.
    QCOMPARE(image.pixelColor(textLeft + 150, 14), textBack);
    // The text starts at the text area's left edge, vertically centred.
    const int textPixels = countNear(image, QRect(textLeft, 1, 40, 26), text, 0);
    QVERIFY(textPixels > 5);
    // No text pixel may fall inside the icon column.
    QCOMPARE(countNear(image, QRect(0, 0, textLeft, 28), text, 0) > 0, false);
    // The focus frame only for a focused enabled row.
    const bool frame = !near(image.pixelColor(100, 0), textBack, 0);
    QCOMPARE(frame, focused && !disabled);
}

void TestListBoxST::iconsByPosition()
{
    // RowIconId maps rows 0 to 10 to fixed ids and returns 0 outside that range, for 11 as for -1.
    QCOMPARE(CListBoxST::RowIconId(0), 913U);
    QCOMPARE(CListBoxST::RowIconId(5), 57157U);
    QCOMPARE(CListBoxST::RowIconId(10), 57027U);
    QCOMPARE(CListBoxST::RowIconId(11), 0U);
    QCOMPARE(CListBoxST::RowIconId(-1), 0U);

    if (!QIcon::hasThemeIcon(QStringLiteral("preferences-system")))
        QSKIP("the desktop icon theme is not installed");
    CListBoxST list;
    for (int row = 0; row < 12; ++row)
        list.InsertString(row, QStringLiteral("page"), 0);
    list.SetImageList(iconList());
    // Draws one row's icon into a 30-by-26 cell on a window-coloured image. It returns the count
    // of non-background pixels in the 30-by-28 strip, together with the image for exact
    // comparison.
    auto iconPixels = [&](int row, bool disabled) {
        QImage image = blankImage(200, 28, kWindow);
        QPainter painter(&image);
        list.DrawRowIcon(painter, row, CRect(0, 0, 30, 26), disabled);
        painter.end();
        return QPair<int, QImage>(drawnPixels(image, QRect(0, 0, 30, 28)), image);
    };
    const auto first = iconPixels(0, false);
    QVERIFY(first.first > 20);
    QCOMPARE(drawnPixels(first.second, QRect(0, 0, 3, 28)), 0); // placed 3 right
    QCOMPARE(iconPixels(11, false).first, 0);
    QVERIFY(iconPixels(0, true).second != first.second);        // disabled style differs

    // Each row of the Options list shows the picture of its own page, not its neighbour's.
    const QStringList pictures = {QStringLiteral("preferences-system"),  QStringLiteral("tab-new"),
                                  QStringLiteral("input-keyboard"),      QStringLiteral("input-mouse"),
                                  QStringLiteral("system-search"),       QStringLiteral("video-x-generic"),
                                  QStringLiteral("preferences-desktop-theme"), QStringLiteral("user-invisible"),
                                  QStringLiteral("folder-download"),     QStringLiteral("security-high"),
                                  QStringLiteral("software-update-available")};
    // The expected image is the theme icon at 24 by 24 with pixel ratio 1, drawn at (3, 1). The
    // whole 200-by-28 image must match, so nothing else may be drawn.
    for (int row = 0; row < pictures.size(); ++row) {
        QImage expected = blankImage(200, 28, kWindow);
        {
            QPainter painter(&expected);
            painter.drawPixmap(QRect(3, 1, 24, 24), QIcon::fromTheme(pictures[row]).pixmap(QSize(24, 24), 1.0));
        }
        QVERIFY2(iconPixels(row, false).second == expected, qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

void TestListBoxST::doubleClickOnDisabledRow()
{
    CListBoxST list;
    for (int row = 0; row < 3; ++row)
        list.InsertString(row, QStringLiteral("page %1").arg(row), 0);
    list.EnableItem(1, FALSE);
    QVERIFY(!list.IsItemEnabled(1));
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Counts each itemDoubleClicked emission made during the test.
    QSignalSpy doubleClicks(&list, &QListWidget::itemDoubleClicked);
    // A double click: the first click, then the second press as the double-click event.
    auto doubleClick = [&](int row) {
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &second);
    };
    // Enabled row 2 adds one signal and disabled row 1 adds none. Row 0 then brings the count to
    // 2, which shows the list still reacts after the disabled row.
    doubleClick(2);
    QCOMPARE(doubleClicks.size(), 1);
    doubleClick(1);
    QCOMPARE(doubleClicks.size(), 1);
    doubleClick(0);
    QCOMPARE(doubleClicks.size(), 2);
}

ORV_TEST_MAIN(TestListBoxST)
#include "tst_listboxst.moc"
