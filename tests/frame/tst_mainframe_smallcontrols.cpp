// The small frame controls: the Enter-moves-on edit, the workspace control and the popup.

#include "TestEnvironment.h"

#include "frame/MisEdit.h"
#include "tabs/MisWorkspace.h"
#include "frame/MisXTPPopupControl.h"

#include "platform/framework/VirtualKeys.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

class CountingWorkspace : public CMisWorkspace
{
public:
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
    void enterMovesToNextControl()
    {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new CMisEdit(&dialog);
        auto* next = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(edit);
        layout->addWidget(next);
        layout->addWidget(ok);
        int accepted = 0;
        connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        int returns = 0;
        connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(accepted, 0);
        QCOMPARE(returns, 0);
        QVERIFY(dialog.isVisible());
    }

    void preTranslateEatsOnlyEnter()
    {
        CMisEdit edit;
        MSG enter;
        enter.hwnd = &edit;
        enter.message = WM_KEYDOWN;
        enter.wParam = VK_RETURN;
        QCOMPARE(edit.PreTranslateMessage(&enter), TRUE);
        MSG other = enter;
        other.wParam = VK_TAB;
        QCOMPARE(edit.PreTranslateMessage(&other), FALSE);
        MSG up = enter;
        up.message = WM_KEYUP;
        QCOMPARE(edit.PreTranslateMessage(&up), FALSE);
    }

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
        control.SetRect(place);
        QCOMPARE(control.layouts, 1);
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
