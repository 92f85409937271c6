/*
 * Checks the mouse-gesture recogniser at three levels. First, the rules AddGesture applies to a
 * code sequence. Second, the stroke codes HandleMouseMessage builds from synthetic messages.
 * Third, the full path in which real offscreen mouse events reach a hook that posts the matching
 * gesture id to the attached window. In every accepted sequence the button code comes first, then
 * optional modifier codes, then direction codes. A recogniser is attached to a widget before it
 * handles messages, and the global CurrentGesture points at the recogniser in the middle of a drag
 * until the drag ends, is abandoned or the recogniser is destroyed.
 */
#include "options/MouseGesture.h"

#include "TestEnvironment.h"

#include "platform/framework/Messages.h"

#include <QtTest>

namespace {

// A window that records the gesture messages posted to it.
class GestureWindow : public QWidget, public CMessageReceiver
{
public:
    explicit GestureWindow(QWidget* parent = nullptr) : QWidget(parent), CMessageReceiver(this) {}
    // Keeps only the gesture message, storing its wParam and lParam as a pair in arrival order;
    // any other message is answered with 0 and not recorded.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == g_uGestureMessage)
            received.append({wParam, lParam});
        return 0;
    }
    // One entry per posted gesture; the tests expect the gesture id in wParam and 0 in lParam.
    QList<QPair<WPARAM, LPARAM>> received;
};

void deliverPosted()
{
    // Gesture results are posted rather than sent, so the queue is flushed here before a test
    // counts what GestureWindow received.
    QCoreApplication::sendPostedEvents();
}

// Drives a drag with real mouse events from the offscreen window system.
void press(QWidget* w, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers keys = {})
{
    QTest::mousePress(w, button, keys, pos);
}
void move(QWidget* w, QPoint pos, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, keys, pos);
}
void release(QWidget* w, Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseRelease(w, button, keys, pos);
}

} // namespace

class TestMouseGesture : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives an id, a code sequence and whether AddGesture accepts it (1) or refuses it
    // (0). Across the rows: id 0 is refused, the button code (256 or 1024) must come first and
    // only there, at least one direction code must follow, and codes 0 and 8 are refused.
    void addGesture_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("expected");
        QTest::newRow("button and stroke") << 1u << QList<int>{256, 1} << 1;
        QTest::newRow("id 0") << 0u << QList<int>{256, 1} << 0;
        QTest::newRow("one code") << 1u << QList<int>{256} << 0;
        QTest::newRow("no button first") << 1u << QList<int>{1, 2} << 0;
        QTest::newRow("button later") << 1u << QList<int>{256, 1, 512} << 0;
        // Modifier codes may only sit right after the button, shift (5) before control (6);
        // control before shift, alt (7) after shift and control after alt are all refused.
        QTest::newRow("shift at 1") << 1u << QList<int>{1024, 5, 1} << 1;
        QTest::newRow("shift at 2") << 1u << QList<int>{1024, 6, 5, 1} << 0;
        QTest::newRow("shift then control") << 1u << QList<int>{256, 5, 6, 1} << 1;
        QTest::newRow("control at 2 after alt") << 1u << QList<int>{256, 7, 6, 1} << 0;
        QTest::newRow("alt at 2") << 1u << QList<int>{256, 5, 7, 1} << 0;
        QTest::newRow("shift without stroke") << 1u << QList<int>{256, 5} << 0;
        QTest::newRow("shift control without stroke") << 1u << QList<int>{256, 5, 6} << 0;
        QTest::newRow("alt without stroke") << 1u << QList<int>{256, 7} << 0;
        // Two equal directions in a row are refused, but a direction may come back after a
        // different one.
        QTest::newRow("equal strokes in a row") << 1u << QList<int>{256, 1, 1} << 0;
        QTest::newRow("left right left") << 1u << QList<int>{256, 3, 4, 3} << 1;
        QTest::newRow("code 0") << 1u << QList<int>{256, 0} << 0;
        QTest::newRow("code 8") << 1u << QList<int>{256, 8} << 0;
        // A modifier code after a direction is refused.
        QTest::newRow("modifier after a stroke") << 1u << QList<int>{256, 1, 5, 2} << 0;
    }
    void addGesture()
    {
        QFETCH(uint, id);
        QFETCH(QList<int>, codes);
        QFETCH(int, expected);
        CMouseGesture gesture;
        // A refused gesture returns 0 and leaves the table empty; an accepted one here returns 1,
        // matching the count afterwards.
        QCOMPARE(gesture.AddGesture(id, codes), expected);
        QCOMPARE(gesture.GestureCount(), expected > 0 ? 1 : 0);
    }

    void duplicates()
    {
        CMouseGesture gesture;
        QCOMPARE(gesture.AddGesture(4, {256, 1}), 1);
        // A reused id gives -1 and a reused code sequence gives -2; neither replaces the stored
        // entry, so {256, 1} still maps to 4.
        QCOMPARE(gesture.AddGesture(4, {256, 2}), -1);
        QCOMPARE(gesture.AddGesture(5, {256, 1}), -2);
        QCOMPARE(gesture.FindGestureId({256, 1}), 4u);
        // The second accepted gesture returns 2, so the positive results seen follow the number of
        // gestures held.
        QCOMPARE(gesture.AddGesture(2, {256, 2}), 2);
        QCOMPARE(gesture.FindGestureId({256, 2}), 2u);
        // 0 is the answer for a sequence with no gesture, including a bare button.
        QCOMPARE(gesture.FindGestureId({256}), 0u);
    }

    // Each row moves the pointer after a right-button press at (100, 100). It gives the stroke
    // expected afterwards, which begins with the right-button code 1024, or an empty list when the
    // gesture must be abandoned.
    void strokes_data()
    {
        QTest::addColumn<QList<QPoint>>("moves");      // relative to the press at (100, 100)
        QTest::addColumn<QList<int>>("stroke");        // after the moves; empty: abandoned
        // Moves of 24 in any direction, and of 25 to the left after 24 up, record no direction;
        // the next row shows 25 to the right does record 4.
        QTest::newRow("less than the tolerance") << QList<QPoint>{{24, 0}, {0, -24}, {-25, 0}} << QList<int>{1024};
        QTest::newRow("just past the right edge") << QList<QPoint>{{25, 0}} << QList<int>{1024, 4};
        QTest::newRow("up then right") << QList<QPoint>{{0, -30}, {30, -30}} << QList<int>{1024, 1, 4};
        // Going on in the same direction adds no code: four moves up leave a single 1.
        QTest::newRow("long stroke up once") << QList<QPoint>{{0, -30}, {0, -60}, {0, -90}, {0, -100}} << QList<int>{1024, 1};
        // An equal move on both axes abandons the gesture, even after a direction was already
        // recorded.
        QTest::newRow("past a corner") << QList<QPoint>{{30, 30}} << QList<int>{};
        QTest::newRow("drift past the corner after a stroke") << QList<QPoint>{{0, -30}, {30, -60}}
                                                          << QList<int>{};
        // From x -30 back to +10 is 40 to the right, recording 4; returning to -30 records 3
        // again.
        QTest::newRow("left right left") << QList<QPoint>{{-30, 0}, {10, 0}, {-30, 0}} << QList<int>{1024, 3, 4, 3};
        // A sideways drift of 5 under a 40 downward move still counts as down (2).
        QTest::newRow("down") << QList<QPoint>{{5, 40}} << QList<int>{1024, 2};
    }
    void strokes()
    {
        QFETCH(QList<QPoint>, moves);
        QFETCH(QList<int>, stroke);
        QWidget window;
        CMouseGesture gesture;
        QVERIFY(gesture.Attach(&window));
        // The right-button gesture is what lets the right press start:
        // onlyDefinedButtonsStartGestures shows that a button without a gesture starts nothing.
        QCOMPARE(gesture.AddGesture(1, {1024, 1}), 1);
        const QPoint start(100, 100);
        // The recogniser returns itself while the gesture goes on and null once it ends or is
        // abandoned.
        QCOMPARE(gesture.HandleMouseMessage(kMsgRButtonDown, start, {}), &gesture);
        CMouseGesture* goesOn = &gesture;
        for (const QPoint& offset : moves) {
            goesOn = gesture.HandleMouseMessage(kMsgMouseMove, start + offset, {});
            // Stops at the first null, since later moves belong to no gesture.
            if (!goesOn)
                break;
        }
        // Abandoning resets the current button to 0 and clears the stroke.
        if (stroke.isEmpty()) {
            QVERIFY(!goesOn);
            QCOMPARE(gesture.CurrentButton(), 0);
            QVERIFY(gesture.CurrentStroke().isEmpty());
        } else {
            QCOMPARE(goesOn, &gesture);
            QCOMPARE(gesture.CurrentStroke(), stroke);
        }
    }

    // Each row is a message that ends a gesture started by a right press and one stroke up. In the
    // shift row the modifier is pressed only after the start, unlike a modifier held from the
    // press. The row named a further button uses a message number with no named constant.
    void endingMessages_data()
    {
        QTest::addColumn<uint>("message");
        QTest::addColumn<int>("keys");
        QTest::newRow("double click") << uint(kMsgRButtonDblClk) << 0;
        QTest::newRow("other button up") << uint(kMsgLButtonUp) << 0;
        QTest::newRow("shift pressed") << uint(kMsgMouseMove) << int(Qt::ShiftModifier);
        QTest::newRow("a further button") << 523u << 0;
    }
    void endingMessages()
    {
        QFETCH(uint, message);
        QFETCH(int, keys);
        QWidget window;
        CMouseGesture gesture;
        QVERIFY(gesture.Attach(&window));
        gesture.AddGesture(1, {1024, 1});
        gesture.HandleMouseMessage(kMsgRButtonDown, {100, 100}, {});
        gesture.HandleMouseMessage(kMsgMouseMove, {100, 60}, {});
        // The ending message returns null and resets the current button to 0.
        QCOMPARE(gesture.HandleMouseMessage(message, {100, 50}, Qt::KeyboardModifiers(keys)), nullptr);
        QCOMPARE(gesture.CurrentButton(), 0);
    }

    void modifiersRecordedInOrder()
    {
        QWidget window;
        CMouseGesture gesture;
        QVERIFY(gesture.Attach(&window));
        gesture.AddGesture(1, {256, 5, 6, 1});
        const auto keys = Qt::ShiftModifier | Qt::ControlModifier;
        // Modifiers held at the press are recorded right after the button code, shift (5) before
        // control (6), ahead of the first direction.
        gesture.HandleMouseMessage(kMsgLButtonDown, {100, 100}, keys);
        gesture.HandleMouseMessage(kMsgMouseMove, {100, 60}, keys);
        QCOMPARE(gesture.CurrentStroke(), (QList<int>{256, 5, 6, 1}));
    }

    void attachRules()
    {
        QWidget a, b;
        CMouseGesture first, second;
        QVERIFY(!first.Attach(nullptr));
        QVERIFY(first.Attach(&a));
        // A recogniser takes one widget at a time, and a widget takes one recogniser, so both
        // second attachments fail.
        QVERIFY(!first.Attach(&b));
        QVERIFY(!second.Attach(&a));
        QVERIFY(second.Attach(&b));
        // Detach frees only this recogniser; the other stays attached.
        first.Detach();
        QVERIFY(!first.IsAttached());
        QVERIFY(second.IsAttached());
    }

    // Real mouse events through the application: the hook sees them and never takes them.
    void gestureOverWindowPostsItsId()
    {
        GestureWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CMouseGesture gesture;
        QVERIFY(gesture.Attach(&window));
        // Two gestures on different buttons: right with shift then up, and left then right.
        QCOMPARE(gesture.AddGesture(1, {1024, 5, 1}), 1);
        QCOMPARE(gesture.AddGesture(2, {256, 4}), 2);

        press(&window, Qt::RightButton, {150, 200}, Qt::ShiftModifier);
        move(&window, {150, 170}, Qt::ShiftModifier);
        // A wheel turn neither ends nor changes it.
        MouseGestureHookProc(&window, kMsgMouseWheel, window.mapToGlobal(QPoint(190, 170)), {});
        QCOMPARE(CurrentGesture(), &gesture);
        // The stroke is still {1024, 5, 1} after this further move up, so neither the 2-pixel
        // sideways drift nor the wheel turn added a code.
        move(&window, {152, 120}, Qt::ShiftModifier);
        QCOMPARE(gesture.CurrentStroke(), (QList<int>{1024, 5, 1}));
        release(&window, Qt::RightButton, {152, 120}, Qt::ShiftModifier);
        // The release posts the id, which only reaches WindowProc once the queue is flushed.
        deliverPosted();
        QCOMPARE(window.received.size(), 1);
        QCOMPARE(window.received[0].first, WPARAM(1));
        QCOMPARE(window.received[0].second, LPARAM(0));
        // After the release no recogniser is current.
        QCOMPARE(CurrentGesture(), nullptr);

        // Shift let go before the button: nothing.
        press(&window, Qt::RightButton, {150, 200}, Qt::ShiftModifier);
        move(&window, {150, 150}, Qt::ShiftModifier);
        release(&window, Qt::RightButton, {150, 150}, {});
        // A click without movement and an unknown stroke: nothing.
        press(&window, Qt::LeftButton, {100, 100});
        // A 10-pixel move stays under the 25-pixel threshold seen in strokes, so no direction is
        // recorded.
        release(&window, Qt::LeftButton, {110, 100});
        press(&window, Qt::LeftButton, {100, 100});
        // A left drag down gives {256, 2}, which has no gesture.
        move(&window, {100, 150});
        release(&window, Qt::LeftButton, {100, 150});
        deliverPosted();
        // None of the three attempts since the first gesture posted anything.
        QCOMPARE(window.received.size(), 1);

        press(&window, Qt::LeftButton, {100, 100});
        // 40 to the right gives {256, 4}, the sequence of gesture 2.
        move(&window, {140, 100});
        release(&window, Qt::LeftButton, {140, 100});
        deliverPosted();
        QCOMPARE(window.received.size(), 2);
        QCOMPARE(window.received[1].first, WPARAM(2));
    }

    void childWithOwnRecogniserSelectsNothing()
    {
        GestureWindow parent;
        parent.resize(300, 300);
        auto* child = new GestureWindow(&parent);
        child->setGeometry(0, 0, 150, 300);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        CMouseGesture outer, inner;
        QVERIFY(outer.Attach(&parent));
        QVERIFY(inner.Attach(child));
        // Only the parent's recogniser holds a gesture; the child's has none.
        outer.AddGesture(3, {256, 1});

        // A point over a child with its own recogniser finds nothing, even though the parent's
        // recogniser has a matching gesture.
        QCOMPARE(FindGestureWindow(child, child->mapToGlobal(QPoint(50, 50))), nullptr);
        QCOMPARE(FindGestureWindow(&parent, parent.mapToGlobal(QPoint(200, 50))), &outer);
        // x 400 lies outside the 300-wide parent.
        QCOMPARE(FindGestureWindow(&parent, parent.mapToGlobal(QPoint(400, 50))), nullptr);

        press(child, Qt::LeftButton, {50, 200});
        move(child, {50, 150});
        release(child, Qt::LeftButton, {50, 150});
        press(&parent, Qt::LeftButton, {200, 200});
        move(&parent, {200, 150});
        release(&parent, Qt::LeftButton, {200, 150});
        deliverPosted();
        // The same upward drag posts nothing over the child, while over the parent's uncovered
        // right half it posts id 3.
        QVERIFY(child->received.isEmpty());
        QCOMPARE(parent.received.size(), 1);
        QCOMPARE(parent.received[0].first, WPARAM(3));
    }

    void onlyDefinedButtonsStartGestures()
    {
        GestureWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CMouseGesture gesture;
        QVERIFY(gesture.Attach(&window));
        gesture.AddGesture(1, {256, 1});
        // Removing all gestures also detaches, so the recogniser has to be attached again.
        gesture.RemoveAllGestures();
        QVERIFY(!gesture.IsAttached());
        QVERIFY(gesture.Attach(&window));
        gesture.AddGesture(1, {1024, 1});
        // Only the right button has a gesture now, so this left press starts nothing.
        press(&window, Qt::LeftButton, {100, 200});
        move(&window, {100, 150});
        QCOMPARE(gesture.CurrentButton(), 0);
        QCOMPARE(CurrentGesture(), nullptr);
        release(&window, Qt::LeftButton, {100, 150});
        deliverPosted();
        QVERIFY(window.received.isEmpty());
    }

    void destroyedMidGesture()
    {
        GestureWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Created on the heap so it can be destroyed in the middle of a drag.
        auto* gesture = new CMouseGesture;
        QVERIFY(gesture->Attach(&window));
        gesture->AddGesture(1, {256, 1});
        press(&window, Qt::LeftButton, {100, 200});
        move(&window, {100, 150});
        QCOMPARE(CurrentGesture(), gesture);
        // Destroying the current recogniser clears CurrentGesture.
        delete gesture;
        QCOMPARE(CurrentGesture(), nullptr);
        // The rest of the drag reaches no recogniser.
        move(&window, {100, 100});
        release(&window, Qt::LeftButton, {100, 100});
        deliverPosted();
        QVERIFY(window.received.isEmpty());
    }
};

ORV_TEST_MAIN(TestMouseGesture)
#include "tst_mousegesture.moc"
