/*
 * Runs the options dialog and several of its pages through a modal run whose answer is scripted by
 * CDialogResponder. The checks cover the order of page steps, which values OK stores and Cancel
 * keeps, and which controls act at once. Pages belong to the test and are added with AddPage. On
 * OK every page is read first and only then told to finish, and a page that refuses the read keeps
 * the dialog open with that page selected. FakeHost answers the host calls the pages make and
 * records address removals and transparency changes. Tests that use g_Settings reset it to a fresh
 * FrameSettings first, because it is shared by every test.
 */
#include "options/OptionsDialog.h"
#include "options/PageGeneral.h"
#include "options/PageCloaking.h"

#include "settings/FrameSettings.h"

#include "addons/NewAddons.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QSlider>
#include <QtTest>

namespace {
// A host with an address list of its own that records what the page asks of it.
class FakeHost : public COptionsHost
{
public:
    bool HasAddressBox() const override { return hasBox; }
    QStringList AddressHistory() const override { return addresses; }
    void RemoveAddress(const QString& address) override
    {
        // Records each requested removal and also drops it from the list, so AddressHistory
        // reflects it afterwards.
        removed.append(address);
        addresses.removeAll(address);
    }
    void DeleteAllAddresses() override
    {
        ++deleteAllCalls;
        addresses.clear();
    }
    // Each applied transparency is kept in order, so tests can check the last value and that a
    // value was never applied.
    void SetWindowTransparency(int percent) override { transparency.append(percent); }
    QString GetDesktopFolder() const override { return QStringLiteral("/home/user/Desktop"); }
    // Exact string comparison, so a path differing only in letter case is not the desktop folder.
    bool IsDesktopFolder(const QString& path) const override { return path == GetDesktopFolder(); }
    // Returns browseAnswer unchanged; an empty answer lets tests play a cancelled browse.
    QString BrowseForDownloadFolder(QWidget*) override { return browseAnswer; }

    bool hasBox = true;
    QStringList addresses;
    QStringList removed;
    int deleteAllCalls = 0;
    QList<int> transparency;
    QString browseAnswer;
};

// A page that records its steps and can refuse to be read.
class RecordingPage : public COptionsPage
{
public:
    // Every RecordingPage writes to the one log the test passes in, so the order of steps across
    // pages shows in one list.
    RecordingPage(UINT id, QStringList* log) : COptionsPage(id), m_log(log) {}
    // Logs only the save direction, as "read <id>"; loading controls leaves no trace. Returning
    // false refuses the read.
    bool DoDataExchange(bool save) override
    {
        if (save)
            m_log->append(QStringLiteral("read %1").arg(GetTemplateId()));
        return !refuse;
    }
    void OnOK() override
    {
        m_log->append(QStringLiteral("ok %1").arg(GetTemplateId()));
        COptionsPage::OnOK();
    }
    void OnCancel() override
    {
        m_log->append(QStringLiteral("cancel %1").arg(GetTemplateId()));
        COptionsPage::OnCancel();
    }
    bool refuse = false;

private:
    QStringList* m_log;
};

QAbstractButton* button(QWidget* page, int id)
{
    // qobject_cast yields null when the control is missing or is not a button.
    return qobject_cast<QAbstractButton*>(GetDlgItem(page, id));
}

COptionsDialog* runningOptions(CDialog& dialog)
{
    // The responder hands over the running dialog as a CDialog; the cast gives back the options
    // dialog, for its page list and selection.
    return dynamic_cast<COptionsDialog*>(&dialog);
}
} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    // Rows show that CleanCommandCaption drops everything from the first tab, then removes
    // ampersands, full stops and blanks: "&Open...\tCtrl+O" loses "\tCtrl+O", then "&" and "...",
    // giving "Open". In the last row all that is left before the tab is blanks and marks, so
    // nothing remains.
    void cleanCommandCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("accelerator and ellipsis") << "&Open...\tCtrl+O" << "Open";
        QTest::newRow("blank inside") << "Close All" << "CloseAll";
        QTest::newRow("no tab") << "Save &As. Page" << "SaveAsPage";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("text after tab keeps nothing") << "A\tB\tC" << "A";
        QTest::newRow("blanks before tab go first") << " & . \tX" << "";
    }
    void cleanCommandCaption()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(CleanCommandCaption(text), clean);
    }

    void startPageShownInInsertionOrder_data()
    {
        QTest::addColumn<int>("start");
        QTest::newRow("first") << 0;
        QTest::newRow("search engines") << 4;
        QTest::newRow("last") << 5;
    }
    void startPageShownInInsertionOrder()
    {
        QFETCH(int, start);
        QStringList log;
        // Titles out of alphabetical order: the list must keep the order pages were added.
        const QList<UINT> ids{2002, 2004, 2003, 175, 176, 2012};
        const QStringList titles{"General", "Tabs", "Keyboard", "Mouse", "Search Engines", "Download Manager"};
        std::vector<std::unique_ptr<RecordingPage>> pages;
        COptionsDialog dialog;
        for (UINT id : ids) {
            pages.push_back(std::make_unique<RecordingPage>(id, &log));
            dialog.AddPage(pages.back().get());
        }
        dialog.SetStartPage(start);
        CDialogResponder responder;
        QStringList shownTitles;
        int selected = -1;
        QList<bool> visible;
        // The answer function runs while the dialog is modal, so it can read the list and page
        // visibility before answering.
        responder.setAnswerFunction([&](CDialog& running) {
            COptionsDialog* options = runningOptions(running);
            for (int i = 0; i < options->PageList()->GetCount(); ++i)
                shownTitles.append(options->PageList()->item(i)->text());
            selected = options->SelectedPage();
            for (auto& page : pages)
                visible.append(page->isVisible());
            // The answer is cancel, yet DoModal still returns IDOK below.
            return int(IDCANCEL);
        });
        QCOMPARE(int(dialog.DoModal()), int(IDOK));
        QCOMPARE(shownTitles, titles);
        QCOMPARE(selected, start);
        for (int i = 0; i < visible.size(); ++i)
            QCOMPARE(visible[i], i == start);
        // Each list row carries its page.
        QCOMPARE(dialog.PageList()->GetItemData(start), UINT_PTR(pages[size_t(start)].get()));
    }

    void selectingAnotherPageShowsOnlyIt()
    {
        QStringList log;
        RecordingPage a(2002, &log), b(2004, &log);
        COptionsDialog dialog;
        dialog.AddPage(&a);
        dialog.AddPage(&b);
        CDialogResponder responder;
        bool aVisible = true, bVisible = false;
        responder.setAnswerFunction([&](CDialog& running) {
            // Changing the list row switches the visible page right away.
            runningOptions(running)->PageList()->setCurrentRow(1);
            aVisible = a.isVisible();
            bVisible = b.isVisible();
            return int(IDOK);
        });
        dialog.DoModal();
        QVERIFY(!aVisible);
        QVERIFY(bVisible);
        // The pages are the caller's: they outlive the dialog's run.
        QCOMPARE(a.m_strTitle, QStringLiteral("General"));
    }

    // OK reads every page in insertion order before any page gets its OK step; Cancel reads
    // nothing and cancels each page in the same order.
    void okReadsAndCancelDoesNot_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("ok") << int(IDOK) << QStringList{"read 2002", "read 2004", "ok 2002", "ok 2004"};
        QTest::newRow("cancel") << int(IDCANCEL) << QStringList{"cancel 2002", "cancel 2004"};
    }
    void okReadsAndCancelDoesNot()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, steps);
        QStringList log;
        RecordingPage a(2002, &log), b(2004, &log);
        COptionsDialog dialog;
        dialog.AddPage(&a);
        dialog.AddPage(&b);
        CDialogResponder responder;
        responder.queueAnswer(answer);
        // Cancel, too, ends with the OK result.
        QCOMPARE(int(dialog.DoModal()), int(IDOK));
        QCOMPARE(log, steps);
    }

    void unreadablePageStopsOkAndIsShown()
    {
        QStringList log;
        RecordingPage a(2002, &log), b(2004, &log), c(2003, &log);
        // The middle page refuses the read.
        b.refuse = true;
        COptionsDialog dialog;
        dialog.AddPage(&a);
        dialog.AddPage(&b);
        dialog.AddPage(&c);
        CDialogResponder responder;
        bool stillRunning = false;
        int shown = -1;
        responder.setAnswerFunction([&](CDialog& running) {
            COptionsDialog* options = runningOptions(running);
            // OnOK is called directly, so the dialog's state can be looked at before the responder
            // answers.
            options->OnOK();
            stillRunning = options->IsRunningModal();
            shown = options->SelectedPage();
            log.append(QStringLiteral("--"));
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QVERIFY(stillRunning);
        // The dialog stays modal and selects the refusing page, index 1; the third page is never
        // read, as the log before the marker holds two reads only.
        QCOMPARE(shown, 1);
        // No page ran its OK step before the refusal was known.
        QCOMPARE(log.mid(0, log.indexOf(QStringLiteral("--"))), (QStringList{"read 2002", "read 2004"}));
    }

    void adaptedPageSteps_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("ended");
        // An adapter page runs the callbacks it was given: init first, read on OK and then ok, or
        // cancel alone. A refused read keeps the dialog running.
        QTest::newRow("ok") << true << int(IDOK) << QStringList{"init", "read", "ok"} << true;
        QTest::newRow("cancel") << true << int(IDCANCEL) << QStringList{"init", "cancel"} << true;
        QTest::newRow("unreadable ok") << false << int(IDOK) << QStringList{"init", "read"} << false;
    }
    void adaptedPageSteps()
    {
        QFETCH(bool, readable);
        QFETCH(int, answer);
        QFETCH(QStringList, steps);
        QFETCH(bool, ended);
        QStringList log;
        auto* widget = new QWidget;
        // The callbacks are init, read (returning whether the values are acceptable), ok and
        // cancel, in that order.
        COptionsPageAdapter page(55187, widget,
                                 {[&] { log.append("init"); },
                                  [&] {
                                      log.append("read");
                                      return readable;
                                  },
                                  [&] { log.append("ok"); }, [&] { log.append("cancel"); }});
        // No title is passed, so the adapter takes its title from the id.
        QCOMPARE(page.m_strTitle, QStringLiteral("Updates"));
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        bool endedByAnswer = false;
        responder.setAnswerFunction([&](CDialog& running) {
            if (answer == IDOK)
                runningOptions(running)->OnOK();
            else
                runningOptions(running)->OnCancel();
            // Records whether OnOK or OnCancel by itself ended the modal run.
            endedByAnswer = !running.IsRunningModal();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QCOMPARE(endedByAnswer, ended);
        if (ended)
            QCOMPARE(log, steps);
        else
            QCOMPARE(log.mid(0, steps.size()), steps);
        // The adapter shows the given widget inside the page.
        QVERIFY(widget->isVisibleTo(&page));
    }

    void escapeInPageControlCancels()
    {
        FakeHost host;
        CPageGeneral general(&host);
        general.ConfirmExit = 1;
        COptionsDialog dialog;
        dialog.AddPage(&general);
        CDialogResponder responder;
        bool ended = false;
        responder.setAnswerFunction([&](CDialog& running) {
            QAbstractButton* box = button(&general, 1002);
            box->click();
            box->setFocus();
            // Esc in a page control ends the whole dialog as a cancel, even right after the box
            // was clicked.
            QTest::keyClick(box, Qt::Key_Escape);
            ended = !running.IsRunningModal();
            return int(IDOK);
        });
        QCOMPARE(int(dialog.DoModal()), int(IDOK));
        QVERIFY(ended);
        // The page's controls were not read: the unticked box did not reach the value.
        QCOMPARE(general.ConfirmExit, 1);
        // The page itself is still there for the caller, not closed as a dialog of its own.
        QVERIFY(!general.isWindow());
    }

    // A page that is a dialog of its own: Esc inside it cancels Options, the page stays whole.
    void escapeInsideAnAdaptedDialogCancels_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::newRow("in its list") << true;
        QTest::newRow("on the page itself") << false;
    }
    void escapeInsideAnAdaptedDialogCancels()
    {
        QFETCH(bool, onList);
        // The inner widget is itself a CDialog, with the same id as the adapter.
        auto* inner = new CDialog(55187);
        auto* layout = new QVBoxLayout(inner);
        auto* list = new QListWidget(inner);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        layout->addWidget(list);
        QStringList log;
        COptionsPageAdapter page(55187, inner,
                                 {{}, {}, [&] { log.append("ok"); }, [&] { log.append("cancel"); }});
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        bool ended = false;
        responder.setAnswerFunction([&](CDialog& running) {
            QWidget* target = onList ? static_cast<QWidget*>(list) : inner;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            ended = !running.IsRunningModal();
            return int(IDOK);
        });
        dialog.DoModal();
        QVERIFY(ended);
        // Esc in either place cancels Options once, with no ok step, and the inner dialog is not
        // closed: it stays a visible child of the page, not a window.
        QCOMPARE(log, QStringList{"cancel"});
        QVERIFY(inner->isVisibleTo(&page));
        QVERIFY(!inner->isWindow());
    }

    // Startup values 0 to 4 match the radio buttons in StartupIds; 9 has no button, so none is
    // ticked (-1) and OK keeps 9. First row: 4 is shown, the click picks index 3, OK stores 3.
    void generalRoundTrip_data()
    {
        QTest::addColumn<int>("startup");
        QTest::addColumn<int>("choose");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        QTest::newRow("google shown, any window chosen, ok") << 4 << 3 << int(IDOK) << 3;
        QTest::newRow("blank to last visited, ok") << 0 << 2 << int(IDOK) << 2;
        QTest::newRow("home to blank, cancel") << 1 << 0 << int(IDCANCEL) << 1;
        QTest::newRow("out of range keeps value") << 9 << -1 << int(IDOK) << 9;
    }
    void generalRoundTrip()
    {
        QFETCH(int, startup);
        QFETCH(int, choose);
        QFETCH(int, answer);
        QFETCH(int, stored);
        FakeHost host;
        CPageGeneral general(&host);
        general.Startup = startup;
        general.ConfirmExit = 1;
        general.TypingSearch = 0;
        COptionsDialog dialog;
        dialog.AddPage(&general);
        CDialogResponder responder;
        int shownIndex = -2;
        responder.setAnswerFunction([&](CDialog&) {
            // The index into StartupIds of the ticked button, which the check below expects to
            // equal Startup.
            shownIndex = optionsui::CheckedIndex(&general, CPageGeneral::StartupIds());
            if (choose >= 0)
                button(&general, CPageGeneral::StartupIds()[choose])->click();
            // These clicks flip ConfirmExit from 1 to 0 and TypingSearch from 0 to 1 on OK, as the
            // checks after the run show.
            button(&general, 1002)->click();
            button(&general, 41033)->click();
            return answer;
        });
        dialog.DoModal();
        QCOMPARE(shownIndex, startup <= 4 ? startup : -1);
        QCOMPARE(general.Startup, stored);
        const bool ok = answer == IDOK;
        // Cancel leaves each field as it was before the run.
        QCOMPARE(general.ConfirmExit, ok ? 0 : 1);
        QCOMPARE(general.TypingSearch, ok ? 1 : 0);
    }

    // Deleting the selected row removes that address from the host. The selection keeps its index,
    // or moves to the new last row when the last row was deleted. With no selection nothing is
    // removed.
    void historyDelete_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("select");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("middle") << QStringList{"a", "b", "c"} << 1 << QStringList{"b"} << QStringList{"a", "c"} << 1;
        QTest::newRow("last") << QStringList{"a", "b", "c"} << 2 << QStringList{"c"} << QStringList{"a", "b"} << 1;
        QTest::newRow("no selection") << QStringList{"a", "b"} << -1 << QStringList{} << QStringList{"a", "b"} << -1;
        QTest::newRow("empty list") << QStringList{} << -1 << QStringList{} << QStringList{} << -1;
    }
    void historyDelete()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, select);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, left);
        QFETCH(int, selectedAfter);
        FakeHost host;
        host.addresses = addresses;
        CPageGeneral general(&host);
        // Create builds the page's controls without a dialog run, enough for clicks and reads.
        QVERIFY(general.Create());
        QComboBox* list = general.HistoryList();
        QCOMPARE(list->count(), addresses.size());
        // The first address is selected when there is one.
        QCOMPARE(list->currentIndex(), addresses.isEmpty() ? -1 : 0);
        list->setCurrentIndex(select);
        button(&general, CPageGeneral::kDeleteId)->click();
        QCOMPARE(host.removed, removed);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->itemText(i));
        QCOMPARE(shown, left);
        QCOMPARE(list->currentIndex(), selectedAfter);
    }

    void historyDeleteKeepsAddressesAddedMeanwhile()
    {
        FakeHost host;
        host.addresses = {"a", "b", "c"};
        CPageGeneral general(&host);
        COptionsDialog dialog;
        dialog.AddPage(&general);
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog&) {
            general.HistoryList()->setCurrentIndex(0);
            button(&general, CPageGeneral::kDeleteId)->click();
            // A tab visits a new address while the dialog is open.
            host.addresses.append(QStringLiteral("new"));
            return int(IDOK);
        });
        dialog.DoModal();
        // The host removed only the chosen address, so the one added during the run survives.
        QCOMPARE(host.addresses, (QStringList{"b", "c", "new"}));
    }

    void historyDeleteAll()
    {
        FakeHost host;
        host.addresses = {"a", "b"};
        CPageGeneral general(&host);
        QVERIFY(general.Create());
        // Delete all empties the list and asks the host exactly once.
        button(&general, CPageGeneral::kDeleteAllId)->click();
        QCOMPARE(general.HistoryList()->count(), 0);
        QCOMPARE(host.deleteAllCalls, 1);
    }

    void historyWithoutAddressBox()
    {
        FakeHost host;
        host.hasBox = false;
        host.addresses = {"a"};
        // Global read by the page for box 41031.
        bPromptNewAddons = true;
        CPageGeneral general(&host);
        QVERIFY(general.Create());
        // Without an address box no history is listed, even though the host has addresses.
        QCOMPARE(general.HistoryList()->count(), 0);
        // The add-on boxes are set all the same.
        QVERIFY(button(&general, 41031)->isChecked());
    }

    void addonSwitchesActAtOnce_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("which");
        QTest::newRow("show startup") << 41032 << 0;
        QTest::newRow("prompt new") << 41031 << 1;
        QTest::newRow("prompt unstable") << 48832 << 2;
        QTest::newRow("loading screen") << 50079 << 3;
    }
    void addonSwitchesActAtOnce()
    {
        QFETCH(int, id);
        QFETCH(int, which);
        // which picks the global bool that the row's box controls.
        bool* switches[] = {&bShowStartup, &bPromptNewAddons, &bPromptUnstableAddons, &bShowAddonsLoading};
        bool* value = switches[which];
        const bool saved = *value;
        *value = true;
        FakeHost host;
        CPageGeneral general(&host);
        COptionsDialog dialog;
        dialog.AddPage(&general);
        CDialogResponder responder;
        bool during = true;
        bool shownTicked = false;
        responder.setAnswerFunction([&](CDialog&) {
            shownTicked = button(&general, id)->isChecked();
            button(&general, id)->click();
            during = *value;
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QVERIFY(shownTicked);
        // The click changed the global while the dialog was still open.
        QVERIFY(!during);
        // Cancel does not undo it.
        QVERIFY(!*value);
        *value = saved;
    }

    void tabsRoundTrip_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(IDOK);
        QTest::newRow("cancel") << int(IDCANCEL);
    }
    void tabsRoundTrip()
    {
        QFETCH(int, answer);
        CPageTabs tabs;
        tabs.AlwaysSwitch2NewTab = 1;
        tabs.OpenPopups = 1;
        tabs.OpenLinks = 2;
        tabs.TabsAtBottom = 0;
        tabs.ShowTabAnimation = 0;
        COptionsDialog dialog;
        dialog.AddPage(&tabs);
        CDialogResponder responder;
        QList<int> shown;
        responder.setAnswerFunction([&](CDialog&) {
            shown = {optionsui::CheckedIndex(&tabs, CPageTabs::PopupIds()),
                     optionsui::CheckedIndex(&tabs, CPageTabs::LinkIds()),
                     optionsui::CheckedIndex(&tabs, CPageTabs::PositionIds()),
                     button(&tabs, 1002)->isChecked() ? 1 : 0};
            button(&tabs, CPageTabs::PopupIds()[0])->click();
            button(&tabs, CPageTabs::LinkIds()[0])->click();
            button(&tabs, CPageTabs::PositionIds()[1])->click();
            button(&tabs, 1002)->click();
            // 1036 flips ShowTabAnimation from 0 to 1 on OK.
            button(&tabs, 1036)->click();
            return answer;
        });
        dialog.DoModal();
        // Shown positions follow the fields: OpenPopups 1, OpenLinks 2, TabsAtBottom 0, and box
        // 1002 ticked from AlwaysSwitch2NewTab 1.
        QCOMPARE(shown, (QList<int>{1, 2, 0, 1}));
        const bool ok = answer == IDOK;
        // OK stores the clicked choices; Cancel keeps all five fields.
        QCOMPARE(tabs.OpenPopups, ok ? 0 : 1);
        QCOMPARE(tabs.OpenLinks, ok ? 0 : 2);
        QCOMPARE(tabs.TabsAtBottom, ok ? 1 : 0);
        QCOMPARE(tabs.AlwaysSwitch2NewTab, ok ? 0 : 1);
        QCOMPARE(tabs.ShowTabAnimation, ok ? 1 : 0);
    }
    void cloakingDisabledGreysDependents()
    {
        // g_Settings is shared by every test, so it is reset to a fresh FrameSettings first.
        g_Settings = FrameSettings();
        g_Settings.CloakingDeviceEnable = 0;
        FakeHost host;
        CPageCloaking page(&host);
        QVERIFY(page.Create());
        QVERIFY(button(&page, CPageCloaking::kDisabledId)->isChecked());
        for (int id : CPageCloaking::DependentIds())
            QVERIFY2(!GetDlgItem(&page, id)->isEnabled(), qPrintable(QString::number(id)));
        // The wait controls and the choices 1042 to 1044 stay usable while cloaking is off.
        for (int id : {CPageCloaking::kWaitEditId, CPageCloaking::kWaitSpinId, 1042, 1043, 1044})
            QVERIFY(GetDlgItem(&page, id)->isEnabled());
        // Default inactivity rule 2: "Do nothing".
        QVERIFY(button(&page, 1044)->isChecked());
        // Enabling acts at once: the setting becomes 1, and the fresh default transparency, 75, is
        // applied to the window and shown on the slider.
        button(&page, CPageCloaking::kEnabledId)->click();
        for (int id : CPageCloaking::DependentIds())
            QVERIFY(GetDlgItem(&page, id)->isEnabled());
        QCOMPARE(g_Settings.CloakingDeviceEnable, 1);
        QCOMPARE(host.transparency, QList<int>{75});
        QCOMPARE(page.Slider()->value(), 75);
    }

    void cloakingActsAtOnceAndCancelKeepsOldValue()
    {
        g_Settings = FrameSettings();
        g_Settings.CloakingDeviceEnable = 1;
        g_Settings.CloakingTransparencyValue = 20;
        FakeHost host;
        CPageCloaking page(&host);
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        QString editText;
        responder.setAnswerFunction([&](CDialog&) {
            // Moving the slider updates the edit text and applies the value to the window while
            // the dialog is open.
            page.Slider()->setValue(40);
            editText = page.TransparencyEdit()->text();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QCOMPARE(editText, QStringLiteral("40"));
        QCOMPARE(host.transparency.last(), 40);
        // Cancel leaves the stored transparency at 20.
        QCOMPARE(g_Settings.CloakingTransparencyValue, 20);
    }

    void cloakingDisabledIsStoredEvenOnCancel()
    {
        g_Settings = FrameSettings();
        g_Settings.CloakingDeviceEnable = 1;
        FakeHost host;
        CPageCloaking page(&host);
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        responder.setAnswerFunction([&](CDialog&) {
            button(&page, CPageCloaking::kDisabledId)->click();
            // Typing while disabled applies nothing.
            page.TransparencyEdit()->setText(QStringLiteral("55"));
            return int(IDCANCEL);
        });
        dialog.DoModal();
        // Disabling applied 0 to the window once and stored the off state at once; the 55 typed
        // afterwards was not applied, and Cancel did not undo the off state.
        QCOMPARE(host.transparency, QList<int>{0});
        QCOMPARE(g_Settings.CloakingDeviceEnable, 0);
    }

    void cloakingOk_data()
    {
        QTest::addColumn<QString>("transparency");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("storedTransparency");
        QTest::addColumn<int>("storedWait");
        // Empty edits read as 0 and are accepted. A transparency above 100 or a wait above 600 is
        // refused, which keeps the dialog open and the stored values at the fresh defaults, 75 and
        // 5.
        QTest::newRow("empty reads as 0") << "" << "" << true << 0 << 0;
        QTest::newRow("in range") << "30" << "600" << true << 30 << 600;
        QTest::newRow("transparency above 100 refused") << "150" << "5" << false << 75 << 5;
        QTest::newRow("wait above 600 refused") << "10" << "601" << false << 75 << 5;
    }
    void cloakingOk()
    {
        QFETCH(QString, transparency);
        QFETCH(QString, wait);
        QFETCH(bool, accepted);
        QFETCH(int, storedTransparency);
        QFETCH(int, storedWait);
        g_Settings = FrameSettings();
        g_Settings.CloakingDeviceEnable = 1;
        FakeHost host;
        CPageCloaking page(&host);
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        bool stillRunning = false;
        responder.setAnswerFunction([&](CDialog& running) {
            page.TransparencyEdit()->setText(transparency);
            page.WaitEdit()->setText(wait);
            // 1042 selects inactivity rule 0, stored only when OK is accepted; a refusal keeps the
            // default 2.
            button(&page, 1042)->click();
            runningOptions(running)->OnOK();
            stillRunning = running.IsRunningModal();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QCOMPARE(stillRunning, !accepted);
        QCOMPARE(g_Settings.CloakingTransparencyValue, storedTransparency);
        QCOMPARE(g_Settings.CloakingWaitValue, storedWait);
        QCOMPARE(g_Settings.CloakingDeviceBI, accepted ? 0 : 2);
        // A refused number was never applied to the window.
        QVERIFY(!host.transparency.contains(150));
    }

    void downloadsFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // An empty folder or the host's desktop path is shown as "Desktop" and saved as the full
        // desktop path; other folders are shown and saved as they are. Typed "desktop" differs in
        // case from the shown word, so it is saved as typed.
        QTest::newRow("empty shows Desktop") << "" << "Desktop" << "" << "/home/user/Desktop";
        QTest::newRow("desktop path shows Desktop") << "/home/user/Desktop" << "Desktop" << "" << "/home/user/Desktop";
        QTest::newRow("other folder") << "/data/dl" << "/data/dl" << "" << "/data/dl";
        QTest::newRow("other letter case kept") << "/data/dl" << "/data/dl" << "desktop" << "desktop";
    }
    void downloadsFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = stored;
        FakeHost host;
        CPageDownloads page(&host);
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        QString shownText;
        responder.setAnswerFunction([&](CDialog&) {
            shownText = page.GetDlgItemText(CPageDownloads::kFolderEditId);
            if (!typed.isEmpty())
                page.SetDlgItemText(CPageDownloads::kFolderEditId, typed);
            return int(IDOK);
        });
        dialog.DoModal();
        QCOMPARE(shownText, shown);
        QCOMPARE(g_Settings.DownloadsFolder, saved);
        // Saving leaves the ask-for-folder setting off.
        QCOMPARE(g_Settings.DownloadsAskForFolder, 0);
    }

    void downloadsEnableCascade()
    {
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.UseSpeedLimit = 0;
        g_Settings.DownloadsStart = 1;
        g_Settings.DownloadsAskForFolder = 1;
        FakeHost host;
        CPageDownloads page(&host);
        QVERIFY(page.Create());
        auto enabled = [&](int id) { return GetDlgItem(&page, id)->isEnabled(); };
        // Start state: Close usable, the speed edit greyed with the limit off, the folder edit and
        // Browse greyed with asking on.
        QVERIFY(enabled(CPageDownloads::kCloseId));
        QVERIFY(!enabled(CPageDownloads::kSpeedEditId));
        QVERIFY(!enabled(CPageDownloads::kFolderEditId));
        QVERIFY(!enabled(CPageDownloads::kBrowseId));
        // Turning the download manager off greys every dependent control but its own box.
        button(&page, CPageDownloads::kUseDMId)->click();
        for (int id : {CPageDownloads::kShowWindowId, CPageDownloads::kCloseId, CPageDownloads::kSaveToId,
                       CPageDownloads::kAskId, CPageDownloads::kFolderEditId, CPageDownloads::kBrowseId,
                       CPageDownloads::kSpeedLimitId, CPageDownloads::kSpeedEditId, CPageDownloads::kSpeedUnitId,
                       CPageDownloads::kGroupId})
            QVERIFY2(!enabled(id), qPrintable(QString::number(id)));
        QVERIFY(enabled(CPageDownloads::kUseDMId));
        // Turning it back on restores each dependent by its own rule: the speed edit stays greyed
        // while the limit is unticked.
        button(&page, CPageDownloads::kUseDMId)->click();
        QVERIFY(!enabled(CPageDownloads::kSpeedEditId));
        QVERIFY(enabled(CPageDownloads::kCloseId));
        button(&page, CPageDownloads::kSpeedLimitId)->click();
        QVERIFY(enabled(CPageDownloads::kSpeedEditId));
        // Clicking the show-window box greys Close.
        button(&page, CPageDownloads::kShowWindowId)->click();
        QVERIFY(!enabled(CPageDownloads::kCloseId));
        button(&page, CPageDownloads::kSaveToId)->click();
        QVERIFY(enabled(CPageDownloads::kFolderEditId));
    }

    void downloadsSpeedLimit_data()
    {
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("accepted");
        // 2000000 is refused and 0 accepted; an empty speed is refused only when the limit is on.
        // A refusal keeps the dialog running and SpeedLimit at its old "7".
        QTest::newRow("number") << true << "250" << true;
        QTest::newRow("zero") << true << "0" << true;
        QTest::newRow("too large") << true << "2000000" << false;
        QTest::newRow("empty with limit") << true << "" << false;
        QTest::newRow("empty without limit") << false << "" << true;
    }
    void downloadsSpeedLimit()
    {
        QFETCH(bool, limit);
        QFETCH(QString, speed);
        QFETCH(bool, accepted);
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.UseSpeedLimit = limit ? 1 : 0;
        g_Settings.SpeedLimit = QStringLiteral("7");
        FakeHost host;
        CPageDownloads page(&host);
        COptionsDialog dialog;
        dialog.AddPage(&page);
        CDialogResponder responder;
        bool stillRunning = false;
        responder.setAnswerFunction([&](CDialog& running) {
            qobject_cast<QLineEdit*>(page.GetDlgItem(CPageDownloads::kSpeedEditId))->setText(speed);
            runningOptions(running)->OnOK();
            stillRunning = running.IsRunningModal();
            return int(IDCANCEL);
        });
        dialog.DoModal();
        QCOMPARE(stillRunning, !accepted);
        QCOMPARE(g_Settings.SpeedLimit, accepted ? speed : QStringLiteral("7"));
    }

    void downloadsBrowse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        // An empty browse answer leaves the folder as it was; the desktop path is shown as
        // "Desktop".
        QTest::newRow("cancelled") << "" << "/data/dl";
        QTest::newRow("folder") << "/data/other" << "/data/other";
        QTest::newRow("desktop") << "/home/user/Desktop" << "Desktop";
    }
    void downloadsBrowse()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        g_Settings = FrameSettings();
        g_Settings.DownloadsUseDM = 1;
        g_Settings.DownloadsAskForFolder = 0;
        g_Settings.DownloadsFolder = QStringLiteral("/data/dl");
        FakeHost host;
        host.browseAnswer = answer;
        CPageDownloads page(&host);
        QVERIFY(page.Create());
        button(&page, CPageDownloads::kBrowseId)->click();
        QCOMPARE(page.GetDlgItemText(CPageDownloads::kFolderEditId), shown);
    }
};

ORV_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
