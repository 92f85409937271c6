/*
 * Runs the custom zoom dialog CPT_CustomZoom modally through CDialogResponder, whose answer
 * function works on the running dialog and returns the code that ends it. Each case sets
 * percentage before DoModal and reads it afterwards, so the dialog shows the field's value on
 * entry and writes it back only when it closes with OK. CMessageBoxResponder collects message
 * boxes instead of showing them, so the warnings can be counted and read.
 */
#include <QtTest>

#include "TestEnvironment.h"
#include "navigation/CustomZoom.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

class TestCustomZoom : public QObject
{
    Q_OBJECT
private slots:
    void typedValue_data();
    void typedValue();
    void cancelKeepsTheCallersValue();
    void arrowsStopAtTen();
};

void TestCustomZoom::typedValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("message");
    // Typed values are checked against 5 to 1000, which is wider than the spin box arrows allow.
    // Spaces around the number are accepted.
    QTest::newRow("5 although the arrows stop at 10") << "5" << true << 5 << "";
    QTest::newRow("1000") << "1000" << true << 1000 << "";
    QTest::newRow("250 with spaces") << " 250 " << true << 250 << "";
    // A rejected value leaves percentage at the 120 set before DoModal, so every failing row
    // expects 120.
    QTest::newRow("4") << "4" << false << 120 << "Enter an integer between 5 and 1000.";
    QTest::newRow("1001") << "1001" << false << 120 << "Enter an integer between 5 and 1000.";
    QTest::newRow("not a number") << "12a" << false << 120 << "Enter an integer.";
    QTest::newRow("empty") << "" << false << 120 << "Enter an integer.";
}

void TestCustomZoom::typedValue()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    CMessageBoxResponder boxes;
    CPT_CustomZoom dialog;
    dialog.percentage = 120;
    CDialogResponder responder;
    bool stayedOpen = false;
    bool editFocused = false;
    QString shown;
    responder.setAnswerFunction([&](CDialog& running) {
        shown = running.GetDlgItemText(56048);
        running.SetDlgItemText(56048, typed);
        // For accepted rows DoModal still reports IDOK although the answer function returns
        // IDCANCEL, so the click itself ends the dialog. For rejected rows the dialog stays
        // visible after the click, with exactly one box.
        qobject_cast<QAbstractButton*>(running.GetDlgItem(IDOK))->click();
        stayedOpen = running.isVisible();
        // After a rejected value, focus returns to the item that was typed into.
        editFocused = running.focusWidget() == running.GetDlgItem(56048);
        return IDCANCEL;
    });
    const INT_PTR result = dialog.DoModal();
    QCOMPARE(shown, QStringLiteral("120"));
    QCOMPARE(result, INT_PTR(accepted ? IDOK : IDCANCEL));
    QTEST(dialog.percentage, "percentage");
    if (accepted) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, message);
        QVERIFY(stayedOpen);
        QVERIFY(editFocused);
    }
}

void TestCustomZoom::cancelKeepsTheCallersValue()
{
    CPT_CustomZoom dialog;
    // A fresh dialog starts at 0. Text typed before Cancel must not reach percentage.
    QCOMPARE(dialog.percentage, 0);
    dialog.percentage = 75;
    CDialogResponder responder;
    responder.setAnswerFunction([](CDialog& running) {
        running.SetDlgItemText(56048, QStringLiteral("300"));
        return IDCANCEL;
    });
    QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
    QCOMPARE(dialog.percentage, 75);
}

void TestCustomZoom::arrowsStopAtTen()
{
    CPT_CustomZoom dialog;
    dialog.percentage = 12;
    CDialogResponder responder;
    QString afterDown;
    QPair<int, int> range;
    responder.setAnswerFunction([&](CDialog& running) {
        auto* spin = qobject_cast<QSpinBox*>(running.GetDlgItem(55194));
        range = {spin->minimum(), spin->maximum()};
        // Five steps down from 12 would reach 7 without a floor. The minimum of 10 stops them at
        // 10, and both the item text and percentage show 10 after OK.
        for (int i = 0; i < 5; ++i)
            spin->stepDown();
        afterDown = running.GetDlgItemText(56048);
        return IDOK;
    });
    QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
    QCOMPARE(range, qMakePair(10, 1000));
    QCOMPARE(afterDown, QStringLiteral("10"));
    QCOMPARE(dialog.percentage, 10);
}

ORV_TEST_MAIN(TestCustomZoom)
#include "tst_customzoom.moc"
