// New Add-ons Detected: its rows, the boxes, Select All, Clear All, Continue and Cancel.

#include "addons/AddonConfig.h"
#include "addons/Addons.h"
#include "addons/NewAddonsDlg.h"

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// name, new, disabled
void fill()
{
    // Both global lists are cleared first, so earlier configuration records cannot affect
    // FindAddonConfig or the count of records.
    g_AddonItems.clear();
    g_AddonConfigs.clear();
    // Three of the four are new; "Known helper" is not, and "Alpha ext" starts disabled.
    const struct { const char* name; BOOL isNew; BOOL disabled; } rows[] = {
        {"Zeta bar", 1, 0}, {"Known helper", 0, 0}, {"Alpha ext", 1, 1}, {"Mid control", 1, 0}};
    int n = 0;
    for (const auto& r : rows) {
        auto item = std::make_unique<CAddonItem>();
        // Each item gets a distinct CLSID ending in its index, so configuration records can be
        // looked up per item.
        item->m_strClsid = QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(n++);
        item->m_strName = QString::fromLatin1(r.name);
        item->m_nType = ADDON_EXTENSION;
        item->m_bNew = r.isNew;
        item->m_bDisabled = r.disabled;
        g_AddonItems.push_back(std::move(item));
    }
}

// Linear search for the first item with this name; null if absent, though every caller
// dereferences it.
CAddonItem* byName(const char* name)
{
    for (const auto& item : g_AddonItems) {
        if (item->m_strName == QLatin1String(name))
            return item.get();
    }
    return nullptr;
}

// "name:checked" in shown order.
QStringList rows(QTreeWidget* report)
{
    // Column 0 holds the check box (checked means enabled) and column 2 the name, so a disabled
    // item reads ":off".
    QStringList out;
    for (int i = 0; i < report->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = report->topLevelItem(i);
        out << row->text(2) + (row->checkState(0) == Qt::Checked ? ":on" : ":off");
    }
    return out;
}

// Clicks the button with this dialog id; ids 1 and 2 are used below as Continue and Cancel.
void click(CDialog& dialog, int id)
{
    qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
}

} // namespace

class TestNewAddonsDlg : public QObject
{
    Q_OBJECT
private slots:
    // There is no cleanup; each test refills both lists here before it runs.
    void init() { fill(); }

    // Only the three new items are listed, sorted by name, with "Alpha ext" unchecked because it
    // starts disabled.
    void listsNewAddonsOnly()
    {
        CNewAddons dialog(nullptr);
        QVERIFY(dialog.Create());
        QCOMPARE(rows(dialog.Report()), (QStringList{"Alpha ext:off", "Mid control:on", "Zeta bar:on"}));
        QCOMPARE(dialog.Report()->topLevelItem(0)->text(3), QStringLiteral("Browser Extension"));
    }

    void continueAfterButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("disabled"); // Alpha, Mid, Zeta
        // Clear All leaves every box unchecked, so Continue disables all three new add-ons; the
        // Select All row expects the values given here.
        QTest::newRow("Clear All") << 41034 << QList<int>{1, 1, 1};
        QTest::newRow("Select All") << 41033 << QList<int>{1, 0, 0};
    }

    void continueAfterButtons()
    {
        QFETCH(int, button);
        QFETCH(QList<int>, disabled);
        CNewAddons dialog(nullptr);
        QVERIFY(dialog.Create());
        click(dialog, button);
        // The buttons change only the boxes until Continue.
        QCOMPARE(byName("Mid control")->m_bDisabled, 0);
        // Continue applies the boxes, clears m_bNew on each listed item and records a
        // configuration entry for each, exactly three in all.
        click(dialog, 1);
        QCOMPARE((QList<int>{byName("Alpha ext")->m_bDisabled, byName("Mid control")->m_bDisabled,
                             byName("Zeta bar")->m_bDisabled}),
                 disabled);
        for (const char* name : {"Alpha ext", "Mid control", "Zeta bar"}) {
            QCOMPARE(byName(name)->m_bNew, 0);
            QVERIFY(FindAddonConfig(byName(name)->m_strClsid, ADDON_EXTENSION));
        }
        // The item that was not new gets no configuration record.
        QVERIFY(!FindAddonConfig(byName("Known helper")->m_strClsid, ADDON_EXTENSION));
        QCOMPARE(int(g_AddonConfigs.size()), 3);
    }

    // Continue is the dialog's OK: Enter in its list presses it, as in every dialog.
    void enterInTheListIsContinue()
    {
        CNewAddons dialog(nullptr);
        QVERIFY(dialog.Create());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.Report()->setFocus();
        // Return in the focused list must reach the dialog's default button, so the dialog ends as
        // Accepted and the items are recorded.
        QTest::keyClick(dialog.Report(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(byName("Mid control")->m_bNew, 0);
    }

    void aBoxAppliesAtOnceAndCancelKeepsIt()
    {
        CNewAddons dialog(nullptr);
        QVERIFY(dialog.Create());
        // Rows are sorted by name, so row 2 is "Zeta bar" and row 0 is "Alpha ext".
        dialog.Report()->topLevelItem(2)->setCheckState(0, Qt::Unchecked); // Zeta bar
        QCOMPARE(byName("Zeta bar")->m_bDisabled, 1);
        dialog.Report()->topLevelItem(0)->setCheckState(0, Qt::Checked); // Alpha ext
        QCOMPARE(byName("Alpha ext")->m_bDisabled, 0);
        // Cancel (id 2) undoes no box change, and it neither clears m_bNew nor writes a
        // configuration record.
        click(dialog, 2);
        QCOMPARE(byName("Zeta bar")->m_bDisabled, 1);
        QCOMPARE(byName("Zeta bar")->m_bNew, 1); // not recorded
        QVERIFY(g_AddonConfigs.empty());
    }

    void alwaysShowIsReadBack_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("on, cleared") << true;
        QTest::newRow("off, set") << false;
    }

    // m_bAlwaysShow set before Create decides the 41029 box; after the box is toggled, Continue
    // writes its state back to the member.
    void alwaysShowIsReadBack()
    {
        QFETCH(bool, before);
        CNewAddons dialog(nullptr);
        dialog.m_bAlwaysShow = before;
        QVERIFY(dialog.Create());
        QCOMPARE(bool(dialog.IsDlgButtonChecked(41029)), before);
        click(dialog, 41029);
        click(dialog, 1);
        QCOMPARE(bool(dialog.m_bAlwaysShow), !before);
    }
};

ORV_TEST_MAIN(TestNewAddonsDlg)
#include "tst_newaddonsdlg.moc"
