// The Manage Add-ons dialog: its filters, the Enable, Disable and Delete buttons.

#include "addons/Addons.h"
#include "addons/MngAddons.h"
#include "addons/NewAddons.h"

#include "DrawnImages.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One row of the add-on list that fill() builds; each BOOL flag is copied unchanged into the
// matching CAddonItem field.
struct Fixture
{
    const char* name;
    int type;
    BOOL preApproved;
    BOOL isNew;
    BOOL deleted;
    BOOL disabled;
};

// Names chosen so that list order differs from name order.
const Fixture kAddons[] = {
    {"Zeta toolbar", ADDON_TOOLBAR, 0, 0, 0, 0},    {"Beta control", ADDON_ACTIVEX, 0, 0, 0, 1},
    {"Gamma approved", ADDON_ACTIVEX, 1, 0, 0, 0},  {"Alpha helper", ADDON_HELPER_OBJECT, 0, 0, 0, 0},
    {"New extension", ADDON_EXTENSION, 0, 1, 0, 0}, {"Deleted control", ADDON_ACTIVEX, 0, 0, 1, 0},
    {"Eta extension", ADDON_EXTENSION, 0, 0, 0, 1},
};

// Replaces the global add-on list with one item per kAddons row, in the array's order, so each
// test starts from the same seven items whatever the last test changed.
void fill()
{
    g_AddonItems.clear();
    int n = 0;
    for (const Fixture& f : kAddons) {
        auto item = std::make_unique<CAddonItem>();
        // The index n makes each CLSID distinct, from 0 for "Zeta toolbar" to 6 for "Eta
        // extension".
        item->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(n++);
        item->m_strName = QString::fromLatin1(f.name);
        item->m_nType = f.type;
        item->m_bPreApproved = f.preApproved;
        item->m_bNew = f.isNew;
        item->m_bDeleted = f.deleted;
        item->m_bDisabled = f.disabled;
        item->m_strFile = QStringLiteral("/usr/lib/orvella/") + item->m_strName;
        g_AddonItems.push_back(std::move(item));
    }
}

// Returns the first item with exactly this name, or null; callers dereference the result at once,
// so only names from kAddons may be passed.
CAddonItem* byName(const QString& name)
{
    for (const auto& item : g_AddonItems) {
        if (item->m_strName == name)
            return item.get();
    }
    return nullptr;
}

// "Group: name, name" per status group, in shown order.
QStringList shown(QTreeWidget* report)
{
    // Each top-level item is a status group whose text(0) is its title, and its children are rows
    // whose column 1 holds the add-on name.
    QStringList out;
    for (int g = 0; g < report->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = report->topLevelItem(g);
        QStringList names;
        for (int r = 0; r < group->childCount(); ++r)
            names << group->child(r)->text(1);
        out << group->text(0) + ": " + names.join(", ");
    }
    return out;
}

// Clears the selection, then selects every child row whose name is in the list; group rows are
// never selected, and unknown names are ignored.
void select(QTreeWidget* report, const QStringList& names)
{
    report->clearSelection();
    for (int g = 0; g < report->topLevelItemCount(); ++g) {
        for (int r = 0; r < report->topLevelItem(g)->childCount(); ++r) {
            QTreeWidgetItem* row = report->topLevelItem(g)->child(r);
            if (names.contains(row->text(1)))
                row->setSelected(true);
        }
    }
}

// Looks the control up by its dialog id; an id the dialog lacks would give a null pointer here.
bool enabled(CMngAddons& dialog, int id)
{
    return dialog.GetDlgItem(id)->isEnabled();
}

// qobject_cast yields null when the control is not a button, so only button ids may be clicked.
void click(CMngAddons& dialog, int id)
{
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
}

} // namespace

// Drives CMngAddons against the global add-on list filled by fill(), reading results back from
// both the dialog's tree and the CAddonItem fields.
class TestMngAddons : public QObject
{
    Q_OBJECT
private slots:
    void init() { fill(); }
    // Empties the global list so no test sees items left by the one before it.
    void cleanup() { g_AddonItems.clear(); }

    // From the fixtures: "used" leaves out the pre-approved, new and deleted items; "loaded" also
    // leaves out the disabled ActiveX "Beta control"; the last two filters keep only "Gamma
    // approved" and "Beta control". In every row the Disabled group comes before Enabled, and
    // names are sorted within a group, unlike kAddons order.
    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("used") << 0
                              << QStringList{"Disabled: Beta control, Eta extension", "Enabled: Alpha helper, Zeta toolbar"};
        QTest::newRow("loaded") << 1 << QStringList{"Disabled: Eta extension", "Enabled: Alpha helper, Zeta toolbar"};
        QTest::newRow("pre-approved") << 2 << QStringList{"Enabled: Gamma approved"};
        QTest::newRow("downloaded ActiveX") << 3 << QStringList{"Disabled: Beta control"};
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, rows);
        CMngAddons dialog;
        QVERIFY(dialog.Create());
        // 41005 is the Show combo box, whose four entries are the four filters indexed as in
        // filters_data.
        auto* show = qobject_cast<QComboBox*>(dialog.GetDlgItem(41005));
        QCOMPARE(show->count(), 4);
        QCOMPARE(show->currentIndex(), 1); // opens on the loaded add-ons
        QCOMPARE(show->itemText(1), QStringLiteral("Add-ons currently loaded in Orvella"));
        show->setCurrentIndex(filter);
        // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so the test
        // emits it to run the dialog's handler.
        emit show->activated(filter); // as a choice by the user
        QCOMPARE(shown(dialog.Report()), rows);
    }

    void rowCells()
    {
        // Set before Create so that the row is built with the publisher in column 2.
        byName("Zeta toolbar")->m_strPublisher = QStringLiteral("Zeta Inc.");
        CMngAddons dialog;
        QVERIFY(dialog.Create());
        // Under the default "loaded" filter the groups are Disabled (Eta extension) then Enabled
        // (Alpha helper, Zeta toolbar), so group 1, child 1 is "Zeta toolbar".
        QTreeWidgetItem* row = dialog.Report()->topLevelItem(1)->child(1);
        QCOMPARE(row->text(1), QStringLiteral("Zeta toolbar"));
        QCOMPARE(row->text(2), QStringLiteral("Zeta Inc."));
        QCOMPARE(row->text(3), QStringLiteral("Enabled"));
        QCOMPARE(row->text(4), QStringLiteral("Toolbar"));
        QCOMPARE(row->text(5), QStringLiteral("/usr/lib/orvella/Zeta toolbar"));
        QCOMPARE(dialog.Report()->headerItem()->text(3), QStringLiteral("Status"));
    }

    void enableAndDisableFollowTheSelection()
    {
        CMngAddons dialog;
        QVERIFY(dialog.Create());
        // With nothing selected, Enable (41009), Disable (41010) and Delete (50080) all start
        // greyed out.
        for (int id : {41009, 41010, 50080})
            QVERIFY(!enabled(dialog, id));

        select(dialog.Report(), {"Eta extension", "Zeta toolbar"});
        for (int id : {41009, 41010, 50080})
            QVERIFY(enabled(dialog, id));
        // "Eta extension" is first because the Disabled group is shown first; the button states
        // follow that row, not "Zeta toolbar".
        QVERIFY(dialog.IsDlgButtonChecked(41010)); // the first selected row is disabled
        QVERIFY(!dialog.IsDlgButtonChecked(41009));

        // Enabling acts on every selected row; "Alpha helper" is checked too, to show that
        // unselected rows keep their state.
        click(dialog, 41009);
        QCOMPARE(byName("Eta extension")->m_bDisabled, 0);
        QCOMPARE(byName("Zeta toolbar")->m_bDisabled, 0);
        QCOMPARE(byName("Alpha helper")->m_bDisabled, 0);
        // With all three enabled, the Disabled group is gone and "Eta extension" takes its sorted
        // place among the enabled rows.
        QCOMPARE(shown(dialog.Report()), QStringList{"Enabled: Alpha helper, Eta extension, Zeta toolbar"});
        for (int id : {41009, 41010, 50080})
            QVERIFY(!enabled(dialog, id));

        select(dialog.Report(), {"Alpha helper"});
        QVERIFY(dialog.IsDlgButtonChecked(41009));
        // Disable changes only the selected "Alpha helper"; the last check expects 41010 to end
        // unchecked after the click.
        click(dialog, 41010);
        QCOMPARE(byName("Alpha helper")->m_bDisabled, 1);
        QCOMPARE(byName("Zeta toolbar")->m_bDisabled, 0);
        QVERIFY(!dialog.IsDlgButtonChecked(41010));
    }

    // The answer is what the responder returns to the delete question: IDCANCEL keeps the add-on,
    // IDOK deletes it.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("deleted");
        QTest::newRow("No") << int(IDCANCEL) << 0;
        QTest::newRow("Yes") << int(IDOK) << 1;
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, deleted);
        CMngAddons dialog;
        QVERIFY(dialog.Create());
        select(dialog.Report(), {"Zeta toolbar"}); // not an ActiveX control: deleted all the same
        // The responder answers the dialog that the Delete click opens, and records its template
        // id for the check against 50014.
        CDialogResponder responder;
        // The question shows its warning icon, as drawn.
        bool iconShown = false;
        // Runs while the question is open: once it is shown on screen, its drawn image is searched
        // for the style's 32x32 warning icon, then the test's answer is returned.
        responder.setAnswerFunction([&](CDialog& running) {
            if (QTest::qWaitForWindowExposed(&running)) {
                const QIcon warning = running.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &running);
                iconShown = orvtest::showsIcon(running.grab().toImage(), running.rect(), warning, QSize(32, 32));
            }
            return answer;
        });
        click(dialog, 50080);
        QCOMPARE(responder.templates(), QList<UINT>{50014});
        QVERIFY2(iconShown, "the delete question shows no icon");
        QCOMPARE(byName("Zeta toolbar")->m_bDeleted, BOOL(deleted));
        // A deleted add-on drops out of every group; one that was kept still shows under Enabled.
        QCOMPARE(shown(dialog.Report()).join('|').contains("Zeta toolbar"), !deleted);
        // Only the selected row is touched; "Alpha helper" stays undeleted in both cases.
        QCOMPARE(byName("Alpha helper")->m_bDeleted, 0);
    }

    // Both values of the global switch are tried, with the text expected for each.
    void globalSwitchStaysHidden_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::newRow("on") << true << QStringLiteral("Loading of add-ons is globally enabled");
        QTest::newRow("off") << false << QStringLiteral("Loading of add-ons is globally disabled");
    }

    // The 41019 box stays hidden even on a shown dialog, yet its check and text follow
    // bAddonsEnabled, and creating the dialog leaves that global unchanged.
    void globalSwitchStaysHidden()
    {
        QFETCH(bool, on);
        QFETCH(QString, text);
        bAddonsEnabled = on;
        CMngAddons dialog;
        QVERIFY(dialog.Create());
        dialog.show();
        QVERIFY(!dialog.GetDlgItem(41019)->isVisible());
        QCOMPARE(bool(dialog.IsDlgButtonChecked(41019)), on);
        QCOMPARE(dialog.GetDlgItemText(41019), text);
        QCOMPARE(bAddonsEnabled, on);
    }
};

ORV_TEST_MAIN(TestMngAddons)
#include "tst_mngaddons.moc"
