/*
 * Drives the Keyboard, Mouse and Themes pages of the Options dialog through QtTest, clicking and
 * typing into their widgets as a user would. After each action it checks both the widgets and the
 * shared state the pages write: the shortcut table held by CommandBars, the global g_MouseClicks
 * rows, g_Settings and a skin list file on disk. MenuFixture builds a menu tree and a default key
 * table that the keyboard and mouse tests read their commands from. FakeThemeHost records, in
 * order, each request the Themes page makes of the frame. init resets both globals before every
 * test function, so no test sees rows or settings left by another. Tests that run inside DoModal
 * do their work in a CDialogResponder answer function, which runs while the dialog is open and
 * whose return value is the button that closes it.
 */
#include "options/MouseClicks.h"
#include "options/OptionsDialog.h"
#include "options/PageKeyboard.h"
#include "options/PageMouse.h"
#include "options/PageTheme.h"

#include "settings/FrameSettings.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/AtomicFile.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/Control.h"
#include "platform/toolkit/KeyCaptureEdit.h"
#include "platform/toolkit/ShortcutManager.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <functional>

using orv::toolkit::CommandBar;
using orv::toolkit::CommandBars;
using orv::toolkit::Control;
using orv::toolkit::ControlType;
using orv::toolkit::KeyCaptureEdit;
using orv::toolkit::Shortcut;

namespace {
// Command ids that the fixture's menu items carry and the assertions look up. kNewTab sits on two
// menu items and two default keys, so the tests can check how a repeated id is handled.
constexpr int kNewTab = 100;
constexpr int kCloseAll = 101;
constexpr int kFind = 102;
constexpr int kCloseTab = 57602;

// A frame with a menu bar as the program builds it and a key table of its own.
struct MenuFixture
{
    // Builds File, Edit and Tab popups under the menu bar. Besides the commands the tests expect,
    // it adds items that menuWalk expects the walk to skip: a label that is only an ampersand, ids
    // 32777 and 65281, a popup labelled only with spaces and an ampersand, and an item with id 0.
    // The expected names show how labels become names: "&New Tab\tCtrl+T" becomes "NewTab"
    // (ampersand and spaces go, text after the tab is dropped), and "Recent &Pages..." becomes
    // "RecentPages".
    MenuFixture()
        : bars(&window)
    {
        CommandBar* menu = bars.setMenuBar();
        CommandBar* file = menu->addControl(ControlType::Popup, 0, QStringLiteral("&File"))->popupBar();
        file->addControl(ControlType::Button, kNewTab, QStringLiteral("&New Tab\tCtrl+T"));
        file->addControl(ControlType::Button, kCloseAll, QStringLiteral("Close A&ll"));
        file->addControl(ControlType::Button, 103, QStringLiteral("&"));
        file->addControl(ControlType::Button, 32777, QStringLiteral("A favorite"));
        file->addControl(ControlType::Button, 65281, QStringLiteral("Recent file"));
        // A nested popup. Its item is expected in the walk as "File.RecentPages.PageOne", so names
        // join each popup level with a dot.
        CommandBar* recent = file->addControl(ControlType::Popup, 0, QStringLiteral("Recent &Pages..."))->popupBar();
        recent->addControl(ControlType::Button, 104, QStringLiteral("Page One"));
        // menuWalk expects id 105 to be missing, so nothing under this popup is listed.
        CommandBar* hidden = file->addControl(ControlType::Popup, 0, QStringLiteral(" & "))->popupBar();
        hidden->addControl(ControlType::Button, 105, QStringLiteral("Under Nothing"));
        CommandBar* edit = menu->addControl(ControlType::Popup, 0, QStringLiteral("&Edit"))->popupBar();
        edit->addControl(ControlType::Button, kFind, QStringLiteral("&Find on Page...\tCtrl+F"));
        edit->addControl(ControlType::Button, 0, QStringLiteral("No id"));
        CommandBar* tab = menu->addControl(ControlType::Popup, 0, QStringLiteral("&Tab"))->popupBar();
        tab->addControl(ControlType::Button, kCloseTab, QStringLiteral("&Close"));
        // The same id again: the mouse page's map keeps the later name.
        tab->addControl(ControlType::Button, kNewTab, QStringLiteral("New"));
        // kNewTab gets two keys and kCloseTab gets one. The table lists Ctrl+T before Ctrl+N, yet
        // the keyboard page is expected to show Ctrl+N first.
        bars.shortcuts()->setDefaultTable({Shortcut{QKeySequence(QStringLiteral("Ctrl+T")), kNewTab},
                                           Shortcut{QKeySequence(QStringLiteral("Ctrl+W")), kCloseTab},
                                           Shortcut{QKeySequence(QStringLiteral("Ctrl+N")), kNewTab}});
    }

    // Declared before bars because members are built in declaration order and bars takes &window
    // in its initializer. The window also outlives bars on destruction.
    QMainWindow window;
    CommandBars bars;
};

// Looks up a control by id on the page and returns it as a button, or null when the control is not
// a QAbstractButton.
QAbstractButton* button(const QWidget* page, int id)
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(page, id));
}

// Collects the text of every row in order, so a whole list compares in one QCOMPARE. An empty list
// gives an empty QStringList.
QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Same as listTexts but for combo items, so the order of keys and commands in a drop-down can be
// checked as one list.
QStringList comboTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Clicks the command's row as a user does.
void selectCommand(CPageKeyboard& page, const QString& name)
{
    QListWidget* list = page.CommandList();
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    // A failed QVERIFY here only returns from this helper. QtTest still records the failure
    // against the running test.
    QVERIFY(!found.isEmpty());
    // Showing the page and scrolling the row into view give the row an on-screen rectangle for the
    // mouse click to land on.
    page.show();
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    // Checks that the click selected the row, not merely made it current. commandShowsItsKeys
    // relies on that difference.
    QVERIFY(found.first()->isSelected());
}

// Scans the whole live table instead of asking for one owner, so a key held by two commands shows
// as two ids. assignTakesKeyFromPreviousOwner uses this to prove that Ctrl+T ends up with kFind
// alone.
QList<int> commandsWithKey(const orv::toolkit::ShortcutManager* shortcuts, const QKeySequence& keys)
{
    QList<int> ids;
    for (int i = 0; i < shortcuts->count(); ++i) {
        if (shortcuts->at(i).keys == keys)
            ids.append(shortcuts->at(i).commandId);
    }
    return ids;
}

// Builds a mouse row from an event, an area, modifier flags and a command. These are the four
// fields that sameRow and the pages read.
MOUSECLICKS row(UINT event, int area, BYTE flags, WORD command)
{
    MOUSECLICKS r;
    r.nEvent = event;
    r.nArea = area;
    r.accel.fVirt = flags;
    r.accel.cmd = command;
    return r;
}

// Joins the four columns of each top-level row with '|', so a row reads like "Left Button
// Click|Ctrl|Tab|Tab.Close". An empty key or command cell shows as two bars together or a trailing
// bar.
QStringList rowTexts(const QTreeWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        texts.append(QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(QLatin1Char('|')));
    }
    return texts;
}

// Compares rows over the same four fields row() sets, so rows can be matched without any equality
// operator on MOUSECLICKS.
bool sameRow(const MOUSECLICKS& a, const MOUSECLICKS& b)
{
    return a.nEvent == b.nEvent && a.nArea == b.nArea && a.accel.fVirt == b.accel.fVirt && a.accel.cmd == b.accel.cmd;
}

// Picks an item by its data, since the tests know ids and events rather than positions. If no item
// holds the value, the helper fails and leaves the current index unchanged.
void pickData(QComboBox* box, int data)
{
    const int index = box->findData(data);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
}

// A host that records what the Themes page asks of the frame.
class FakeThemeHost : public CThemeHost
{
public:
    // Writes g_Settings as the frame would, so a page opened afterwards reads back what was set.
    void SetTheme(int theme) override
    {
        calls.append(QStringLiteral("theme %1").arg(theme));
        g_Settings.Theme = theme;
    }
    void SetRibbonStyle(int style) override
    {
        calls.append(QStringLiteral("style %1").arg(style));
        g_Settings.RibbonStyle = style;
    }
    // Records the path, then changes the paint theme through SetTheme and reports failure. The
    // call log therefore reads "skin <path>" followed by "theme 3", which
    // applyLoadsLowestSelectedSkin expects.
    bool LoadSkin(const QString& path) override
    {
        calls.append(QStringLiteral("skin %1").arg(path));
        // As on this platform: the paint theme changes, the skin is not loaded.
        SetTheme(3);
        return false;
    }
    // The link target is only recorded, so linkOpensInBrowserTab can compare the address the page
    // built.
    void OpenUrlInNewTab(const QString& address) override { opened.append(address); }
    // Returns whatever path the test put in chosen. skinButtons shows that an empty path adds
    // nothing.
    QString ChooseSkinFile(QWidget*) override { return chosen; }
    QString SystemSkinsFolder() const override { return systemFolder; }

    // Fields the test reads or presets: calls and opened log requests in order, chosen feeds the
    // file chooser and systemFolder is the folder the system-skins button searches.
    QStringList calls;
    QStringList opened;
    QString chosen;
    QString systemFolder;
};

// Creates missing parent folders first, so nested and very long paths can be written. The file is
// closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// the same.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A path longer than 260 characters under the folder, made of several folders.
QString longPath(const QString& folder, const QString& fileName)
{
    // Appends folders named with the current length until the path reaches 300 characters. From
    // "/skins" (6), the first folder adds 42 characters to reach 48, the next ones add 43 or 44
    // each (91, 134, 178, 222, 266), and the seventh ends at 310. Each folder name stays short,
    // while the whole path passes 260.
    QString path = folder;
    while (path.size() < 300)
        path += QStringLiteral("/a-rather-long-folder-name-for-the-skins-%1").arg(path.size());
    return path + QLatin1Char('/') + fileName;
}
} // namespace

class TestOptionsPages : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before every test function. It resets settings to their defaults and
    // empties the mouse rows, so each test starts from the same globals.
    void init()
    {
        g_Settings = FrameSettings();
        g_MouseClicks.clear();
    }

    // Keyboard

    void menuWalk()
    {
        // The walk is expected to give each named command with its id, in menu order. kNewTab
        // therefore appears twice, once for each menu entry.
        MenuFixture fixture;
        const QList<LISTINFO> expected{{"File.NewTab", kNewTab},  {"File.CloseAll", kCloseAll},
                                       {"File.RecentPages.PageOne", 104}, {"Edit.FindonPage", kFind},
                                       {"Tab.Close", kCloseTab}, {"Tab.New", kNewTab}};
        QCOMPARE(BuildCommandList(fixture.bars.menuBar()), expected);
        // A null bar is expected to give an empty list rather than crash.
        QVERIFY(BuildCommandList(nullptr).isEmpty());
    }

    void commandFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        // With no filter, every command shows, sorted by name rather than menu order, so Edit
        // comes before File.
        QTest::newRow("everything, sorted") << QString()
                                            << QStringList{"Edit.FindonPage", "File.CloseAll", "File.NewTab",
                                                           "File.RecentPages.PageOne", "Tab.Close", "Tab.New"};
        // Matching ignores case and finds the text anywhere in the name: "close" hits both
        // "File.CloseAll" and "Tab.Close".
        QTest::newRow("lower case finds capitals") << "close" << QStringList{"File.CloseAll", "Tab.Close"};
        QTest::newRow("upper case finds lower") << "PAGE" << QStringList{"Edit.FindonPage", "File.RecentPages.PageOne"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void commandFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        MenuFixture fixture;
        CPageKeyboard page(fixture.bars.shortcuts(), fixture.bars.menuBar());
        QVERIFY(page.Create());
        // Before a command and a key are chosen, Assign and Remove are expected to start disabled.
        QVERIFY(!page.GetDlgItem(CPageKeyboard::kAssignId)->isEnabled());
        QVERIFY(!page.GetDlgItem(CPageKeyboard::kRemoveId)->isEnabled());
        // Typing into the filter one character at a time drives the list the way a user's typing
        // would.
        QTest::keyClicks(page.FilterEdit(), filter);
        QCOMPARE(listTexts(page.CommandList()), shown);
    }

    void commandShowsItsKeys()
    {
        MenuFixture fixture;
        CPageKeyboard page(fixture.bars.shortcuts(), fixture.bars.menuBar());
        QVERIFY(page.Create());
        selectCommand(page, "File.NewTab");
        // File.NewTab's two keys show sorted, and the first is current, so Remove turns on.
        QCOMPARE(comboTexts(page.ShortcutList()), (QStringList{"Ctrl+N", "Ctrl+T"}));
        QCOMPARE(page.ShortcutList()->currentIndex(), 0);
        QVERIFY(page.GetDlgItem(CPageKeyboard::kRemoveId)->isEnabled());
        selectCommand(page, "File.CloseAll");
        // File.CloseAll has no key, so the list empties and Remove turns off.
        QCOMPARE(comboTexts(page.ShortcutList()), QStringList{});
        QVERIFY(!page.GetDlgItem(CPageKeyboard::kRemoveId)->isEnabled());

        // A list that takes the focus after filtering makes its first row current without
        // selecting it; clicking that row still shows its keys.
        QTest::keyClicks(page.FilterEdit(), QStringLiteral("new"));
        QListWidget* list = page.CommandList();
        QCOMPARE(list->item(0)->text(), QStringLiteral("File.NewTab"));
        // NoUpdate makes row 0 current without selecting it, giving the state the comment above
        // describes. The click must still select that row and load its keys.
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        selectCommand(page, "File.NewTab");
        QCOMPARE(comboTexts(page.ShortcutList()), (QStringList{"Ctrl+N", "Ctrl+T"}));
    }

    void assignTakesKeyFromPreviousOwner()
    {
        MenuFixture fixture;
        orv::toolkit::ShortcutManager* shortcuts = fixture.bars.shortcuts();
        CPageKeyboard page(shortcuts, fixture.bars.menuBar());
        QVERIFY(page.Create());
        selectCommand(page, "Edit.FindonPage");
        // Pressing Ctrl+T in the key field shows the chord as text and turns Assign on, because a
        // command is already selected.
        QTest::keyClick(page.KeyEdit(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(page.KeyEdit()->text(), QStringLiteral("Ctrl+T"));
        QVERIFY(page.GetDlgItem(CPageKeyboard::kAssignId)->isEnabled());
        // The owner shows before the click.
        QCOMPARE(comboTexts(page.UsedByList()), QStringList{"File.NewTab"});
        QCOMPARE(page.UsedByList()->currentIndex(), 0);

        // Assigning moves Ctrl+T from File.NewTab to Edit.FindonPage. No key ends up held by two
        // commands.
        button(&page, CPageKeyboard::kAssignId)->click();
        const QKeySequence ctrlT(QStringLiteral("Ctrl+T"));
        QCOMPARE(commandsWithKey(shortcuts, ctrlT), QList<int>{kFind});
        // Only the key that was taken is removed from the previous owner, so kNewTab keeps Ctrl+N.
        QCOMPARE(shortcuts->keysFor(kNewTab), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+N"))});
        QCOMPARE(comboTexts(page.ShortcutList()), QStringList{"Ctrl+T"});
        QCOMPARE(page.ShortcutList()->currentText(), QStringLiteral("Ctrl+T"));
        QVERIFY(page.GetDlgItem(CPageKeyboard::kRemoveId)->isEnabled());
        QVERIFY(!page.GetDlgItem(CPageKeyboard::kAssignId)->isEnabled());
        // After Assign, the key field and the used-by list clear, and Assign turns off until a new
        // key is pressed.
        QVERIFY(page.KeyEdit()->text().isEmpty());
        QCOMPARE(page.UsedByList()->count(), 0);
        // The key works in the window at once and is stored as the toolkit stores its table.
        QVERIFY(shortcuts->actionFor(kFind));
        QVERIFY(shortcuts->actionFor(kFind)->shortcuts().contains(ctrlT));
        // A fresh manager read from the binary form maps Ctrl+T to kFind, so the change is in what
        // toBinary writes as well as in the page.
        orv::toolkit::ShortcutManager reread;
        QVERIFY(reread.fromBinary(shortcuts->toBinary()));
        QCOMPARE(reread.commandFor(ctrlT), kFind);
    }

    void assignNeedsCommandAndKey_data()
    {
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("key");
        // Each row leaves out either the command or a finished chord. The table must stay as it
        // was in every case.
        QTest::newRow("key, no command") << false << true;
        QTest::newRow("command, no key") << true << false;
        QTest::newRow("only a modifier held") << true << false;
    }
    void assignNeedsCommandAndKey()
    {
        QFETCH(bool, command);
        QFETCH(bool, key);
        MenuFixture fixture;
        const QList<Shortcut> before = fixture.bars.shortcuts()->table();
        CPageKeyboard page(fixture.bars.shortcuts(), fixture.bars.menuBar());
        QVERIFY(page.Create());
        if (command)
            selectCommand(page, "Edit.FindonPage");
        // When key is false, only Control goes down, so the field holds a modifier but no finished
        // chord.
        if (key)
            QTest::keyClick(page.KeyEdit(), Qt::Key_K, Qt::ControlModifier);
        else
            QTest::keyPress(page.KeyEdit(), Qt::Key_Control);
        // OnAssign is called directly because the Assign button may be disabled. The table must
        // still equal the copy taken before the page opened.
        page.OnAssign();
        QCOMPARE(fixture.bars.shortcuts()->table(), before);
    }

    void removeAndResetAll()
    {
        MenuFixture fixture;
        orv::toolkit::ShortcutManager* shortcuts = fixture.bars.shortcuts();
        CPageKeyboard page(shortcuts, fixture.bars.menuBar());
        QVERIFY(page.Create());
        selectCommand(page, "File.NewTab");
        // Chooses Ctrl+T out of the two keys, so Remove takes that key and not the first one
        // listed.
        page.ShortcutList()->setCurrentIndex(page.ShortcutList()->findText("Ctrl+T"));
        button(&page, CPageKeyboard::kRemoveId)->click();
        QCOMPARE(shortcuts->keysFor(kNewTab), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+N"))});
        QCOMPARE(comboTexts(page.ShortcutList()), QStringList{"Ctrl+N"});
        // Removing a key of kNewTab leaves the keys of other commands alone.
        QCOMPARE(shortcuts->keysFor(kCloseTab).size(), 1);
        // The list now holds only Ctrl+N and it is current. A second Remove takes it, which leaves
        // kNewTab with no key and Remove disabled.
        button(&page, CPageKeyboard::kRemoveId)->click();
        QVERIFY(shortcuts->keysFor(kNewTab).isEmpty());
        QVERIFY(!page.GetDlgItem(CPageKeyboard::kRemoveId)->isEnabled());

        // Reset All brings back the whole default table, both kNewTab keys included, and refreshes
        // the key list of the selected command.
        button(&page, CPageKeyboard::kResetAllId)->click();
        QCOMPARE(shortcuts->table(), shortcuts->defaultTable());
        QCOMPARE(comboTexts(page.ShortcutList()), (QStringList{"Ctrl+N", "Ctrl+T"}));
    }

    void keyCaptureClaimsEveryKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("claimed");
        // Alt+A would otherwise press "&Assign" of the page, Ctrl+W a shortcut of the window.
        QTest::newRow("mnemonic") << int(Qt::Key_A) << int(Qt::AltModifier) << true;
        QTest::newRow("window shortcut") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << true;
        // Plain Tab and Shift+Tab are left unclaimed, so focus can still move out of the field.
        QTest::newRow("plain tab leaves") << int(Qt::Key_Tab) << 0 << false;
        QTest::newRow("shift+tab leaves") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        // As the X server names it: Backtab.
        QTest::newRow("ctrl+shift+tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    }
    void keyCaptureClaimsEveryKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, claimed);
        KeyCaptureEdit edit;
        // The event starts ignored, so it can only end accepted if the edit claims the key. An
        // accepted ShortcutOverride keeps the key away from mnemonics and window shortcuts.
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
        override.ignore();
        QApplication::sendEvent(&edit, &override);
        QCOMPARE(override.isAccepted(), claimed);
    }

    void keyboardChangesSurviveCancel()
    {
        MenuFixture fixture;
        orv::toolkit::ShortcutManager* shortcuts = fixture.bars.shortcuts();
        CPageKeyboard page(shortcuts, fixture.bars.menuBar());
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        // Runs while the dialog is open. It assigns Ctrl+W, which the default table gives
        // kCloseTab, to File.CloseAll and then closes with Cancel.
        responder.setAnswerFunction([&](CDialog&) {
            selectCommand(page, "File.CloseAll");
            QTest::keyClick(page.KeyEdit(), Qt::Key_W, Qt::ControlModifier);
            button(&page, CPageKeyboard::kAssignId)->click();
            return int(IDCANCEL);
        });
        // The dialog is expected to report IDOK even though the answer was Cancel, and the
        // assignment is expected to stay in the table.
        QCOMPARE(int(dialog.DoModal()), int(IDOK));
        QCOMPARE(commandsWithKey(shortcuts, QKeySequence(QStringLiteral("Ctrl+W"))), QList<int>{kCloseAll});
    }

    void keyCapture_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ctrl+shift+f5") << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+F5";
        QTest::newRow("plain letter") << int(Qt::Key_K) << 0 << "K";
        // Ctrl+Tab is expected to be taken as a key rather than moving focus.
        QTest::newRow("ctrl+tab is captured") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "Ctrl+Tab";
        QTest::newRow("alt+delete") << int(Qt::Key_Delete) << int(Qt::AltModifier) << "Alt+Del";
    }
    void keyCapture()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        KeyCaptureEdit edit;
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(edit.hasCapture());
        QCOMPARE(edit.text(), shown);
        // keys() holds exactly the one chord pressed, built from the same modifiers and key.
        QCOMPARE(edit.keys(), QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))));
        // A second chord replaces the first: one chord only.
        QTest::keyClick(&edit, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(edit.keys(), QKeySequence(QStringLiteral("Ctrl+J")));
        // Backspace clears the capture instead of being taken as a key, so a shortcut can be
        // emptied.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QVERIFY(!edit.hasCapture());
        QVERIFY(edit.text().isEmpty());
    }

    // Mouse

    // In the Options dialog Ctrl+Tab turns to the next page and Ctrl+Shift+Tab to the one before,
    // round the ends, whichever control has the keyboard, except a key field: it takes them as
    // its key (the shortcut's chord, or the modifiers held) and the page stays.
    void ctrlTabTurnsThePageFromEveryControl_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("turnedTo");
        QTest::addColumn<QString>("keyed"); // what the key fields show after the key
        // Pages: 0 Keyboard, 1 Mouse, 2 a page without controls.
        const QList<std::pair<int, QString>> controls{
            {0, QStringLiteral("page list")},   {0, QStringLiteral("command list")}, {1, QStringLiteral("row list")},
            {1, QStringLiteral("drop-down")},    {1, QStringLiteral("check box")},   {2, QStringLiteral("page list")}};
        // Forward turns to (shown + 1) % 3 and back to (shown + 2) % 3, which is shown - 1
        // wrapped. From page 0, Ctrl+Shift+Tab lands on page 2, and from page 2, Ctrl+Tab lands on
        // page 0. keyed stays empty because the page turns.
        for (const auto& [shown, control] : controls) {
            QTest::addRow("%s of page %d, Ctrl+Tab", qPrintable(control), shown)
                << shown << control << false << (shown + 1) % 3 << QString();
            QTest::addRow("%s of page %d, Ctrl+Shift+Tab", qPrintable(control), shown)
                << shown << control << true << (shown + 2) % 3 << QString();
        }
        // In the shortcut field, the page stays on 0 and the field shows the whole chord, with Tab
        // in it.
        QTest::newRow("shortcut field, Ctrl+Tab") << 0 << QStringLiteral("key field") << false << 0 << QStringLiteral("Ctrl+Tab");
        QTest::newRow("shortcut field, Ctrl+Shift+Tab")
            << 0 << QStringLiteral("key field") << true << 0 << QStringLiteral("Ctrl+Shift+Tab");
        // The gesture key field records only the modifiers held, so it shows "Ctrl" or
        // "Ctrl+Shift" without Tab.
        QTest::newRow("holding-key field, Ctrl+Tab") << 1 << QStringLiteral("gesture key field") << false << 1 << QStringLiteral("Ctrl");
        QTest::newRow("holding-key field, Ctrl+Shift+Tab")
            << 1 << QStringLiteral("gesture key field") << true << 1 << QStringLiteral("Ctrl+Shift");
    }
    void ctrlTabTurnsThePageFromEveryControl()
    {
        QFETCH(int, shown);
        QFETCH(QString, control);
        QFETCH(bool, back);
        QFETCH(int, turnedTo);
        QFETCH(QString, keyed);
        MenuFixture fixture;
        CPageKeyboard keyboard(fixture.bars.shortcuts(), fixture.bars.menuBar());
        CPageMouse mouse(fixture.bars.menuBar());
        // A page built from a bare id, with no controls of its own. This is page 2 in the data
        // table, where only the page list can hold focus.
        COptionsPage plain(2006);
        COptionsDialog dialog;
        dialog.AddPage(&keyboard);
        dialog.AddPage(&mouse);
        dialog.AddPage(&plain);
        dialog.SetStartPage(shown);
        // Each entry looks its control up when called, inside the answer function, because these
        // pages are not created before DoModal.
        const QHash<QString, std::function<QWidget*()>> controls{
            {QStringLiteral("page list"), [&] { return static_cast<QWidget*>(dialog.PageList()); }},
            {QStringLiteral("command list"), [&] { return static_cast<QWidget*>(keyboard.CommandList()); }},
            {QStringLiteral("key field"), [&] { return static_cast<QWidget*>(keyboard.KeyEdit()); }},
            {QStringLiteral("row list"), [&] { return static_cast<QWidget*>(mouse.RowList()); }},
            {QStringLiteral("drop-down"), [&] { return static_cast<QWidget*>(mouse.List(CPageMouse::kAreaListId)); }},
            {QStringLiteral("check box"), [&] { return mouse.GetDlgItem(CPageMouse::kGesturesCheckId); }},
            {QStringLiteral("gesture key field"), [&] { return static_cast<QWidget*>(mouse.KeyEdit()); }}};
        CDialogResponder responder;
        int turned = -1;
        bool onlyItShows = false;
        QString shownKeys;
        responder.setAnswerFunction([&](CDialog&) {
            QWidget* target = controls.value(control)();
            // A missing or hidden control ends the dialog at once with turned still -1, which
            // fails the comparison below.
            if (!target || !target->isVisible())
                return int(IDCANCEL);
            target->setFocus(Qt::TabFocusReason);
            // The key goes to whatever widget actually holds focus, falling back to the target
            // when none does.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : target;
            if (back)
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            else
                QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
            turned = dialog.SelectedPage();
            // onlyItShows is true only when the selected page is visible and every other page is
            // hidden, so a turn that left two pages showing fails.
            onlyItShows = turned >= 0 && dialog.Pages().at(turned)->isVisible();
            for (int i = 0; i < dialog.Pages().size(); ++i)
                onlyItShows = onlyItShows && (i == turned || !dialog.Pages().at(i)->isVisible());
            // Both key fields' texts are joined into one string, so either field taking the key
            // shows up in a single check.
            shownKeys = keyboard.KeyEdit()->text() + mouse.KeyEdit()->text();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QCOMPARE(turned, turnedTo);
        QVERIFY(onlyItShows);
        if (keyed.isEmpty()) {
            // The key turned the page: no key field took it for a shortcut.
            QVERIFY2(!shownKeys.contains(QLatin1String("Tab")), qPrintable(shownKeys));
        } else {
            QCOMPARE(shownKeys, keyed);
        }
    }

    void mouseDefaultRow()
    {
        MenuFixture fixture;
        // One row with Control held on the Tab area, which the page is expected to list with its
        // command's menu name.
        g_MouseClicks = {row(513, kMouseAreaTab, kMouseControl, kCloseTab)};
        CPageMouse page(fixture.bars.menuBar());
        QVERIFY(page.Create());
        QCOMPARE(rowTexts(page.RowList()), QStringList{"Left Button Click|Ctrl|Tab|Tab.Close"});
        // Areas in their order, no area chosen; commands by name, with the lock command.
        QCOMPARE(comboTexts(page.List(CPageMouse::kAreaListId)), (QStringList{"Tab", "Tabbar", "WebBrowser"}));
        // The area list opens with no item chosen.
        QCOMPARE(page.List(CPageMouse::kAreaListId)->currentIndex(), -1);
        // Command names come from a map keyed by id. kNewTab's later entry "Tab.New" replaces
        // "File.NewTab", and View.Lock is added although the menu has no such item.
        QCOMPARE(comboTexts(page.List(CPageMouse::kCommandListId)),
                 (QStringList{"Edit.FindonPage", "File.CloseAll", "File.RecentPages.PageOne", "Tab.Close", "Tab.New",
                              "View.Lock"}));
        QCOMPARE(comboTexts(page.List(CPageMouse::kButtonListId)),
                 (QStringList{"Left Button Click", "Left Button Doubleclick", "Middle Button Click",
                              "Right Button Click", "Right Button Doubleclick"}));
        // Ten gestures are listed; the last is "Left Button Down Right Up".
        QCOMPARE(page.List(CPageMouse::kGestureListId)->count(), 10);
        QCOMPARE(page.List(CPageMouse::kGestureListId)->itemText(9), QStringLiteral("Left Button Down Right Up"));
    }

    void mouseRowCells_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("cells");
        QTest::newRow("no key") << 0 << kFind << "Middle Button Click||Tabbar|Edit.FindonPage";
        // Modifiers are shown in a fixed order, Ctrl, then Alt, then Shift, whatever order the
        // flags were combined in.
        QTest::newRow("every modifier shown") << int(kMouseControl | kMouseShift) << kFind
                                              << "Middle Button Click|Ctrl+Shift|Tabbar|Edit.FindonPage";
        QTest::newRow("three modifiers") << int(kMouseControl | kMouseShift | kMouseAlt) << kFind
                                         << "Middle Button Click|Ctrl+Alt+Shift|Tabbar|Edit.FindonPage";
        // Command 999 has no menu entry, so its cell is empty while the other cells still show.
        QTest::newRow("no menu entry, empty command") << int(kMouseAlt) << 999 << "Middle Button Click|Alt|Tabbar|";
    }
    void mouseRowCells()
    {
        QFETCH(int, flags);
        QFETCH(int, command);
        QFETCH(QString, cells);
        MenuFixture fixture;
        g_MouseClicks = {row(519, kMouseAreaTabBar, BYTE(flags), WORD(command))};
        CPageMouse page(fixture.bars.menuBar());
        QVERIFY(page.Create());
        QCOMPARE(rowTexts(page.RowList()), QStringList{cells});
        // Every cell but the last column's (which takes the rest) shows its text whole.
        QTreeWidget* rows = page.RowList();
        // Checks every column but the last, comparing its width to the pixel width of its text in
        // the list's font.
        for (int column = 0; column + 1 < rows->columnCount(); ++column) {
            const QString text = rows->topLevelItem(0)->text(column);
            const int needed = rows->fontMetrics().horizontalAdvance(text);
            QVERIFY2(rows->columnWidth(column) > needed,
                     qPrintable(QStringLiteral("\"%1\" needs %2 px in %3").arg(text).arg(needed).arg(rows->columnWidth(column))));
        }
    }

    void mouseAdd_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("area"); // -1: none chosen
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("command"); // 0: none chosen
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("storedArea");
        // storedArea is what the new row should hold: the chosen area in button mode, and 2 for
        // the gesture row whatever area was picked before the mode switch.
        QTest::newRow("button, tab bar, ctrl+shift")
            << 0 << 516 << 1 << QList<int>{Qt::Key_Control, Qt::Key_Shift} << kFind << true
            << int(kMouseControl | kMouseShift) << 1;
        QTest::newRow("button, no keys") << 0 << 519 << 2 << QList<int>{} << kCloseTab << true << 0 << 2;
        // Without an area or without a command, Add leaves the rows unchanged and shows no
        // message.
        QTest::newRow("button without area adds nothing") << 0 << 513 << -1 << QList<int>{} << kFind << false << 0 << 0;
        QTest::newRow("no command adds nothing") << 0 << 513 << 0 << QList<int>{} << 0 << false << 0 << 0;
        QTest::newRow("gesture is made in the page") << 1 << 524 << 0 << QList<int>{Qt::Key_Control} << kFind << true
                                                     << int(kMouseControl) << 2;
        // The Windows key is refused with one explaining message box, and no row is added.
        QTest::newRow("windows key refused") << 0 << 513 << 0 << QList<int>{Qt::Key_Meta} << kFind << false << 0 << 0;
    }
    void mouseAdd()
    {
        QFETCH(int, mode);
        QFETCH(int, event);
        QFETCH(int, area);
        QFETCH(QList<int>, keys);
        QFETCH(int, command);
        QFETCH(bool, added);
        QFETCH(int, flags);
        QFETCH(int, storedArea);
        MenuFixture fixture;
        const MOUSECLICKS first = row(513, kMouseAreaTab, kMouseControl, kCloseTab);
        g_MouseClicks = {first};
        CPageMouse page(fixture.bars.menuBar());
        QVERIFY(page.Create());
        // An area of -1 leaves the area list at its opening state of no choice.
        if (area >= 0)
            pickData(page.List(CPageMouse::kAreaListId), area);
        // The mode is set before the event, so the event goes into the list that mode enables.
        button(&page, mode == 1 ? CPageMouse::kGestureRadioId : CPageMouse::kButtonRadioId)->click();
        pickData(page.List(mode == 1 ? CPageMouse::kGestureListId : CPageMouse::kButtonListId), event);
        if (command)
            pickData(page.List(CPageMouse::kCommandListId), command);
        // Each key goes down while the ones before it are held.
        Qt::KeyboardModifiers held;
        // For {Control, Shift}, Control goes down with nothing held, then Shift goes down with
        // Control held, as a real keyboard reports it. Any key not named here counts as Meta.
        for (int key : keys) {
            QTest::keyPress(page.KeyEdit(), Qt::Key(key), held);
            held |= key == Qt::Key_Control ? Qt::ControlModifier
                  : key == Qt::Key_Shift   ? Qt::ShiftModifier
                  : key == Qt::Key_Alt     ? Qt::AltModifier
                                           : Qt::MetaModifier;
        }
        // Collects message boxes instead of showing them, so the count can be checked and nothing
        // blocks.
        CMessageBoxResponder boxes;
        button(&page, CPageMouse::kAddId)->click();
        // The earlier row must survive unchanged as the first entry whether or not a row was
        // added.
        QCOMPARE(g_MouseClicks.size(), added ? 2 : 1);
        QVERIFY(sameRow(g_MouseClicks.first(), first));
        QCOMPARE(page.RowList()->topLevelItemCount(), g_MouseClicks.size());
        if (added) {
            QVERIFY(sameRow(g_MouseClicks.last(), row(UINT(event), storedArea, BYTE(flags), WORD(command))));
            // The newest row is listed first.
            QCOMPARE(page.RowList()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
        }
        // Only the Windows key is explained.
        QCOMPARE(boxes.count(), keys.contains(Qt::Key_Meta) ? 1 : 0);
    }

    void mouseRemoveSeveral()
    {
        MenuFixture fixture;
        // Five rows with commands 1 to 5. With the newest listed first, list row r holds
        // g_MouseClicks index 4 - r.
        for (WORD command = 1; command <= 5; ++command)
            g_MouseClicks.append(row(513, kMouseAreaTab, 0, command));
        CPageMouse page(fixture.bars.menuBar());
        QVERIFY(page.Create());
        QTreeWidget* list = page.RowList();
        // The second and third rows stand fourth and third in the list.
        list->topLevelItem(3)->setSelected(true);
        list->topLevelItem(2)->setSelected(true);
        button(&page, CPageMouse::kRemoveId)->click();
        QCOMPARE(g_MouseClicks.size(), 3);
        // The rows left keep their original order: commands 1, 4 and 5.
        QCOMPARE(g_MouseClicks[0].accel.cmd, WORD(1));
        QCOMPARE(g_MouseClicks[1].accel.cmd, WORD(4));
        QCOMPARE(g_MouseClicks[2].accel.cmd, WORD(5));
        QCOMPARE(list->topLevelItemCount(), 3);
        // Nothing selected: nothing removed.
        button(&page, CPageMouse::kRemoveId)->click();
        QCOMPARE(g_MouseClicks.size(), 3);
    }

    void mouseGestureMode()
    {
        MenuFixture fixture;
        CPageMouse page(fixture.bars.menuBar());
        QVERIFY(page.Create());
        CComboBoxData* buttons = page.List(CPageMouse::kButtonListId);
        CComboBoxData* areas = page.List(CPageMouse::kAreaListId);
        CComboBoxData* gestures = page.List(CPageMouse::kGestureListId);
        // The page opens in button mode, with the gesture list disabled.
        QVERIFY(button(&page, CPageMouse::kButtonRadioId)->isChecked());
        QVERIFY(buttons->isEnabled() && areas->isEnabled() && !gestures->isEnabled());
        // Tab is chosen, yet gesture mode switches the area to WebBrowser. Switching back keeps
        // WebBrowser rather than restoring Tab.
        pickData(areas, kMouseAreaTab);
        button(&page, CPageMouse::kGestureRadioId)->click();
        // m_nMode follows the radio buttons: 0 for buttons, 1 for gestures.
        QCOMPARE(page.m_nMode, 1);
        QVERIFY(!buttons->isEnabled() && !areas->isEnabled() && gestures->isEnabled());
        QCOMPARE(areas->currentText(), QStringLiteral("WebBrowser"));
        button(&page, CPageMouse::kButtonRadioId)->click();
        QCOMPARE(page.m_nMode, 0);
        QVERIFY(buttons->isEnabled() && areas->isEnabled() && !gestures->isEnabled());
        QCOMPARE(areas->currentText(), QStringLiteral("WebBrowser"));
    }

    void mouseGestureSwitch_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("after");
        // Row names describe what the click does. With MouseGestures 0 the box opens unticked and
        // the click ticks it. OK stores the new state and Cancel keeps the old one.
        QTest::newRow("ticked, OK") << 0 << int(IDOK) << 1;
        QTest::newRow("ticked, Cancel") << 0 << int(IDCANCEL) << 0;
        QTest::newRow("unticked, OK") << 1 << int(IDOK) << 0;
        QTest::newRow("unticked, Cancel") << 1 << int(IDCANCEL) << 1;
    }
    void mouseGestureSwitch()
    {
        QFETCH(int, before);
        QFETCH(int, answer);
        QFETCH(int, after);
        MenuFixture fixture;
        CPageMouse page(fixture.bars.menuBar());
        // Set before the dialog creates the page, so the box's opening state comes from this
        // value.
        page.MouseGestures = before;
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        bool shown = false;
        responder.setAnswerFunction([&](CDialog&) {
            shown = button(&page, CPageMouse::kGesturesCheckId)->isChecked();
            button(&page, CPageMouse::kGesturesCheckId)->click();
            // A row added before Cancel stays.
            g_MouseClicks.clear();
            pickData(page.List(CPageMouse::kButtonListId), 513);
            pickData(page.List(CPageMouse::kAreaListId), kMouseAreaTab);
            pickData(page.List(CPageMouse::kCommandListId), kFind);
            button(&page, CPageMouse::kAddId)->click();
            return answer;
        });
        dialog.DoModal();
        QCOMPARE(shown, before != 0);
        QCOMPARE(page.MouseGestures, after);
        QCOMPARE(g_MouseClicks.size(), 1);
    }

    // Themes

    void themeSelection_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("shown"); // empty: nothing chosen
        // The default settings select "Ribbon - Blue". Theme 0, or an unknown colour style with
        // theme 6, matches no item, and the list shows nothing chosen.
        QTest::newRow("defaults") << 6 << 57509 << "Ribbon - Blue";
        QTest::newRow("office") << 1 << 57509 << "Office";
        QTest::newRow("office 2007") << 5 << 57510 << "Office 2007";
        QTest::newRow("ribbon white") << 6 << 57520 << "Ribbon - White";
        QTest::newRow("ribbon scenic") << 6 << 57519 << "Ribbon - Scenic";
        QTest::newRow("theme 0 has no item") << 0 << 57509 << "";
        QTest::newRow("unknown colour style") << 6 << 12345 << "";
    }
    void themeSelection()
    {
        QFETCH(int, theme);
        QFETCH(int, style);
        QFETCH(QString, shown);
        g_Settings.Theme = theme;
        g_Settings.RibbonStyle = style;
        FakeThemeHost host;
        // Empty skin list path and link base: this test looks only at the theme list.
        CPageTheme page(&host, QString(), QString());
        QVERIFY(page.Create());
        QCOMPARE(page.ThemeList()->count(), 12);
        QCOMPARE(page.ThemeList()->itemText(0), QStringLiteral("Default"));
        QCOMPARE(page.ThemeList()->currentText(), shown);
        // Opening the page only reads the settings and asks nothing of the host.
        QVERIFY(host.calls.isEmpty());
    }

    void themeChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("reopened");
        // Ribbon items set the colour style before the theme, while the other items set only the
        // theme. Default sets style 57509 and theme 6, the same pair the defaults row shows as
        // "Ribbon - Blue".
        QTest::newRow("default") << 0 << QStringList{"style 57509", "theme 6"} << "Ribbon - Blue";
        QTest::newRow("office") << 1 << QStringList{"theme 1"} << "Office";
        QTest::newRow("whidbey") << 4 << QStringList{"theme 4"} << "Whidbey";
        QTest::newRow("ribbon aqua") << 6 << QStringList{"style 57511", "theme 6"} << "Ribbon - Aqua";
        QTest::newRow("ribbon silver") << 10 << QStringList{"style 57512", "theme 6"} << "Ribbon - Silver";
    }
    void themeChoice()
    {
        QFETCH(int, index);
        QFETCH(QStringList, calls);
        QFETCH(QString, reopened);
        // Theme 2 is none of the themes these rows choose, so each choice must reach the host.
        g_Settings.Theme = 2;
        FakeThemeHost host;
        {
            CPageTheme page(&host, QString(), QString());
            QVERIFY(page.Create());
            page.ThemeList()->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a
            // user's pick would emit it.
            emit page.ThemeList()->activated(index);
            QCOMPARE(host.calls, calls);
        }
        CPageTheme again(&host, QString(), QString());
        QVERIFY(again.Create());
        QCOMPARE(again.ThemeList()->currentText(), reopened);
    }

    void skinList_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("paths");
        // A missing file gives an empty list.
        QTest::newRow("missing file") << QByteArray() << QStringList{};
        // Keys are read from theme0 upward, and the first absent number ends the list, so theme3
        // is never reached.
        QTest::newRow("gap ends the list") << QByteArray("[Themes]\r\ntheme0=/s/One.msstyles\r\ntheme1=/s/Two.cjstyles\r\n"
                                                         "theme3=/s/Four.msstyles\r\n")
                                           << QStringList{"/s/One.msstyles", "/s/Two.cjstyles"};
        // Section and key names match whatever their case, and the skin ending is checked without
        // case. An entry with another ending is skipped, but reading goes on to the next number.
        QTest::newRow("capitals listed, other ending skipped, next still read")
            << QByteArray("[themes]\r\nTHEME0=/s/Big.MSSTYLES\r\ntheme1=/s/notes.txt\r\ntheme2=C:\\Skins\\Win.cjstyles\r\n")
            << QStringList{"/s/Big.MSSTYLES", "C:\\Skins\\Win.cjstyles"};
        // An empty value ends the list the same way a gap does.
        QTest::newRow("empty value ends the list")
            << QByteArray("[Themes]\ntheme0=/s/A.msstyles\ntheme1=\ntheme2=/s/B.msstyles\n") << QStringList{"/s/A.msstyles"};
        // A file named only ".msstyles" and the near ending ".msstyle" are both skipped, while
        // y.msstyles after them is still read.
        QTest::newRow("no name or a near ending is no skin")
            << QByteArray("[Themes]\ntheme0=/s/.msstyles\ntheme1=/s/x.msstyle\ntheme2=/s/y.msstyles\n")
            << QStringList{"/s/y.msstyles"};
        const QString deep = longPath(QStringLiteral("/skins"), QStringLiteral("Deep.msstyles"));
        QTest::newRow("path over 260 characters read whole")
            << (QByteArray("[Themes]\r\ntheme0=") + deep.toUtf8() + "\r\n") << QStringList{deep};
    }
    void skinList()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("themes.ini"));
        // For the missing-file row nothing is written, so the file does not exist when it is read.
        if (!ini.isEmpty())
            writeFile(file, ini);
        QCOMPARE(ReadSkinList(file), paths);
        FakeThemeHost host;
        CPageTheme page(&host, file, QString());
        QVERIFY(page.Create());
        // The page lists the same paths the reader returns.
        QCOMPARE(page.SkinPaths(), paths);
        // What is written is read back the same.
        QVERIFY(WriteSkinList(file, paths));
        QCOMPARE(ReadSkinList(file), paths);
        // The written file must not be readable by group or others.
        QCOMPARE(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void skinNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("msstyles") << "/a/Royale.msstyles" << "Royale";
        QTest::newRow("cjstyles capitals") << "/a/Office.CJSTYLES" << "Office";
        QTest::newRow("windows separators") << "C:\\x\\Luna.msstyles" << "Luna";
        // Only the two skin endings give a name. Any other file gives an empty string.
        QTest::newRow("other file") << "/a/Royale.theme" << "";
        // A name containing a line break gives an empty string rather than a name that could not
        // be stored on one line.
        QTest::newRow("line break cannot be kept") << "/a/Two\nLines.msstyles" << "";
    }
    void skinNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(SkinNameOf(path), name);
    }

    void skinModeAtOpen()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("themes.ini"));
        writeFile(file, "[Themes]\ntheme0=/s/Alpha.msstyles\ntheme1=/s/Beta.msstyles\n");
        g_Settings.ThemesSkin = 1;
        // ThemesSkin 1 opens the page in skins mode. The stored name "BETA" selects "Beta", so the
        // match ignores case.
        g_Settings.ThemesLastSkinName = QStringLiteral("BETA");
        FakeThemeHost host;
        CPageTheme page(&host, file, QString());
        QVERIFY(page.Create());
        QVERIFY(button(&page, CPageTheme::kSkinsRadioId)->isChecked());
        QVERIFY(!page.ThemeList()->isEnabled());
        // In skins mode every skin control is enabled and the theme list is not.
        for (int id : {CPageTheme::kSkinListId, CPageTheme::kAddId, CPageTheme::kRemoveId, CPageTheme::kLinkId,
                       CPageTheme::kApplyId, CPageTheme::kSystemSkinsId})
            QVERIFY(page.GetDlgItem(id)->isEnabled());
        QCOMPARE(page.SkinList()->currentItem()->text(0), QStringLiteral("Beta"));

        // The mode buttons store at once and apply nothing.
        button(&page, CPageTheme::kThemesRadioId)->click();
        QCOMPARE(g_Settings.ThemesSkin, 0);
        QVERIFY(page.ThemeList()->isEnabled());
        QVERIFY(!page.GetDlgItem(CPageTheme::kSkinListId)->isEnabled());
        QVERIFY(host.calls.isEmpty());
    }

    void customSkinsSurvivesCancel()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("themes.ini"));
        writeFile(file, "[Themes]\ntheme0=/s/Alpha.msstyles\n");
        const QByteArray before = readFile(file);
        FakeThemeHost host;
        host.chosen = dir.filePath(QStringLiteral("New.cjstyles"));
        writeFile(host.chosen, "skin");
        CPageTheme page(&host, file, QString());
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog&) {
            // The answer function switches to skins mode and adds the skin that chosen names, then
            // cancels.
            button(&page, CPageTheme::kSkinsRadioId)->click();
            button(&page, CPageTheme::kAddId)->click();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        // The mode button stored ThemesSkin 1 at once, so Cancel does not undo it, while the file
        // keeps its bytes.
        QCOMPARE(g_Settings.ThemesSkin, 1);
        // Skins added and then cancelled are not stored.
        QCOMPARE(readFile(file), before);
    }

    void skinButtons()
    {
        QTemporaryDir dir;
        // The Config folder does not exist yet, so the later read proves that writing created it.
        const QString file = dir.filePath(QStringLiteral("Config/themes.ini"));
        FakeThemeHost host;
        CPageTheme page(&host, file, QString());
        QVERIFY(page.Create());
        button(&page, CPageTheme::kSkinsRadioId)->click();
        // Add: a skin file is appended, without a duplicate check; anything else adds nothing.
        const QString skin = dir.filePath(QStringLiteral("Steel.msstyles"));
        writeFile(skin, "skin");
        const QString other = dir.filePath(QStringLiteral("readme.txt"));
        writeFile(other, "text");
        // Five choices in turn: the skin is added, the text file is not, an empty path is not, the
        // skin is added a second time, and a file that does not exist is not.
        for (const QString& chosen : {skin, other, QString(), skin, dir.filePath(QStringLiteral("Gone.msstyles"))}) {
            host.chosen = chosen;
            button(&page, CPageTheme::kAddId)->click();
        }
        QCOMPARE(page.SkinPaths(), (QStringList{skin, skin}));

        // Apply without a selection writes the list and loads nothing.
        button(&page, CPageTheme::kApplyId)->click();
        QCOMPARE(ReadSkinList(file), (QStringList{skin, skin}));
        QVERIFY(host.calls.isEmpty());

        // Remove takes every selected item.
        page.SkinList()->topLevelItem(0)->setSelected(true);
        button(&page, CPageTheme::kRemoveId)->click();
        QCOMPARE(page.SkinPaths(), QStringList{skin});

        // OK writes the list again; the selection records nothing without a loaded skin.
        const QString second = dir.filePath(QStringLiteral("Brass.cjstyles"));
        writeFile(second, "skin");
        host.chosen = second;
        button(&page, CPageTheme::kAddId)->click();
        // Brass is selected, but with nothing loaded OnOK only saves the list and leaves both
        // last-skin settings empty.
        page.SkinList()->topLevelItem(1)->setSelected(true);
        page.OnOK();
        QCOMPARE(ReadSkinList(file), (QStringList{skin, second}));
        QVERIFY(g_Settings.ThemesLastSkinName.isEmpty());
        QVERIFY(g_Settings.ThemesLastSkinPath.isEmpty());
    }

    void applyLoadsLowestSelectedSkin()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("themes.ini"));
        writeFile(file, "[Themes]\ntheme0=/s/Alpha.msstyles\ntheme1=/s/Beta.msstyles\ntheme2=/s/Gamma.msstyles\n");
        g_Settings.ThemesLastSkinName = QStringLiteral("Old");
        g_Settings.ThemesLastSkinPath = QStringLiteral("/s/Old.msstyles");
        FakeThemeHost host;
        CPageTheme page(&host, file, QString());
        QVERIFY(page.Create());
        button(&page, CPageTheme::kSkinsRadioId)->click();
        // Rows 0 and 1 are selected. Beta, in row 1, is the one passed to LoadSkin.
        page.SkinList()->topLevelItem(0)->setSelected(true);
        page.SkinList()->topLevelItem(1)->setSelected(true);
        button(&page, CPageTheme::kApplyId)->click();
        QCOMPARE(host.calls, (QStringList{"skin /s/Beta.msstyles", "theme 3"}));
        // The skin did not load: what is recorded is still the skin in use.
        QCOMPARE(g_Settings.ThemesLastSkinName, QStringLiteral("Old"));
        QCOMPARE(g_Settings.ThemesLastSkinPath, QStringLiteral("/s/Old.msstyles"));
        // The theme list follows the paint theme the load left.
        QCOMPARE(page.ThemeList()->currentText(), QStringLiteral("NativeXP"));
    }

    void skinListWriteFailureKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("themes.ini"));
        writeFile(file, "[Themes]\ntheme0=/s/Alpha.msstyles\n");
        const QByteArray before = readFile(file);
        FakeThemeHost host;
        CPageTheme page(&host, file, QString());
        QVERIFY(page.Create());
        page.SkinList()->topLevelItem(0)->setSelected(true);
        button(&page, CPageTheme::kRemoveId)->click();
        CMessageBoxResponder boxes;
        // Makes the next write fail at its write step with ENOSPC. The failure is turned off again
        // right after OnOK, so later writes in the run are unaffected.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Write, ENOSPC);
        page.OnOK();
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        // The failed save leaves the old file byte for byte, and one message names the file.
        QCOMPARE(readFile(file), before);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains(file));
    }

    void loadSystemSkins()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("Themes"));
        // A tree with skins at two depths, a text file that must be skipped and a skin deeper than
        // 260 characters.
        writeFile(root + "/Luna.msstyles", "skin");
        writeFile(root + "/sub/Zune.CJSTYLES", "skin");
        writeFile(root + "/sub/notes.txt", "text");
        const QString deep = longPath(root, QStringLiteral("Deep.msstyles"));
        QVERIFY(deep.size() > 260);
        writeFile(deep, "skin");
        // Links are never followed, to files or folders.
        const QString outside = dir.filePath(QStringLiteral("outside"));
        writeFile(outside + "/Linked.msstyles", "skin");
        // A link to a skin file and a link to a folder holding one. Neither target may appear in
        // the result.
        QVERIFY(QFile::link(outside + "/Linked.msstyles", root + "/FileLink.msstyles"));
        QVERIFY(QFile::link(outside, root + "/folderlink"));

        FakeThemeHost host;
        host.systemFolder = root;
        CPageTheme page(&host, QString(), QString());
        QVERIFY(page.Create());
        button(&page, CPageTheme::kSkinsRadioId)->click();
        button(&page, CPageTheme::kSystemSkinsId)->click();
        // The found paths come back sorted, and neither link's skin is among them.
        QStringList expected{root + "/Luna.msstyles", root + "/sub/Zune.CJSTYLES", deep};
        expected.sort();
        QCOMPARE(page.SkinPaths(), expected);
        // The deep skin is named by its base name, like any other.
        QCOMPARE(page.SkinList()->topLevelItem(int(expected.indexOf(deep)))->text(0), QStringLiteral("Deep"));
        // Nothing prevents the same files being listed again.
        button(&page, CPageTheme::kSystemSkinsId)->click();
        // The second search appends the same three paths again, giving six.
        QCOMPARE(page.SkinPaths().size(), 6);

        // A folder that is missing, or is itself a link, gives nothing.
        QVERIFY(FindSkinFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
        QVERIFY(QFile::link(root, dir.filePath(QStringLiteral("rootlink"))));
        QVERIFY(FindSkinFiles(dir.filePath(QStringLiteral("rootlink"))).isEmpty());
    }

    void linkOpensInBrowserTab()
    {
        FakeThemeHost host;
        // The third argument is the base the link is built on; "/search?q=msstyles+skins" is
        // appended to it.
        CPageTheme page(&host, QString(), QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(page.Create());
        QCOMPARE(page.Link()->GetURL(), QStringLiteral("http://127.0.0.1:1/search?q=msstyles+skins"));
        // The link's own text "#" is ignored. The host is asked to open the built address in a new
        // tab.
        emit page.Link()->linkActivated(QStringLiteral("#"));
        QCOMPARE(host.opened, QStringList{"http://127.0.0.1:1/search?q=msstyles+skins"});
    }
};

ORV_TEST_MAIN(TestOptionsPages)
#include "tst_optionspages.moc"
