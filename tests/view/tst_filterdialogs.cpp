// The three site-list dialogs driven as a user drives them: typing, Add, selecting, Remove,
// Remove All, the edit-list bar, Close or Cancel; what reaches the process-wide lists, the list
// files and the Compatibility View registry value, and the changed flag.

#include "view/ContentFilter.h"
#include "view/FilterDialog.h"
#include "view/FilterSites.h"
#include "view/PopupExceptions.h"
#include "view/PopupFilter.h"

#include "platform/framework/MessageBox.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Launcher.h"
#include "platform/registry/RegistryValues.h"
#include "platform/toolkit/EditListBox.h"
#include "settings/CompatViewList.h"
#include "system/FolderHelpers.h"

#include "TestEnvironment.h"

#include <QAbstractItemDelegate>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cerrno>

namespace {

// Key of the Compatibility View store; the last test writes its UserFilter value directly.
const QString kCompatKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\BrowserEmulation\\ClearableListData");

// Gives an empty array when the file cannot be opened, so a missing file compares equal before and
// after.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first; returns true only when the whole array was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

void press(CDialog& dialog, int id)
{
    // A failing QVERIFY in these helpers records the failure and returns from the helper only; the
    // step that called it goes on.
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    QVERIFY(button);
    button->click();
}

void type(CDialog& dialog, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFilterListDialog::IDC_ADDRESS));
    QVERIFY(edit);
    // Cleared first so that the address box holds just the given text, entered as key clicks.
    edit->clear();
    QTest::keyClicks(edit, text);
}

QStringList items(CDialog& dialog)
{
    return static_cast<CFilterListDialog&>(dialog).Items();
}

void select(CDialog& dialog, int row)
{
    auto& list = *static_cast<CFilterListDialog&>(dialog).ListBox();
    list.setCurrentRow(row);
}

// One user action on the running dialog.
using Step = std::function<void(CDialog&)>;
Step typeAndAdd(const QString& text)
{
    return [text](CDialog& d) {
        type(d, text);
        press(d, CFilterListDialog::IDC_ADD);
    };
}
// Text pasted into the address box, as copied elsewhere with its line breaks, then Add.
Step pasteAndAdd(const QString& text)
{
    return [text](CDialog& d) {
        // The text goes through the clipboard and the Paste shortcut, so it reaches the box as a
        // paste with its line breaks rather than as typed keys.
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(CFilterListDialog::IDC_ADDRESS));
        QVERIFY(edit);
        edit->clear();
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        QTest::keySequence(edit, QKeySequence::Paste);
        press(d, CFilterListDialog::IDC_ADD);
    };
}
// Text pasted over an item in its in-place editor, then Enter.
Step pasteOverItem(int row, const QString& text)
{
    return [row, text](CDialog& d) {
        QListWidget* list = static_cast<CFilterListDialog&>(d).ListBox();
        list->editItem(list->item(row));
        QLineEdit* editor = nullptr;
        // Opening an editor can leave earlier editors alive until they are deleted, so the visible
        // one is taken.
        for (QLineEdit* line : list->viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisibleTo(list))
                editor = line;
        }
        QVERIFY(editor);
        editor->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(editor, QKeySequence::Paste);
        // The spy is made before Enter because the editor commits on a later pass of the event
        // loop, which the wait lets run.
        QSignalSpy changed(list, &QListWidget::itemChanged);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(changed.wait(orvtest::kSlowWorkMs));
    };
}
Step removeRow(int row)
{
    return [row](CDialog& d) {
        // A negative row leaves the selection as the dialog has it, so Remove is pressed with
        // nothing chosen by the test.
        if (row >= 0)
            select(d, row);
        press(d, CFilterListDialog::IDC_REMOVE);
    };
}
Step removeAll()
{
    return [](CDialog& d) { press(d, CFilterListDialog::IDC_REMOVE_ALL); };
}

// Runs the dialog; the steps run while it is open, then the answer ends it (IDOK: Close,
// IDCANCEL: Cancel). Gives the items shown once the steps ran.
QStringList run(CDialog& dialog, const QList<Step>& steps, int answer)
{
    QStringList shown;
    CDialogResponder responder;
    // The answer function runs while the modal dialog is open; the items are read after the steps
    // and before the answer closes the dialog, because closing can change the list, as when empty
    // items are dropped.
    responder.setAnswerFunction([&](CDialog& d) {
        for (const Step& step : steps)
            step(d);
        shown = items(d);
        return answer;
    });
    // Returns only once the answer has closed the dialog.
    dialog.DoModal();
    return shown;
}

QString filterFile() { return GetConfigFolder() + QStringLiteral("urlfilter.ini"); }
QString popupFile() { return GetConfigFolder() + QStringLiteral("popups.ini"); }

} // namespace

// Lets QList<Step> serve as a data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Step)

class TestFilterDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each case starts from these lists, and saving them to their files makes the files and
        // the globals agree.
        g_UrlFilterList = {QStringLiteral("ads"), QStringLiteral("track")};
        g_PopupExceptions = {QStringLiteral("example.com")};
        QVERIFY(SaveUrlFilterList());
        QVERIFY(SavePopupExceptions());
    }
    void cleanup()
    {
        // Turns off any write failure a case switched on, before the files are removed.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::None, 0);
        QFile::remove(filterFile());
        QFile::remove(popupFile());
        // Removes the registry tree written by the Compatibility View and style sheet cases.
        RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft"));
        g_CompatViewSites.clear();
        // The next case starts as a start on this profile does: it has read the lists it holds.
        g_UrlFilterList.clear();
        g_PopupExceptions.clear();
        LoadUrlFilterList();
        LoadPopupExceptions();
    }

    void templates_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("listId");
        QTest::addColumn<QString>("link");
        // For each dialog: which one to build, its caption, the id of its list control and the
        // link text.
        QTest::newRow("content filter") << 0 << "Content Filter" << 1000 << "Content blocker FAQ";
        QTest::newRow("popup filter") << 1 << "Popup Filter" << 56054 << "Pop-up blocker FAQ";
        QTest::newRow("compatibility view") << 2 << "Compatibility View Settings" << 1000 << "Compatibility View FAQ";
    }

    void templates()
    {
        QFETCH(int, which);
        QFETCH(QString, caption);
        QFETCH(int, listId);
        QFETCH(QString, link);
        // Held through the base type, so one body checks all three dialogs.
        std::unique_ptr<CFilterListDialog> dialog;
        if (which == 0)
            dialog = std::make_unique<CFilterDialog>();
        else if (which == 1)
            dialog = std::make_unique<CPopupFilter>();
        else
            dialog = std::make_unique<CFilterSites>();
        QCOMPARE(dialog->windowTitle(), caption);
        QVERIFY(qobject_cast<QListWidget*>(dialog->GetDlgItem(listId)));
        // Each listed id must name a control in every one of the three dialogs; a failure prints
        // the id.
        for (int id : {56046, 56056, 56050, 56052, 56027, 1})
            QVERIFY2(dialog->GetDlgItem(id), qPrintable(QString::number(id)));
        // Control 1 is the Close button and must be the default button.
        auto* close = qobject_cast<QPushButton*>(dialog->GetDlgItem(1));
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QVERIFY(close->isDefault());
        QCOMPARE(qobject_cast<QLabel*>(dialog->GetDlgItem(56027))->text(), link);

        bool checked = false;
        CDialogResponder responder;
        // These checks need the running dialog, so they are done inside the answer function;
        // checked proves that it ran.
        auto check = [&](CDialog& d) {
            auto& self = static_cast<CFilterListDialog&>(d);
            QVERIFY(self.EditList());
            QCOMPARE(self.EditList()->findChild<QLabel*>()->text(), QStringLiteral(" &Items:"));
            QCOMPARE(self.ListBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // Without the installed help page the link opens nothing and starts no program.
            QVERIFY(self.HelpPagePath().isEmpty());
            QVERIFY(!d.GetDlgItem(56027)->isEnabled());
            checked = true;
        };
        responder.setAnswerFunction([&](CDialog& d) {
            check(d);
            // Cancel ends the dialog without keeping anything.
            return IDCANCEL;
        });
        dialog->DoModal();
        QVERIFY(checked);
    }

    void contentFilter_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("answer");
        // shown is what the list displays once the steps have run; list is the process-wide list
        // after the dialog has closed.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("list");

        const QStringList start{"ads", "track"};
        QTest::newRow("add then close") << QList<Step>{typeAndAdd("banner")} << int(IDOK)
                                        << QStringList{"ads", "track", "banner"} << QStringList{"ads", "track", "banner"};
        // "ADS" and "Track" match existing items when case is ignored, so neither one is added.
        QTest::newRow("duplicate ignoring case adds nothing")
            << QList<Step>{typeAndAdd("ADS"), typeAndAdd("Track")} << int(IDOK) << start << start;
        QTest::newRow("text added as typed, blanks kept")
            << QList<Step>{typeAndAdd(" ads ")} << int(IDOK) << QStringList{"ads", "track", " ads "}
            << QStringList{"ads", "track", " ads "};
        // Two empty adds show a single empty item, and at Close the empty item is left out of the
        // list.
        QTest::newRow("empty item shown, dropped at close")
            << QList<Step>{typeAndAdd(""), typeAndAdd("")} << int(IDOK) << QStringList{"ads", "track", ""} << start;
        QTest::newRow("remove selected") << QList<Step>{removeRow(0)} << int(IDOK) << QStringList{"track"}
                                         << QStringList{"track"};
        // With no row picked, Remove changes nothing.
        QTest::newRow("remove without selection") << QList<Step>{removeRow(-1)} << int(IDOK) << start << start;
        QTest::newRow("remove all") << QList<Step>{removeAll()} << int(IDOK) << QStringList() << QStringList();
        QTest::newRow("pasted lines are entries of their own")
            << QList<Step>{pasteAndAdd("banner\r\npopup.example\n")} << int(IDOK)
            << QStringList{"ads", "track", "banner", "popup.example"} << QStringList{"ads", "track", "banner", "popup.example"};
        QTest::newRow("a pasted line the list holds adds nothing")
            << QList<Step>{pasteAndAdd("ADS\ncounter")} << int(IDOK) << QStringList{"ads", "track", "counter"}
            << QStringList{"ads", "track", "counter"};
        // The item shows the pasted text with its line break, yet at Close it becomes two entries
        // in place of the first item.
        QTest::newRow("lines pasted over an item are entries of their own")
            << QList<Step>{pasteOverItem(0, "first\nsecond")} << int(IDOK) << QStringList{"first\nsecond", "track"}
            << QStringList{"first", "second", "track"};
        QTest::newRow("cancel after remove all keeps the list")
            << QList<Step>{removeAll(), typeAndAdd("x")} << int(IDCANCEL) << QStringList{"x"} << start;
    }

    void contentFilter()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, list);
        const QByteArray before = readFile(filterFile());
        CFilterDialog dialog;
        QCOMPARE(run(dialog, steps, answer), shown);
        QCOMPARE(g_UrlFilterList, list);
        // After Cancel the file must be byte for byte as before; after Close, loading the file
        // again must give the same list, so the file and the memory agree.
        if (answer == IDCANCEL) {
            QCOMPARE(readFile(filterFile()), before);
        } else {
            QStringList fromFile;
            g_UrlFilterList.clear();
            LoadUrlFilterList();
            QCOMPARE(g_UrlFilterList, list);
        }
    }

    // The pop-up list follows the same rules with its own list and file.
    void popupFilter()
    {
        CPopupFilter dialog;
        // "EXAMPLE.com" matches the saved example.com when case is ignored and adds nothing; the
        // empty item is shown but not kept.
        QCOMPARE(run(dialog, {typeAndAdd("EXAMPLE.com"), typeAndAdd("other.org"), typeAndAdd("")}, IDOK),
                 (QStringList{"example.com", "other.org", ""}));
        QCOMPARE(g_PopupExceptions, (QStringList{"example.com", "other.org"}));
        QCOMPARE(dialog.m_strAddress, QString());
        // The file holds one numbered key per entry under a Popups section, each line ending in CR
        // LF.
        QCOMPARE(readFile(popupFile()), QByteArray("[Popups]\r\npopup0=example.com\r\npopup1=other.org\r\n"));

        const QByteArray before = readFile(popupFile());
        CPopupFilter cancelled;
        // Cancel after Remove All leaves both the list and the file as the Close above left them.
        run(cancelled, {removeAll()}, IDCANCEL);
        QCOMPARE(g_PopupExceptions, (QStringList{"example.com", "other.org"}));
        QCOMPARE(readFile(popupFile()), before);
    }

    void failedSaveIsReportedAndKeepsTheFile()
    {
        const QByteArray before = readFile(filterFile());
        // File writes are set to fail at their write step with ENOSPC, the no-space error.
        orv::os::setWriteFailureForTests(orv::os::WriteStep::Write, ENOSPC);
        CMessageBoxResponder boxes;
        // One answer is queued for the message box that reports the failed save.
        boxes.queueAnswer(IDOK);
        CFilterDialog dialog;
        run(dialog, {typeAndAdd("new")}, IDOK);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.contains(QLatin1String("could not be saved")));
        // The failed save must leave the old file in place.
        QCOMPARE(readFile(filterFile()), before);
        // The list applies for this run.
        QCOMPARE(g_UrlFilterList, (QStringList{"ads", "track", "new"}));
    }

    void editListBar()
    {
        CFilterDialog dialog;
        QStringList shown;
        CDialogResponder responder;
        auto steps = [&](CDialog& d) {
            auto& self = static_cast<CFilterListDialog&>(d);
            orv::toolkit::EditListBox* bar = self.EditList();
            QListWidget* list = self.ListBox();
            // Move Down then Up on the first item.
            list->setCurrentRow(0);
            bar->downButton()->click();
            QCOMPARE(self.Items(), (QStringList{"track", "ads"}));
            bar->upButton()->click();
            QCOMPARE(self.Items(), (QStringList{"ads", "track"}));
            // New starts an in-place editor; what is typed becomes the item.
            bar->newButton()->click();
            QLineEdit* line = list->viewport()->findChild<QLineEdit*>();
            QVERIFY(line);
            QTest::keyClicks(line, QStringLiteral("typed"));
            // The editor hands its text over on the next pass of the event loop.
            QSignalSpy changed(list, &QListWidget::itemChanged);
            QTest::keyClick(line, Qt::Key_Return);
            QVERIFY(changed.wait(orvtest::kSlowWorkMs));
            QCOMPARE(self.Items(), (QStringList{"ads", "track", "typed"}));
            // A new item left empty goes away.
            bar->newButton()->click();
            // New adds a row at once, so there are four rows before anything is typed.
            QCOMPARE(list->count(), 4);
            QLineEdit* empty = nullptr;
            // The first editor may still wait for its deletion.
            for (QLineEdit* editor : list->viewport()->findChildren<QLineEdit*>()) {
                if (editor->isVisibleTo(list))
                    empty = editor;
            }
            QVERIFY(empty);
            // Spying on the model before Enter catches the later removal of the empty row, which
            // the wait lets happen.
            QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
            QTest::keyClick(empty, Qt::Key_Return);
            QVERIFY(removed.wait(orvtest::kSlowWorkMs));
            QCOMPARE(self.Items(), (QStringList{"ads", "track", "typed"}));
            list->setCurrentRow(1);
            // Deletes "track", the second row, leaving "ads" and "typed" for Close to keep.
            bar->deleteButton()->click();
            shown = self.Items();
        };
        responder.setAnswerFunction([&](CDialog& d) {
            steps(d);
            return IDOK;
        });
        dialog.DoModal();
        QCOMPARE(shown, (QStringList{"ads", "typed"}));
        QCOMPARE(g_UrlFilterList, (QStringList{"ads", "typed"}));
    }

    void helpLinkOpensTheLocalPage()
    {
        // The help page is written under the program folder, so here the link is expected to be
        // enabled, unlike in templates.
        const QString page = GetProgramFolder() + QStringLiteral("FennickHelp/contentfilters.htm");
        QVERIFY(writeFile(page, "<html>help</html>"));
        // Records launch requests instead of starting anything.
        orv::os::LaunchRecorder launches;
        CFilterDialog dialog;
        CDialogResponder responder;
        auto click = [&](CDialog& d) {
            auto* link = qobject_cast<QLabel*>(d.GetDlgItem(CFilterListDialog::IDC_HELP_LINK));
            QVERIFY(link && link->isEnabled());
            QVERIFY(link->toolTip().isEmpty());
            // The click is simulated by emitting the label's signal with the page's file address.
            emit link->linkActivated(QUrl::fromLocalFile(page).toString());
        };
        responder.setAnswerFunction([&](CDialog& d) {
            click(d);
            return IDCANCEL;
        });
        dialog.DoModal();
        // The page and its folder are removed before the checks, so a failed check leaves neither
        // behind.
        QFile::remove(page);
        QDir().rmdir(QFileInfo(page).absolutePath());
        // Exactly one launch is expected, as a document, for the local page.
        QCOMPARE(launches.requests().size(), 1);
        QCOMPARE(launches.requests().first().kind, orv::os::LaunchRequest::Kind::Document);
        QCOMPARE(launches.requests().first().url, QUrl::fromLocalFile(page));
    }

    void compatView_data()
    {
        QTest::addColumn<QString>("activeUrl");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("registry");
        QTest::addColumn<QStringList>("copy");
        // registry is the stored list after the dialog, copy is the process-wide list, and changed
        // is the dialog's flag.
        QTest::addColumn<bool>("changed");

        const QStringList start{"listed.org", "other.net"};
        QTest::newRow("adding the active tab's site")
            << "http://www.active.com/page" << QList<Step>{[](CDialog& d) { press(d, CFilterListDialog::IDC_ADD); }}
            << int(IDOK) << QStringList{"listed.org", "other.net", "active.com"}
            << QStringList{"listed.org", "other.net", "active.com"} << true;
        QTest::newRow("adding the active tab's site, then Cancel")
            << "http://www.active.com/page" << QList<Step>{[](CDialog& d) { press(d, CFilterListDialog::IDC_ADD); }}
            << int(IDCANCEL) << QStringList{"listed.org", "other.net", "active.com"} << start << true;
        // Adding a site other than the active tab's leaves changed false.
        QTest::newRow("adding another site") << "http://www.active.com/page" << QList<Step>{typeAndAdd("else.com")}
                                             << int(IDOK) << QStringList{"listed.org", "other.net", "else.com"}
                                             << QStringList{"listed.org", "other.net", "else.com"} << false;
        // A typed site that matches the active one only when case is ignored does not set changed.
        QTest::newRow("active site in other case") << "http://www.active.com/" << QList<Step>{typeAndAdd("ACTIVE.com")}
                                                   << int(IDOK) << QStringList{"listed.org", "other.net", "ACTIVE.com"}
                                                   << QStringList{"listed.org", "other.net", "ACTIVE.com"} << false;
        QTest::newRow("adding without a tab") << QString() << QList<Step>{typeAndAdd("active.com")} << int(IDOK)
                                              << QStringList{"listed.org", "other.net", "active.com"}
                                              << QStringList{"listed.org", "other.net", "active.com"} << false;
        // LISTED.org matches listed.org when case is ignored, so nothing is stored.
        QTest::newRow("listed site in other case adds nothing")
            << QString() << QList<Step>{typeAndAdd("LISTED.org")} << int(IDOK) << start << start << false;
        // Removing any site sets changed, and after Cancel the store keeps the removal too.
        QTest::newRow("removing any site") << QString() << QList<Step>{removeRow(1)} << int(IDOK)
                                           << QStringList{"listed.org"} << QStringList{"listed.org"} << true;
        QTest::newRow("removing, then Cancel") << QString() << QList<Step>{removeRow(1)} << int(IDCANCEL)
                                               << QStringList{"listed.org"} << start << true;
        QTest::newRow("remove without selection") << QString() << QList<Step>{removeRow(-1)} << int(IDOK) << start
                                                  << start << false;
        QTest::newRow("remove all") << QString() << QList<Step>{removeAll()} << int(IDOK) << QStringList()
                                    << QStringList() << true;
    }

    void compatView()
    {
        QFETCH(QString, activeUrl);
        QFETCH(QList<Step>, steps);
        QFETCH(int, answer);
        QFETCH(QStringList, registry);
        QFETCH(QStringList, copy);
        QFETCH(bool, changed);
        // A fresh store: the first Add makes the key.
        AddCompatViewSite(QStringLiteral("listed.org"));
        AddCompatViewSite(QStringLiteral("other.net"));

        CFilterSites dialog(activeUrl);
        // Reads the store into the process-wide copy, which must hold the two sites just added.
        ReloadCompatViewSites();
        QCOMPARE(g_CompatViewSites, (QStringList{"listed.org", "other.net"}));
        run(dialog, steps, answer);
        QCOMPARE(LoadCompatViewList(), registry);
        QCOMPARE(g_CompatViewSites, copy);
        QCOMPARE(dialog.m_bChanged, changed);
    }

    void compatViewOpensOnTheActiveSite()
    {
        g_CompatViewSites = {QStringLiteral("listed.org"), QStringLiteral("active.com"), QStringLiteral("x.net")};
        CFilterSites dialog(QStringLiteral("https://WWW.Active.com/some/page.html"));
        QString edit;
        // -2 is neither a row nor the -1 of no current row, so it shows whether the answer
        // function ran.
        int selected = -2;
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog& d) {
            edit = qobject_cast<QLineEdit*>(d.GetDlgItem(CFilterListDialog::IDC_ADDRESS))->text();
            selected = static_cast<CFilterListDialog&>(d).ListBox()->currentRow();
            return IDCANCEL;
        });
        dialog.DoModal();
        QCOMPARE(edit, QStringLiteral("Active.com"));
        QCOMPARE(selected, 1);
        // Opening on the active site alone must not mark the dialog as changed.
        QVERIFY(!dialog.m_bChanged);
    }

    // A stored value too large to be read whole is never replaced by what could be read.
    void compatViewKeepsAValueItCouldNotRead()
    {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyEx(HKEY_CURRENT_USER, kCompatKey, 0, QString(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                 ERROR_SUCCESS);
        // BufferSize plus 100 bytes, more than CompatViewBlob::BufferSize allows.
        const QByteArray huge(int(CompatViewBlob::BufferSize) + 100, '\x01');
        QCOMPARE(orv::registry::values::writeBinary(key, QStringLiteral("UserFilter"), huge), ERROR_SUCCESS);
        ReloadCompatViewSites();
        // The value that is too large gives an empty list.
        QVERIFY(g_CompatViewSites.isEmpty());
        CFilterSites dialog;
        run(dialog, {typeAndAdd("new.com")}, IDOK);
        QByteArray stored;
        QVERIFY(orv::registry::values::readBinary(key, QStringLiteral("UserFilter"), &stored));
        RegCloseKey(key);
        // After Close with a new site added, the stored value must still be exactly the oversized
        // bytes.
        QCOMPARE(stored, huge);
    }
};

ORV_TEST_MAIN(TestFilterDialogs)
#include "tst_filterdialogs.moc"
