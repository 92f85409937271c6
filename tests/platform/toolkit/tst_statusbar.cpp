/*
 * Tests StatusBar through StatusFrame, a main window whose status bar holds five panes: indicators
 * 101 and 102 at the ends, a progress pane, and two button panes. The button panes draw images by
 * index from the bar's shared image list. The tests cover lookup by index and id, image list
 * updates, click signals, messages that leave pane text alone, the progress pane, and panes that
 * widen to fit. They also check that a pane repaints only when its content changed. That check
 * counts paint events with PaintCounter filters and waits for a marker widget's paint as proof
 * that earlier repaints have run.
 */
#include "platform/toolkit/StatusBar.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMainWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

using namespace orv::toolkit;

namespace {

QIcon colourIcon(Qt::GlobalColor colour)
{
    // 16 pixels wide, the icon width counted by the needed() formula in textIsNeverCut.
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Counts the paints each watched widget gets.
class PaintCounter : public QObject
{
public:
    QHash<QObject*, int> paints;
    void watch(QWidget* widget)
    {
        // Watching a widget again resets its count to 0.
        paints.insert(widget, 0);
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // Returning false lets every paint go on to the widget.
        return false;
    }
};

QColor centreColour(QWidget* widget)
{
    // The middle pixel is read from a grab of the widget, which is where an image centred in the
    // pane lands.
    return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
}

// The panes a browser status bar has: text, progress, icon buttons, a zone text pane.
struct StatusFrame
{
    QMainWindow window;
    StatusBar* bar = new StatusBar;

    StatusFrame()
    {
        window.setStatusBar(bar);
        // The two indicators take index 0 and the last place; the inserts go between them, giving
        // 101, 56001, 57516, 54116, 102.
        bar->setIndicators({101, 102});
        bar->paneAt(0)->setStretched(true);
        bar->paneAt(0)->setMinimumWidth(10);
        // The pane is created with id 101 and renumbered to 56001 at once, so the tests look it up
        // as 56001.
        ProgressPane* progress = bar->insertProgressPane(1, 101);
        progress->setId(56001);
        progress->setWidth(95);
        StatusBarPane* sound = bar->insertPane(2, 57516);
        sound->setWidth(20);
        // Indexes 24 and 13 point into the bar's image list, which stays empty until setImage, so
        // the sound icon starts out null.
        sound->setImageIndex(24);
        sound->setButton(true);
        sound->setTooltip("Toggle sound (F12)");
        StatusBarPane* zone = bar->insertPane(3, 54116);
        zone->setText("Internet");
        zone->setWidth(126);
        zone->setImageIndex(13);
        zone->setButton(true);
        window.resize(900, 400);
    }
};

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void panesByIndexAndId();
    void imagesOfTheListFollowChanges();
    void buttonPanesReportClicks();
    void promptsDoNotReplacePaneText();
    void progressPane();
    void textIsNeverCut();
    void onlyChangedPanesRepaint_data();
    void onlyChangedPanesRepaint();
};

void TestStatusBar::panesByIndexAndId()
{
    StatusFrame frame;
    QCOMPARE(frame.bar->paneCount(), 5);
    const QList<int> ids{101, 56001, 57516, 54116, 102};
    for (int i = 0; i < ids.size(); ++i) {
        QCOMPARE(frame.bar->paneAt(i)->id(), ids.at(i));
        QCOMPARE(frame.bar->paneAt(i)->index(), i);
        // commandToIndex is the inverse of paneAt(i)->id().
        QCOMPARE(frame.bar->commandToIndex(ids.at(i)), i);
    }
    // Out-of-range lookups give nullptr, -1 or an empty string rather than failing.
    QCOMPARE(frame.bar->paneAt(5), nullptr);
    QCOMPARE(frame.bar->commandToIndex(4242), -1);

    frame.bar->setPaneText(0, "Done");
    QCOMPARE(frame.bar->paneText(0), QString("Done"));
    QCOMPARE(frame.bar->paneText(3), QString("Internet"));
    QCOMPARE(frame.bar->paneText(9), QString());

    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QCOMPARE(frame.bar->findPane(54116)->widget()->width(), 126);
    QCOMPARE(frame.bar->findPane(56001)->widget()->width(), 95);
    // The stretching pane takes what the fixed ones leave.
    QVERIFY(frame.bar->paneAt(0)->widget()->width() > 300);

    // Removing index 1 shifts later panes down: 57516 moves from 2 to 1.
    frame.bar->removePane(1);
    QCOMPARE(frame.bar->paneCount(), 4);
    QCOMPARE(frame.bar->commandToIndex(57516), 1);
    frame.bar->findPane(57516)->setVisible(false);
    QVERIFY(!frame.bar->findPane(57516)->widget()->isVisible());
}

void TestStatusBar::imagesOfTheListFollowChanges()
{
    StatusFrame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    StatusBarPane* sound = frame.bar->findPane(57516);
    QVERIFY(sound->icon().isNull());
    // Replacing image 24 in the list is expected to redraw the pane that shows it, with no call on
    // the pane.
    frame.bar->setImage(24, colourIcon(Qt::red));
    QCOMPARE(centreColour(sound->widget()), QColor(Qt::red)); // narrow icon panes centre the image
    frame.bar->setImage(24, colourIcon(Qt::blue));
    QCOMPARE(centreColour(sound->widget()), QColor(Qt::blue));
    // Index -1 unbinds the pane from the list, so its icon is null again.
    sound->setImageIndex(-1);
    QVERIFY(sound->icon().isNull());
    sound->setIcon(colourIcon(Qt::green));
    QCOMPARE(centreColour(sound->widget()), QColor(Qt::green));
}

void TestStatusBar::buttonPanesReportClicks()
{
    StatusFrame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QSignalSpy clicks(frame.bar, &StatusBar::paneClicked);
    QTest::mouseClick(frame.bar->findPane(54116)->widget(), Qt::LeftButton);
    // Pane 0 is not a button, so exactly one click is reported.
    QTest::mouseClick(frame.bar->paneAt(0)->widget(), Qt::LeftButton); // not a button
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 54116);
}

void TestStatusBar::promptsDoNotReplacePaneText()
{
    StatusFrame frame;
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    frame.bar->setPaneText(0, "Done");
    // Panes are expected to stay visible during the message, and pane 0's text is expected to
    // survive both the message and its clearing.
    frame.bar->showMessage("Opens a new tab");
    QVERIFY(frame.bar->findPane(54116)->widget()->isVisible()); // panes stay
    QCOMPARE(frame.bar->paneText(0), QString("Done"));
    frame.bar->clearMessage();
    QCOMPARE(frame.bar->paneText(0), QString("Done"));
}

void TestStatusBar::progressPane()
{
    StatusFrame frame;
    auto* progress = qobject_cast<ProgressPane*>(frame.bar->findPane(56001));
    QVERIFY(progress);
    progress->setPos(40);
    QCOMPARE(progress->pos(), 40);
    QCOMPARE(progress->progressBar()->value(), 40);
    // A pane hidden before the first show stays hidden when the window appears.
    progress->setVisible(false);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QVERIFY(!progress->widget()->isVisible());
    progress->setVisible(true);
    QVERIFY(progress->widget()->isVisible());
}

// A pane given a width too small for its icon and text in this font grows to hold them; panes
// whose content fits keep their width, icon-only panes too.
void TestStatusBar::textIsNeverCut()
{
    StatusFrame frame;
    StatusBarPane* zoom = frame.bar->insertPane(4, 54117);
    zoom->setWidth(50);
    zoom->setMargins(QMargins(2, 0, 2, 0));
    zoom->setIcon(colourIcon(Qt::red));
    zoom->setText("1000%");
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    QWidget* shown = zoom->widget();
    const auto needed = [shown](const QString& text) {
        // The sum is the 2+2 margins set above, fixed allowances of 2*4 and 4, the 16-pixel icon,
        // and the text's advance in the pane's font.
        return 2 + 2 + 2 * 4 + 16 + 4 + shown->fontMetrics().horizontalAdvance(text);
    };
    QVERIFY(needed("1000%") > 50);
    // QTRY allows for the widening to happen in a later layout pass; the message prints the actual
    // width.
    QTRY_VERIFY2(shown->width() >= needed("1000%"), qPrintable(QString::number(shown->width())));
    zoom->setText("5%");
    // After the text shrinks, the pane is expected to return to max(50, needed + 1).
    QTRY_COMPARE(shown->width(), qMax(50, needed("5%") + 1));
    // Panes whose content already fits keep their set widths.
    QCOMPARE(frame.bar->findPane(54116)->widget()->width(), 126);
    QCOMPARE(frame.bar->findPane(57516)->widget()->width(), 20);
}

// The frame sets every pane again on each load signal of the page: a pane repaints only when
// what it shows changed.
void TestStatusBar::onlyChangedPanesRepaint_data()
{
    // change picks one real change to make after everything is set again; repainted lists the ids
    // expected to paint.
    QTest::addColumn<int>("change");
    QTest::addColumn<QList<int>>("repainted"); // pane ids
    QTest::newRow("all set as they are") << 0 << QList<int>{};
    QTest::newRow("one image") << 1 << QList<int>{57516};
    QTest::newRow("one text") << 2 << QList<int>{54116};
    // Replacing image 13 repaints zone, which uses index 13, and not sound, which uses 24.
    QTest::newRow("an image of the list") << 3 << QList<int>{54116};
}

void TestStatusBar::onlyChangedPanesRepaint()
{
    QFETCH(int, change);
    QFETCH(QList<int>, repainted);
    StatusFrame frame;
    const QIcon zoneIcon = colourIcon(Qt::red);
    // Setting image 13 before show makes zone start out red; setting the same icon again later
    // must not count as a change.
    frame.bar->setImage(13, zoneIcon);
    // Drawn on request after each step: every repaint asked for before has happened then.
    auto* marker = new QWidget;
    frame.window.setCentralWidget(marker);
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    StatusBarPane* sound = frame.bar->findPane(57516);
    StatusBarPane* zone = frame.bar->findPane(54116);
    PaintCounter counter;
    for (int i = 0; i < frame.bar->paneCount(); ++i)
        counter.watch(frame.bar->paneAt(i)->widget());
    PaintCounter drawn;
    drawn.watch(marker);
    marker->update();
    // Once the marker has painted, the first-show paints are over, so every count is reset to
    // start from zero.
    QTRY_VERIFY(drawn.paints.value(marker) > 0);
    for (auto it = counter.paints.begin(); it != counter.paints.end(); ++it)
        it.value() = 0;
    drawn.paints[marker] = 0;

    // Everything as the frame sets it, again.
    for (StatusBarPane* pane : {sound, zone}) {
        // Each property is set to its current value, which must cause no repaint.
        pane->setImageIndex(pane->imageIndex());
        pane->setTooltip(pane->tooltip());
        pane->setWidth(pane->width());
        pane->setMargins(pane->margins());
        pane->setVisible(pane->isVisible());
        pane->setEnabled(pane->isEnabled());
        pane->setText(pane->text());
    }
    frame.bar->setImage(13, zoneIcon);
    switch (change) {
    case 1:
        // Sound switches from image 24 to 13, so only 57516 should paint.
        sound->setImageIndex(13);
        break;
    case 2:
        zone->setText("Intranet");
        break;
    case 3:
        frame.bar->setImage(13, colourIcon(Qt::blue));
        break;
    default:
        break;
    }
    marker->update();
    QTRY_VERIFY(drawn.paints.value(marker) > 0);
    for (int i = 0; i < frame.bar->paneCount(); ++i) {
        StatusBarPane* pane = frame.bar->paneAt(i);
        const int paints = counter.paints.value(pane->widget());
        // This holds only when each pane's painting matches the list in both directions: unchanged
        // panes must stay unpainted, and changed ones must paint.
        QVERIFY2((paints > 0) == repainted.contains(pane->id()),
                 qPrintable(QStringLiteral("pane %1 painted %2 times").arg(pane->id()).arg(paints)));
    }
}

ORV_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
