// The close-tabs question: its options, what OK stores, what Cancel leaves, and the expander.

#include "TestEnvironment.h"

#include "frame/CommandIcons.h"
#include "frame/DialogCloseTabs.h"
#include "settings/FrameSettings.h"

#include "platform/framework/StringTable.h"
#include "widgets/ButtonST.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Control ids the cases look up with GetDlgItem: the reopen-tabs box, the do-not-show box and the
// expander button.
constexpr int IDC_REOPEN = 1032;
constexpr int IDC_DO_NOT_SHOW = 1002;
constexpr int IDC_EXPANDER = 1028;

// Both helpers look a control up by id and return null when it is missing or not of the asked
// type.
QCheckBox* box(CDialog& dialog, int id)
{
    return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
}

QAbstractButton* button(CDialog& dialog, int id)
{
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

// A snapshot of what collapsing moves: the geometry of OK (1) and Cancel (2) as Win32 numbers
// them, then the expander, plus the dialog's height.
struct Layout
{
    QList<QRect> buttons; // 1, 2, 1028
    int height = 0;
};

Layout layoutOf(CDialog& dialog)
{
    Layout layout;
    // The fixed order lets the cases compare two snapshots index by index.
    for (int id : {1, 2, IDC_EXPANDER})
        layout.buttons << dialog.GetDlgItem(id)->geometry();
    layout.height = dialog.height();
    return layout;
}

} // namespace

class TestDialogCloseTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseInstalledIconTheme();
    }

    void init()
    {
        // Default settings for each case, so a case that collapses the options or stores a choice
        // does not leak into the next.
        g_Settings = FrameSettings();
    }

    void okStoresTheOptions_data()
    {
        QTest::addColumn<int>("startup");
        QTest::addColumn<int>("confirmCloseAll");
        QTest::addColumn<bool>("reopenChecked");   // box state the user leaves
        QTest::addColumn<bool>("doNotShowChecked");
        QTest::addColumn<bool>("reopenInitially");
        QTest::addColumn<bool>("doNotShowInitially");
        QTest::addColumn<int>("expectedStartup");
        QTest::addColumn<int>("expectedConfirmCloseAll");

        // Startup 2 is the only value that starts with reopen checked, and ConfirmCloseAll 0 the
        // only one that starts with do-not-show checked. OK stores Startup 2 when reopen is left
        // checked and 1 otherwise, so blank page (0) and search page (4) both become 1. It stores
        // ConfirmCloseAll 0 when do-not-show is checked and 1 when not; "asking again" goes from 0
        // to 1.
        QTest::newRow("blank page, left unchecked: home page") << 0 << 1 << false << false << false << false << 1 << 1;
        QTest::newRow("blank page, reopen checked") << 0 << 1 << true << false << false << false << 2 << 1;
        QTest::newRow("home page, never ask") << 1 << 1 << false << true << false << false << 1 << 0;
        QTest::newRow("session starts checked") << 2 << 1 << true << false << true << false << 2 << 1;
        QTest::newRow("session unchecked: home page") << 2 << 1 << false << false << true << false << 1 << 1;
        QTest::newRow("search page, both") << 4 << 1 << true << true << false << false << 2 << 0;
        QTest::newRow("search page left alone: home page") << 4 << 1 << false << false << false << false << 1 << 1;
        QTest::newRow("not asking starts checked") << 1 << 0 << false << true << false << true << 1 << 0;
        QTest::newRow("asking again") << 2 << 0 << true << false << true << true << 2 << 1;
    }

    void okStoresTheOptions()
    {
        QFETCH(int, startup);
        QFETCH(int, confirmCloseAll);
        QFETCH(bool, reopenChecked);
        QFETCH(bool, doNotShowChecked);
        QFETCH(bool, reopenInitially);
        QFETCH(bool, doNotShowInitially);
        g_Settings.Startup = startup;
        g_Settings.ConfirmCloseAll = confirmCloseAll;
        g_Settings.ShowCloseTabsDialogOptions = 1;

        CDialogResponder responder;
        // Set to the opposite of the expected first state, so the comparisons after DoModal fail
        // if the answer function never ran.
        bool seenReopen = !reopenInitially;
        bool seenDoNotShow = !doNotShowInitially;
        responder.setAnswerFunction([&](CDialog& dialog) {
            seenReopen = box(dialog, IDC_REOPEN)->isChecked();
            seenDoNotShow = box(dialog, IDC_DO_NOT_SHOW)->isChecked();
            // A box is clicked, as a user would, only when its state differs from the one the row
            // wants; a box already right is left alone.
            if (seenReopen != reopenChecked)
                box(dialog, IDC_REOPEN)->click();
            if (seenDoNotShow != doNotShowChecked)
                box(dialog, IDC_DO_NOT_SHOW)->click();
            // OK is clicked so the dialog's own handling stores the choices; IDOK is also
            // returned, the value DoModal is expected to give.
            button(dialog, IDOK)->click();
            return IDOK;
        });
        CDialogCloseTabs dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        // The question is shown exactly once, with template 205.
        QCOMPARE(responder.templates(), QList<UINT>{205});
        QCOMPARE(seenReopen, reopenInitially);
        QCOMPARE(seenDoNotShow, doNotShowInitially);
        QFETCH(int, expectedStartup);
        QFETCH(int, expectedConfirmCloseAll);
        QCOMPARE(g_Settings.Startup, expectedStartup);
        QCOMPARE(g_Settings.ConfirmCloseAll, expectedConfirmCloseAll);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("startup");
        QTest::addColumn<int>("confirmCloseAll");
        QTest::newRow("blank page") << 0 << 1;
        QTest::newRow("session") << 2 << 1;
        QTest::newRow("search page, not asking") << 4 << 0;
    }

    void cancelChangesNothing()
    {
        QFETCH(int, startup);
        QFETCH(int, confirmCloseAll);
        g_Settings.Startup = startup;
        g_Settings.ConfirmCloseAll = confirmCloseAll;
        g_Settings.ShowCloseTabsDialogOptions = 1;

        CDialogResponder responder;
        responder.setAnswerFunction([](CDialog& dialog) {
            // "Do not show me this dialog again" checked, then Cancel.
            box(dialog, IDC_REOPEN)->click();
            box(dialog, IDC_DO_NOT_SHOW)->click();
            button(dialog, IDCANCEL)->click();
            return IDCANCEL;
        });
        CDialogCloseTabs dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        // Both boxes were flipped before Cancel, yet Startup, ConfirmCloseAll and the expanded
        // state all stay as set.
        QCOMPARE(g_Settings.Startup, startup);
        QCOMPARE(g_Settings.ConfirmCloseAll, confirmCloseAll);
        QCOMPARE(g_Settings.ShowCloseTabsDialogOptions, 1);
    }

    void expanderCollapsesAndExpands()
    {
        g_Settings.ShowCloseTabsDialogOptions = 1;
        CDialogCloseTabs dialog;
        // OnInitDialog is called directly and the dialog shown without a modal loop, so its layout
        // can be measured between clicks.
        dialog.OnInitDialog();
        dialog.show();
        const Layout shown = layoutOf(dialog);
        QVERIFY(box(dialog, IDC_REOPEN)->isVisible());
        QCOMPARE(button(dialog, IDC_EXPANDER)->text(), ResString(104));

        // Collapsing hides both boxes, switches the expander text to string 103 and stores 0 as
        // the option. It also shrinks the dialog by kOptionsHeight, and OK, Cancel and the
        // expander move up by the same amount.
        button(dialog, IDC_EXPANDER)->click();
        QCOMPARE(g_Settings.ShowCloseTabsDialogOptions, 0);
        QCOMPARE(button(dialog, IDC_EXPANDER)->text(), ResString(103));
        QVERIFY(!box(dialog, IDC_REOPEN)->isVisible());
        QVERIFY(!box(dialog, IDC_DO_NOT_SHOW)->isVisible());
        const Layout hidden = layoutOf(dialog);
        QCOMPARE(hidden.height, shown.height - CDialogCloseTabs::kOptionsHeight);
        for (int i = 0; i < shown.buttons.size(); ++i)
            QCOMPARE(hidden.buttons[i], shown.buttons[i].translated(0, -CDialogCloseTabs::kOptionsHeight));

        // Expanding again restores the first geometry exactly, so a collapse followed by an expand
        // leaves no drift.
        button(dialog, IDC_EXPANDER)->click();
        QCOMPARE(g_Settings.ShowCloseTabsDialogOptions, 1);
        QCOMPARE(button(dialog, IDC_EXPANDER)->text(), ResString(104));
        QVERIFY(box(dialog, IDC_REOPEN)->isVisible());
        QVERIFY(box(dialog, IDC_DO_NOT_SHOW)->isVisible());
        const Layout again = layoutOf(dialog);
        QCOMPARE(again.height, shown.height);
        QCOMPARE(again.buttons, shown.buttons);
    }

    // Enter answers the question with Close Tabs, options shown or not; Tab reaches the
    // expander, and Enter there still closes the tabs.
    void enterPressesCloseTabs_data()
    {
        QTest::addColumn<int>("showOptions");
        QTest::addColumn<bool>("tabToExpander");
        QTest::newRow("options hidden") << 0 << false;
        QTest::newRow("options shown") << 1 << false;
        QTest::newRow("options hidden, expander reached with Tab") << 0 << true;
    }

    void enterPressesCloseTabs()
    {
        QFETCH(int, showOptions);
        QFETCH(bool, tabToExpander);
        g_Settings.ShowCloseTabsDialogOptions = showOptions;
        bool expanderReached = false;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& dialog) {
            dialog.activateWindow();
            // Keys reach only the active window, so a dialog that never becomes active answers
            // Cancel and fails the comparison with IDOK.
            if (!QTest::qWaitForWindowActive(&dialog))
                return IDCANCEL;
            // Keys go where the keyboard focus is, as a person's do.
            const auto focused = [&dialog] {
                QWidget* focus = QApplication::focusWidget();
                return focus ? focus : static_cast<QWidget*>(&dialog);
            };
            if (tabToExpander) {
                // At most six Tabs; the loop stops as soon as focus lands on the expander, and
                // expanderReached stays false if it never does.
                for (int i = 0; i < 6 && !expanderReached; ++i) {
                    QTest::keyClick(focused(), Qt::Key_Tab);
                    expanderReached = focused() == dialog.GetDlgItem(IDC_EXPANDER);
                }
            }
            // Enter goes to whatever has focus, the expander included. The case then expects IDOK
            // and an unchanged option setting, so Enter on the expander must neither toggle the
            // options nor stay with the expander.
            QTest::keyClick(focused(), Qt::Key_Return);
            return IDCANCEL; // what happens when Enter did not end it
        });
        CDialogCloseTabs dialog;
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QCOMPARE(g_Settings.ShowCloseTabsDialogOptions, showOptions);
        QCOMPARE(expanderReached, tabToExpander);
    }

    void iconsAndBoldQuestion()
    {
        g_Settings.ShowCloseTabsDialogOptions = 1;
        CDialogCloseTabs dialog;
        dialog.OnInitDialog();
        // The question label 1030 must be bold and the icon label 1029 must have a picture; the
        // expander must be a CButtonST with an icon size.
        auto* question = qobject_cast<QLabel*>(dialog.GetDlgItem(1030));
        QVERIFY(question->font().bold());
        auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(1029));
        QVERIFY(!icon->pixmap().isNull());
        auto* expander = dynamic_cast<CButtonST*>(dialog.GetDlgItem(IDC_EXPANDER));
        QVERIFY(expander);
        QVERIFY(!expander->GetIconSize().isEmpty());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Orvella"));
    }

    void hiddenOptionsAreRememberedForTheNextShowing()
    {
        g_Settings.ShowCloseTabsDialogOptions = 1;
        int shownHeight = 0;
        {
            CDialogResponder responder;
            responder.setAnswerFunction([&](CDialog& dialog) {
                // Height is read before the click, with the options still shown, as the reference
                // for the second showing.
                shownHeight = dialog.height();
                button(dialog, IDC_EXPANDER)->click();
                return IDCANCEL;
            });
            CDialogCloseTabs dialog;
            dialog.DoModal();
        }
        QCOMPARE(g_Settings.ShowCloseTabsDialogOptions, 0);

        bool optionsVisible = true;
        int height = 0;
        QString expanderText;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& dialog) {
            optionsVisible = box(dialog, IDC_REOPEN)->isVisible() || box(dialog, IDC_DO_NOT_SHOW)->isVisible();
            height = dialog.height();
            expanderText = button(dialog, IDC_EXPANDER)->text();
            return IDCANCEL;
        });
        CDialogCloseTabs dialog;
        dialog.DoModal();
        QVERIFY(!optionsVisible);
        // The second showing starts collapsed: kOptionsHeight shorter than the first, expanded
        // one, and with the collapsed expander text.
        QCOMPARE(height, shownHeight - CDialogCloseTabs::kOptionsHeight);
        QCOMPARE(expanderText, ResString(103));
    }
};

ORV_TEST_MAIN(TestDialogCloseTabs)
#include "tst_dialogclosetabs.moc"
