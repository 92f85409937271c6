/*
 * Checks that ToolBarWidget looks exactly like QToolBar. Two identical main windows are built, one
 * with each bar type, in four layouts, under the Fusion and Windows styles and several window
 * colours. Every bar's geometry must match, and its grabbed image must match within one unit per
 * colour channel. cleanup puts back Fusion and its standard palette after each row, so one row's
 * style does not carry into the next.
 */
#include "platform/toolkit/ToolBarWidget.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMainWindow>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

using namespace orv::toolkit;

namespace {

// OneBar and Left make one bar; TwoLines puts a toolbar break between two bars; TwoOnALine leaves
// two bars side by side in the top area.
enum class Layout { OneBar, TwoLines, TwoOnALine, Left };

// A window with bars of the given kind laid out as asked, each with a few buttons.
template <typename Bar>
std::unique_ptr<QMainWindow> windowWithBars(Layout layout, QList<QToolBar*>& bars)
{
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QWidget);
    // Left has a single bar, in the left area.
    const int count = layout == Layout::OneBar || layout == Layout::Left ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        auto* bar = new Bar(QStringLiteral("Bar %1").arg(i));
        bar->setObjectName(bar->windowTitle());
        for (const QString& text : {QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Home")})
            bar->addAction(text);
        if (layout == Layout::TwoLines && i == 1)
            window->addToolBarBreak();
        window->addToolBar(layout == Layout::Left ? Qt::LeftToolBarArea : Qt::TopToolBarArea, bar);
        bars.append(bar);
    }
    // Both windows get the same size, so their bars can be laid out to the same geometry.
    window->resize(700, 260);
    window->show();
    return window;
}

} // namespace

class TestToolBarWidget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The bar's own panel is what Qt's tool bar draws in the same place, pixel for pixel, for
    // every place a bar can have in its line and area, in the styles and colours the themes use.
    void drawsWhatTheStyleDraws_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QColor>("windowColour");
        // An invalid colour means keeping the style's standard palette, since only valid colours
        // replace the Window colour.
        const QColor standard;
        QTest::newRow("Fusion, one bar") << "Fusion" << int(Layout::OneBar) << standard;
        QTest::newRow("Fusion, two lines") << "Fusion" << int(Layout::TwoLines) << standard;
        QTest::newRow("Fusion, two bars on a line") << "Fusion" << int(Layout::TwoOnALine) << standard;
        QTest::newRow("Fusion, left") << "Fusion" << int(Layout::Left) << standard;
        QTest::newRow("Fusion, dark theme colours") << "Fusion" << int(Layout::TwoLines) << QColor(0x2b, 0x3a, 0x55);
        QTest::newRow("Windows, two lines") << "Windows" << int(Layout::TwoLines) << QColor(0xd4, 0xd0, 0xc8);
        QTest::newRow("Windows, left") << "Windows" << int(Layout::Left) << standard;
    }
    void drawsWhatTheStyleDraws()
    {
        QFETCH(QString, style);
        QFETCH(int, layout);
        QFETCH(QColor, windowColour);
        QApplication::setStyle(QStyleFactory::create(style));
        QPalette palette = QApplication::style()->standardPalette();
        if (windowColour.isValid())
            palette.setColor(QPalette::Window, windowColour);
        QApplication::setPalette(palette);

        QList<QToolBar*> ownBars;
        QList<QToolBar*> qtBars;
        const auto own = windowWithBars<ToolBarWidget>(Layout(layout), ownBars);
        const auto qt = windowWithBars<QToolBar>(Layout(layout), qtBars);
        QVERIFY(QTest::qWaitForWindowExposed(own.get()));
        QVERIFY(QTest::qWaitForWindowExposed(qt.get()));
        for (qsizetype i = 0; i < ownBars.size(); ++i) {
            QCOMPARE(ownBars.at(i)->geometry(), qtBars.at(i)->geometry());
            // Both images are converted to RGB32, so pixels are compared in one format with no
            // alpha.
            const QImage drawn = ownBars.at(i)->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected = qtBars.at(i)->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(drawn.size(), expected.size());
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    // Blending in two steps may round one step apart.
                    if (qAbs(qRed(a) - qRed(b)) > 1 || qAbs(qGreen(a) - qGreen(b)) > 1 || qAbs(qBlue(a) - qBlue(b)) > 1)
                        QFAIL(qPrintable(QStringLiteral("bar %1 at (%2, %3): %4, Qt's bar %5")
                                             .arg(i)
                                             .arg(x)
                                             .arg(y)
                                             .arg(QColor(a).name(), QColor(b).name())));
                }
            }
        }
    }
};

ORV_TEST_MAIN(TestToolBarWidget)
#include "tst_toolbarwidget.moc"
