/*
 * Tests CXListCtrl and its CXHeaderCtrl heading. The list is a tree view of columns whose cells
 * keep records with check box state, progress percentage, bold, changed and edit settings.
 * ListFixture builds a list inside a RecordingWindow parent, which collects the messages the list
 * sends, so tests can read them with of(). The drawing tests call DrawProgressCell, DrawCheckCell,
 * DrawCellText and DrawHeader directly on blank images and compare pixels with the fixed palette.
 * The behaviour tests show and activate the parent, then drive the list with real mouse and key
 * events. Most tests use the default of 6 rows and 3 columns, each 110 pixels wide.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "WidgetTestKit.h"
#include "widgets/XEdit.h"
#include "widgets/XListCtrl.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace widgettest;

namespace {

// A list of three columns in a recording parent, shown and active.
struct ListFixture
{
    // Owns the list through Qt parentship and records the messages that the list sends to it.
    RecordingWindow parent;
    // Owned by parent, so the pointer stays valid as long as the fixture lives.
    CXListCtrl* list;

    // Columns are left aligned and 110 wide. Column 0 holds "row N" and every other cell holds
    // text like r2c1 for row 2, column 1. The parent is resized but not shown, so tests that only
    // draw need no window.
    explicit ListFixture(int rows = 6, int columns = 3)
    {
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new CXListCtrl(&parent);
        layout->addWidget(list);
        for (int c = 0; c < columns; ++c)
            list->InsertColumn(c, QStringLiteral("Col %1").arg(c), LVCFMT_LEFT, 110);
        for (int r = 0; r < rows; ++r) {
            list->InsertItem(r, QStringLiteral("row %1").arg(r));
            for (int c = 1; c < columns; ++c)
                list->SetItemText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        parent.resize(400, 300);
    }

    // Activates the parent and waits until it is the active window, because the focus and key
    // tests need one. Returns false if the wait times out.
    bool show()
    {
        parent.show();
        QApplication::setActiveWindow(&parent);
        return QTest::qWaitForWindowActive(&parent);
    }

    // Centre of a cell's rectangle, used as the point for mouse clicks on the list's viewport.
    QPoint cellCentre(int row, int column) const
    {
        CRect rect;
        list->GetCellRect(row, column, rect);
        return rect.toQRect().center();
    }
};

QFont plainFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The bounding box of the pixels of one colour.
QRect boundsOf(const QImage& image, const QColor& color)
{
    // Unites one-pixel rectangles for every pixel within 10 of the colour. The result stays an
    // empty QRect when no pixel matches.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), color, 10))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestXListCtrl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void progressGeometry_data();
    void progressGeometry();
    void progressTextInTwoColours();
    void percentFormat_data();
    void percentFormat();
    void progressOperations();
    void checkCells_data();
    void checkCells();
    void selectionColours_data();
    void selectionColours();
    void boldKeepsFaceAndSize();
    void headerDividers();
    void headerCheckAndImage();
    void emptyListText();

    void recordsFollowColumns();
    void rowsWithoutRecords();
    void cellRectOfFirstColumn();
    void columnWidthWidened();
    void toolIds();

    void keyboardSkipsDisabledRows_data();
    void keyboardSkipsDisabledRows();
    void checkBoxClicks();
    void headingToggles();
    void editEnterAndEsc_data();
    void editEnterAndEsc();
    void editReportsOnceOnFocusLoss();
    void narrowCellOpensNoEditor();
};

void TestXListCtrl::initTestCase()
{
    useFixedPalette();
}

void TestXListCtrl::progressGeometry_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("filledTo"); // F relative to L; 0 for no fill
    // The cell is 103 wide: after the 1-pixel adjustments R - L = 102, so F = L + p * 101 / 100.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("50") << 50 << 50;
    // 100% gives F = L + 100 * 101 / 100 = L + 101, a fill that reaches the right frame.
    QTest::newRow("100") << 100 << 101;
    // Values above 100 are expected to draw like 100.
    QTest::newRow("above 100 is drawn full") << 250 << 101;
    // Negative values are expected to draw like 0, with the whole interior unfilled.
    QTest::newRow("negative is drawn empty") << -20 << 0;
}

void TestXListCtrl::progressGeometry()
{
    QFETCH(int, percent);
    QFETCH(int, filledTo);
    ListFixture f;
    // Cell (0, 2) exists in the 6-by-3 fixture, so SetProgress succeeds and marks it as a progress
    // bar.
    QVERIFY(f.list->SetProgress(0, 2));
    f.list->UpdateProgress(0, 2, percent);
    QImage image = blankImage(120, 40);
    {
        QPainter painter(&image);
        // The cell spans 10 to 113 across and 5 to 35 down, and red is passed as the text colour.
        f.list->DrawProgressCell(painter, 0, 2, CRect(10, 5, 113, 35), Qt::red);
    }
    // L lies one pixel right of the cell's left edge and B one pixel above its bottom; R - L = 113
    // - 11 = 102.
    const int L = 11, T = 5, R = 113, B = 34;
    // Frame: black top and left, button shadow bottom and right.
    QCOMPARE(image.pixelColor(L + 5, T), QColor(Qt::black));
    QCOMPARE(image.pixelColor(L, T + 5), QColor(Qt::black));
    QCOMPARE(image.pixelColor(R - 1, T + 5), kDark);
    QCOMPARE(image.pixelColor(L + 5, B - 1), kDark);
    // Nothing is drawn left of L or below B.
    QCOMPARE(image.pixelColor(L - 1, T + 5), QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(L + 5, B), QColor(Qt::magenta));
    const int y = T + 2; // above the text
    if (filledTo == 0) {
        // An empty bar has the whole interior inside the frame in grey 224: (R - L - 2) * (B - T -
        // 2) = 100 * 27 pixels.
        QCOMPARE(countNear(image, QRect(L + 1, T + 1, R - L - 2, B - T - 2), QColor(224, 224, 224), 0), (R - L - 2) * (B - T - 2));
    } else {
        QCOMPARE(image.pixelColor(L + 1, y), kHighlight);
        // The highlight runs up to L + filledTo - 1. For example, 50% fills through x = 11 + 50 -
        // 1 = 60.
        QCOMPARE(image.pixelColor(L + filledTo - 1, y), kHighlight);
        // The first unfilled pixel is checked only inside the frame. At 100% it is 11 + 101 = 112
        // = R - 1, the frame's shadow, so it is skipped.
        if (L + filledTo < R - 1)
            QCOMPARE(image.pixelColor(L + filledTo, y), QColor(224, 224, 224));
    }
}

void TestXListCtrl::progressTextInTwoColours()
{
    ListFixture f;
    f.list->setFont(plainFont());
    f.list->SetProgress(0, 2);
    f.list->UpdateProgress(0, 2, 50);
    QImage image = blankImage(120, 40);
    {
        QPainter painter(&image);
        painter.setFont(plainFont());
        f.list->DrawProgressCell(painter, 0, 2, CRect(10, 5, 113, 35), Qt::red);
    }
    // The split is at L + 50 * 101 / 100 = 11 + 50 = 61.
    const int F = 11 + 50;
    // "50%" is centred on the split: its left half in the highlight text, its right half in red.
    QVERIFY(countNear(image, QRect(12, 6, F - 12, 27), kHighlightText, 10) > 5);
    // Right of the split there is no highlight text but some red; left of it there is no red.
    QCOMPARE(countNear(image, QRect(F, 6, 113 - F, 27), kHighlightText, 10), 0);
    QVERIFY(countNear(image, QRect(F, 6, 113 - F, 27), Qt::red, 10) > 5);
    QCOMPARE(countNear(image, QRect(12, 6, F - 12, 27), Qt::red, 10), 0);
}

void TestXListCtrl::percentFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << QString() << 42 << QStringLiteral("42%");
    QTest::newRow("own") << QStringLiteral("%d percent done") << 7 << QStringLiteral("7 percent done");
    // Only the first %d is replaced by the number. Any other % sequence, including a second %d, is
    // copied as plain text.
    QTest::newRow("other conversions stay text") << QStringLiteral("%s %d %n %x") << 5 << QStringLiteral("%s 5 %n %x");
    QTest::newRow("one placeholder only") << QStringLiteral("%d/%d") << 9 << QStringLiteral("9/%d");
}

void TestXListCtrl::percentFormat()
{
    QFETCH(QString, format);
    QFETCH(int, percent);
    QFETCH(QString, expected);
    QCOMPARE(CXListCtrl::FormatPercent(format, percent), expected);
}

void TestXListCtrl::progressOperations()
{
    ListFixture twoColumns(2, 2);
    // With 2 columns, column 2 does not exist, so SetProgress fails. Rows 5 and -1 lie outside the
    // two rows and fail as well.
    QVERIFY(!twoColumns.list->SetProgress(0, 2));
    twoColumns.list->UpdateProgress(0, 2, 10); // does nothing, reads nothing
    QVERIFY(!twoColumns.list->SetProgress(5, 1));
    QVERIFY(!twoColumns.list->SetProgress(-1, 1));

    ListFixture f;
    QVERIFY(f.list->SetProgress(1, 2));
    f.list->UpdateProgress(1, 2, 60);
    QCOMPARE(f.list->GetCellData(1, 2)->nPercent, 60);
    QVERIFY(f.list->GetCellData(1, 2)->bProgressBar);
    // DeleteProgress clears the progress flag and resets the percentage to 0, but leaves the
    // cell's text unchanged.
    f.list->DeleteProgress(1, 2);
    QVERIFY(!f.list->GetCellData(1, 2)->bProgressBar);
    QCOMPARE(f.list->GetCellData(1, 2)->nPercent, 0);
    QCOMPARE(f.list->GetItemText(1, 2), QStringLiteral("r1c2"));
}

void TestXListCtrl::checkCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("boxLeft");   // relative to the cell's left edge
    QTest::addColumn<QColor>("tick");   // invalid: no tick
    // The cell is 60 wide and 20 high: the box is 19 on a side; centred at 30 - 9 - 1 = 20.
    QTest::newRow("text, checked") << QStringLiteral("abc") << 1 << true << 9 << QColor(51, 153, 51);
    QTest::newRow("no text, checked") << QString() << 1 << true << 20 << QColor(51, 153, 51);
    // In a disabled row the tick is drawn in grey text colour instead of green.
    QTest::newRow("disabled, checked") << QString() << 1 << false << 20 << kGrayText;
    QTest::newRow("unchecked") << QStringLiteral("abc") << 0 << true << 9 << QColor();
}

void TestXListCtrl::checkCells()
{
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(bool, enabled);
    QFETCH(int, boxLeft);
    QFETCH(QColor, tick);
    ListFixture f;
    f.list->SetItemText(2, 1, text);
    f.list->SetCheckbox(2, 1, check);
    f.list->SetEnabled(2, enabled);
    QImage image = blankImage(80, 30);
    {
        QPainter painter(&image);
        // The cell spans 5 to 65 across and 4 to 24 down, 60 by 20, as the data rows assume.
        f.list->DrawCheckCell(painter, 2, 1, CRect(5, 4, 65, 24), Qt::black, kWindow);
    }
    const int left = 5 + boxLeft, top = 4;
    const QColor frame(51, 102, 153);
    // The frame colour lies on all four sides of the 19-pixel box: at x = left and left + 18, and
    // at y = top and top + 18. One pixel left of the box is background.
    QCOMPARE(image.pixelColor(left, top + 5), frame);
    QCOMPARE(image.pixelColor(left + 5, top), frame);
    QCOMPARE(image.pixelColor(left + 18, top + 5), frame);
    QCOMPARE(image.pixelColor(left + 5, top + 18), frame);
    QCOMPARE(image.pixelColor(left - 1, top + 5), kWindow);
    if (tick.isValid()) {
        // First stroke at left + 9 from top + 3, the lowest at left + 5 from top + 7.
        QCOMPARE(image.pixelColor(left + 9, top + 3), tick);
        QCOMPARE(image.pixelColor(left + 9, top + 5), tick);
        // At left + 9 the first stroke ends at top + 5, so top + 6 is background.
        QCOMPARE(image.pixelColor(left + 9, top + 6), kWindow);
        QCOMPARE(image.pixelColor(left + 5, top + 9), tick);
        QCOMPARE(image.pixelColor(left + 3, top + 5), tick);
        QCOMPARE(image.pixelColor(left + 2, top + 5), kWindow);
    } else {
        // With no tick, the 17-by-17 interior is background only.
        QCOMPARE(countNear(image, QRect(left + 1, top + 1, 17, 17), kWindow, 0), 17 * 17);
    }
}

void TestXListCtrl::selectionColours_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("fullRow");
    QTest::addColumn<bool>("showAlways");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("back");
    // These are the colours the caller passes in. Rows that expect them check that GetCellColors
    // leaves t and b untouched.
    const QColor ownText(10, 20, 30), ownBack(200, 220, 240);
    QTest::newRow("unselected") << false << true << true << false << 1 << ownText << ownBack;
    QTest::newRow("focus, full row") << true << true << true << false << 1 << kHighlightText << kHighlight;
    // Without full-row select, only column 0 gets the selection colours.
    QTest::newRow("focus, not full row, column 1") << true << true << false << false << 1 << ownText << ownBack;
    QTest::newRow("focus, not full row, column 0") << true << true << false << false << 0 << kHighlightText << kHighlight;
    // A selected row without focus is shown, in window text on button colour, only under
    // LVS_SHOWSELALWAYS.
    QTest::newRow("no focus, show always") << true << false << true << true << 1 << kWindowText << kButton;
    QTest::newRow("no focus, not shown") << true << false << true << false << 1 << ownText << ownBack;
}

void TestXListCtrl::selectionColours()
{
    QFETCH(bool, selected);
    QFETCH(bool, focus);
    QFETCH(bool, fullRow);
    QFETCH(bool, showAlways);
    QFETCH(int, column);
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    ListFixture f;
    // A second focusable widget that can take focus away from the list.
    auto* other = new QLineEdit(&f.parent);
    f.parent.layout()->addWidget(other);
    f.list->SetExtendedStyle(fullRow ? LVS_EX_FULLROWSELECT : 0);
    f.list->ModifyStyle(0, showAlways ? LVS_SHOWSELALWAYS : 0);
    QVERIFY(f.show());
    if (selected)
        f.list->SelectRow(1);
    if (focus)
        f.list->setFocus();
    else
        other->setFocus();
    // Waits until focus has settled where the row asked, because colours depend on the list's
    // focus.
    QTRY_COMPARE(f.list->hasFocus(), focus);

    // t and b start at the caller's own colours, so any case that should not change them can be
    // checked.
    QColor t(10, 20, 30), b(200, 220, 240);
    f.list->GetCellColors(1, column, t, b);
    QCOMPARE(t, text);
    QCOMPARE(b, back);
}

void TestXListCtrl::boldKeepsFaceAndSize()
{
    ListFixture f;
    f.list->setFont(plainFont());
    f.list->SetItemText(0, 1, QStringLiteral("MMMMMM"));
    f.list->SetItemText(1, 1, QStringLiteral("MMMMMM"));
    // Cell (1, 1) has a record, so SetBold succeeds.
    QVERIFY(f.list->SetBold(1, 1, TRUE));
    QImage plain = blankImage(200, 30, kWindow), bold = blankImage(200, 30, kWindow);
    {
        QPainter p1(&plain);
        f.list->DrawCellText(p1, 0, 1, CRect(0, 0, 200, 30), Qt::black, kWindow);
        QPainter p2(&bold);
        f.list->DrawCellText(p2, 1, 1, CRect(0, 0, 200, 30), Qt::black, kWindow);
    }
    const QRect a = boundsOf(plain, Qt::black), b = boundsOf(bold, Qt::black);
    QVERIFY(!a.isEmpty());
    QVERIFY(a.left() >= 5 && a.left() < 9); // the text margin, then the glyph's own bearing
    QCOMPARE(b.left(), a.left());
    // Bold must keep the glyph height and left edge, and widen the text by more than nothing but
    // by less than half.
    QCOMPARE(b.height(), a.height());
    QVERIFY(b.width() > a.width());
    QVERIFY(b.width() < a.width() * 3 / 2);
}

void TestXListCtrl::headerDividers()
{
    ListFixture f;
    QVERIFY(f.show());
    CXHeaderCtrl* header = f.list->m_header;
    const int height = header->height();
    QImage image = blankImage(400, height);
    {
        QPainter painter(&image);
        header->DrawHeader(painter, CRect(0, 0, 400, height));
    }
    const int y = height / 2;
    for (int c = 0; c < 2; ++c) {
        // Column c's right edge is at 110 * (c + 1), that is 110 and then 220. The pixel left of
        // the edge is dark and the pixel at it is light.
        const int right = 110 * (c + 1);
        QCOMPARE(image.pixelColor(right - 1, y), kDark);
        QCOMPARE(image.pixelColor(right, y), kLight);
        QCOMPARE(image.pixelColor(right - 1, 1), kButton); // dividers stop 2 pixels short
    }
    // Not after the last heading: its right edge carries only the outer frame's shadow.
    QCOMPARE(image.pixelColor(330, y), kButton);
    QCOMPARE(image.pixelColor(329, y), kDark);
    // Outer frame: highlight top and left, shadow bottom.
    QCOMPARE(image.pixelColor(50, 0), kLight);
    QCOMPARE(image.pixelColor(0, y), kLight);
    QCOMPARE(image.pixelColor(50, height - 1), kDark);
}

void TestXListCtrl::headerCheckAndImage()
{
    ListFixture f;
    QVERIFY(f.show());
    CXHeaderCtrl* header = f.list->m_header;
    // Header check state 2 is set on column 1. Column 7 does not exist and reads as -1.
    QVERIFY(f.list->SetHeaderCheck(1, 2));
    QCOMPARE(f.list->GetHeaderCheck(1), 2);
    QCOMPARE(f.list->GetHeaderCheck(7), -1);
    const int height = header->height();
    // The 13-pixel header box starts 6 pixels into column 1 and is centred vertically. For
    // example, a height of 24 gives a top of (24 - 13) / 2 = 5.
    const int boxLeft = 110 + 6, boxTop = (height - 13) / 2;
    auto render = [&] {
        QImage image = blankImage(400, height);
        QPainter painter(&image);
        header->DrawHeader(painter, CRect(0, 0, 400, height));
        return image;
    };
    QImage image = render();
    // The box frame is at both side edges, x = boxLeft and x = boxLeft + 12. State 2 draws the
    // green tick at (boxLeft + 9, boxTop + 3).
    QCOMPARE(image.pixelColor(boxLeft, boxTop + 6), QColor(51, 102, 153));
    QCOMPARE(image.pixelColor(boxLeft + 12, boxTop + 6), QColor(51, 102, 153));
    QCOMPARE(image.pixelColor(boxLeft + 9, boxTop + 3), QColor(51, 153, 51));

    // With an image list the heading shows the image with that index and no check box.
    QPixmap red(10, 10), green(10, 10), blue(10, 10);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    header->SetImageList({red, green, blue});
    // m_szImage takes the size of the pixmaps, 10 by 10.
    QCOMPARE(header->m_szImage, QSize(10, 10));
    image = render();
    // Column 1 with state 2 shows image 2, which is blue: exactly 10 * 10 = 100 pixels, and no box
    // frame. The green image 1 appears nowhere.
    QCOMPARE(countNear(image, QRect(110, 0, 110, height), QColor(51, 102, 153), 0), 0);
    QCOMPARE(countNear(image, QRect(110, 0, 110, height), Qt::blue, 0), 100);
    QCOMPARE(countNear(image, QRect(0, 0, 400, height), Qt::green, 0), 0);
}

void TestXListCtrl::emptyListText()
{
    ListFixture f(0);
    f.list->setFont(plainFont());
    QVERIFY(f.show());
    // Counts pixels within 60 of window text, first in the top 10 pixel rows and then in the 30
    // rows below them.
    auto dark = [&] {
        const QImage image = f.list->viewport()->grab().toImage();
        return QPair<int, int>(countNear(image, QRect(0, 0, image.width(), 10), kWindowText, 60),
                               countNear(image, QRect(0, 10, image.width(), 30), kWindowText, 60));
    };
    const auto empty = dark();
    QCOMPARE(empty.first, 0);   // 10 pixels below the header
    QVERIFY(empty.second > 20); // the sentence
    // Any row, even one with empty text, removes the sentence.
    f.list->InsertItem(0, QString());
    QCOMPARE(dark().second, 0);
}

void TestXListCtrl::recordsFollowColumns()
{
    CXListCtrl list;
    QCOMPARE(list.InsertItem(0, QStringLiteral("x")), -1); // no column yet
    // A negative index fails as well, even once a column exists.
    QCOMPARE(list.InsertItem(-1, QStringLiteral("x")), -1);
    list.InsertColumn(0, QStringLiteral("A"));
    QCOMPARE(list.InsertItem(0, QStringLiteral("a")), 0);
    // Index 5 lies past the end and is appended as row 1, unlike CListBoxST, where it fails.
    QCOMPARE(list.InsertItem(5, QStringLiteral("b")), 1);
    // Cell (0, 0) gets a check box. It must move to column 1 when a new column 0 is inserted
    // before it.
    list.SetCheckbox(0, 0, 1);
    list.InsertColumn(0, QStringLiteral("New first"));
    list.InsertColumn(2, QStringLiteral("New last"));
    QCOMPARE(list.GetColumnCount(), 3);
    // Every row has a record for every column, and the old records moved with their column.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            QVERIFY(list.GetCellData(row, column));
    QCOMPARE(list.GetCheckbox(0, 1), 1);
    // The new column 0 cell has no check box, so it reads -1.
    QCOMPARE(list.GetCheckbox(0, 0), -1);
    QVERIFY(list.SetProgress(1, 2));
    QVERIFY(list.SetBold(0, 2, TRUE));
    // Column 3 does not exist among the 3 columns.
    QVERIFY(!list.SetBold(0, 3, TRUE));
    QVERIFY(list.DeleteItem(0));
    // After deleting row 0 only one row is left, so row 1 is out of range.
    QVERIFY(!list.DeleteItem(1));
    // Row "b" has moved up to 0, and its original column 0 text now sits in column 1.
    QCOMPARE(list.GetItemText(0, 1), QStringLiteral("b"));
    list.DeleteAllItems();
    QCOMPARE(list.GetItemCount(), 0);
}

void TestXListCtrl::rowsWithoutRecords()
{
    ListFixture f(3);
    // A row made through the list's own insertion has no records.
    f.list->model()->insertRow(1);
    QCOMPARE(f.list->GetItemCount(), 4);
    // Record-less row 1 reads as disabled and refuses SetBold and SetProgress, while row 0 still
    // has its records.
    QVERIFY(!f.list->IsRowEnabled(1));
    QVERIFY(!f.list->SetBold(1, 0, TRUE));
    QVERIFY(!f.list->SetProgress(1, 2));
    QVERIFY(f.list->IsRowEnabled(0));
    QVERIFY(f.show());
    f.list->SelectRow(0);
    // A click on the record-less row leaves the selection on row 0.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(1, 1));
    QCOMPARE(f.list->GetSelectedRow(), 0);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(2, 1));
    QCOMPARE(f.list->GetSelectedRow(), 2);
    // Several rows can be selected; the first selected row is the lowest index.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCentre(0, 1));
    QCOMPARE(f.list->selectionModel()->selectedRows().size(), 2);
    QCOMPARE(f.list->GetSelectedRow(), 0);
    // The record-less row cannot join the selection.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCentre(1, 1));
    QCOMPARE(f.list->selectionModel()->selectedRows().size(), 2);
}

void TestXListCtrl::cellRectOfFirstColumn()
{
    ListFixture f(2, 4);
    QVERIFY(f.show());
    CRect first, second;
    QVERIFY(f.list->GetCellRect(0, 0, first));
    QVERIFY(f.list->GetCellRect(0, 1, second));
    QCOMPARE(first.right, second.left);
    QCOMPARE(first.left, 0);
    // Calls the base QTreeView directly to give column 1 zero width, without CXListCtrl's own
    // SetColumnWidth.
    f.list->QTreeView::setColumnWidth(1, 0);
    QVERIFY(f.list->GetCellRect(0, 0, first));
    CRect third;
    f.list->GetCellRect(0, 2, third);
    // With column 1 at width 0, column 0 still ends exactly where column 2 starts.
    QCOMPARE(first.right, third.left);
    // Column 4 is out of range with 4 columns, and row 2 is out of range with 2 rows.
    QVERIFY(!f.list->GetCellRect(0, 4, first));
    QVERIFY(!f.list->GetCellRect(2, 0, first));
}

void TestXListCtrl::columnWidthWidened()
{
    ListFixture f;
    f.list->SetColumnWidth(1, 100);
    // SetColumnWidth adds 12, so 100 becomes 112.
    QCOMPARE(f.list->GetColumnWidth(1), 112);
    f.list->SetColumnWidth(2, LVSCW_AUTOSIZE);
    // Fitted to the widest text with its margins, then widened.
    int widest = 0;
    for (int row = 0; row < f.list->GetItemCount(); ++row)
        widest = qMax(widest, f.list->fontMetrics().horizontalAdvance(f.list->GetItemText(row, 2)));
    // Autosize takes the widest text, adds a 5-pixel margin on each side, then adds 12. For
    // example, text 30 pixels wide gives 30 + 10 + 12 = 52.
    QCOMPARE(f.list->GetColumnWidth(2), widest + 2 * 5 + 12);
}

void TestXListCtrl::toolIds()
{
    ListFixture f;
    QVERIFY(f.show());
    // Cell (3, 2) gives id 3003 and cell (0, 0) gives id 1. A point below the 6 rows hits no cell
    // and gives -1.
    QCOMPARE(f.list->OnToolHitTest(f.cellCentre(3, 2)), 3003);
    QCOMPARE(f.list->OnToolHitTest(f.cellCentre(0, 0)), 1);
    QCOMPARE(f.list->OnToolHitTest(QPoint(5, f.list->viewport()->height() - 2)), -1);
    f.list->SetItemToolTipText(3, 2, QString(100, u'x'));
    // A 100-character tip comes back cut to 79 characters. A cell without tip text gives an empty
    // string.
    QCOMPARE(f.list->OnToolTipText(f.cellCentre(3, 2)).size(), 79);
    QCOMPARE(f.list->OnToolTipText(f.cellCentre(3, 1)), QString());
}

void TestXListCtrl::keyboardSkipsDisabledRows_data()
{
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Down from row 1 skips disabled rows 2 and 3 and lands on row 4.
    QTest::newRow("down over two") << QList<int>{2, 3} << 1 << int(Qt::Key_Down) << 4;
    // When every row below is disabled, the selection stays on row 1.
    QTest::newRow("down, rest disabled, stays") << QList<int>{2, 3, 4, 5} << 1 << int(Qt::Key_Down) << 1;
    QTest::newRow("down at the end turns back") << QList<int>{5} << 4 << int(Qt::Key_Down) << 4;
    QTest::newRow("up over two") << QList<int>{2, 3} << 4 << int(Qt::Key_Up) << 1;
    // Up from row 3, with rows 0 to 2 disabled, keeps the selection on row 3.
    QTest::newRow("up, start disabled, turns forward") << QList<int>{0, 1, 2} << 3 << int(Qt::Key_Up) << 3;
    // End from row 0, with the last row 5 disabled, leaves the selection on row 0.
    QTest::newRow("page down onto a disabled last row") << QList<int>{5} << 0 << int(Qt::Key_End) << 0;
    QTest::newRow("enabled target") << QList<int>{} << 2 << int(Qt::Key_Down) << 3;
}

void TestXListCtrl::keyboardSkipsDisabledRows()
{
    QFETCH(QList<int>, disabled);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    ListFixture f;
    for (int row : disabled)
        f.list->SetEnabled(row, FALSE);
    QVERIFY(f.show());
    f.list->setFocus();
    // Row 3 is selected and then deselected before the start row is selected, so only the start
    // row is selected when the key is pressed.
    f.list->SelectRow(3);
    f.list->selectionModel()->clearSelection();
    f.list->SelectRow(start);
    QTest::keyClick(f.list, Qt::Key(key));
    QCOMPARE(f.list->GetSelectedRow(), expected);
    // Exactly one row must be selected after the key press.
    QCOMPARE(f.list->selectionModel()->selectedRows().size(), 1);
}

void TestXListCtrl::checkBoxClicks()
{
    ListFixture f(3);
    // Rows 0 and 1 start unchecked and row 2 starts checked. The heading is in state 1 because not
    // every row is checked, and row 2 is disabled.
    for (int row = 0; row < 3; ++row)
        f.list->SetCheckbox(row, 1, row == 2 ? 1 : 0);
    f.list->SetHeaderCheck(1, 1);
    f.list->SetEnabled(2, FALSE);
    QVERIFY(f.show());

    // The click checks cell (0, 1), marks the cell and the list as changed, selects row 0, and
    // sends one WM_XLISTCTRL_CHECKBOX_CLICKED with wParam row 0 and lParam column 1.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(0, 1));
    QCOMPARE(f.list->GetCheckbox(0, 1), 1);
    QVERIFY(f.list->GetCellData(0, 1)->bChanged);
    QVERIFY(!f.list->GetCellData(1, 1)->bChanged);
    QVERIFY(f.list->GetModified());
    QCOMPARE(f.list->GetSelectedRow(), 0);
    QCOMPARE(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).size(), 1);
    QCOMPARE(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).first().wParam, WPARAM(0));
    QCOMPARE(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).first().lParam, LPARAM(1));
    QCOMPARE(f.list->GetHeaderCheck(1), 1);

    // A disabled row's check box does not change.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(2, 1));
    QCOMPARE(f.list->GetCheckbox(2, 1), 1);
    QCOMPARE(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).size(), 1);

    // The last unchecked row checked: the heading shows checked.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(1, 1));
    // Now all three rows are checked, so the heading moves to state 2, and the new message names
    // row 1.
    QCOMPARE(f.list->GetHeaderCheck(1), 2);
    QCOMPARE(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).last().wParam, WPARAM(1));
    // A second click unchecks it again.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(1, 1));
    QCOMPARE(f.list->GetCheckbox(1, 1), 0);
    // Unchecking row 1 brings the heading back to state 1.
    QCOMPARE(f.list->GetHeaderCheck(1), 1);
}

void TestXListCtrl::headingToggles()
{
    ListFixture f(3);
    for (int row = 0; row < 3; ++row)
        f.list->SetCheckbox(row, 1, 1);
    // All three rows are checked, and the heading is in state 2.
    f.list->SetHeaderCheck(1, 2);
    QVERIFY(f.show());
    CXHeaderCtrl* header = f.list->m_header;
    // A point in the middle of column 1's heading: 110 + 50 across, half the header's height down.
    const QPoint heading(110 + 50, header->height() / 2);

    // A heading click unchecks every row and marks each one changed, but sends no per-cell
    // message.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    QCOMPARE(f.list->GetHeaderCheck(1), 1);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(f.list->GetCheckbox(row, 1), 0);
        QVERIFY(f.list->GetCellData(row, 1)->bChanged);
    }
    QVERIFY(f.parent.of(WM_XLISTCTRL_CHECKBOX_CLICKED).isEmpty());

    // A double click counts as two clicks: the column ends as it was.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, heading);
    QCOMPARE(f.list->GetHeaderCheck(1), 1);
    QCOMPARE(f.list->CountCheckedRows(1), 0);
    // One more click checks all 3 rows again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    QCOMPARE(f.list->CountCheckedRows(1), 3);

    // A heading without a check box changes nothing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(50, header->height() / 2));
    QCOMPARE(f.list->GetHeaderCheck(0), 0);
    QCOMPARE(f.list->CountCheckedRows(1), 3);
}

void TestXListCtrl::editEnterAndEsc_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("notified");
    QTest::newRow("enter commits") << QStringLiteral("new") << int(Qt::Key_Return) << QStringLiteral("new") << true << 1;
    // Key_Enter behaves like Return. Committing the same text is no change, but an edit end is
    // still sent.
    QTest::newRow("enter on the same text") << QStringLiteral("r1c1") << int(Qt::Key_Enter) << QStringLiteral("r1c1") << false << 1;
    // Committing empty text keeps the old text and counts as no change.
    QTest::newRow("enter on cleared text keeps the old") << QString() << int(Qt::Key_Return) << QStringLiteral("r1c1") << false << 1;
    // Esc restores the old text and sends no edit end at all.
    QTest::newRow("esc cancels") << QStringLiteral("new") << int(Qt::Key_Escape) << QStringLiteral("r1c1") << false << 0;
}

void TestXListCtrl::editEnterAndEsc()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, changed);
    QFETCH(int, notified);
    ListFixture f;
    // Marks cell (1, 1) as editable, so a click on it opens a CXEdit.
    f.list->SetEdit(1, 1);
    QVERIFY(f.show());
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(1, 1));
    // A QPointer turns null once the editor widget is deleted.
    QPointer<CXEdit> edit = f.list->GetCellEdit();
    QVERIFY(edit);
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("r1c1"));
    // The editor opens with the cell text fully selected and with control id 99.
    QCOMPARE(edit->selectedText(), QStringLiteral("r1c1"));
    QCOMPARE(edit->GetDlgCtrlID(), 99U);
    CRect cell;
    f.list->GetCellRect(1, 1, cell);
    // The editor is inset 2 pixels on each side: left = cell.left + 2 and width = 110 - 4 = 106.
    QCOMPARE(edit->geometry().left(), cell.left + 2);
    QCOMPARE(edit->geometry().width(), 110 - 4);

    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key(key));
    // The list drops its editor pointer at once, but the widget is deleted later, hence the QTRY
    // wait.
    QVERIFY(!f.list->GetCellEdit());
    QTRY_VERIFY(!edit); // deleted
    QCOMPARE(f.list->GetItemText(1, 1), text);
    QCOMPARE(bool(f.list->GetCellData(1, 1)->bChanged), changed);
    QCOMPARE(bool(f.list->GetModified()), changed);
    const auto ends = f.parent.of(WM_XLISTCTRL_EDIT_END);
    QCOMPARE(ends.size(), notified);
    if (notified) {
        // The edit end message carries row 1 in wParam and column 1 in lParam.
        QCOMPARE(ends.first().wParam, WPARAM(1));
        QCOMPARE(ends.first().lParam, LPARAM(1));
    }
    // Focus returns to the list after Enter or Esc.
    QVERIFY(f.list->hasFocus());
}

void TestXListCtrl::editReportsOnceOnFocusLoss()
{
    ListFixture f;
    auto* other = new QLineEdit(&f.parent);
    f.parent.layout()->addWidget(other);
    f.list->SetEdit(2, 2);
    QVERIFY(f.show());
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(2, 2));
    QPointer<CXEdit> edit = f.list->GetCellEdit();
    QVERIFY(edit);
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(QStringLiteral("typed"));
    // Moving focus to another widget commits the typed text and sends exactly one edit end. Focus
    // stays on the widget that took it.
    other->setFocus();
    QTRY_VERIFY(!edit);
    QCOMPARE(f.list->GetItemText(2, 2), QStringLiteral("typed"));
    QCOMPARE(f.parent.of(WM_XLISTCTRL_EDIT_END).size(), 1);
    QVERIFY(other->hasFocus());

    // A click on the header ends an open edit box as a commit.
    f.list->SetEdit(3, 1);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.cellCentre(3, 1));
    edit = f.list->GetCellEdit();
    QVERIFY(edit);
    edit->setText(QStringLiteral("by header"));
    // Clicking the header commits the open editor's text and sends a second edit end.
    QTest::mouseClick(f.list->m_header->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QVERIFY(!f.list->GetCellEdit());
    QCOMPARE(f.list->GetItemText(3, 1), QStringLiteral("by header"));
    QCOMPARE(f.parent.of(WM_XLISTCTRL_EDIT_END).size(), 2);
}

void TestXListCtrl::narrowCellOpensNoEditor()
{
    ListFixture f;
    f.list->SetEdit(1, 1);
    // At width 4 nothing is left after the 2-pixel insets on each side (4 - 4 = 0), so no editor
    // opens.
    f.list->QTreeView::setColumnWidth(1, 4);
    QVERIFY(f.show());
    f.list->OpenEditBox(1, 1);
    QVERIFY(!f.list->GetCellEdit());
    f.list->QTreeView::setColumnWidth(1, 5);
    // At width 5 a disabled row still opens no editor; enabling the row lets the editor open.
    f.list->SetEnabled(1, FALSE);
    f.list->OpenEditBox(1, 1);
    QVERIFY(!f.list->GetCellEdit());
    f.list->SetEnabled(1, TRUE);
    f.list->OpenEditBox(1, 1);
    QVERIFY(f.list->GetCellEdit());
}

ORV_TEST_MAIN(TestXListCtrl)
#include "tst_xlistctrl.moc"
