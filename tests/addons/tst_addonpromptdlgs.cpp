// The add-on prompts: Initializing Add-ons with its steps and buttons, Problem Add-on
// Encountered, the question about an add-on that failed while loading, and the loading notice.

#include "addons/AddonPromptDlgs.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "system/PreferencesPaths.h"
#include "platform/os/PathNames.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using ButtonTexts = QMap<int, QString>;

namespace {

// Collects the non-empty label texts in the order findChildren returns them; templates compares
// them with an ordered list, so a change in that order fails the test.
QStringList labelTexts(const QWidget& dialog)
{
    QStringList out;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            out << label->text();
    }
    return out;
}

// Button texts by control id.
QMap<int, QString> buttons(const QWidget& dialog)
{
    // Check boxes are left out; buttons are keyed by their "controlId" property, a button without
    // it maps to 0, and a later button with a repeated id replaces the earlier one.
    QMap<int, QString> out;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<const QCheckBox*>(button))
            out.insert(button->property("controlId").toInt(), button->text());
    }
    return out;
}

QProgressBar* progressBar(CDialog& dialog)
{
    // Fetches the control with id 50074; qobject_cast gives null if that control is not a
    // QProgressBar.
    return qobject_cast<QProgressBar*>(dialog.GetDlgItem(50074));
}

} // namespace

class TestAddonPromptDlgs : public QObject
{
    Q_OBJECT
private slots:
    void templates_data()
    {
        // "which" picks the dialog class: 0 the progress dialog, 1 the problem notice, 2 the
        // question about an unexpected shutdown.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<ButtonTexts>("buttonTexts");
        QTest::newRow("Initializing Add-ons")
            << 0 << QStringLiteral("Initializing Add-ons") << QStringList{QStringLiteral("Initializing add-ons... please wait")}
            << ButtonTexts{{IDOK, QStringLiteral("OK")}, {IDCANCEL, QStringLiteral("Cancel")}};
        QTest::newRow("Problem Add-on Encountered")
            << 1 << QStringLiteral("Problem Add-on Encountered")
            << QStringList{QStringLiteral("The following problem add-on was found and disabled:"), QStringLiteral("Bad Bar"),
                           QStringLiteral("Please re-run your last action to initialize add-ons.")}
            << ButtonTexts{{IDOK, QStringLiteral("OK")}};
        QTest::newRow("unexpected shutdown")
            << 2 << QStringLiteral("Orvella")
            << QStringList{QStringLiteral("The following add-on caused Orvella to unexpectedly shutdown the last time it was run:"),
                           QStringLiteral("Bad Bar"),
                           QStringLiteral("Do you want to disable this add-on? You can enable it again at any time from the "
                                          "Tools menu > Manage Add-ons.")}
            << ButtonTexts{{IDOK, QStringLiteral("&Yes")}, {IDCANCEL, QStringLiteral("&No")}};
    }

    void templates()
    {
        QFETCH(int, which);
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        QFETCH(ButtonTexts, buttonTexts);
        // A pointer to the base class lets one DoModal call serve all three dialog classes.
        std::unique_ptr<CDialog> dialog;
        if (which == 0) {
            dialog = std::make_unique<CTestLoadingProgress>();
        } else if (which == 1) {
            auto problem = std::make_unique<CProblemAddonFound>();
            problem->m_strAddonName = QStringLiteral("Bad Bar");
            dialog = std::move(problem);
        } else {
            auto crash = std::make_unique<CUnecpectedCrash>();
            crash->m_strAddonName = QStringLiteral("Bad Bar");
            dialog = std::move(crash);
        }
        CDialogResponder responder;
        QStringList shown;
        QMap<int, QString> shownButtons;
        QString shownCaption;
        // Runs while the dialog is modal, takes a snapshot of its caption, labels and buttons,
        // then cancels; the captures are by reference, so the values are still there after DoModal
        // returns.
        responder.setAnswerFunction([&](CDialog& running) {
            shown = labelTexts(running);
            shownButtons = buttons(running);
            shownCaption = running.windowTitle();
            return IDCANCEL;
        });
        dialog->DoModal();
        QCOMPARE(shownCaption, caption);
        QCOMPARE(shown, texts);
        QCOMPARE(shownButtons, buttonTexts);
    }

    void progressEndsByItselfAfterTwentySteps()
    {
        CTestLoadingProgress dialog;
        CDialogResponder responder;
        QList<int> positions;
        bool timerSet = false;
        int range = -1;
        responder.setAnswerFunction([&](CDialog& running) {
            auto& progress = static_cast<CTestLoadingProgress&>(running);
            timerSet = progress.HasTimer(1);
            // A range of 19 fits the 20 ticks: tick k sets the bar to k, from 1 up to 19, and the
            // 20th tick ends the dialog.
            range = progressBar(running)->maximum() - progressBar(running)->minimum();
            // Half-second steps, delivered here at once.
            while (progress.IsRunningModal() && positions.size() < 25) {
                progress.SendMessage(WM_TIMER, 1);
                positions << progressBar(running)->value();
            }
            return 0; // not reached while the timer ends it
        });
        // The result IDOK comes from the dialog ending itself on the last tick, not from the
        // answer function.
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QVERIFY(timerSet);
        QCOMPARE(range, 19);
        QCOMPARE(positions.size(), 20);
        QCOMPARE(positions.front(), 1);
        QCOMPARE(positions.at(18), 19);
        // The timer is gone once the dialog has ended.
        QVERIFY(!dialog.HasTimer(1));
    }

    void progressButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK continues at once") << int(IDOK) << int(IDOK);
        QTest::newRow("Cancel") << int(IDCANCEL) << int(IDCANCEL);
    }

    // Two ticks, then a button click: m_nStep reads 2, so it counts ticks; the click ends the
    // dialog with that button's id and kills the timer.
    void progressButtons()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        CTestLoadingProgress dialog;
        CDialogResponder responder;
        int step = -1;
        responder.setAnswerFunction([&](CDialog& running) {
            running.SendMessage(WM_TIMER, 1);
            running.SendMessage(WM_TIMER, 1);
            qobject_cast<QAbstractButton*>(running.GetDlgItem(button))->click();
            step = static_cast<CTestLoadingProgress&>(running).m_nStep;
            return 0;
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(result));
        QCOMPARE(step, 2);
        QVERIFY(!dialog.HasTimer(1));
    }

    void crashQuestionCheckBox_data()
    {
        // "before" seeds m_bAlwaysCheck, "click" toggles the box, and "after" is the stored value;
        // the box is written back only on Yes, so No keeps the old value even after a click.
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("click");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("after");
        QTest::newRow("Yes, box cleared") << true << true << int(IDOK) << false;
        QTest::newRow("Yes, box set") << false << true << int(IDOK) << true;
        QTest::newRow("Yes, box kept") << true << false << int(IDOK) << true;
        QTest::newRow("No keeps the value") << true << true << int(IDCANCEL) << true;
    }

    void crashQuestionCheckBox()
    {
        QFETCH(bool, before);
        QFETCH(bool, click);
        QFETCH(int, answer);
        QFETCH(bool, after);
        CUnecpectedCrash dialog;
        // The name holds markup, and its label is checked to use plain text, so the tags are shown
        // as they are.
        dialog.m_strAddonName = QStringLiteral("<b>Bar</b>");
        dialog.m_bAlwaysCheck = before;
        CDialogResponder responder;
        // 99 matches neither BST_CHECKED nor BST_UNCHECKED, so a value that was never read fails
        // the comparison.
        UINT checkedAtStart = 99;
        QString name;
        responder.setAnswerFunction([&](CDialog& running) {
            checkedAtStart = running.IsDlgButtonChecked(41029);
            name = running.GetDlgItemText(48833);
            if (click)
                qobject_cast<QAbstractButton*>(running.GetDlgItem(41029))->click();
            return answer;
        });
        QCOMPARE(dialog.DoModal(), INT_PTR(answer));
        QCOMPARE(checkedAtStart, before ? BST_CHECKED : BST_UNCHECKED);
        QCOMPARE(name, QStringLiteral("<b>Bar</b>"));
        QCOMPARE(qobject_cast<QLabel*>(dialog.GetDlgItem(48833))->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.m_bAlwaysCheck, BOOL(after));
    }

    void offerToDisable_data()
    {
        // Without a configuration file, or with the prompt switch off, the add-on is disabled
        // without asking; otherwise the shown name is the title, else the name, else the class id,
        // and Yes with the box cleared turns the switch off.
        QTest::addColumn<bool>("configFile");
        QTest::addColumn<bool>("promptSwitch");
        QTest::addColumn<QStringList>("names"); // title, name, class id
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("clearBox");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("switchAfter");
        const QStringList all{QStringLiteral("Bar Title"), QStringLiteral("Bar Name"), QStringLiteral("{C}")};
        QTest::newRow("no configuration file: disabled, not asked")
            << false << true << all << int(IDOK) << false << false << QString() << true << true;
        QTest::newRow("switch off: disabled, not asked")
            << true << false << all << int(IDOK) << false << false << QString() << true << false;
        QTest::newRow("Yes") << true << true << all << int(IDOK) << false << true << QStringLiteral("Bar Title") << true
                             << true;
        QTest::newRow("Yes with the box cleared: the switch goes off")
            << true << true << all << int(IDOK) << true << true << QStringLiteral("Bar Title") << true << false;
        QTest::newRow("No: stays enabled, switch kept")
            << true << true << all << int(IDCANCEL) << true << true << QStringLiteral("Bar Title") << false << true;
        QTest::newRow("no title: the name")
            << true << true << QStringList{QString(), QStringLiteral("Bar Name"), QStringLiteral("{C}")} << int(IDOK)
            << false << true << QStringLiteral("Bar Name") << true << true;
        QTest::newRow("neither: the class id") << true << true << QStringList{QString(), QString(), QStringLiteral("{C}")}
                                               << int(IDOK) << false << true << QStringLiteral("{C}") << true << true;
    }

    void offerToDisable()
    {
        QFETCH(bool, configFile);
        QFETCH(bool, promptSwitch);
        QFETCH(QStringList, names);
        QFETCH(int, answer);
        QFETCH(bool, clearBox);
        QFETCH(bool, asked);
        QFETCH(QString, shownName);
        QFETCH(bool, disabled);
        QFETCH(bool, switchAfter);
        // The file is removed first so an earlier row cannot leak into this one; an empty file
        // made here is enough for the row that needs one.
        const QString config = orv::os::resolvePath(GetUserConfigPath());
        QFile::remove(config);
        if (configFile) {
            QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // bPromptUnstableAddons is a global, so each row sets it before the call and checks it
        // after.
        bPromptUnstableAddons = promptSwitch;
        CAddonItem addon;
        addon.m_strTitle = names[0];
        addon.m_strName = names[1];
        addon.m_strClsid = names[2];

        CDialogResponder responder;
        QString name;
        responder.setAnswerFunction([&](CDialog& dialog) {
            name = dialog.GetDlgItemText(48833);
            if (clearBox)
                qobject_cast<QAbstractButton*>(dialog.GetDlgItem(41029))->click();
            return answer;
        });
        OfferToDisableAddon(&addon);
        // The responder records each template it ran: just 50007 when the question was asked, and
        // nothing otherwise.
        QCOMPARE(responder.templates(), asked ? QList<UINT>{50007} : QList<UINT>{});
        QCOMPARE(name, shownName);
        QCOMPARE(addon.m_bDisabled, BOOL(disabled));
        QCOMPARE(bPromptUnstableAddons, switchAfter);
    }

    void loadingNotice()
    {
        QWidget owner;
        owner.resize(600, 400);
        CShowProgress notice;
        // Create makes a hidden, modeless child of the owner without a title bar; SetProgressText
        // changes only control 50076, and the other two texts stay fixed.
        notice.Create(&owner);
        QVERIFY(!notice.isVisible());
        QVERIFY(!notice.IsRunningModal());
        QCOMPARE(notice.parentWidget(), &owner);
        QVERIFY(!(notice.windowFlags() & Qt::WindowTitleHint));
        notice.SetProgressText(QStringLiteral("Loading: Search Bar"));
        QCOMPARE(notice.GetDlgItemText(50076), QStringLiteral("Loading: Search Bar"));
        QCOMPARE(notice.GetDlgItemText(50077), QStringLiteral("Internet Explorer add-ons are loading...please wait."));
        QCOMPARE(notice.GetDlgItemText(50078),
                 QStringLiteral("You can display toolbars associated with enabled add-ons by selecting them from the "
                                "View > Toolbars drop-down menu."));
        notice.SetProgressText(QStringLiteral("BHOs complete"));
        QCOMPARE(notice.GetDlgItemText(50076), QStringLiteral("BHOs complete"));
    }
};

ORV_TEST_MAIN(TestAddonPromptDlgs)
#include "tst_addonpromptdlgs.moc"
