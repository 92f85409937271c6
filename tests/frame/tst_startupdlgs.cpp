// The start-up dialog, the Remove Noise and Video View notices, and when the frame shows the
// start-up dialog.

#include "MainFrameFixture.h"

#include "TestEnvironment.h"

#include "frame/CommandIcons.h"
#include "settings/FrameSettings.h"
#include "frame/MainFrame.h"
#include "app/OrvApp.h"
#include "frame/StartupDlgs.h"
#include "view/OrvView.h"

#include "platform/os/Launcher.h"
#include "addons/NewAddons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace mainframe_test;

namespace {

// Checks the start-up dialog, its notices and the frame's choice to show the dialog, working
// through their widgets as a person would. Each test resets the shared globals in init: the
// settings object, the show-startup switch, the add-on flag and the restart flag. Because of that,
// no data row sees an earlier row's changes. Modal runs go through CDialogResponder, whose answer
// function sets controls and then either returns a result or ends the dialog itself and returns
// -1. Frame-level tests load a CMainFrame first, so a dialog created with that frame's handle can
// change the frame's theme and favourites toolbar.
QComboBox* themeList(CDialog& dialog)
{
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(41030));
}

// Picks a theme list entry as a person does.
void chooseTheme(CDialog& dialog, int index)
{
    QComboBox* list = themeList(dialog);
    list->setCurrentIndex(index);
    // Setting the index from code does not emit activated, since Qt emits it only for user
    // interaction, so the signal is emitted here with the same index to act as the user's pick.
    emit list->activated(index);
}

QCheckBox* checkBox(CDialog& dialog, int id)
{
    return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
}

// Ok presses the dialog's OK button; Escape sends the key, which noticesCopyTheirFlagBack expects
// to end the dialog with IDCANCEL.
enum class Close { Ok, Escape };

// Runs the notice modally: the responder sets the check box and closes it as a person would.
void runNotice(CDialog& dialog, bool check, Close close)
{
    CDialogResponder responder;
    // The answer function runs while DoModal is active; both branches end the dialog themselves,
    // so -1 is returned only as a no-result value.
    responder.setAnswerFunction([&](CDialog& running) {
        // The box is optional: a dialog without item 41029 goes straight to closing.
        if (QCheckBox* box = checkBox(running, 41029))
            box->setChecked(check);
        if (close == Close::Escape) {
            QTest::keyClick(&running, Qt::Key_Escape);
            return -1; // already ended
        }
        qobject_cast<QPushButton*>(running.GetDlgItem(IDOK))->click();
        return -1;
    });
    // The modal result is discarded; callers check only the dialog's members afterwards.
    dialog.DoModal();
}

} // namespace

class TestStartupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Calls app() before any test so the application object exists before the first dialog or
        // frame is built.
        app();
    }

    // Runs before every test function and every data row, so settings written by one row cannot
    // leak into the next.
    void init()
    {
        g_Settings = FrameSettings();
        bShowStartup = true;
        bAddonsEnabled = false;
        g_bRestarted = FALSE;
    }

    void themeListShowsTheCurrentTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("ribbonStyle");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        // Theme 0 preselects entry 1, "Office", not entry 0 "Default"; theme 1 preselects nothing.
        QTest::newRow("0 shows Office") << 0 << 57509 << 1 << QStringLiteral("Office");
        QTest::newRow("1 shows nothing") << 1 << 57509 << -1 << QString();
        QTest::newRow("2") << 2 << 57509 << 2 << QStringLiteral("Office 2003");
        QTest::newRow("3") << 3 << 57509 << 3 << QStringLiteral("NativeXP");
        QTest::newRow("4") << 4 << 57509 << 4 << QStringLiteral("Whidbey");
        QTest::newRow("5") << 5 << 57510 << 5 << QStringLiteral("Office 2007");
        // For theme 6 the entry follows the ribbon style: 57510 selects entry 7, "Ribbon - Black",
        // while an unlisted style such as 57513 selects nothing.
        QTest::newRow("6 blue") << 6 << 57509 << 8 << QStringLiteral("Ribbon - Blue");
        QTest::newRow("6 black") << 6 << 57510 << 7 << QStringLiteral("Ribbon - Black");
        QTest::newRow("6 aqua") << 6 << 57511 << 6 << QStringLiteral("Ribbon - Aqua");
        QTest::newRow("6 silver") << 6 << 57512 << 10 << QStringLiteral("Ribbon - Silver");
        QTest::newRow("6 scenic") << 6 << 57519 << 9 << QStringLiteral("Ribbon - Scenic");
        QTest::newRow("6 white") << 6 << 57520 << 11 << QStringLiteral("Ribbon - White");
        QTest::newRow("6 other style") << 6 << 57513 << -1 << QString();
        QTest::newRow("7") << 7 << 57509 << -1 << QString();
        // A ribbon style value stored as the theme matches no entry, so nothing is selected.
        QTest::newRow("colour style as theme") << 57509 << 57509 << -1 << QString();
    }

    void themeListShowsTheCurrentTheme()
    {
        QFETCH(int, theme);
        QFETCH(int, ribbonStyle);
        QFETCH(int, selected);
        QFETCH(QString, text);
        g_Settings.Theme = theme;
        g_Settings.RibbonStyle = ribbonStyle;

        CStartupDlg dialog;
        QVERIFY(dialog.Create());
        // Twelve entries, indices 0 to 11, whatever theme is stored.
        QCOMPARE(themeList(dialog)->count(), 12);
        QCOMPARE(themeList(dialog)->itemText(0), QStringLiteral("Default"));
        // -1 means no entry is selected, which goes with an empty current text.
        QCOMPARE(themeList(dialog)->currentIndex(), selected);
        QCOMPARE(themeList(dialog)->currentText(), text);
    }

    void choosingAThemeAppliesIt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("ribbonStyle");
        // Entries without a colour style leave the stored one (57520 here) as it was.
        QTest::newRow("Default") << 0 << 6 << 57509;
        QTest::newRow("Office") << 1 << 1 << 57520;
        QTest::newRow("Office 2003") << 2 << 2 << 57520;
        QTest::newRow("NativeXP") << 3 << 3 << 57520;
        QTest::newRow("Whidbey") << 4 << 4 << 57520;
        QTest::newRow("Office 2007") << 5 << 5 << 57520;
        QTest::newRow("Aqua") << 6 << 6 << 57511;
        QTest::newRow("Black") << 7 << 6 << 57510;
        QTest::newRow("Blue") << 8 << 6 << 57509;
        QTest::newRow("Scenic") << 9 << 6 << 57519;
        QTest::newRow("Silver") << 10 << 6 << 57512;
        QTest::newRow("White") << 11 << 6 << 57520;
    }

    void choosingAThemeAppliesIt()
    {
        QFETCH(int, index);
        QFETCH(int, theme);
        QFETCH(int, ribbonStyle);
        // A loaded frame is needed because choosing an entry must reach the parent frame's
        // m_nTheme as well as g_Settings.
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Theme 3 with style 57520 is the starting point; rows 1 to 5 keep 57520, so only the
        // Default and ribbon rows show a style change.
        g_Settings.Theme = 3;
        g_Settings.RibbonStyle = 57520;

        CStartupDlg dialog;
        QVERIFY(dialog.Create(frame.GetSafeHwnd()));
        chooseTheme(dialog, index);
        QCOMPARE(g_Settings.Theme, theme);
        QCOMPARE(frame.m_nTheme, theme);
        QCOMPARE(g_Settings.RibbonStyle, ribbonStyle);

        // Opened again, the dialog shows the entry, except "Default" (shown as "Ribbon - Blue")
        // and "Office" (theme 1, which no entry shows).
        CStartupDlg again;
        QVERIFY(again.Create(frame.GetSafeHwnd()));
        // Traced from the rows: index 0 stored theme 6 with style 57509, which the list shows as
        // entry 8; index 1 stored theme 1, which selects nothing; every other entry maps back to
        // itself.
        const int expected = index == 0 ? 8 : index == 1 ? -1 : index;
        QCOMPARE(themeList(again)->currentIndex(), expected);
    }

    void themeIndexOutsideTheListDoesNothing()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.Theme = 2;
        g_Settings.RibbonStyle = 57510;
        frame.m_nTheme = 2;
        // 12 is one past the last entry and -1 one before the first; neither call may change the
        // settings or the frame. The function is static and takes the frame directly, so no dialog
        // is created.
        CStartupDlg::ApplyThemeListEntry(&frame, 12);
        CStartupDlg::ApplyThemeListEntry(&frame, -1);
        QCOMPARE(g_Settings.Theme, 2);
        QCOMPARE(g_Settings.RibbonStyle, 57510);
        QCOMPARE(frame.m_nTheme, 2);
    }

    void homePageChoice_data()
    {
        QTest::addColumn<int>("startup");
        QTest::addColumn<int>("checkedRadio");
        // Only Startup 4 checks 57514; any other value, 1 or 2 here, checks 57513.
        QTest::newRow("search page") << 4 << 57514;
        QTest::newRow("system home page") << 1 << 57513;
        QTest::newRow("other start mode") << 2 << 57513;
    }

    void homePageChoice()
    {
        QFETCH(int, startup);
        QFETCH(int, checkedRadio);
        g_Settings.Startup = startup;
        CStartupDlg dialog;
        QVERIFY(dialog.Create());
        QCOMPARE(dialog.IsDlgButtonChecked(checkedRadio), BST_CHECKED);
        // The two radios are exclusive: whichever one is checked, the other must be clear.
        QCOMPARE(dialog.IsDlgButtonChecked(checkedRadio == 57514 ? 57513 : 57514), BST_UNCHECKED);

        // Each click writes both fields at once, whatever value the dialog opened with: 57514
        // gives Startup 4 with bUseFennickHomePage 1, and 57513 gives Startup 1 with 0.
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(57514))->click();
        QCOMPARE(g_Settings.Startup, 4);
        QCOMPARE(g_Settings.bUseFennickHomePage, 1);
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(57513))->click();
        QCOMPARE(g_Settings.Startup, 1);
        QCOMPARE(g_Settings.bUseFennickHomePage, 0);
    }

    // The choice that names a search engine opens that engine's page.
    void searchPageChoiceOpensTheEngineItNames()
    {
        CStartupDlg dialog;
        QVERIFY(dialog.Create());
        // The ampersand is the mnemonic marker in the button text and is stripped before
        // comparing.
        const QString label = qobject_cast<QRadioButton*>(dialog.GetDlgItem(57514))->text().remove(u'&');
        QCOMPARE(label, QStringLiteral("Google search engine"));
        // Only the host of kSearchStartPage is checked, so a different path or query still passes.
        const QString host = QUrl(QString::fromLatin1(kSearchStartPage)).host();
        QVERIFY2(host == QLatin1String("www.google.com"), qPrintable(host));
    }

    void favoritesToolbarFollowsTheCheckBox()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // The bar must exist, because the check box drives its visibility.
        QVERIFY(frame.m_pFavoritesBar);
        frame.m_pFavoritesBar->setVisible(false);

        CStartupDlg dialog;
        QVERIFY(dialog.Create(frame.GetSafeHwnd()));
        // Item 1002 takes its state from the bar's visibility when the dialog is created: hidden
        // gives unchecked here, and visible gives checked below.
        QCOMPARE(dialog.IsDlgButtonChecked(1002), BST_UNCHECKED);
        // Each click toggles the bar at once, not on close, and keeps m_bFavoritesBar in step.
        checkBox(dialog, 1002)->click();
        QVERIFY(frame.m_pFavoritesBar->isVisible());
        QVERIFY(dialog.m_bFavoritesBar);
        checkBox(dialog, 1002)->click();
        QVERIFY(!frame.m_pFavoritesBar->isVisible());

        // A new dialog is needed because the box state is read only at Create.
        frame.m_pFavoritesBar->setVisible(true);
        CStartupDlg shown;
        QVERIFY(shown.Create(frame.GetSafeHwnd()));
        QCOMPARE(shown.IsDlgButtonChecked(1002), BST_CHECKED);
    }

    void closingStoresTheSwitches_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Continue") << int(IDOK);
        QTest::newRow("Cancel") << int(IDCANCEL);
        // -1 marks the Escape row; the responder turns it into a key press, and the dialog must
        // then report IDCANCEL.
        QTest::newRow("Escape") << -1;
    }

    void closingStoresTheSwitches()
    {
        QFETCH(int, answer);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        frame.m_pFavoritesBar->setVisible(false);
        bShowStartup = true;

        CStartupDlg dialog;
        // With m_bAlwaysShow TRUE, switch 41029 must open checked; otherwise the responder returns
        // 99, which fails the result comparison.
        dialog.m_bAlwaysShow = TRUE;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& running) {
            if (running.IsDlgButtonChecked(41029) != BST_CHECKED)
                return 99; // the switch was not shown
            // Set without a click, so only the close can store them.
            checkBox(running, 41029)->setChecked(false);
            checkBox(running, 1002)->setChecked(true);
            if (answer == -1) {
                QTest::keyClick(&running, Qt::Key_Escape);
                return -1;
            }
            // IDOK and IDCANCEL are handed back directly as the modal result.
            return answer;
        });
        QVERIFY(dialog.Create(frame.GetSafeHwnd()));
        const INT_PTR result = dialog.DoModal();
        // Cancel and Escape both come back as IDCANCEL.
        QCOMPARE(result, INT_PTR(answer == IDOK ? IDOK : IDCANCEL));
        // In all three rows the cleared switch reaches bShowStartup and m_bAlwaysShow, and the
        // checked box shows the bar that started hidden, so closing stores the switches however
        // the dialog ends.
        QVERIFY(!bShowStartup);
        QVERIFY(!dialog.m_bAlwaysShow);
        QVERIFY(frame.m_pFavoritesBar->isVisible());
    }

    void noticesCopyTheirFlagBack_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("close");
        // Three notice kinds, times two box states, times two ways of closing, give twelve rows.
        for (int which : {57909, 57162, 2014}) {
            for (bool check : {false, true}) {
                QTest::addRow("%d %s OK", which, check ? "checked" : "cleared") << which << check << int(Close::Ok);
                QTest::addRow("%d %s Escape", which, check ? "checked" : "cleared")
                    << which << check << int(Close::Escape);
            }
        }
    }

    void noticesCopyTheirFlagBack()
    {
        QFETCH(int, which);
        QFETCH(bool, check);
        QFETCH(int, close);
        std::unique_ptr<CDialog> dialog;
        BOOL* flag = nullptr;
        if (which == 57909) {
            auto* made = new CStartupDlgRemoveNoisePromptDlg;
            flag = &made->m_bAlwaysShow;
            dialog.reset(made);
        } else if (which == 57162) {
            auto* made = new CStartupVideoPromptDlg;
            flag = &made->m_bAlwaysShow;
            dialog.reset(made);
        } else {
            auto* made = new CStartupVideoDlg;
            flag = &made->m_bAlwaysShow;
            dialog.reset(made);
        }
        // Each notice is constructed with its flag FALSE.
        QCOMPARE(*flag, FALSE);
        *flag = check ? FALSE : TRUE;

        // Set inside the responder when the box opened in the state the flag was given before the
        // run.
        bool shownAsSet = false;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& running) {
            // The flag was set to the opposite of check, so the box must open showing that
            // opposite: check true expects unchecked.
            shownAsSet = running.IsDlgButtonChecked(41029) == (check ? BST_UNCHECKED : BST_CHECKED);
            checkBox(running, 41029)->setChecked(check);
            if (Close(close) == Close::Escape)
                QTest::keyClick(&running, Qt::Key_Escape);
            else
                qobject_cast<QPushButton*>(running.GetDlgItem(IDOK))->click();
            // Both branches have already ended the dialog, so this value is not used as the
            // result.
            return -1;
        });
        const INT_PTR result = dialog->DoModal();
        QVERIFY(shownAsSet);
        QCOMPARE(result, INT_PTR(Close(close) == Close::Escape ? IDCANCEL : IDOK));
        // The flag ends equal to the box even after Escape, so the copy-back does not depend on
        // pressing OK.
        QCOMPARE(*flag, check ? TRUE : FALSE);
    }

    void noticeWithoutCheckBoxKeepsItsFlag()
    {
        CStartupDlgRemoveNoiseForbiddenDlg dialog;
        // This notice has no item 41029, so runNotice only presses Escape.
        QVERIFY(!dialog.GetDlgItem(41029));
        dialog.m_bAlwaysShow = TRUE;
        runNotice(dialog, false, Close::Escape);
        // With no box to read, the flag stays TRUE even though false was requested.
        QCOMPARE(dialog.m_bAlwaysShow, TRUE);
    }

    void noticeTemplates_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("quotedNoise");
        // The two Remove Noise notices quote the word differently: straight quotes in 57909 and
        // curly quotes in 57910.
        QTest::newRow("57909") << 57909 << QStringLiteral("Remove Noise")
                               << QStringLiteral("The Remove Noise feature is enabled for this web page.")
                               << QStringLiteral("\"noise\"");
        QTest::newRow("57910") << 57910 << QStringLiteral("Remove Noise")
                               << QStringLiteral("The Remove Noise feature supports YouTube videos.")
                               << QStringLiteral("\u201cnoise\u201d");
        // An empty quotedNoise skips the quotation check for this notice.
        QTest::newRow("57162") << 57162 << QStringLiteral("Orvella")
                               << QStringLiteral("Orvella has started in Video View mode.") << QString();
    }

    void noticeTemplates()
    {
        QFETCH(int, which);
        QFETCH(QString, caption);
        QFETCH(QString, heading);
        QFETCH(QString, quotedNoise);
        std::unique_ptr<CDialog> dialog;
        if (which == 57909)
            dialog = std::make_unique<CStartupDlgRemoveNoisePromptDlg>();
        else if (which == 57910)
            dialog = std::make_unique<CStartupDlgRemoveNoiseForbiddenDlg>();
        else
            dialog = std::make_unique<CStartupVideoPromptDlg>();
        QVERIFY(dialog->Create());
        QCOMPARE(dialog->GetWindowText(), caption);
        QCOMPARE(dialog->GetDlgItemText(56027), heading);
        QVERIFY(dialog->GetDlgItem(56027)->font().bold());
        // Heading item 56027 is bold at 12 pixels in all three notices.
        QCOMPARE(dialog->GetDlgItem(56027)->font().pixelSize(), 12);
        if (!quotedNoise.isEmpty()) {
            bool found = false;
            // The quoted word may sit in any label, so every child label is searched.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                found = found || label->text().contains(quotedNoise);
            QVERIFY(found);
        }
    }

    void everyTemplateIconIsDrawn_data()
    {
        QTest::addColumn<int>("which");
        // 50004 only tags the start-up dialog row; the switch below maps each number to a class,
        // and 2014 falls to the default.
        for (int which : {50004, 57909, 57910, 57162, 2014})
            QTest::addRow("%d", which) << which;
    }

    void everyTemplateIconIsDrawn()
    {
        QFETCH(int, which);
        // Called before the dialog is built, so its icon labels load from the installed theme.
        UseInstalledIconTheme();
        std::unique_ptr<CDialog> dialog;
        switch (which) {
        case 50004: dialog = std::make_unique<CStartupDlg>(); break;
        case 57909: dialog = std::make_unique<CStartupDlgRemoveNoisePromptDlg>(); break;
        case 57910: dialog = std::make_unique<CStartupDlgRemoveNoiseForbiddenDlg>(); break;
        case 57162: dialog = std::make_unique<CStartupVideoPromptDlg>(); break;
        default: dialog = std::make_unique<CStartupVideoDlg>(); break;
        }
        QVERIFY(dialog->Create());
        int icons = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Only labels carrying an iconId property count as icons; the rest hold text.
            if (!label->property("iconId").isValid())
                continue;
            ++icons;
            // On failure the message names the icon id that drew nothing.
            QVERIFY2(!label->pixmap().isNull(), qPrintable(label->property("iconId").toString()));
        }
        // Prevents a pass on a dialog that has no icon labels at all.
        QVERIFY(icons > 0);
    }

    void videoHelpLink()
    {
        // The path must be known and absent at first, so the first dialog finds no help page.
        const QString page = CStartupVideoDlg::HelpPagePath();
        QVERIFY(!page.isEmpty());
        QVERIFY(!QFile::exists(page));
        {
            CStartupVideoDlg dialog;
            QVERIFY(dialog.Create());
            // Item 1070 is disabled while the file is missing; its state is set at Create, so a
            // second dialog is built after the file is written.
            QVERIFY(!dialog.GetDlgItem(1070)->isEnabled());
        }

        QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Video View</body></html>");
        file.close();
        // The recorder captures launch requests instead of carrying them out.
        orv::os::LaunchRecorder recorder;
        CStartupVideoDlg dialog;
        QVERIFY(dialog.Create());
        auto* link = qobject_cast<QLabel*>(dialog.GetDlgItem(1070));
        QVERIFY(link->isEnabled());
        // The link text is ignored; the dialog opens its help page path whatever string is passed.
        emit link->linkActivated(QStringLiteral("ignored"));
        // The file and folder are removed before the comparisons, since a failing QCOMPARE returns
        // at once and would leave them behind.
        QFile::remove(page);
        QDir().rmdir(QFileInfo(page).absolutePath());
        QCOMPARE(recorder.requests().size(), 1);
        // Exactly one request, for the page as a local file URL.
        QCOMPARE(recorder.requests().first().url, QUrl::fromLocalFile(page));
    }

    void frameShowsTheStartupDialog_data()
    {
        QTest::addColumn<bool>("showStartup");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<bool>("addonsEnabled");
        QTest::addColumn<bool>("shown");
        // The dialog appears only with the switch on, no restart and add-ons disabled; any one of
        // the three suppresses it.
        QTest::newRow("switch on") << true << false << false << true;
        QTest::newRow("switch off") << false << false << false << false;
        QTest::newRow("restarted") << true << true << false << false;
        QTest::newRow("add-ons enabled") << true << false << true << false;
    }

    void frameShowsTheStartupDialog()
    {
        QFETCH(bool, showStartup);
        QFETCH(bool, restarted);
        QFETCH(bool, addonsEnabled);
        QFETCH(bool, shown);
        bShowStartup = showStartup;
        g_bRestarted = restarted ? TRUE : FALSE;
        bAddonsEnabled = addonsEnabled;
        // The current first-run version is stored, so no first-run page is involved.
        g_Settings.bFirstRun = GetFirstRunVersion();

        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        frame.ShowStartupDialog();
        const QList<CStartupDlg*> open = openStartupDialogs(frame);
        QCOMPARE(open.size(), shown ? 1 : 0);
        if (shown) {
            CStartupDlg* dialog = open.first();
            // The frame shows the dialog modeless, so the test can reach into it directly.
            QVERIFY(!dialog->IsRunningModal());
            QCOMPARE(dialog->IsDlgButtonChecked(41029), BST_CHECKED);
            // Continue ends it and stores the cleared switch.
            checkBox(*dialog, 41029)->setChecked(false);
            // Continue ends the dialog and stores the cleared switch, so bShowStartup is false and
            // no start-up dialog stays open.
            qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
            QVERIFY(!bShowStartup);
            QVERIFY(openStartupDialogs(frame).isEmpty());
        }
    }

    void firstRunVersionIsStoredOnlyWithTheDialog()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.bFirstRun = QStringLiteral("3.1");
        // With add-ons enabled the dialog is not shown, and the stored version stays "3.1".
        bAddonsEnabled = true;
        frame.ShowStartupDialog();
        QCOMPARE(g_Settings.bFirstRun, QStringLiteral("3.1"));

        bAddonsEnabled = false;
        // The same call with add-ons disabled shows the dialog and replaces the version, so the
        // version changes only on the dialog path.
        frame.ShowStartupDialog();
        QCOMPARE(g_Settings.bFirstRun, QStringLiteral("3.2"));
    }

    // A close that arrives while the start-up prompts pump (a logout during a first start)
    // waits until they are done instead of ending the frame under them; then the frame closes.
    void closeDuringThePromptsWaitsForThem()
    {
        g_Settings.bFirstRun = QStringLiteral("3.1");
        // Heap-allocated and never deleted here: closing the frame destroys it, and the QPointer
        // below turns null when that happens.
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        app().m_pMainWnd = frame;
        const QPointer<CMainFrame> alive(frame);
        // The close is only queued; the prompts message is then handled synchronously while the
        // close waits in the queue.
        frame->PostMessage(WM_CLOSE, 0, 0);
        frame->SendMessage(UM_STARTUP_PROMPTS, 0, 0);
        // When the prompts return, the frame still exists, the start-up dialog is open and the
        // first-run version is stored.
        QVERIFY(alive && !alive->IsDestroyed());
        QCOMPARE(openStartupDialogs(*frame).size(), 1);
        QCOMPARE(g_Settings.bFirstRun, GetFirstRunVersion());
        // QTRY_VERIFY spins the event loop, which lets the waiting close run until the frame is
        // gone.
        QTRY_VERIFY(!alive);
        // The close also leaves the application's main window pointer null.
        QVERIFY(!app().m_pMainWnd);
    }
};

ORV_TEST_MAIN(TestStartupDialogs)
#include "tst_startupdlgs.moc"
