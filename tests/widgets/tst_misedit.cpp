// The edit box in which Enter moves to the next control of its dialog.

#include "TestEnvironment.h"

#include "widgets/MisEdit.h"

#include "platform/framework/VirtualKeys.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestMisEdit : public QObject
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
        // OK is the default button, so a plain line edit would accept the dialog on Enter. The
        // test shows that CMisEdit handles Enter before that can happen.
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

        // Return must move focus to the next widget in the layout, without accepting the dialog
        // and without emitting returnPressed.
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
        // TRUE only for a WM_KEYDOWN of VK_RETURN. A Tab key-down and a Return key-up are both
        // passed on with FALSE.
        QCOMPARE(edit.PreTranslateMessage(&enter), TRUE);
        MSG other = enter;
        other.wParam = VK_TAB;
        QCOMPARE(edit.PreTranslateMessage(&other), FALSE);
        MSG up = enter;
        up.message = WM_KEYUP;
        QCOMPARE(edit.PreTranslateMessage(&up), FALSE);
    }
};

ORV_TEST_MAIN(TestMisEdit)
#include "tst_misedit.moc"
