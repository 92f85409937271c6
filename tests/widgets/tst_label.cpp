/*
 * Checks three things about CLabel. Its white background must hide a coloured picture that its
 * parent paints. Making its font bold must leave the system font's face and size as they were. A
 * left click on a label in notify style must ask the launcher to open its text as a document. The
 * picture and click tests show real windows and wait for them to be exposed before they grab
 * pixels or send mouse events. The click test reads the requests a LaunchRecorder collected while
 * it lived.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "widgets/Label.h"
#include "platform/os/Launcher.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

// A dialog that paints a picture under its controls.
class PictureDialog : public QWidget
{
protected:
    // Fills the whole dialog with a diagonal gradient from red to dark green. Every part of it is
    // strongly saturated, so any picture pixel that shows through the label fails the saturation
    // check in the test.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::darkGreen);
        painter.fillRect(rect(), gradient);
    }
};

// Counts pixels whose grey level is within 40 of the colour's grey level and whose own saturation
// is under 40. Anti-aliased edges of dark text are counted, but a picture pixel of the same
// brightness is not, because it is too saturated.
int pixelsNear(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(color.rgb())) < 40 && image.pixelColor(x, y).saturation() < 40)
                ++count;
    return count;
}

} // namespace

class TestLabel : public QObject
{
    Q_OBJECT
private slots:
    void blackOnWhiteOverAPicture();
    void boldKeepsFaceAndHeight();
    void click_data();
    void click();
};

void TestLabel::blackOnWhiteOverAPicture()
{
    PictureDialog dialog;
    dialog.resize(300, 100);
    auto* label = new CLabel(&dialog);
    label->setText(QStringLiteral("Product version 3.2"));
    label->setGeometry(10, 10, 200, 30);
    label->SetBkColor(Qt::white);
    label->SetTextColor(Qt::black);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Grabs only the label's rectangle out of the dialog and converts it to RGB32, so that
    // pixelColor returns opaque colours that compare exactly with QColor(Qt::white).
    const QImage image = dialog.grab(label->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
    // More than 10 near-black pixels inside the white box show that the text itself was drawn.
    QVERIFY(pixelsNear(image, Qt::black) > 10);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(image.pixelColor(x, y).saturation() < 40); // nothing of the picture shows
}

void TestLabel::boldKeepsFaceAndHeight()
{
    CLabel label;
    // The label starts with the platform's general font, so SetFontBold is expected to change only
    // the weight and to keep family, point size, pixel size and italic.
    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QCOMPARE(label.font().family(), gui.family());
    label.SetFontBold();
    QCOMPARE(label.font().weight(), QFont::Bold);
    // Pins the weight scale, so that the comparison above means a weight of 700.
    QCOMPARE(int(QFont::Bold), 700);
    QCOMPARE(label.font().family(), gui.family());
    QCOMPARE(label.font().pointSizeF(), gui.pointSizeF());
    QCOMPARE(label.font().pixelSize(), gui.pixelSize());
    QCOMPARE(label.font().italic(), gui.italic());
}

void TestLabel::click_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("address") << true << "https://www.example.org/orvella" << QUrl("https://www.example.org/orvella");
    // A bare host name is expected to be opened with an http scheme put in front. Without notify
    // style, or with empty text, nothing may be requested at all.
    QTest::newRow("host only") << true << "www.example.org" << QUrl("http://www.example.org");
    QTest::newRow("without notify") << false << "https://www.example.org/" << QUrl();
    QTest::newRow("empty text") << true << "" << QUrl();
}

void TestLabel::click()
{
    QFETCH(bool, notify);
    QFETCH(QString, text);
    QFETCH(QUrl, opened);
    orv::os::LaunchRecorder recorder;
    CLabel label;
    label.setText(text);
    label.SetNotifyStyle(notify);
    label.resize(200, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // The left click at (5, 5) is the one that may launch. The right click follows so that any
    // request it made would push the count above 1.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    if (opened.isEmpty()) {
        QVERIFY(recorder.requests().isEmpty());
        return;
    }
    // Exactly one request, of kind Document, carrying the expected URL.
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().kind, orv::os::LaunchRequest::Kind::Document);
    QCOMPARE(recorder.requests().first().url, opened);
}

ORV_TEST_MAIN(TestLabel)
#include "tst_label.moc"
