/*
 * Tests a dialog class built from a form template: controls are found by numeric id, button
 * presses and edit changes are mapped to lambdas, and modal runs are answered by a
 * CDialogResponder instead of a person. ListDialog counts its initialisations and edit
 * notifications, collects the edit's text on each press of one button, and copies the collected
 * items only on OK, so each test can see which steps ran. A responder answers with a return code,
 * by clicking inside the live dialog, or with kEndsByItself, which leaves the dialog to end from
 * its own code.
 */
#include "TestEnvironment.h"

#include "platform/framework/Dialog.h"

#include "ui_9000.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Each press of button 56056 appends the current text of edit 56046 to items; committed gets a
// copy only through OnOK, so a cancelled run leaves it empty.
class ListDialog : public CDialog
{
public:
    ListDialog() : CDialog(9000, &SetupDialogTemplate<Ui::Dialog9000>)
    {
        MapCommand(56056, [this] { items << GetDlgItemText(56046); });
        MapControl(EN_CHANGE, 56046, [this] { ++edits; });
    }
    // Setting the edit's text here raises one change notification, which counts as the first of
    // the two edits the responder test expects.
    BOOL OnInitDialog() override
    {
        ++initCalls;
        SetDlgItemText(56046, QStringLiteral("example.org"));
        return TRUE;
    }
    // The copy is made before the base OnOK ends the dialog.
    void OnOK() override
    {
        committed = items;
        CDialog::OnOK();
    }
    QStringList items;
    QStringList committed;
    int initCalls = 0;
    int edits = 0;
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void controlsAreFoundByTheirIds()
    {
        ListDialog dialog;
        QVERIFY(qobject_cast<QLineEdit*>(dialog.GetDlgItem(56046)));
        QVERIFY(qobject_cast<QPushButton*>(dialog.GetDlgItem(56056)));
        QVERIFY(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK)));
        // An id the template does not contain yields a null pointer.
        QVERIFY(!dialog.GetDlgItem(4711));
        // The free function taking a dialog pointer finds the same control as the member.
        QCOMPARE(GetDlgItem(&dialog, 56060), dialog.GetDlgItem(56060));
        QCOMPARE(dialog.GetTemplateId(), 9000u);
        QCOMPARE(dialog.GetWindowText(), QStringLiteral("Content Filter"));

        dialog.CheckDlgButton(56060, BST_CHECKED);
        QCOMPARE(dialog.IsDlgButtonChecked(56060), BST_CHECKED);
        // CheckDlgButton sets the real check box, not only a stored state.
        QVERIFY(qobject_cast<QCheckBox*>(dialog.GetDlgItem(56060))->isChecked());
        dialog.CheckDlgButton(56060, BST_UNCHECKED);
        QCOMPARE(dialog.IsDlgButtonChecked(56060), BST_UNCHECKED);
        QCOMPARE(dialog.GetDlgItemText(56061), QStringLiteral("One"));
    }

    void responderPressesButtonsLikeAPerson()
    {
        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog& dialog) {
            // Answering -1 when the dialog is not shown makes DoModal return something other than
            // IDOK, so the comparison below catches it.
            if (!dialog.isVisible())
                return -1;
            qobject_cast<QPushButton*>(dialog.GetDlgItem(56056))->click(); // adds the initial text
            dialog.SetDlgItemText(56046, QStringLiteral("ads.example"));
            qobject_cast<QPushButton*>(dialog.GetDlgItem(56056))->click();
            return IDOK;
        });
        ListDialog dialog;
        // Trace: the first click adds the text set by OnInitDialog, the edit is changed (second
        // notification), and the second click adds the new text; OK then commits both.
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QCOMPARE(dialog.initCalls, 1);
        QCOMPARE(dialog.committed, (QStringList{QStringLiteral("example.org"), QStringLiteral("ads.example")}));
        QCOMPARE(dialog.edits, 2); // set by OnInitDialog and by the responder
        // The responder records the template id of each dialog it answers.
        QCOMPARE(responder.templates(), QList<UINT>{9000});
    }

    void cancelKeepsWhatWasThere()
    {
        CDialogResponder responder;
        // With the single queued answer IDCANCEL, OnOK never runs.
        responder.queueAnswer(IDCANCEL);
        ListDialog dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QVERIFY(dialog.committed.isEmpty());
    }

    void buttonsInTheTemplateEndTheDialog_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("OK") << IDOK;
        QTest::newRow("Cancel") << IDCANCEL;
    }

    void buttonsInTheTemplateEndTheDialog()
    {
        QFETCH(int, button);
        CDialogResponder responder;
        responder.setAnswerFunction([button](CDialog& dialog) {
            qobject_cast<QPushButton*>(dialog.GetDlgItem(button))->click();
            return 99; // not used: the dialog has ended already
        });
        ListDialog dialog;
        // Clicking OK or Cancel ends the dialog inside the answer function, so DoModal returns
        // that button's id.
        QCOMPARE(dialog.DoModal(), INT_PTR(button));
    }

    // A dialog whose work asks a question of its own before the responder's answer to the
    // dialog came (a transfer's login question): that answer then runs while the question
    // waits below it, so it leaves the dialog running, and the dialog ends by itself once the
    // question was answered.
    void dialogLeftToEndByItself()
    {
        class AskingDialog : public ListDialog
        {
        public:
            BOOL OnInitDialog() override
            {
                ListDialog::OnInitDialog();
                // Queued before the responder's answer to this dialog.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        ListDialog question;
                        const INT_PTR answer = question.DoModal();
                        // True shows that the kEndsByItself answer left the outer dialog running
                        // while the question was asked.
                        runningWhenAnswered = IsRunningModal();
                        EndDialog(answer == IDOK ? 41 : 42);
                    },
                    Qt::QueuedConnection);
                return TRUE;
            }
            bool runningWhenAnswered = false;
        };
        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog& dialog) {
            // Only the outer dialog is left to end by itself; the inner question, a plain
            // ListDialog, is answered IDOK, so the outer ends with 41.
            return dynamic_cast<AskingDialog*>(&dialog) ? CDialogResponder::kEndsByItself : IDOK;
        });
        AskingDialog dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(41));
        QVERIFY(dialog.runningWhenAnswered);
        // Both the outer dialog and its question use template 9000, hence two entries.
        QCOMPARE(responder.templates(), (QList<UINT>{9000, 9000}));
    }

    void otherAnswersEndTheDialogWithThatValue()
    {
        CDialogResponder responder;
        // Any other value ends the dialog with that value as the DoModal result.
        responder.setAnswerFunction([](CDialog&) { return 57; });
        ListDialog dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(57));
    }

    void unansweredDialogIsCancelled()
    {
        CDialogResponder responder;
        ListDialog dialog;
        // With neither an answer function nor a queued answer, a modal run ends as cancelled.
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        // A second run initialises nothing again.
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QCOMPARE(dialog.initCalls, 1);
    }

    void modelessDialogIsInitialisedWithoutShowing()
    {
        ListDialog dialog;
        // Create runs OnInitDialog and fills the controls, but the dialog stays hidden until
        // ShowWindow.
        QVERIFY(dialog.Create());
        QCOMPARE(dialog.initCalls, 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.GetDlgItemText(56046), QStringLiteral("example.org"));
        dialog.ShowWindow(SW_SHOW);
        QVERIFY(dialog.isVisible());
        dialog.DestroyWindow();
        QVERIFY(!dialog.isVisible());
    }
};

ORV_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
