/*
 * Checks the mouse-gesture test dialog: the text of its test area, that the area and the results
 * list are big enough for their text, and that drags over the test area add "Gesture number N
 * recognized" to the list and select it. A drag over the list, or one whose keys change before
 * release, adds nothing. Drags are played by drag as a press, mouse moves and a release at given
 * points. A last test shows that creating and destroying the dialog leaves a frame's own
 * recogniser attached and found.
 */
#include "options/GesturetestDlg.h"
#include "options/MouseGesture.h"

#include "TestEnvironment.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

namespace {
// One simulated drag; keysAtRelease is kept apart from keys so that a modifier can be let go
// before the button.
struct Drag
{
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;          // held while pressing and moving
    Qt::KeyboardModifiers keysAtRelease;
    QList<QPoint> path;                  // from the press on
};

// path needs at least one point: the press is at the first, moves carry no button, and the release
// is at the last. Posted events are then delivered, so that work queued during the drag is done
// before the checks.
void drag(QWidget* target, const Drag& d)
{
    QTest::mousePress(target, d.button, d.keys, d.path.first());
    for (qsizetype i = 1; i < d.path.size(); ++i)
        QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, d.keys, d.path[i]);
    QTest::mouseRelease(target, d.button, d.keysAtRelease, d.path.last());
    QCoreApplication::sendPostedEvents();
}
} // namespace

class TestGesturetestDlg : public QObject
{
    Q_OBJECT
private slots:
    void testAreaText()
    {
        CGesturetestDlg dialog;
        QVERIFY(dialog.Create());
        auto* area = qobject_cast<QLabel*>(dialog.GetDlgItem(CGesturetestDlg::kTestAreaId));
        QVERIFY(area);
        QVERIFY(area->text().startsWith(QStringLiteral("  Mouse Gesture Test Area\n\n  Recognizable gestures:\n\n  1 - RightButton Shift Up\n")));
        QVERIFY(area->text().contains(QStringLiteral("  10 - LeftButton Shift Control Up\n\n  Watch the debug output window for\n")));
        QVERIFY(area->text().endsWith(QStringLiteral("  other gestures that are made.")));

        // Shown whole: every line of the test area, and the longest result line in the list.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A size hint larger than the label's size means part of the text is cut off; the message
        // gives both sizes.
        QVERIFY2(area->sizeHint().width() <= area->width() && area->sizeHint().height() <= area->height(),
                 qPrintable(QStringLiteral("needs %1x%2 in %3x%4")
                                .arg(area->sizeHint().width()).arg(area->sizeHint().height())
                                .arg(area->width()).arg(area->height())));
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CGesturetestDlg::kResultsId));
        QVERIFY(list);
        const int line = list->fontMetrics().horizontalAdvance(QStringLiteral("Gesture number 10 recognized"));
        // The longest result line, plus the frame on both sides and 8 pixels of margin, must fit
        // in the list's viewport.
        QVERIFY2(line + 2 * list->frameWidth() + 8 <= list->viewport()->width(),
                 qPrintable(QStringLiteral("needs %1 in %2").arg(line).arg(list->viewport()->width())));
    }

    // In these rows a shift right-drag up gives gesture 1, a middle-button square going up, right,
    // down, left gives 9, and a shift+control left drag up gives 10. The same right drag over the
    // list box adds nothing, as does releasing Shift before the button or a right drag straight
    // down with no keys.
    void gestures_data()
    {
        QTest::addColumn<bool>("overList");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("keysAtRelease");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QString>("added"); // empty: nothing added
        const int shift = int(Qt::ShiftModifier);
        const int shiftCtrl = int(Qt::ShiftModifier | Qt::ControlModifier);
        QTest::newRow("shift right-drag up over the test area") << false << int(Qt::RightButton) << shift << shift
            << QList<QPoint>{{150, 250}, {150, 220}, {151, 180}} << QStringLiteral("Gesture number 1 recognized");
        QTest::newRow("the same over the list box") << true << int(Qt::RightButton) << shift << shift
            << QList<QPoint>{{70, 200}, {70, 170}, {71, 130}} << QString();
        QTest::newRow("shift let go before the button") << false << int(Qt::RightButton) << shift << 0
            << QList<QPoint>{{150, 250}, {150, 220}, {151, 180}} << QString();
        QTest::newRow("no sample") << false << int(Qt::RightButton) << 0 << 0
            << QList<QPoint>{{150, 250}, {150, 290}} << QString();
        QTest::newRow("middle up right down left") << false << int(Qt::MiddleButton) << 0 << 0
            << QList<QPoint>{{150, 250}, {150, 210}, {190, 210}, {190, 250}, {150, 250}}
            << QStringLiteral("Gesture number 9 recognized");
        QTest::newRow("left shift control up") << false << int(Qt::LeftButton) << shiftCtrl << shiftCtrl
            << QList<QPoint>{{150, 250}, {150, 200}} << QStringLiteral("Gesture number 10 recognized");
    }
    void gestures()
    {
        QFETCH(bool, overList);
        QFETCH(int, button);
        QFETCH(int, keys);
        QFETCH(int, keysAtRelease);
        QFETCH(QList<QPoint>, path);
        QFETCH(QString, added);

        CGesturetestDlg dialog;
        QVERIFY(dialog.Create());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CGesturetestDlg::kResultsId));
        auto* area = dialog.GetDlgItem(CGesturetestDlg::kTestAreaId);
        QVERIFY(list && area);
        // The earlier item shows that a recognised gesture is appended at row 1 and selected,
        // while an unrecognised one leaves the count at 1.
        list->addItem(QStringLiteral("earlier"));
        QWidget* target = overList ? list->viewport() : area;
        drag(target, {Qt::MouseButton(button), Qt::KeyboardModifiers(keys), Qt::KeyboardModifiers(keysAtRelease), path});
        if (added.isEmpty()) {
            QCOMPARE(list->count(), 1);
        } else {
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(1)->text(), added);
            QCOMPARE(list->currentRow(), 1);
        }
    }

    void mainRecogniserKeepsWorkingBeside()
    {
        // A frame's recogniser attached before the dialog opens still recognises after it closed.
        QWidget frame;
        frame.resize(300, 300);
        CMouseGesture frameGesture;
        QVERIFY(frameGesture.Attach(&frame));
        // Gesture 2 is defined with the codes {256, 4}, so the frame's recogniser holds a gesture
        // of its own while the dialog exists.
        frameGesture.AddGesture(2, {256, 4});
        {
            // The dialog lives only in this block; after it is destroyed, FindGestureWindow must
            // still return the frame's recogniser for a point inside the frame.
            CGesturetestDlg dialog;
            QVERIFY(dialog.Create());
        }
        QVERIFY(frameGesture.IsAttached());
        QCOMPARE(FindGestureWindow(&frame, frame.mapToGlobal(QPoint(10, 10))), &frameGesture);
    }
};

ORV_TEST_MAIN(TestGesturetestDlg)
#include "tst_gesturetestdlg.moc"
