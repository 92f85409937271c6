// The frame's add-on commands on a real frame: Manage Add-ons with add-ons on and off, and
// Remove All Add-ons.

#include "MainFrameFixture.h"
#include "DrawnImages.h"
#include "TestEnvironment.h"

#include "frame/CommandIcons.h"
#include "frame/MainFrame.h"
#include "addons/Addons.h"
#include "addons/NewAddons.h"
#include "addons/AddonConfig.h"
#include "system/PreferencesPaths.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Launcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

using namespace mainframe_test;

// Each private slot is a Qt Test function, and init runs before every function and every data row,
// so each case starts from an empty add-on list and no saved user config file.
class TestMainFrameAddons : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Clearing the global list and deleting the config file keeps one row's add-ons and saved
        // state from reaching the next row, and lets the saved checks see only what the command
        // under test wrote.
        g_AddonItems.clear();
        QFile::remove(GetUserConfigPath());
    }

    // A row gives the starting on/off state, the answers queued for the dialogs in order, the
    // template ids expected in that order, the on/off state afterwards and whether the user config
    // file should exist. Example: the third row starts off, answers IDOK to 50011 and IDOK to
    // 50003, and ends with add-ons on and the file saved.
    void manageAddons_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<UINT>>("dialogs");
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<bool>("saved");
        QTest::newRow("on: the manager, then a save") << true << QList<int>{IDCANCEL} << QList<UINT>{50003} << true << true;
        QTest::newRow("off, not initialised") << false << QList<int>{IDCANCEL} << QList<UINT>{50011} << false << false;
        QTest::newRow("off, initialised: no helper, the manager")
            << false << QList<int>{IDOK, IDOK} << QList<UINT>{50011, 50003} << true << true;
    }

    void manageAddons()
    {
        QFETCH(bool, enabledBefore);
        QFETCH(QList<int>, answers);
        QFETCH(QList<UINT>, dialogs);
        QFETCH(bool, enabledAfter);
        QFETCH(bool, saved);
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // The state is set and the config file deleted after LoadFrame, so the row's starting
        // state holds whatever loading the frame did.
        bAddonsEnabled = enabledBefore;
        QFile::remove(GetUserConfigPath());

        // The responder gives the queued answers to the dialogs in the order they open, and
        // templates() is compared as a whole ordered list, so an extra, missing or reordered
        // dialog fails the row.
        CDialogResponder responder;
        for (int answer : answers)
            responder.queueAnswer(answer);
        frame->SendMessage(WM_COMMAND, 42826);
        // These checks rely on the command having opened and closed its dialogs by the time
        // SendMessage returns.
        QCOMPARE(responder.templates(), dialogs);
        QCOMPARE(bAddonsEnabled, enabledAfter);
        QCOMPARE(QFile::exists(GetUserConfigPath()), saved);

        // The status bar's add-ons pane runs the same command.
        CDialogResponder again;
        // Only the count is checked, since which single dialog opens here depends on whether the
        // row left add-ons on.
        again.queueAnswer(IDCANCEL);
        frame->SendMessage(WM_COMMAND, 54112);
        QCOMPARE(again.templates().size(), 1);

        frame->DestroyWindow();
        delete frame;
    }

    // Enter in Manage Add-ons presses its default button, OK: as it opens, and with the keyboard
    // in the list after a click there.
    void manageAddonsEnterCloses_data()
    {
        QTest::addColumn<bool>("clickList");
        QTest::newRow("as it opens") << false;
        QTest::newRow("the list clicked") << true;
    }
    void manageAddonsEnterCloses()
    {
        QFETCH(bool, clickList);
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // The frame is shown here, unlike in manageAddons, because this test sends real mouse and
        // key events to the dialog's widgets.
        frame->show();
        bAddonsEnabled = true;
        CDialogResponder responder;
        bool endedByEnter = false;
        responder.setAnswerFunction([&](CDialog& running) {
            if (clickList) {
                auto* list = qobject_cast<QAbstractItemView*>(running.GetDlgItem(50081));
                // If the item is not an item view, Enter is never pressed, so endedByEnter stays
                // false and the test fails with its message.
                if (!list)
                    return int(IDCANCEL);
                // The click lands at (20, 20) in viewport coordinates, inside the list, which puts
                // keyboard focus in it before Enter.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            }
            // The key goes where the keyboard is.
            QWidget* focus = running.focusWidget();
            QTest::keyClick(focus ? focus : &running, Qt::Key_Return);
            // Read straight after the key click: if Enter pressed OK, the dialog has stopped
            // running modally. Returning IDCANCEL afterwards still closes a dialog that Enter left
            // open.
            endedByEnter = !running.IsRunningModal();
            return int(IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, 42826);
        QCOMPARE(responder.templates(), QList<UINT>{50003});
        QVERIFY2(endedByEnter, "Enter left Manage Add-ons open");
        frame->DestroyWindow();
        delete frame;
    }

    // As drawn on the screen: each add-on's row shows the add-on icon in its first cell, and each
    // group its heading.
    void manageAddonsRowsShowTheirIcon()
    {
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        bAddonsEnabled = true;
        int n = 0;
        for (const auto& [name, disabled] : {std::pair{"Row toolbar", FALSE}, std::pair{"Off toolbar", TRUE},
                                             std::pair{"Another toolbar", FALSE}}) {
            auto addon = std::make_unique<CAddonItem>();
            // The class ids differ only in their last digit, taken from n: the three add-ons get
            // C0, C1 and C2.
            addon->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-0000000000C%1}").arg(n++);
            addon->m_strName = QString::fromLatin1(name);
            addon->m_nType = ADDON_TOOLBAR;
            addon->m_bPreApproved = FALSE;
            addon->m_bNew = FALSE;
            addon->m_bDisabled = disabled;
            g_AddonItems.push_back(std::move(addon));
        }
        const QIcon addonIcon = ResourceIcon(50005); // the add-on rows' icon
        // A missing resource fails here, rather than showing up later as every row lacking its
        // icon.
        QVERIFY(!addonIcon.pixmap(16, 16).isNull());
        QStringList rowsWithIcon;
        QStringList rowsWithoutIcon;
        QStringList headings;
        QStringList headingsNotDrawn;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* report = qobject_cast<QTreeWidget*>(running.GetDlgItem(50081));
            // Without a tree widget or an exposed window nothing is collected; headings then stays
            // empty and the comparison below fails.
            if (!report || !QTest::qWaitForWindowExposed(report))
                return int(IDCANCEL);
            // No row is highlighted in the grab, so selection colour can't change how the icon
            // looks in the shot.
            report->clearSelection();
            const QImage shot = report->viewport()->grab().toImage();
            QHeaderView* header = report->header();
            // Builds the rectangle of column 0 within a row, in viewport coordinates: x and width
            // come from header section 0, y and height from the item's rect, so the icon is
            // searched for only in the first cell.
            const auto rowBand = [&](QTreeWidgetItem* item) {
                const QRect row = report->visualItemRect(item);
                return QRect(header->sectionViewportPosition(0), row.top(), header->sectionSize(0), row.height());
            };
            for (int g = 0; g < report->topLevelItemCount(); ++g) {
                QTreeWidgetItem* group = report->topLevelItem(g);
                // A spanning row shows its first cell across the row; any other row its cells.
                QStringList visible;
                for (int c = 0; c < (group->isFirstColumnSpanned() ? 1 : report->columnCount()); ++c) {
                    if (!group->text(c).isEmpty())
                        visible << group->text(c);
                }
                headings << visible.join(' ');
                // The heading's text is drawn: the row looks different without it.
                const QRect band = report->visualItemRect(group);
                // The heading band is grabbed twice, once as shown and once with every column's
                // text blanked, and the texts are then put back; equal images mean the heading
                // text was never painted.
                const QImage withText = report->viewport()->grab(band).toImage();
                QStringList texts;
                for (int c = 0; c < report->columnCount(); ++c) {
                    texts << group->text(c);
                    group->setText(c, QString());
                }
                const QImage withoutText = report->viewport()->grab(band).toImage();
                for (int c = 0; c < report->columnCount(); ++c)
                    group->setText(c, texts.at(c));
                if (withText == withoutText)
                    headingsNotDrawn << visible.join(' ');

                for (int r = 0; r < group->childCount(); ++r) {
                    QTreeWidgetItem* row = group->child(r);
                    // Rows are checked against the shot taken before any heading text was blanked,
                    // and are named by their column 1 text, which the final comparison expects to
                    // be the add-on names.
                    if (orvtest::showsIcon(shot, rowBand(row), addonIcon, QSize(16, 16)))
                        rowsWithIcon << row->text(1);
                    else
                        rowsWithoutIcon << row->text(1);
                }
            }
            return int(IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, 42826);
        QCOMPARE(headings, QStringList({"Disabled", "Enabled"}));
        QVERIFY2(headingsNotDrawn.isEmpty(), qPrintable("headings not drawn: " + headingsNotDrawn.join(", ")));
        QVERIFY2(rowsWithoutIcon.isEmpty(), qPrintable("rows without their icon: " + rowsWithoutIcon.join(", ")));
        // The disabled group comes first, and within the enabled group "Another toolbar" comes
        // before "Row toolbar", unlike the order the add-ons were pushed.
        QCOMPARE(rowsWithIcon, QStringList({"Off toolbar", "Another toolbar", "Row toolbar"}));
        frame->DestroyWindow();
        delete frame;
    }

    void initialiseWithHelper_data()
    {
        // Every marker below starts with this class id, which is 38 characters long.
        const QByteArray clsid = "{00000000-0000-0000-0000-0000000000B1}";
        QTest::addColumn<bool>("markerLeft");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<UINT>>("dialogs");
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<bool>("addonDisabled");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("saved");
        // helperMode holds the permission bits given to the helper script; each row uses 0755.
        QTest::addColumn<int>("helperMode");
        QTest::newRow("no marker: the manager")
            << false << QByteArray() << QList<int>{IDOK, IDOK, IDCANCEL} << QList<UINT>{50011, 50009, 50003} << true
            << false << QString() << true << 0755;
        QTest::newRow("progress cancelled: add-ons off again")
            << true << clsid + " Bad Bar" << QList<int>{IDOK, IDCANCEL} << QList<UINT>{50011, 50009} << false << false
            << QString() << false << 0755;
        QTest::newRow("marker names an add-on")
            << true << clsid + " Bad Bar\r\nsecond line" << QList<int>{IDOK, IDOK, IDOK}
            << QList<UINT>{50011, 50009, 50012} << false << true << QStringLiteral(" Bad Bar") << true << 0755;
        QTest::newRow("title past 100 characters")
            << true << clsid + " " + QByteArray(300, 'T') << QList<int>{IDOK, IDOK, IDOK}
            << QList<UINT>{50011, 50009, 50012} << false << true << QStringLiteral(" ") + QString(255 - 39, u'T')
            << true << 0755;
        QTest::newRow("line shorter than a class id")
            << true << clsid.left(20) << QList<int>{IDOK, IDOK, IDOK} << QList<UINT>{50011, 50009, 50012} << false
            << false << QString() << true << 0755;
        // An empty marker file still opens 50012, but it names no add-on and disables none.
        QTest::newRow("empty marker") << true << QByteArray() << QList<int>{IDOK, IDOK, IDOK}
                                      << QList<UINT>{50011, 50009, 50012} << false << false << QString() << true << 0755;
    }

    void initialiseWithHelper()
    {
        QFETCH(bool, markerLeft);
        QFETCH(QByteArray, marker);
        QFETCH(QList<int>, answers);
        QFETCH(QList<UINT>, dialogs);
        QFETCH(bool, enabledAfter);
        QFETCH(bool, addonDisabled);
        QFETCH(QString, shownName);
        QFETCH(bool, saved);
        QFETCH(int, helperMode);
        const QString helper = orv::os::programFolder() + QStringLiteral("Orvaddons");
        QFile::remove(helper);
        if (helperMode >= 0) {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
            file.close();
            // chmod sets the row's exact bits, whatever the process umask took off the permissions
            // the file was created with.
            QVERIFY(::chmod(QFile::encodeName(helper).constData(), mode_t(helperMode)) == 0);
        }
        // The guard deletes the helper even when a failing QVERIFY returns from the function
        // early.
        const auto removeHelper = qScopeGuard([&helper] { QFile::remove(helper); });
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        bAddonsEnabled = false;
        g_AddonConfigs.clear();
        auto item = std::make_unique<CAddonItem>();
        item->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-0000000000B1}");
        item->m_strName = QStringLiteral("Bad Bar");
        item->m_nType = ADDON_TOOLBAR;
        // RecordConfig creates the config entry that FindAddonConfig is checked against below.
        item->RecordConfig();
        // The raw pointer stays valid after the move because the global list owns the item until
        // it is cleared at the end.
        CAddonItem* addon = item.get();
        g_AddonItems.push_back(std::move(item));
        QFile::remove(GetUserConfigPath());
        if (markerLeft) {
            // The marker's folder is created first, since it need not exist in a fresh
            // environment.
            QVERIFY(QDir().mkpath(QFileInfo(AddonLoadMarkerPath()).absolutePath()));
            QFile file(AddonLoadMarkerPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(marker);
        }

        orv::os::LaunchRecorder launches;
        CDialogResponder responder;
        QString name;
        responder.setAnswerFunction([&](CDialog& dialog) {
            if (dialog.GetTemplateId() == 50012)
                name = dialog.GetDlgItemText(50075);
            // Answers are used front first; once the row's list runs out, any further dialog gets
            // IDCANCEL.
            return answers.isEmpty() ? IDCANCEL : answers.takeFirst();
        });
        frame->SendMessage(WM_COMMAND, 42826);
        QCOMPARE(responder.templates(), dialogs);
        // The helper counts as run only if it exists and neither group nor others may write it.
        // For 0755, 0755 & 022 is 0, so exactly one launch with no arguments is expected.
        const bool run = helperMode >= 0 && !(helperMode & 022);
        QCOMPARE(launches.requests().size(), run ? 1 : 0);
        if (run) {
            QCOMPARE(launches.requests().front().program, helper);
            QVERIFY(launches.requests().front().arguments.isEmpty());
        }
        QCOMPARE(bAddonsEnabled, enabledAfter);
        QCOMPARE(addon->m_bDisabled, BOOL(addonDisabled));
        QCOMPARE(FindAddonConfig(addon->m_strClsid, addon->m_nType)->m_bDisabled, BOOL(addonDisabled));
        QCOMPARE(name, shownName);
        QCOMPARE(QFile::exists(GetUserConfigPath()), saved);
        // A marker read after the progress is gone; a cancelled initialisation leaves it.
        const bool problemShown = dialogs.contains(50012);
        QCOMPARE(QFile::exists(AddonLoadMarkerPath()), markerLeft && !problemShown);

        // The marker is deleted by hand so a left-over one can't affect the next row.
        QFile::remove(AddonLoadMarkerPath());
        frame->DestroyWindow();
        delete frame;
        g_AddonItems.clear();
        g_AddonConfigs.clear();
    }

    void removeAllAddons_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("enabledAfter");
        // No answers the only box and keeps add-ons on; Yes leads to a second box, answered by the
        // queued IDOK, and turns them off.
        QTest::newRow("No") << int(IDNO) << 1 << true;
        QTest::newRow("Yes") << int(IDYES) << 2 << false;
    }

    void removeAllAddons()
    {
        QFETCH(int, answer);
        QFETCH(int, boxes);
        QFETCH(bool, enabledAfter);
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        bAddonsEnabled = true;
        CMessageBoxResponder responder;
        responder.queueAnswer(answer);
        responder.queueAnswer(IDOK);
        frame->SendMessage(WM_COMMAND, 42829);
        QCOMPARE(responder.count(), boxes);
        const MessageBoxRequest first = responder.requests().front();
        QCOMPARE(first.text, QStringLiteral("Are you sure you want to remove (un-initialize) all\nadd-ons from Orvella?"));
        // MB_TYPEMASK isolates the button set, and MB_DEFBUTTON2 makes the second button, No, the
        // default.
        QCOMPARE(first.type & MB_TYPEMASK, UINT(MB_YESNO));
        QVERIFY(first.type & MB_DEFBUTTON2);
        if (boxes == 2)
            QVERIFY(responder.last().text.startsWith(QStringLiteral("All add-ons have been disabled.")));
        QCOMPARE(bAddonsEnabled, enabledAfter);
        frame->DestroyWindow();
        delete frame;
    }

    void newAddonsPrompt_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("promptAfter");
        // With add-ons off no dialog opens, so the flag stays set and the add-on keeps m_bNew at
        // 1.
        QTest::newRow("add-ons off: not asked") << false << int(IDOK) << 0 << true;
        QTest::newRow("Continue with the box cleared") << true << int(IDOK) << 1 << false;
        QTest::newRow("Cancel") << true << int(IDCANCEL) << 1 << true;
    }

    void newAddonsPrompt()
    {
        QFETCH(bool, enabled);
        QFETCH(int, answer);
        QFETCH(int, asked);
        QFETCH(bool, promptAfter);
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        g_AddonConfigs.clear();
        auto item = std::make_unique<CAddonItem>();
        item->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        item->m_nType = ADDON_TOOLBAR;
        g_AddonItems.push_back(std::move(item));
        bAddonsEnabled = enabled;
        // The flag starts set in each row, so promptAfter shows whether answering the dialog
        // cleared it.
        bPromptNewAddons = true;

        CDialogResponder responder;
        responder.setAnswerFunction([answer](CDialog& dialog) {
            // Button 41029 is clicked before answering; the "box cleared" row relies on this click
            // to turn the prompt off when the answer is IDOK.
            qobject_cast<QAbstractButton*>(dialog.GetDlgItem(41029))->click();
            return answer;
        });
        frame->PromptNewAddons();
        QCOMPARE(responder.templates().size(), asked);
        if (asked)
            QCOMPARE(responder.templates().front(), UINT(40197));
        QCOMPARE(bPromptNewAddons, promptAfter);
        // m_bNew is expected to be 0 only when the dialog was asked and answered IDOK; Cancel or
        // not being asked leaves 1.
        QCOMPARE(g_AddonItems.front()->m_bNew, BOOL(answer == IDOK && asked ? 0 : 1));

        frame->DestroyWindow();
        delete frame;
        g_AddonItems.clear();
        g_AddonConfigs.clear();
    }

    void addonCommand_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<UINT>("command");
        QTest::addColumn<int>("boxes");
        // 43826 runs the only add-on; /bin/true exists, so no message box is expected.
        QTest::newRow("runs") << QStringLiteral("/bin/true") << UINT(43826) << 0;
        // A program that doesn't exist produces one box whose text ends with the add-on's name.
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/orvella-tool") << UINT(43826) << 1;
        // 43827 is one above 43826, and with a single add-on no box is shown even though the
        // program is missing.
        QTest::newRow("index past the list") << QStringLiteral("/nonexistent/orvella-tool") << UINT(43827) << 0;
    }

    void addonCommand()
    {
        QFETCH(QString, exec);
        QFETCH(UINT, command);
        QFETCH(int, boxes);
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        auto item = std::make_unique<CAddonItem>();
        item->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        item->m_strName = QStringLiteral("Tool button");
        item->m_nType = ADDON_EXTENSION;
        item->m_strExec = exec;
        g_AddonItems.push_back(std::move(item));
        CMessageBoxResponder responder;
        frame->SendMessage(WM_COMMAND, command);
        QCOMPARE(responder.count(), boxes);
        if (boxes)
            QCOMPARE(responder.last().text,
                     QStringLiteral("Requested add-on not found, corrupted or isn't standard add-on - Tool button"));
        frame->DestroyWindow();
        delete frame;
        g_AddonItems.clear();
    }
};

ORV_TEST_MAIN(TestMainFrameAddons)
#include "tst_mainframe_addons.moc"
