/*
 * Drives CButtonST through Qt Test, in two setups. A shown Dialog window holds the button and a
 * line edit, which gives real hover, focus and enable changes. Standalone buttons are rendered to
 * images and scanned for known colours to check where the icon and text land. Each test sets
 * colours through SetColor, sends mouse, focus or palette events, and then reads back IsHovering,
 * isChecked, GetIconSize or GetColor, or the grabbed pixels. The palette test puts the application
 * palette back at its end so later tests start from the original.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "widgets/ButtonST.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// These three colours lie far apart in RGB, so areaOf, with its summed-difference threshold of 60,
// never mixes up icon, face and text pixels.
const QColor IconColor(255, 0, 0);
const QColor FaceColor(200, 200, 200);
const QColor TextColor(0, 0, 255);

QIcon solidIcon(const QColor& color, int size = 16)
{
    // A single-colour square makes every icon pixel match IconColor exactly, and its size is what
    // GetIconSize reports: 16 gives 16 by 16.
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Bounding box of the pixels close to a colour.
QRect areaOf(const QImage& image, const QColor& color)
{
    // Starts as a null rectangle and grows by uniting 1 by 1 rectangles; when no pixel matches, it
    // stays empty, which the no-caption case checks with isEmpty.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel matches when its channel differences sum to less than 60, which tolerates
            // blended text edges; for example (0, 0, 230) against TextColor sums to 25 and counts.
            if (qAbs(pixel.red() - color.red()) + qAbs(pixel.green() - color.green())
                    + qAbs(pixel.blue() - color.blue()) < 60)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QImage render(QWidget& widget)
{
    // grab paints the widget into a pixmap; converting to RGB32 lets pixel() compare directly
    // against QColor::rgb() values.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Two buttons and an edit in a shown window.
struct Dialog
{
    QWidget window;
    // Both children are parented to window, so they are deleted along with the Dialog.
    CButtonST* button = new CButtonST(&window);
    QLineEdit* next = new QLineEdit(&window);

    Dialog()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(next);
        button->setText(QStringLiteral("Hide &Options"));
        button->setFixedSize(160, 40);
        // Indices are set in pairs: each even index gets the face colour and the following odd one
        // the text colour, so every state draws the same face.
        for (int i = 0; i < CButtonST::BTNST_MAX_COLORS; i += 2) {
            button->SetColor(CButtonST::ColorIndex(i), FaceColor);
            button->SetColor(CButtonST::ColorIndex(i + 1), TextColor);
        }
        // Showing and activating the window lets the button receive hover and focus; each test
        // waits for exposure before sending events.
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TestButtonST : public QObject
{
    Q_OBJECT
private slots:
    void flatBorderOnlyWhileHovered();
    void hoverEndsOnFocusLossAndDisable();
    void disablingAFocusedButtonMovesTheFocus();
    void iconPlacement_data();
    void iconPlacement();
    void setIconByResource_data();
    void setIconByResource();
    void doubleClickTogglesCheckModeTwice();
    void systemColourChangeResetsCustomColours();
};

void TestButtonST::flatBorderOnlyWhileHovered()
{
    Dialog dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    CButtonST& button = *dialog.button;
    const QColor light = button.palette().color(QPalette::Light);
    // Light has to differ from the face colour, or the hover border could not be told apart from a
    // flat edge.
    QVERIFY(light != FaceColor);

    QImage image = render(button);
    // With no hover, the edge pixels equal the face colour: the button is drawn flat.
    QCOMPARE(image.pixelColor(0, 0), FaceColor);
    QCOMPARE(image.pixelColor(button.width() / 2, 0), FaceColor);
    QCOMPARE(image.pixelColor(button.width() - 1, button.height() / 2), FaceColor);

    QTest::mouseMove(&button, QPoint(10, 10));
    QTRY_VERIFY(button.IsHovering());
    image = render(button);
    // While hovered, the top and left edges take Light and the bottom takes Dark, a raised edge.
    QCOMPARE(image.pixel(button.width() / 2, 0), light.rgb());
    QCOMPARE(image.pixel(0, button.height() / 2), light.rgb());
    QCOMPARE(image.pixel(button.width() / 2, button.height() - 1), button.palette().color(QPalette::Dark).rgb());

    QTest::mouseMove(dialog.next, QPoint(5, 5));
    QTRY_VERIFY(!button.IsHovering());
    image = render(button);
    QCOMPARE(image.pixelColor(button.width() / 2, 0), FaceColor);
}

void TestButtonST::hoverEndsOnFocusLossAndDisable()
{
    Dialog dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    CButtonST& button = *dialog.button;
    button.setFocus();
    QTest::mouseMove(&button, QPoint(10, 10));
    QTRY_VERIFY(button.IsHovering());
    // Moving focus ends hover at once, which is why the check after it needs no QTRY wait.
    dialog.next->setFocus();
    QVERIFY(!button.IsHovering());

    QTest::mouseMove(&button, QPoint(12, 12));
    QTRY_VERIFY(button.IsHovering());
    button.setEnabled(false);
    QVERIFY(!button.IsHovering());
}

void TestButtonST::disablingAFocusedButtonMovesTheFocus()
{
    Dialog dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    dialog.button->setFocus();
    QTRY_VERIFY(dialog.button->hasFocus());
    dialog.button->setEnabled(false);
    // Disabling the focused button hands focus to the next widget in the window, the line edit.
    QVERIFY(dialog.next->hasFocus());
}

void TestButtonST::iconPlacement_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("no caption") << QString();
    QTest::newRow("caption") << QStringLiteral("Show Options");
}

void TestButtonST::iconPlacement()
{
    QFETCH(QString, caption);
    CButtonST button;
    button.setText(caption);
    button.resize(200, 40);
    button.SetColor(CButtonST::BTNST_COLOR_BK_OUT, FaceColor);
    button.SetColor(CButtonST::BTNST_COLOR_FG_OUT, TextColor);
    // SetIcon reports success with 0.
    QCOMPARE(button.SetIcon(solidIcon(IconColor)), DWORD(0));
    QCOMPARE(button.GetIconSize(), QSize(16, 16));

    const QImage image = render(button);
    const QRect icon = areaOf(image, IconColor);
    QCOMPARE(icon.size(), QSize(16, 16));
    // The icon is centred vertically: (40 - 16) / 2 = 12.
    QCOMPARE(icon.top(), (40 - 16) / 2);
    if (caption.isEmpty()) {
        // With no caption, the icon is centred horizontally at (200 - 16) / 2 = 92, and no text
        // pixels appear.
        QCOMPARE(icon.left(), (200 - 16) / 2);
        QVERIFY(areaOf(image, TextColor).isEmpty());
        return;
    }
    QCOMPARE(icon.left(), 3);
    // The caption is centred in what is right of the icon and its margin.
    const QRect text = areaOf(image, TextColor);
    QVERIFY(!text.isEmpty());
    // The space to the right of the 16 px icon and its 3 px margin runs from 19 to 200, so its
    // centre is 219 / 2 = 109; the text centre may be up to 3 px off.
    const int restCentre = (16 + 3 + 200) / 2;
    QVERIFY2(qAbs(text.center().x() - restCentre) <= 3,
             qPrintable(QStringLiteral("text centre %1, expected %2").arg(text.center().x()).arg(restCentre)));
}

void TestButtonST::setIconByResource_data()
{
    QTest::addColumn<UINT>("resourceId");
    QTest::addColumn<bool>("held");
    QTest::newRow("unknown id") << UINT(12345) << false;
    QTest::newRow("hide options") << UINT(918) << true;
    QTest::newRow("show options") << UINT(919) << true;
}

void TestButtonST::setIconByResource()
{
    QFETCH(UINT, resourceId);
    QFETCH(bool, held);
    // Adds every icons directory under the generic data locations to the theme search path and
    // selects the Adwaita theme before loading by id; the rows that expect an icon rely on this.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                               + QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                           QStringLiteral("icons"), QStandardPaths::LocateDirectory));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    CButtonST button;
    button.SetIcon(solidIcon(IconColor));
    // Even an unknown id returns 0, so the outcome shows only in the icon size.
    QCOMPARE(button.SetIcon(resourceId), DWORD(0));
    // Any icon held before is given up; an unknown id leaves none.
    QCOMPARE(!button.GetIconSize().isEmpty(), held);
}

void TestButtonST::doubleClickTogglesCheckModeTwice()
{
    Dialog dialog;
    QVERIFY(QTest::qWaitForWindowExposed(&dialog.window));
    CButtonST& button = *dialog.button;
    button.setCheckable(true);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.isChecked());
    // What the window system sends for a double click: press, release, double click, release.
    const QPointF at(10, 10);
    const QPointF global = button.mapToGlobal(at);
    // The first mouseClick gives one click; this sequence gives two more, one from press and
    // release and one from the double click and its release, for 3 in all.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
    QCOMPARE(clicks.size(), 3);
    // Three toggles in all: checked, then unchecked, then checked.
    QVERIFY(button.isChecked()); // toggled twice more
    // A checked button stays drawn pressed: sunken edge, shadow on top.
    QCOMPARE(render(button).pixel(button.width() / 2, 0), button.palette().color(QPalette::Dark).rgb());
}

void TestButtonST::systemColourChangeResetsCustomColours()
{
    CButtonST button;
    button.SetColor(CButtonST::BTNST_COLOR_BK_IN, Qt::green);
    // Custom colours on two indices, to show that the palette change overwrites them.
    button.SetColor(CButtonST::BTNST_COLOR_FG_FOCUS, Qt::magenta);
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    changed.setColor(QPalette::ButtonText, QColor(240, 230, 220));
    QApplication::setPalette(changed);
    QCoreApplication::sendPostedEvents(); // the change reaches widgets as a posted event
    // After the change, every odd index reads ButtonText and every even index reads Button; for
    // example index 0 gives (10, 20, 30) and index 1 gives (240, 230, 220).
    for (int i = 0; i < CButtonST::BTNST_MAX_COLORS; ++i)
        QCOMPARE(button.GetColor(CButtonST::ColorIndex(i)), i % 2 ? QColor(240, 230, 220) : QColor(10, 20, 30));
    // Restores the application palette so other tests see the original.
    QApplication::setPalette(before);
}

ORV_TEST_MAIN(TestButtonST)
#include "tst_buttonst.moc"
