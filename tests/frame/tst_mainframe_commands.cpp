// The frame's own commands on a real frame: the encoding menu from Encoding.ini, the automatic
// encoding detection, Close All, the Options dialog's copy-back, the progress pane, themes,
// colour styles, skins, transparency and full screen.

#include "MainFrameFixture.h"
#include "PicturesFolder.h"

#include "TestEnvironment.h"

#include "frame/DownloadPrompt.h"
#include "frame/OptionsCopy.h"
#include "frame/OptionsDialogRun.h"
#include "frame/PT_StatusBar.h"
#include "frame/Themes.h"
#include "frame/Transparency.h"
#include "tabs/Tabs.h"
#include "view/OrvView.h"
#include "addons/NewAddons.h"
#include "options/MouseClicks.h"
#include "options/MouseGesture.h"
#include "options/OptionsDialog.h"
#include "options/PageCloaking.h"
#include "options/PageKeyboard.h"
#include "options/PageMouse.h"
#include "options/PageTheme.h"
#include "downloads/DlgDM.h"
#include "widgets/XListCtrl.h"
#include "platform/framework/Dialog.h"
#include "downloads/DownloadManager.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/KeyCaptureEdit.h"
#include "platform/toolkit/ShortcutManager.h"
#include "platform/toolkit/TabWorkspace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace mainframe_test;

namespace {

// Titles in the order the Options dialog lists its pages; an index here is the start page handed
// to ShowOptionsDialog, so optionsEveryPageOpens compares the selected page's title with
// kOptionsTitles[page], and realOptionsDialog compares the whole list.
const QStringList kOptionsTitles{"General", "Tabs", "Keyboard", "Mouse", "Search Engines", "Video Sites",
                                 "Themes and Skins", "Cloaking Device", "Download Manager", "Safety Filter",
                                 "Updates"};

// Doc, View and Child are empty subclasses used only as the three types of the document template
// in closeAll, so each OpenDocumentFile there adds a tab with no content of its own.
class Doc : public CDocument
{
};
class View : public CView
{
};
class Child : public CMDIChildWnd
{
};

// Key under HKEY_CURRENT_USER that holds the AutoDetect value read by the frame at creation and
// written by the auto-select command; the helpers below create, read and delete it.
const QString kInternational = QStringLiteral("Software\\Microsoft\\Internet Explorer\\International");

// Runs the frame's update handler for the command on a fresh CCmdUI and returns the check state it
// set: 1 or 0, or -1 when no handler set a check, since m_check stays empty.
int checkOf(CMainFrame& frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(&frame, FALSE);
    return ui.m_check.value_or(-1);
}

// Same route as checkOf, but for the enabled state; a command whose handler never touches
// m_enabled counts as enabled.
bool enabledOf(CMainFrame& frame, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(&frame, FALSE);
    return ui.m_enabled.value_or(true);
}

// Removes the key with all its values, so storedAutoDetect then reports -2 and each autoDetect row
// starts from nothing.
void deleteInternationalKey()
{
    RegDeleteTree(HKEY_CURRENT_USER, kInternational);
}

// Writes AutoDetect, or only the key when value is negative.
void setAutoDetect(int value)
{
    HKEY key = nullptr;
    // A QCOMPARE in a void helper records the failure and returns from the helper only; the
    // calling test goes on but is already marked failed.
    QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, kInternational, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    // A value of 0 or more is written as a DWORD; a negative one deletes AutoDetect and leaves the
    // key empty, which is the "missing value" row (-1).
    if (value >= 0)
        orv::registry::values::writeDword(key, QStringLiteral("AutoDetect"), DWORD(value));
    else
        RegDeleteValue(key, QStringLiteral("AutoDetect"));
    RegCloseKey(key);
}

// Folds the three states into one int: -2 when the key cannot be opened, -1 when the key exists
// but AutoDetect cannot be read, otherwise the stored number, matching the stored and afterStored
// columns of autoDetect_data.
int storedAutoDetect()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kInternational, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -2;
    DWORD value = 0;
    const bool read = orv::registry::values::readDword(key, QStringLiteral("AutoDetect"), &value);
    RegCloseKey(key);
    return read ? int(value) : -1;
}

// A control of the page the keyboard can go to, a list first (where a click puts it), never a
// field that takes Esc as a key to assign.
QWidget* keyboardControlIn(QWidget* page)
{
    // Holds the first button found, as a fallback used only when the page has no item view.
    QWidget* first = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Qt::ClickFocus is a bit also set in StrongFocus and WheelFocus, so the test keeps every
        // widget a mouse click can focus; a KeyCaptureEdit is skipped because it takes Esc as a
        // key, and a widget with a focus proxy because its focus would land elsewhere.
        if (!widget->isVisibleTo(page) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::ClickFocus)
            || qobject_cast<orv::toolkit::KeyCaptureEdit*>(widget) || widget->focusProxy())
            continue;
        // An item view wins even when a button came earlier in findChildren order.
        if (qobject_cast<QAbstractItemView*>(widget))
            return widget;
        if (!first && qobject_cast<QAbstractButton*>(widget))
            first = widget;
    }
    // Null when the page has nothing that qualifies; optionsEscapeFromEveryPage then cancels
    // without pressing Esc, and its ended check fails with the control name empty.
    return first;
}

// Maps an alpha of 0..255 onto window opacity 0..1: 128 gives 0.502 and 192 gives 0.753, which
// transparencyCommands compares with windowOpacity within 0.005.
double opacityOf(int alpha)
{
    return double(alpha) / 255.0;
}

} // namespace

// Each slot builds its own CMainFrame on the stack or heap; the state the slots share is global
// (g_Settings, the options runner, the download queue, the profile), which init and the slots' own
// guards put back.
class TestMainFrameCommands : public QObject
{
    Q_OBJECT

private slots:
    // Calls app() once before any slot, so whatever it sets up is in place before the first frame
    // is created.
    void initTestCase() { app(); }

    void init()
    {
        // A default-constructed FrameSettings wipes anything a previous row changed; an empty
        // runner means ShowOptionsDialog has no dialog to run, which
        // optionsWithoutDialogChangeNothing relies on.
        g_Settings = FrameSettings();
        SetOptionsDialogRunner({});
        // Each frame starts with the tabs at the top: a test that moved them stored the move.
        app().WriteProfileInt(QStringLiteral("TabDocking"), QStringLiteral("Position"), 0);
    }

    // Each row is the text of Encoding.ini; the expected results show the rules: lines are read
    // from line0 upward, each "name,text" is split at its first comma and trimmed ("utf-8 ,
    // Unicode (UTF-8)" gives name "utf-8", text "Unicode (UTF-8)"), and "-" marks a separator
    // before the next item.
    void encodingMenuFromTheList_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("texts");     // item texts, "|" for a separator
        QTest::addColumn<QStringList>("names");
        // The dash adds no separator at the top; the row with an empty text makes none of its
        // own item but, as the separator of the example, keeps the two items apart.
        QTest::newRow("rows of the example")
            << QByteArray("[Encoding]\r\nline0=-\r\nline1=utf-8 , Unicode (UTF-8)\r\nline2=koi8-r,\r\n"
                          "line3=iso-8859-2,Central European\r\n")
            << QStringList{"Unicode (UTF-8)", "|", "Central European"} << QStringList{"utf-8", "iso-8859-2"};
        // The empty line1 ends the reading, so the big5 row after it never reaches the menu.
        QTest::newRow("stops at the first empty line")
            << QByteArray("[Encoding]\r\nline0=utf-8,Unicode\r\nline1=\r\nline2=big5,Chinese\r\n")
            << QStringList{"Unicode"} << QStringList{"utf-8"};
        // With no line0 nothing is read at all, although line1 exists, and BuildEncodingMenu
        // returns FALSE.
        QTest::newRow("counts from zero")
            << QByteArray("[Encoding]\r\nline1=utf-8,Unicode\r\n") << QStringList{} << QStringList{};
        // The two dashes collapse into one separator before B, and the trailing dash with no item
        // after it adds nothing.
        QTest::newRow("two separators make one")
            << QByteArray("[Encoding]\r\nline0=a,A\r\nline1=-\r\nline2=-\r\nline3=b,B\r\nline4=-\r\n")
            << QStringList{"A", "|", "B"} << QStringList{"a", "b"};
        // Only the first comma splits, so the text keeps its own comma: "Mac, Roman".
        QTest::newRow("text after the first comma")
            << QByteArray("[Encoding]\r\nline0=x-mac,Mac, Roman\r\n") << QStringList{"Mac, Roman"} << QStringList{"x-mac"};
        // An empty row makes the test delete Encoding.ini rather than write it.
        QTest::newRow("no list") << QByteArray() << QStringList{} << QStringList{};
    }
    void encodingMenuFromTheList()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        // The file is placed in the Config folder of the test environment's application data,
        // where the frame reads it.
        const QString path = orvtest::TestEnvironment::instance()->appDataFolder() + QStringLiteral("/Config/Encoding.ini");
        if (rows.isEmpty())
            QFile::remove(path);
        else
            QVERIFY(mainframe_test::writeEncodingList(rows));
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::CommandBar popup(orv::toolkit::BarKind::Popup, QString());
        // TRUE only when at least one item was made; every row with expected texts also expects
        // TRUE.
        QCOMPARE(frame.BuildEncodingMenu(&popup), texts.isEmpty() ? FALSE : TRUE);
        QStringList got;
        // Items take consecutive command ids from 8193 and separators take none, so in the example
        // the two items are 8193 and 8194.
        int id = 8193;
        for (const orv::toolkit::Control* item : popup.controls()) {
            // A control that begins a group is drawn after a separator; the test writes that as
            // "|" before the caption, the same form the texts column uses.
            if (item->beginGroup())
                got << QStringLiteral("|");
            got << item->caption();
            QCOMPARE(item->id(), id++);
        }
        QCOMPARE(got, texts);
        // g_Encodings holds the names in the same order as the items, so the item with id 8193 + i
        // goes with g_Encodings[i].
        QCOMPARE(g_Encodings, names);
    }

    // stored is written before the frame exists, frameState is forced onto the frame before the
    // command, and the last two columns are the frame's state and the stored value after it; "any
    // non-zero becomes off" shows that 7 counts as on, and "missing key" shows the command leaves
    // both alone without the key.
    void autoDetect_data()
    {
        QTest::addColumn<int>("stored");      // -2 no key, -1 key without value
        QTest::addColumn<int>("frameState");
        QTest::addColumn<int>("afterState");
        QTest::addColumn<int>("afterStored");
        QTest::newRow("off becomes on") << 0 << 0 << 1 << 1;
        QTest::newRow("on becomes off") << 1 << 1 << 0 << 0;
        QTest::newRow("any non-zero becomes off") << 7 << 7 << 0 << 0;
        QTest::newRow("missing value: the frame's state flips") << -1 << 1 << 0 << 0;
        QTest::newRow("missing key: nothing changes") << -2 << 1 << 1 << -2;
    }
    void autoDetect()
    {
        QFETCH(int, stored);
        QFETCH(int, frameState);
        QFETCH(int, afterState);
        QFETCH(int, afterStored);
        deleteInternationalKey();
        if (stored >= -1)
            setAutoDetect(stored);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Creation read the stored value, 0 without one.
        QCOMPARE(frame.m_nAutoDetect, stored >= 0 ? stored : 0);
        // Overrides what creation read, so the command toggles frameState: in the "missing value"
        // row creation read 0 but the toggle starts from 1 and writes 0.
        frame.m_nAutoDetect = frameState;
        frame.SendMessage(WM_COMMAND, ID_ENCODING_AUTOSELECT);
        QCOMPARE(frame.m_nAutoDetect, afterState);
        QCOMPARE(storedAutoDetect(), afterStored);
        // The menu check follows the frame's state, 1 for any non-zero m_nAutoDetect.
        QCOMPARE(checkOf(frame, ID_ENCODING_AUTOSELECT), afterState ? 1 : 0);
        deleteInternationalKey();
    }

    // confirm goes into g_Settings.ConfirmCloseAll, answer is queued for the question (0 queues
    // none), asked is the number of message boxes expected, and tabsLeft is how many of the three
    // tabs remain.
    void closeAll_data()
    {
        QTest::addColumn<int>("confirm");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("tabsLeft");
        QTest::newRow("no question") << 0 << 0 << 0 << 0;
        QTest::newRow("asked, yes") << 1 << int(IDYES) << 1 << 0;
        QTest::newRow("asked, no") << 1 << int(IDNO) << 1 << 3;
    }
    void closeAll()
    {
        QFETCH(int, confirm);
        QFETCH(int, answer);
        QFETCH(int, asked);
        QFETCH(int, tabsLeft);
        g_Settings.ConfirmCloseAll = confirm;
        auto* frame = new CMainFrame;
        QVERIFY(frame->LoadFrame(IDR_MAINFRAME));
        // The frame is made the application's main window before the documents open; the count of
        // three tabs below shows the template's children land in it.
        app().m_pMainWnd = frame;
        CMultiDocTemplate* docTemplate = CMultiDocTemplate::Make<Doc, Child, View>(IDR_MAINFRAME);
        app().AddDocTemplate(docTemplate);
        for (int i = 0; i < 3; ++i)
            QVERIFY(docTemplate->OpenDocumentFile(QString()));
        QCOMPARE(frame->GetTabCount(), 3);
        QVERIFY(enabledOf(*frame, 150));

        CMessageBoxResponder responder;
        // Rows without a question queue no answer, and the responder's count then stays 0.
        if (answer)
            responder.queueAnswer(answer);
        frame->SendMessage(WM_COMMAND, 150);
        QCOMPARE(responder.count(), asked);
        if (asked) {
            QCOMPARE(responder.last().text, QStringLiteral("Do you really want to close all windows?"));
            // MB_TYPEMASK keeps only the button-set bits, so icon or default-button flags do not
            // affect the Yes/No check.
            QCOMPARE(responder.last().type & MB_TYPEMASK, UINT(MB_YESNO));
        }
        QCOMPARE(frame->GetTabCount(), tabsLeft);
        // Each tab belongs to one document, so the template's document count must fall with the
        // tabs.
        QCOMPARE(int(docTemplate->GetDocuments().size()), tabsLeft);
        if (!tabsLeft)
            QVERIFY(!enabledOf(*frame, 150));

        // Documents still open in the "asked, no" row are closed before the frame goes, and
        // m_pMainWnd is cleared before delete so the application holds no pointer to a deleted
        // frame.
        docTemplate->CloseAllDocuments(FALSE);
        frame->DestroyWindow();
        app().m_pMainWnd = nullptr;
        delete frame;
    }

    void optionsCopyBackOnlyOnOk_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(IDOK);
        QTest::newRow("cancel") << int(IDCANCEL);
    }
    void optionsCopyBackOnlyOnOk()
    {
        QFETCH(int, result);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        QCOMPARE(frame.GetTabPosition(), 0);
        g_Settings.ConfirmExit = 1;
        g_Settings.m_bWarnUser = 0;
        g_Settings.UpdateWhatToDo = 0;
        int shownPage = -1;
        int shownConfirmExit = -1;
        // The runner stands in for the dialog: it receives the values the pages would edit and the
        // start page, and its return value is the dialog's result.
        SetOptionsDialogRunner([&](COptionsValues& values, int startPage) {
            shownPage = startPage;
            shownConfirmExit = values.ConfirmExit;
            // Only the run started on page 4 edits anything; the later run from command 32803
            // cancels and just records its page.
            if (startPage != 4)
                return int(IDCANCEL);
            values.ConfirmExit = 0;
            values.m_bWarnUser = 1;
            values.UpdateWhatToDo = 2;
            values.TabsAtBottom = 1;
            values.ProgramVersion = QStringLiteral("changed");
            return result;
        });
        // Command 32811 opens Options on page 4, Search Engines in kOptionsTitles.
        frame.SendMessage(WM_COMMAND, 32811);
        QCOMPARE(shownPage, 4);
        // The pages start with the settings.
        QCOMPARE(shownConfirmExit, 1);
        const bool ok = result == IDOK;
        // On OK the edited values are copied back into g_Settings; on cancel all three keep their
        // starting values.
        QCOMPARE(g_Settings.ConfirmExit, ok ? 0 : 1);
        QCOMPARE(g_Settings.m_bWarnUser, ok ? 1 : 0);
        QCOMPARE(g_Settings.UpdateWhatToDo, ok ? 2 : 0);
        // The tabs moved to the bottom only on OK.
        QCOMPARE(frame.GetTabPosition(), ok ? 2 : 0);
        // Saved with the frame settings on OK.
        QCOMPARE(int(app().GetProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 7)), ok ? 0 : 7);

        // Command 32803 opens Options on page 0.
        frame.SendMessage(WM_COMMAND, 32803);
        QCOMPARE(shownPage, 0);
        // Puts the sentinel back, so a later cancel row reads 7 even after an OK row saved 0.
        app().WriteProfileInt(QStringLiteral("MainFrame"), QStringLiteral("ConfirmExit"), 7);
    }

    // "Docking at Bottom" holds at the next start: the tab bar is at the bottom edge again.
    void tabsDockedAtBottomStayThere()
    {
        app().WriteProfileInt(QStringLiteral("TabDocking"), QStringLiteral("Position"), 0);
        // Shows the frame at 800 by 600 and lets events run so the layout is done, then takes the
        // first visible tab bar that sits in a toolbar and calls it at the bottom when its top
        // edge is below y = 300; false when no such bar exists.
        const auto tabsAtBottom = [](CMainFrame& frame) {
            frame.resize(800, 600);
            frame.show();
            QCoreApplication::processEvents();
            // The strip of tabs, wherever its bar is docked.
            for (QTabBar* tabs : frame.findChildren<QTabBar*>()) {
                QWidget* bar = tabs->parentWidget();
                // Walks up the parents to the enclosing toolbar; a tab bar outside any toolbar is
                // not the tab strip and is skipped.
                while (bar && !qobject_cast<QToolBar*>(bar))
                    bar = bar->parentWidget();
                if (bar && tabs->isVisible())
                    return tabs->mapTo(&frame, QPoint(0, 0)).y() > frame.height() / 2;
            }
            return false;
        };
        {
            CMainFrame frame;
            QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
            QVERIFY(!tabsAtBottom(frame));
            SetOptionsDialogRunner([](COptionsValues& values, int) {
                values.TabsAtBottom = 1;
                return int(IDOK);
            });
            frame.SendMessage(WM_COMMAND, 32803);
            QCOMPARE(frame.GetTabPosition(), 2);
            QVERIFY(tabsAtBottom(frame));
        }
        QCOMPARE(int(app().GetProfileInt(QStringLiteral("TabDocking"), QStringLiteral("Position"), 0)), 2);
        // A fresh frame with no options run: its bottom position can only come from the stored
        // profile.
        CMainFrame next;
        QVERIFY(next.LoadFrame(IDR_MAINFRAME));
        QCOMPARE(next.GetTabPosition(), 2);
        QVERIFY(tabsAtBottom(next));
        app().WriteProfileInt(QStringLiteral("TabDocking"), QStringLiteral("Position"), 0);
    }

    // init cleared the runner, so the dialog cannot run; the call returns IDCANCEL and the
    // settings compared below stay as they were.
    void optionsWithoutDialogChangeNothing()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        const FrameSettings before = g_Settings;
        QCOMPARE(frame.ShowOptionsDialog(0), int(IDCANCEL));
        QCOMPARE(g_Settings.ConfirmExit, before.ConfirmExit);
        QCOMPARE(g_Settings.Startup, before.Startup);
    }

    void optionsEveryPageOpens_data()
    {
        QTest::addColumn<int>("page");
        // One row per page, named by its title.
        for (int page = 0; page < kOptionsTitles.size(); ++page)
            QTest::newRow(qPrintable(kOptionsTitles[page])) << page;
    }
    void optionsEveryPageOpens()
    {
        QFETCH(int, page);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // RunFrameOptionsDialog runs the real dialog; CDialogResponder answers it through the
        // function below, and CMessageBoxResponder takes any message box a page raises.
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        QString selectedTitle;
        bool onlyItShown = false;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            // Any other dialog that runs is cancelled without being looked at.
            if (!options)
                return int(IDCANCEL);
            COptionsPage* shown = options->Pages().value(options->SelectedPage());
            selectedTitle = shown ? shown->m_strTitle : QString();
            onlyItShown = true;
            // Ends true only when every page is visible exactly when it is the selected one, so
            // two pages shown at once fail.
            for (COptionsPage* other : options->Pages())
                onlyItShown = onlyItShown && other->isVisible() == (other == shown);
            return int(IDCANCEL);
        });
        frame.ShowOptionsDialog(page);
        // Clears the real runner so later tests do not open real dialogs.
        SetOptionsDialogRunner(nullptr);
        QCOMPARE(selectedTitle, kOptionsTitles[page]);
        QVERIFY(onlyItShown);
    }

    // Esc with the keyboard inside any page cancels the whole dialog, also on the pages that are
    // dialogs of their own, and also once a dialog the page opened has closed again.
    void optionsEscapeFromEveryPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("subDialog");
        // Two rows per page: Esc straight in a control, and Esc after a dialog of the page's own
        // has run and closed.
        for (int page = 0; page < kOptionsTitles.size(); ++page) {
            QTest::newRow(qPrintable(kOptionsTitles[page] + QStringLiteral(", a control"))) << page << false;
            QTest::newRow(qPrintable(kOptionsTitles[page] + QStringLiteral(", after a dialog"))) << page << true;
        }
    }
    void optionsEscapeFromEveryPage()
    {
        QFETCH(int, page);
        QFETCH(bool, subDialog);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // ConfirmExit starts at 1; the click on General below would turn it to 0 if the dialog
        // ended with OK, so finding 1 afterwards shows Esc cancelled.
        g_Settings.ConfirmExit = 1;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        bool ended = false;
        QString control;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            COptionsPage* shown = options ? options->Pages().value(options->SelectedPage()) : nullptr;
            if (!shown)
                return int(IDCANCEL);
            // A change on General that OK would keep.
            qobject_cast<QAbstractButton*>(options->Pages().value(0)->GetDlgItem(1002))->click();
            QWidget* inside = keyboardControlIn(shown);
            if (!inside)
                return int(IDCANCEL);
            // The control's class name goes into the failure message at the end.
            control = QString::fromLatin1(inside->metaObject()->className());
            // The keyboard goes into the page as a click does.
            inside->setFocus(Qt::MouseFocusReason);
            // An item view also gets a real click inside its viewport at (5, 5), as a user putting
            // the keyboard there would.
            if (auto* view = qobject_cast<QAbstractItemView*>(inside))
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            if (subDialog) {
                // A dialog of the page's own, closed with Esc: that Esc is the dialog's alone.
                QDialog dialog(inside);
                QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
                dialog.exec();
                // When the inner Esc also ended Options there is nothing left to try; ended stays
                // false and the check after the dialog fails.
                if (!running.IsRunningModal())
                    return int(IDCANCEL);
            }
            QTest::keyClick(inside, Qt::Key_Escape);
            // Read at once after the key: ended is true only when Esc itself ended the modal run.
            ended = !running.IsRunningModal();
            // Still open: OK reads the pages, which the check below sees.
            return int(IDOK);
        });
        frame.ShowOptionsDialog(page);
        QVERIFY2(ended, qPrintable(QStringLiteral("Esc in %1 left Options open").arg(control)));
        // Cancelled: General's change was not taken.
        QCOMPARE(g_Settings.ConfirmExit, 1);

        // Opened again, the page shows its controls.
        bool showsControls = false;
        // The same responder, with a new function for the second run: the page and its keyboard
        // control must be visible again after the earlier Esc.
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            COptionsPage* shown = options ? options->Pages().value(options->SelectedPage()) : nullptr;
            QWidget* inside = shown ? keyboardControlIn(shown) : nullptr;
            showsControls = shown && shown->isVisible() && inside && inside->isVisible();
            return int(IDCANCEL);
        });
        frame.ShowOptionsDialog(page);
        SetOptionsDialogRunner(nullptr);
        QVERIFY(showsControls);
    }

    // Enter in a number box of the Cloaking Device page moves on to the next control: the
    // dialog stays open and nothing typed there is taken as OK.
    void optionsCloakingEnterMovesOn_data()
    {
        QTest::addColumn<int>("box");
        // The two number boxes of the Cloaking Device page, by the ids the page class publishes.
        QTest::newRow("Wait") << CPageCloaking::kWaitEditId;
        QTest::newRow("Transparency") << CPageCloaking::kTransparencyEditId;
    }
    void optionsCloakingEnterMovesOn()
    {
        QFETCH(int, box);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        const FrameSettings before = g_Settings;
        // The scope guards restore g_Settings and clear the runner on every exit, also when a
        // failed QVERIFY returns early.
        const auto restore = qScopeGuard([&] { g_Settings = before; });
        // Known starting values, so the checks at the end can tell whether anything typed was
        // stored.
        g_Settings.CloakingDeviceEnable = 1;
        g_Settings.CloakingWaitValue = 5;
        g_Settings.CloakingTransparencyValue = 10;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        const auto noRunner = qScopeGuard([] { SetOptionsDialogRunner(nullptr); });
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        QString pageTitle;
        bool openAfterEnter = false;
        QWidget* focusAfter = nullptr;
        QWidget* edit = nullptr;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            if (!options)
                return int(IDCANCEL);
            // The user picks the page in the list.
            options->SelectPage(7);
            COptionsPage* page = options->Pages().value(options->SelectedPage());
            pageTitle = page ? page->m_strTitle : QString();
            edit = page ? page->GetDlgItem(box) : nullptr;
            if (!edit)
                return int(IDCANCEL);
            edit->setFocus(Qt::MouseFocusReason);
            // "7" is typed into whatever the box already shows, then Enter is pressed.
            QTest::keyClicks(edit, QStringLiteral("7"));
            QTest::keyClick(edit, Qt::Key_Return);
            // Read before events run: the dialog must still be modal right after Enter.
            openAfterEnter = running.IsRunningModal();
            // The focus moves once the key has been dealt with.
            QCoreApplication::processEvents();
            // After events have run, the dialog's focus must have left the box.
            focusAfter = running.focusWidget();
            return int(IDCANCEL);
        });
        frame.SendMessage(WM_COMMAND, 32803);
        QCOMPARE(pageTitle, QStringLiteral("Cloaking Device"));
        QVERIFY(edit);
        QVERIFY2(openAfterEnter, "Enter closed the Options dialog");
        QVERIFY(focusAfter);
        QVERIFY(focusAfter != edit);
        // Cancelled at the end: the numbers typed before Enter were not stored.
        QCOMPARE(g_Settings.CloakingWaitValue, 5);
        QCOMPARE(g_Settings.CloakingTransparencyValue, 10);
    }

    void optionsMousePageGesture_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(IDOK);
        QTest::newRow("cancel") << int(IDCANCEL);
    }
    void optionsMousePageGesture()
    {
        QFETCH(int, answer);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.MouseGestures = 0;
        // The rows are copied so they can be put back at the end, since Add stores its row at
        // once.
        const QList<MOUSECLICKS> rowsBefore = g_MouseClicks;
        // The pages find the menu through the application's main window.
        app().m_pMainWnd = &frame;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            // Page 3 is Mouse in kOptionsTitles.
            auto* mouse = options ? dynamic_cast<CPageMouse*>(options->Pages().value(3)) : nullptr;
            if (!mouse)
                return int(IDCANCEL);
            // A gesture (up) with Control held, for the Find command, and the switch ticked.
            qobject_cast<QAbstractButton*>(mouse->GetDlgItem(CPageMouse::kGestureRadioId))->click();
            CComboBoxData* gestures = mouse->List(CPageMouse::kGestureListId);
            // The gesture and command lists are chosen by their item data, 524 and 57636, not by
            // position.
            gestures->setCurrentIndex(gestures->findData(524));
            CComboBoxData* commands = mouse->List(CPageMouse::kCommandListId);
            commands->setCurrentIndex(commands->findData(57636));
            // A Control press into the key box records the modifier for the row.
            QTest::keyPress(mouse->KeyEdit(), Qt::Key_Control);
            // Add stores the row right away; the result of the dialog decides only the switch, as
            // the checks below show.
            qobject_cast<QAbstractButton*>(mouse->GetDlgItem(CPageMouse::kAddId))->click();
            qobject_cast<QAbstractButton*>(mouse->GetDlgItem(CPageMouse::kGesturesCheckId))->click();
            return answer;
        });
        frame.ShowOptionsDialog(3);
        SetOptionsDialogRunner(nullptr);
        app().m_pMainWnd = nullptr;
        const bool ok = answer == IDOK;
        // The row stays either way; the switch only on OK, and with it the gesture works at once.
        QCOMPARE(g_MouseClicks.size(), rowsBefore.size() + 1);
        QCOMPARE(g_MouseClicks.last().accel.cmd, WORD(57636));
        QCOMPARE(g_Settings.MouseGestures, ok ? 1 : 0);
        // Looks the gesture up by left button, Control and up; an id is found only when the switch
        // is on, and GestureCommand maps it back to the command chosen.
        const UINT id = frame.m_MouseGesture.FindGestureId({kGestureLeftButton, kGestureControl, kGestureUp});
        QCOMPARE(id != 0, ok);
        if (ok)
            QCOMPARE(GestureCommand(id), 57636);
        // Puts the global rows and switch back for the tests that follow.
        g_MouseClicks = rowsBefore;
        g_Settings.MouseGestures = 0;
    }

    // Themes and Skins > Custom Skins > Add... starts in the user's pictures (home without
    // them), not in the folder the program runs in.
    void customSkinFileStartsInThePictures_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("pictures folder") << true;
        QTest::newRow("home only") << false;
    }
    void customSkinFileStartsInThePictures()
    {
        QFETCH(bool, pictures);
        // Prepares the home and pictures folders for the row and returns the folder the chooser
        // must start in; empty means the preparation failed.
        const QString expected = orvtest::preparePicturesFolder(pictures);
        QVERIFY(!expected.isEmpty());
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        const FrameSettings before = g_Settings;
        const auto restore = qScopeGuard([&] { g_Settings = before; });
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        const auto noRunner = qScopeGuard([] { SetOptionsDialogRunner(nullptr); });
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        QString start;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            if (!options)
                return int(IDCANCEL);
            // Page 6 is Themes and Skins; the skins radio is chosen first, as a user would before
            // Add.
            options->SelectPage(6);
            COptionsPage* page = options->Pages().value(options->SelectedPage());
            auto* skins = page ? qobject_cast<QAbstractButton*>(page->GetDlgItem(CPageTheme::kSkinsRadioId)) : nullptr;
            auto* add = page ? qobject_cast<QAbstractButton*>(page->GetDlgItem(CPageTheme::kAddId)) : nullptr;
            if (!skins || !add)
                return int(IDCANCEL);
            skins->click();
            // add->click() blocks inside the file dialog's own loop, so a timer polling every 20
            // ms, which fires inside that loop, reads the dialog's folder and rejects it.
            QTimer chooser;
            QObject::connect(&chooser, &QTimer::timeout, [&] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                    chooser.stop();
                    start = dialog->directory().absolutePath();
                    dialog->reject();
                }
            });
            chooser.start(20);
            add->click();
            // Cancelled: the chooser was the only thing under test, and the guards put settings
            // and runner back.
            return int(IDCANCEL);
        });
        frame.SendMessage(WM_COMMAND, 32803);
        QCOMPARE(start, expected);
    }

    // Options > Mouse: Add is greyed until what a row needs is chosen (the button and where,
    // or the gesture, and the command), so a click never does nothing without a word.
    void optionsMouseAddOnlyWhenARowCanBeMade_data()
    {
        QTest::addColumn<bool>("gesture");
        QTest::addColumn<int>("event"); // -1: none chosen
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("adds");
        // In button mode a row needs a button, an area and a command; in gesture mode a gesture
        // and a command; each row leaves one of these out, apart from the two full rows.
        QTest::newRow("nothing chosen") << false << -1 << -1 << -1 << false;
        QTest::newRow("button and area") << false << 513 << 2 << -1 << false;
        QTest::newRow("area and command") << false << -1 << 2 << 57636 << false;
        QTest::newRow("button and command") << false << 513 << -1 << 57636 << false;
        QTest::newRow("button, area and command") << false << 513 << 2 << 57636 << true;
        QTest::newRow("gesture alone") << true << 524 << -1 << -1 << false;
        QTest::newRow("command alone, gestures") << true << -1 << -1 << 57636 << false;
        QTest::newRow("gesture and command") << true << 524 << -1 << 57636 << true;
    }
    void optionsMouseAddOnlyWhenARowCanBeMade()
    {
        QFETCH(bool, gesture);
        QFETCH(int, event);
        QFETCH(int, area);
        QFETCH(int, command);
        QFETCH(bool, adds);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        const QList<MOUSECLICKS> rowsBefore = g_MouseClicks;
        const auto restoreRows = qScopeGuard([&] { g_MouseClicks = rowsBefore; });
        app().m_pMainWnd = &frame;
        const auto noMain = qScopeGuard([] { app().m_pMainWnd = nullptr; });
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        const auto noRunner = qScopeGuard([] { SetOptionsDialogRunner(nullptr); });
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        // Starting values that fail the checks at the end if the answer function never runs: Add
        // enabled at first, enabled opposite to adds, and -1 rows.
        bool enabledAtFirst = true;
        bool enabled = !adds;
        int rowsShown = -1;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            if (!options)
                return int(IDCANCEL);
            options->SelectPage(3);
            auto* mouse = dynamic_cast<CPageMouse*>(options->Pages().value(options->SelectedPage()));
            if (!mouse)
                return int(IDCANCEL);
            auto* add = qobject_cast<QAbstractButton*>(mouse->GetDlgItem(CPageMouse::kAddId));
            enabledAtFirst = add->isEnabled();
            if (gesture)
                qobject_cast<QAbstractButton*>(mouse->GetDlgItem(CPageMouse::kGestureRadioId))->click();
            // A negative value leaves the box as it was, which is the "none chosen" case.
            const auto pick = [](QComboBox* box, int data) {
                if (data >= 0)
                    box->setCurrentIndex(box->findData(data));
            };
            // The event goes into the gesture list or the button list by mode; the area list is
            // used only in button mode.
            pick(mouse->List(gesture ? CPageMouse::kGestureListId : CPageMouse::kButtonListId), event);
            if (!gesture)
                pick(mouse->List(CPageMouse::kAreaListId), area);
            pick(mouse->List(CPageMouse::kCommandListId), command);
            enabled = add->isEnabled();
            const int before = mouse->RowList()->topLevelItemCount();
            // A real mouse click: a disabled button ignores it, so no row appears.
            QTest::mouseClick(add, Qt::LeftButton);
            rowsShown = mouse->RowList()->topLevelItemCount() - before;
            return int(IDCANCEL);
        });
        frame.SendMessage(WM_COMMAND, 32803);
        QVERIFY(!enabledAtFirst);
        QCOMPARE(enabled, adds);
        QCOMPARE(rowsShown, adds ? 1 : 0);
        // Stored rows grow only when a row was shown, although the dialog is cancelled.
        QCOMPARE(g_MouseClicks.size(), rowsBefore.size() + (adds ? 1 : 0));
        // No row pops up a message box, whether Add worked or not.
        QCOMPARE(boxes.count(), 0);
    }

    void optionsKeyboardPageOnTheMenu()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::ShortcutManager* shortcuts = frame.GetCommandBars()->shortcuts();
        const QKeySequence ctrlT(QStringLiteral("Ctrl+T"));
        // The command that holds Ctrl+T now; it must be neither 0 (no owner) nor 150, or taking
        // the key over would show nothing.
        const int owner = shortcuts->commandFor(ctrlT);
        QVERIFY(owner != 0 && owner != 150);
        app().m_pMainWnd = &frame;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        QStringList usedBy;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            auto* keyboard = options ? dynamic_cast<CPageKeyboard*>(options->Pages().value(2)) : nullptr;
            if (!keyboard)
                return int(IDCANCEL);
            // "Close All" of the File menu takes Ctrl+T from the command that has it.
            QTest::keyClicks(keyboard->FilterEdit(), QStringLiteral("file.closeall"));
            // The filter text is lower case, while the command is found by its exact name.
            const QList<QListWidgetItem*> found = keyboard->CommandList()->findItems(QStringLiteral("File.CloseAll"), Qt::MatchExactly);
            if (found.isEmpty())
                return int(IDCANCEL);
            found.first()->setSelected(true);
            // The key box then lists the commands already using Ctrl+T in UsedByList, exactly one
            // here.
            QTest::keyClick(keyboard->KeyEdit(), Qt::Key_T, Qt::ControlModifier);
            for (int i = 0; i < keyboard->UsedByList()->count(); ++i)
                usedBy.append(keyboard->UsedByList()->itemText(i));
            // Assign acts on the shortcut manager at once, since the dialog is then cancelled and
            // the key still moves.
            qobject_cast<QAbstractButton*>(keyboard->GetDlgItem(CPageKeyboard::kAssignId))->click();
            return int(IDCANCEL);
        });
        frame.ShowOptionsDialog(2);
        SetOptionsDialogRunner(nullptr);
        app().m_pMainWnd = nullptr;
        QCOMPARE(usedBy.size(), 1);
        QCOMPARE(shortcuts->commandFor(ctrlT), 150);
        QVERIFY(!shortcuts->keysFor(owner).contains(ctrlT));
        QVERIFY(shortcuts->actionFor(150) && shortcuts->actionFor(150)->shortcuts().contains(ctrlT));
        // Puts every default shortcut back, so Ctrl+T returns to its owner for later tests.
        shortcuts->resetAll();
    }

    void realOptionsDialog_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(IDOK);
        QTest::newRow("cancel") << int(IDCANCEL);
    }
    void realOptionsDialog()
    {
        QFETCH(int, answer);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Both start at 1; each changes to 0 only if the dialog ends with OK.
        g_Settings.ConfirmExit = 1;
        g_Settings.OpenLinks = 1;
        SetOptionsDialogRunner(&RunFrameOptionsDialog);
        // Pages may report a file they could not write in this test's empty profile.
        CMessageBoxResponder boxes;
        CDialogResponder responder;
        QString selectedTitle;
        QStringList titles;
        responder.setAnswerFunction([&](CDialog& running) {
            auto* options = dynamic_cast<COptionsDialog*>(&running);
            if (!options)
                return int(IDCANCEL);
            selectedTitle = options->Pages().value(options->SelectedPage())->m_strTitle;
            for (COptionsPage* page : options->Pages())
                titles.append(page->m_strTitle);
            // Untick "Confirmation on Exit" on the General page, choose "A new window" on Tabs.
            for (COptionsPage* page : options->Pages()) {
                // Pages are picked by template id, 2002 for General and 2004 for Tabs, not by
                // their index.
                if (page->GetTemplateId() == 2002)
                    qobject_cast<QAbstractButton*>(page->GetDlgItem(1002))->click();
                if (page->GetTemplateId() == 2004)
                    qobject_cast<QAbstractButton*>(page->GetDlgItem(1043))->click();
            }
            return answer;
        });
        // The Search Engines command opens the dialog on that page.
        frame.SendMessage(WM_COMMAND, 32811);
        SetOptionsDialogRunner(nullptr);
        QCOMPARE(selectedTitle, QStringLiteral("Search Engines"));
        QCOMPARE(titles, kOptionsTitles);
        const bool ok = answer == IDOK;
        QCOMPARE(g_Settings.ConfirmExit, ok ? 0 : 1);
        QCOMPARE(g_Settings.OpenLinks, ok ? 0 : 1);
        // Nothing touched TabsAtBottom, so the tabs stay at the top with either answer.
        QCOMPARE(frame.GetTabPosition(), 0);
        g_Settings.ConfirmExit = 1;
        g_Settings.OpenLinks = 1;
    }

    void progressPane_data()
    {
        // The pane shows only while capturing and only for a percent strictly between 0 and 100:
        // 50 and 99 show, 0 and 100 do not, and nothing shows without capture.
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("capturing");
        QTest::addColumn<bool>("shown");
        QTest::newRow("capture at 50") << 50 << true << true;
        QTest::newRow("capture at 99") << 99 << true << true;
        QTest::newRow("capture at 100") << 100 << true << false;
        QTest::newRow("capture at 0") << 0 << true << false;
        QTest::newRow("no tab, no capture") << 50 << false << false;
    }
    void progressPane()
    {
        QFETCH(int, percent);
        QFETCH(bool, capturing);
        QFETCH(bool, shown);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        CPT_StatusBar* bar = frame.GetStatusBar();
        g_bCapturing = capturing ? TRUE : FALSE;
        bar->SetProgress(percent);
        // The percent is kept even when the pane stays hidden.
        QCOMPARE(bar->GetProgress(), percent);
        QCOMPARE(bar->IsProgressShown(), shown);
        // Pane 1 of the status bar is the progress pane; its position follows the percent while
        // shown.
        auto* progress = dynamic_cast<orv::toolkit::ProgressPane*>(bar->paneAt(1));
        QVERIFY(progress);
        QCOMPARE(progress->isVisible(), shown);
        if (shown)
            QCOMPARE(progress->pos(), percent);
        // g_bCapturing is global, so it is turned off again for the next row.
        g_bCapturing = FALSE;
    }

    void browserVersionFlag_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("flag");
        // Seven and later set the flag, six clears it, and a missing version counts as seven.
        QTest::newRow("nine counts as seven or later") << "9.11.19041.0" << 1;
        QTest::newRow("seven") << "7.0.6000.16386" << 1;
        QTest::newRow("six") << "6.0.2900.2180" << 0;
        QTest::newRow("missing: the web control zooms the page, as seven does") << "" << 1;
    }
    void browserVersionFlag()
    {
        QFETCH(QString, version);
        QFETCH(int, flag);
        const QString path = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");
        HKEY key = nullptr;
        // Writing the machine hive needs rights the run may not have; the test is skipped then.
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, QString(), 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            QSKIP("the machine hive is read-only here");
        if (version.isEmpty())
            RegDeleteValue(key, QStringLiteral("Version"));
        else
            orv::registry::values::writeString(key, QStringLiteral("Version"), version);
        RegCloseKey(key);
        // 5 is neither 0 nor 1, so the check below proves constructing CPT_StatusBar wrote the
        // flag.
        g_bBrowserVersion7 = 5;
        CPT_StatusBar bar;
        QCOMPARE(int(g_bBrowserVersion7), flag);
    }

    void themeCommands_data()
    {
        QTest::addColumn<UINT>("command");
        QTest::addColumn<int>("theme");
        QTest::addColumn<UINT>("checked");
        // Commands 4001 to 4006 pick themes 1 to 6 and check their own entry; 4000 picks theme 6
        // and checks the 4006 entry.
        QTest::newRow("default") << UINT(4000) << 6 << UINT(4006);
        QTest::newRow("office") << UINT(4001) << 1 << UINT(4001);
        QTest::newRow("office 2003") << UINT(4002) << 2 << UINT(4002);
        QTest::newRow("native") << UINT(4003) << 3 << UINT(4003);
        QTest::newRow("whidbey") << UINT(4004) << 4 << UINT(4004);
        QTest::newRow("office 2007") << UINT(4005) << 5 << UINT(4005);
        QTest::newRow("ribbon") << UINT(4006) << 6 << UINT(4006);
    }
    void themeCommands()
    {
        QFETCH(UINT, command);
        QFETCH(int, theme);
        QFETCH(UINT, checked);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.ThemesSkin = 1;
        // Set before the command so the check can see that only 4000 changes the style, to 57509.
        g_Settings.RibbonStyle = 57511;
        frame.SendMessage(WM_COMMAND, command);
        QCOMPARE(g_Settings.Theme, theme);
        QCOMPARE(iTheme, theme);
        // Any theme command turns the skin off.
        QCOMPARE(g_Settings.ThemesSkin, 0);
        QCOMPARE(g_Settings.RibbonStyle, command == 4000 ? 57509 : 57511);
        // The docking panes take the matching theme.
        QCOMPARE(frame.m_nDockingTheme, DockingPaneTheme(theme));
        for (UINT id = 4000; id <= 4006; ++id)
            QCOMPARE(checkOf(frame, id), id == checked ? 1 : 0);
        // The frame draws with the theme's colours.
        QCOMPARE(frame.palette().color(QPalette::Window), LookOfTheme(theme, g_Settings.RibbonStyle).palette.color(QPalette::Window));
        // While a skin is applied no theme entry is checked.
        g_Settings.ThemesSkin = 1;
        for (UINT id = 4000; id <= 4006; ++id)
            QCOMPARE(checkOf(frame, id), 0);
    }

    void themeCycleAndColourStyles()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.Theme = 6;
        // 4010 steps to the next theme and wraps after 6: 6 becomes 0, then 1.
        frame.SendMessage(WM_COMMAND, 4010);
        QCOMPARE(g_Settings.Theme, 0);
        frame.SendMessage(WM_COMMAND, 4010);
        QCOMPARE(g_Settings.Theme, 1);

        frame.SendMessage(WM_COMMAND, 4005);
        // 4005 chooses theme 5, then 57510 changes only its colour style; the theme stays 5.
        frame.SendMessage(WM_COMMAND, 57510);
        QCOMPARE(g_Settings.RibbonStyle, 57510);
        QCOMPARE(g_Settings.Theme, 5);
        QCOMPARE(checkOf(frame, 57510), 1);
        QCOMPARE(checkOf(frame, 57509), 0);
        QCOMPARE(frame.palette().color(QPalette::Window), LookOfTheme(5, 57510).palette.color(QPalette::Window));
    }

    void skinThatCannotLoadKeepsTheNativeXpLook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("recordedName");
        // The extension is matched without regard to case, and the remembered name is the file
        // name without its extension: "Luna Blue.cjstyles" gives "Luna Blue".
        QTest::newRow("extension in capitals") << "/p/Styles/Vista.MSSTYLES" << "Vista";
        QTest::newRow("cjstyles") << "/p/Styles/Luna Blue.cjstyles" << "Luna Blue";
        QTest::newRow("another extension: not remembered") << "/p/Styles/Vista.theme" << "";
    }
    void skinThatCannotLoadKeepsTheNativeXpLook()
    {
        QFETCH(QString, path);
        QFETCH(QString, recordedName);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Known earlier values, so the checks can see whether the skin was remembered or left the
        // old ones in place.
        g_Settings.ThemesSkin = 0;
        g_Settings.ThemesLastSkinName = QStringLiteral("Old");
        g_Settings.ThemesLastSkinPath = QStringLiteral("/p/Old.msstyles");
        g_Settings.Theme = 5;
        // A menu button with command 812 whose parameter is the skin file path; the command reads
        // the path from that button.
        orv::toolkit::Control* skin = frame.m_pMenuBar->addControl(orv::toolkit::ControlType::Button, 812, QStringLiteral("Vista"));
        skin->setParameter(path);
        frame.SendMessage(WM_COMMAND, 812);
        // The skin goes over theme 3, whose look stays when the skin does not load.
        QCOMPARE(g_Settings.Theme, 3);
        QCOMPARE(frame.palette().color(QPalette::Window), LookOfTheme(3, g_Settings.RibbonStyle).palette.color(QPalette::Window));
        // Status pane 0 reports that the skin was not loaded.
        QVERIFY(frame.GetStatusBar()->paneText(0).contains(QStringLiteral("not loaded")));
        const bool remembered = !recordedName.isEmpty();
        QCOMPARE(g_Settings.ThemesSkin, remembered ? 1 : 0);
        QCOMPARE(g_Settings.ThemesLastSkinName, remembered ? recordedName : QStringLiteral("Old"));
        QCOMPARE(g_Settings.ThemesLastSkinPath, remembered ? path : QStringLiteral("/p/Old.msstyles"));
        // A remembered skin leaves no theme checked; otherwise theme 3, entry 4003, is the checked
        // one.
        for (UINT id = 4000; id <= 4006; ++id)
            QCOMPARE(checkOf(frame, id), remembered ? 0 : (id == 4003 ? 1 : 0));
        // A skin id without a button does nothing.
        g_Settings.Theme = 5;
        frame.SendMessage(WM_COMMAND, 813);
        QCOMPARE(g_Settings.Theme, 5);
    }

    void transparencyCommands()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // Shown and exposed, so opacity and the extended style apply to a real window.
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // 706 turns cloaking on at level 50, an opacity of about 128/255.
        frame.SendMessage(WM_COMMAND, 706);
        QCOMPARE(g_Settings.CloakingDeviceEnable, 1);
        QCOMPARE(g_Settings.CloakingTransparencyValue, 50);
        QVERIFY(qAbs(frame.windowOpacity() - opacityOf(128)) < 0.005);
        QVERIFY(frame.GetExStyle() & WS_EX_LAYERED);

        // The toggle returns to opaque and back to the level it keeps.
        frame.SendMessage(WM_COMMAND, 731);
        QCOMPARE(g_Settings.CloakingDeviceEnable, 0);
        QCOMPARE(frame.windowOpacity(), 1.0);
        QCOMPARE(g_Settings.CloakingTransparencyValue, 50);
        frame.SendMessage(WM_SYSCOMMAND, 17);
        QCOMPARE(g_Settings.CloakingDeviceEnable, 1);
        QVERIFY(qAbs(frame.windowOpacity() - opacityOf(128)) < 0.005);

        // 705 changes the opacity to about 192/255.
        frame.SendMessage(WM_COMMAND, 705);
        QVERIFY(qAbs(frame.windowOpacity() - opacityOf(192)) < 0.005);
        // 704 stores level 25, turns cloaking off and makes the window opaque again.
        frame.SendMessage(WM_COMMAND, 704);
        QCOMPARE(g_Settings.CloakingDeviceEnable, 0);
        QCOMPARE(g_Settings.CloakingTransparencyValue, 25);
        QCOMPARE(frame.windowOpacity(), 1.0);
        // The layered style is never taken away again.
        QVERIFY(frame.GetExStyle() & WS_EX_LAYERED);
        // Another system command is not a toggle.
        frame.SendMessage(WM_SYSCOMMAND, 18);
        QCOMPARE(g_Settings.CloakingDeviceEnable, 0);
    }

    void fullScreenRoundTrip_data()
    {
        QTest::addColumn<bool>("statusBarShown");
        QTest::newRow("status bar shown") << true;
        QTest::newRow("status bar hidden before") << false;
    }
    void fullScreenRoundTrip()
    {
        QFETCH(bool, statusBarShown);
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // A known geometry, so the return from full screen can be compared with it.
        frame.setGeometry(40, 50, 900, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The favourites bar is hidden first, so the round trip must also keep a hidden bar
        // hidden.
        frame.m_pFavoritesBar->setVisible(false);
        frame.GetStatusBar()->setVisible(statusBarShown);
        orv::toolkit::CommandBars* bars = frame.GetCommandBars();
        QList<bool> visibleBefore;
        // The visibility of every bar is recorded to compare after leaving full screen.
        for (int i = 0; i < bars->count(); ++i)
            visibleBefore << bars->bar(i)->isVisible();
        const QRect before = frame.geometry();
        const int menuControls = frame.m_pMenuBar->controlCount();

        // Command 145 enters full screen and, sent again, leaves it.
        frame.SendMessage(WM_COMMAND, 145);
        QVERIFY(frame.m_bFullScreen);
        QCOMPARE(checkOf(frame, 145), 1);
        QVERIFY(frame.windowState() & Qt::WindowFullScreen);
        QVERIFY(!frame.GetStatusBar()->isVisible());
        for (int i = 0; i < bars->count(); ++i) {
            orv::toolkit::CommandBar* bar = bars->bar(i);
            // The menu bar, the tab bar and bars of another kind stay; every other toolbar must be
            // hidden.
            if (bar == frame.m_pMenuBar || bar == frame.m_pTabBar || bar->kind() != orv::toolkit::BarKind::ToolBar)
                continue;
            QVERIFY2(!bar->isVisible(), qPrintable(bar->title()));
        }
        // Full screen appends a control with command 145 at the end of the menu bar, removed again
        // on leaving.
        QCOMPARE(frame.m_pMenuBar->controlCount(), menuControls + 1);
        QCOMPARE(frame.m_pMenuBar->controlAt(menuControls)->id(), 145);

        frame.SendMessage(WM_COMMAND, 145);
        QVERIFY(!frame.m_bFullScreen);
        QCOMPARE(checkOf(frame, 145), 0);
        QVERIFY(!(frame.windowState() & Qt::WindowFullScreen));
        QCOMPARE(frame.GetStatusBar()->isVisible(), statusBarShown);
        // Status pane 1 is left empty after the round trip.
        QCOMPARE(frame.GetStatusBar()->paneText(1), QString());
        QCOMPARE(frame.m_pMenuBar->controlCount(), menuControls);
        for (int i = 0; i < bars->count(); ++i)
            QCOMPARE(bars->bar(i)->isVisible(), visibleBefore[i]);
        // The window system restores the geometry later, so QTRY_COMPARE retries until it matches
        // or times out.
        QTRY_COMPARE(frame.geometry(), before);
    }

    void tabPositionSwitch()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        QCOMPARE(frame.GetTabPosition(), 0);
        QToolBar* tabBar = frame.m_pTabBar->toolBar();
        // toolBarBreak true means the tab bar starts a row of its own.
        QVERIFY(frame.toolBarBreak(tabBar));
        // 56814 toggles the tabs between position 0, at the top, and 2, at the bottom.
        frame.SendMessage(WM_COMMAND, 56814);
        QCOMPARE(frame.GetTabPosition(), 2);
        QCOMPARE(frame.toolBarArea(tabBar), Qt::BottomToolBarArea);
        // Wherever it goes the tab bar keeps a row of its own, as every docked bar has.
        QVERIFY(frame.toolBarBreak(tabBar));
        frame.SendMessage(WM_COMMAND, 56814);
        QCOMPARE(frame.GetTabPosition(), 0);
        QCOMPARE(frame.toolBarArea(tabBar), Qt::TopToolBarArea);
        QVERIFY(frame.toolBarBreak(tabBar));
    }

    void queueDownload_data()
    {
        QTest::addColumn<int>("useDM");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("windowShown");
        // useDM decides whether anything is queued; start decides whether the manager's window
        // shows.
        QTest::newRow("queued and shown") << 1 << 1 << 1 << true;
        QTest::newRow("queued silently") << 1 << 0 << 1 << false;
        QTest::newRow("built-in manager off") << 0 << 1 << 0 << false;
    }
    void queueDownload()
    {
        QFETCH(int, useDM);
        QFETCH(int, start);
        QFETCH(int, queued);
        QFETCH(bool, windowShown);
        // A temporary folder with AskForFolder off, so queueing asks for no folder.
        QTemporaryDir folder;
        g_Settings.DownloadsUseDM = useDM;
        g_Settings.DownloadsStart = start;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = folder.path();
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        // The download manager is global; the queue is cleared so counts start from zero, and
        // again at the end.
        theDownloadManager.ClearQueue();
        frame.QueueDownload(QStringLiteral("http://127.0.0.1:1/file.bin"), QStringLiteral("file.bin"));
        QCOMPARE(theDownloadManager.GetCount(), queued);
        QCOMPARE(frame.m_pDlgDM->isVisible(), windowShown);
        // The same item again is refused, and said so; the window shows the queue that has it.
        frame.m_pDlgDM->hide();
        CMessageBoxResponder boxes;
        frame.QueueDownload(QStringLiteral("http://127.0.0.1:1/file.bin"), QStringLiteral("file.bin"));
        QCOMPARE(theDownloadManager.GetCount(), queued);
        QCOMPARE(frame.m_pDlgDM->isVisible(), windowShown);
        // A refusal box comes only when the item was queued the first time; with the manager off
        // nothing is queued and nothing is said.
        QCOMPARE(boxes.count(), queued);
        if (queued)
            QVERIFY2(boxes.last().text.contains(QLatin1String("\"file.bin\" is already")), qPrintable(boxes.last().text));
        // The window's list shows the same number as the queue.
        QCOMPARE(frame.m_pDlgDM->List().GetItemCount(), queued);
        theDownloadManager.ClearQueue();
    }

    void downloadPrompt_data()
    {
        QTest::addColumn<int>("useDM");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("program");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("downloadFirst");
        // Save queues the file; Open runs the File Download dialog first and queues nothing; with
        // the manager off the prompt never runs and the result is FALSE.
        QTest::newRow("manager off asks nothing") << 0 << int(DownloadChoice::Save) << "http://h/a.bin" << false << 0 << 0 << false;
        QTest::newRow("cancel") << 1 << int(DownloadChoice::Cancel) << "http://h/a.bin" << false << 0 << 0 << false;
        QTest::newRow("save queues") << 1 << int(DownloadChoice::Save) << "http://h/a.bin" << false << 1 << 1 << false;
        QTest::newRow("open a program") << 1 << int(DownloadChoice::Open) << "http://h/setup" << true << 1 << 0 << true;
        QTest::newRow("open an archive") << 1 << int(DownloadChoice::Open) << "http://h/a.rar" << false << 1 << 0 << true;
        // Any other file is fetched the same way and opened with the desktop, never in a tab.
        QTest::newRow("open a document") << 1 << int(DownloadChoice::Open) << "http://h/a.pdf" << false << 1 << 0 << true;
    }
    void downloadPrompt()
    {
        QFETCH(int, useDM);
        QFETCH(int, choice);
        QFETCH(QString, url);
        QFETCH(bool, program);
        QFETCH(int, result);
        QFETCH(int, queued);
        QFETCH(bool, downloadFirst);
        QTemporaryDir folder;
        g_Settings.DownloadsUseDM = useDM;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = folder.path();
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        theDownloadManager.ClearQueue();
        int asked = 0;
        // The runner replaces the prompt; the checks sit in an inner lambda because a failing
        // QCOMPARE returns from the enclosing function, and the runner itself must return a
        // DownloadChoice.
        SetDownloadPromptRunner([&](const QString& shownUrl, const QString& name, const QString& size, bool* isProgram) {
            ++asked;
            [&] {
                QCOMPARE(shownUrl, url);
                QCOMPARE(name, QStringLiteral("a.bin"));
                QCOMPARE(size, QStringLiteral("12 KB"));
            }();
            *isProgram = program;
            return DownloadChoice(choice);
        });
        // Open runs the File Download dialog; it is cancelled here.
        CDialogResponder fileDownload;
        // One Cancel is queued for the File Download dialog; rows that never open it leave the
        // answer unused.
        fileDownload.queueAnswer(IDCANCEL);
        QCOMPARE(frame.PromptDownload(url, QStringLiteral("a.bin"), QStringLiteral("12 KB")), BOOL(result));
        // The prompt runs once with the manager on and never with it off.
        QCOMPARE(asked, useDM);
        QCOMPARE(theDownloadManager.GetCount(), queued);
        // templates() lists the dialog templates that ran; 124 is there only in the Open rows.
        QCOMPARE(fileDownload.templates().contains(124u), downloadFirst);
        // No row opens a tab.
        QCOMPARE(frame.GetTabCount(), 0);
        SetDownloadPromptRunner({});
        theDownloadManager.ClearQueue();
    }

    void addonToolbarsHiddenAndRestored()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        orv::toolkit::CommandBars* bars = frame.GetCommandBars();
        // Two bars the frame treats as add-on bars by their ids, and one it does not; the first is
        // visible and the second hidden before the hide.
        orv::toolkit::CommandBar* first = bars->addToolBar(QStringLiteral("Add-on 1"), 43826);
        orv::toolkit::CommandBar* second = bars->addToolBar(QStringLiteral("Add-on 2"), 44825);
        orv::toolkit::CommandBar* other = bars->addToolBar(QStringLiteral("Not an add-on"), 44826);
        first->setVisible(true);
        second->setVisible(false);
        other->setVisible(true);
        // Only the add-on bars are hidden; the third stays visible.
        frame.HideAddonToolbars();
        QVERIFY(!first->isVisible());
        QVERIFY(!second->isVisible());
        QVERIFY(other->isVisible());
        // Each restore returns to the state recorded at the hide, the first visible and the second
        // hidden; the second round shows the record is kept after one restore.
        for (int round = 0; round < 2; ++round) {
            frame.RestoreAddonToolbars();
            QVERIFY(first->isVisible());
            QVERIFY(!second->isVisible());
            first->setVisible(false);
        }
    }

    void newWindowFollowsOneInstance()
    {
        CMainFrame frame;
        QVERIFY(frame.LoadFrame(IDR_MAINFRAME));
        g_Settings.OneInstance = 1;
        // 32848 is disabled while OneInstance is on and enabled when it is off.
        QVERIFY(!enabledOf(frame, 32848));
        g_Settings.OneInstance = 0;
        QVERIFY(enabledOf(frame, 32848));
        // The arrangements are for free windows only.
        QVERIFY(!enabledOf(frame, 57907));
        QCOMPARE(checkOf(frame, 32837), 1);
    }
};

ORV_TEST_MAIN(TestMainFrameCommands)
#include "tst_mainframe_commands.moc"
