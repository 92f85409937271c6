// The small frame controls: the workspace control and the popup.

#include "TestEnvironment.h"

#include "tabs/MisWorkspace.h"
#include "frame/MisXTPPopupControl.h"

#include "platform/toolkit/TabWorkspace.h"

#include <QtTest>

namespace {

// Checks that the workspace control re-lays out its tabs only when its rectangle changes or a
// layout was delayed, by counting layouts in a subclass. It also checks that the popup hit-tests
// its items and shows a hand cursor over the item added with true.
class CountingWorkspace : public CMisWorkspace
{
public:
    // Read after each SetRect to tell whether a layout ran.
    int layouts = 0;

protected:
    void RepositionTabs(const QRect& rect) override
    {
        ++layouts;
        CMisWorkspace::RepositionTabs(rect);
    }
};

} // namespace

class TestSmallFrameControls : public QObject
{
    Q_OBJECT

private slots:
    void workspaceLaysOutOnlyOnChange()
    {
        orv::toolkit::TabWorkspace workspace;
        CountingWorkspace control;
        control.SetWorkspace(&workspace);
        QVERIFY(control.IsLayoutPending());

        const QRect place(10, 0, 300, 24);
        control.SetRect(place);
        QCOMPARE(control.layouts, 1);
        QVERIFY(!control.IsLayoutPending());
        // Same rectangle with nothing pending, so no new layout.
        control.SetRect(place);
        QCOMPARE(control.layouts, 1);
        // A delayed layout makes even an unchanged rectangle lay out, so the count reaches 2.
        control.DelayLayout();
        control.SetRect(place);
        QCOMPARE(control.layouts, 2);
        control.SetRect(QRect(10, 0, 320, 24));
        QCOMPARE(control.layouts, 3);
        QCOMPARE(control.GetRect(), QRect(10, 0, 320, 24));
    }

    void popupShowsHandOverLinks()
    {
        CMisXTPPopupControl popup;
        popup.resize(200, 100);
        popup.AddItem(QStringLiteral("New version"), QRect(0, 0, 200, 20), false);
        popup.AddItem(QStringLiteral("Settings"), QRect(0, 40, 100, 20), true);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));

        // (50,50) falls inside the second item's 100×20 rectangle at y 40, giving index 1;
        // (150,50) lies right of it, giving -1.
        QCOMPARE(popup.HitTest(QPoint(50, 50)), 1);
        QCOMPARE(popup.HitTest(QPoint(150, 50)), -1);

        QTest::mouseMove(&popup, QPoint(50, 50));
        QTRY_COMPARE(popup.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(&popup, QPoint(50, 10));
        QTRY_COMPARE(popup.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(&popup, QPoint(150, 90));
        QTRY_COMPARE(popup.cursor().shape(), Qt::ArrowCursor);
    }
};

ORV_TEST_MAIN(TestSmallFrameControls)
#include "tst_mainframe_smallcontrols.moc"
