/*
 * Lists only the add-ons marked new, each with a check box and a pointer to its add-on in the
 * row's first cell. A box click writes that add-on's disabled flag and runs the frame's loading
 * pass at once. Select All and Clear All set every box without signals and reload once. On
 * Continue the boxes are read again, and every listed add-on is recorded.
 */
#include "NewAddonsDlg.h"

#include "Addons.h"
#include "NewAddons.h"

#include "ui_40197.h"

#include <QTreeWidget>

namespace {

constexpr int kReport = 50081;
constexpr int kAlwaysShow = 41029;
constexpr int kSelectAll = 41033;
constexpr int kClearAll = 41034;
// This row data role holds a non-owning pointer to the add-on, which stays usable only while
// g_AddonItems keeps that item.
constexpr int kAddonRole = Qt::UserRole + 1;

CAddonItem* addonOf(QTreeWidgetItem* row)
{
    return static_cast<CAddonItem*>(row->data(0, kAddonRole).value<void*>());
}

} // namespace

CNewAddons::CNewAddons(QWidget* frame, QWidget* parent)
    : CDialog(40197, &SetupDialogTemplate<Ui::Dialog40197>, parent), m_pFrame(frame)
{
}

QTreeWidget* CNewAddons::Report() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kReport));
}

BOOL CNewAddons::OnInitDialog()
{
    CDialog::OnInitDialog();
    QTreeWidget* report = Report();
    report->setHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Type")});
    const int widths[] = {18, 18, 170, 120};
    for (int i = 0; i < 4; ++i)
        report->setColumnWidth(i, widths[i]);
    for (const auto& addon : g_AddonItems) {
        if (!addon->m_bNew)
            continue;
        auto* row = new QTreeWidgetItem(report, {QString(), QString(), addon->m_strName, AddonTypeText(addon->m_nType)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, addon->m_bDisabled ? Qt::Unchecked : Qt::Checked);
        row->setData(0, kAddonRole, QVariant::fromValue(static_cast<void*>(addon.get())));
    }
    // The rows are sorted by the Name column. The change signal is connected only after the rows
    // are built and sorted, so those steps never reach OnRowChanged.
    report->sortItems(2, Qt::AscendingOrder);
    QObject::connect(report, &QTreeWidget::itemChanged, this,
                     [this](QTreeWidgetItem* row, int column) { OnRowChanged(row, column); });
    CheckDlgButton(kAlwaysShow, m_bAlwaysShow ? 1 : 0);
    return TRUE;
}

void CNewAddons::Reload()
{
    // While the flag is set, OnRowChanged ignores any row change that arrives during the pass. The
    // frame holds the mouse for the length of the pass.
    m_bReloading = true;
    if (m_pFrame)
        m_pFrame->grabMouse();
    LoadAddons(m_pFrame);
    if (m_pFrame)
        m_pFrame->releaseMouse();
    m_bReloading = false;
}

void CNewAddons::OnRowChanged(QTreeWidgetItem* row, int column)
{
    if (column != 0 || m_bReloading)
        return;
    // Checked means enabled. For example, unchecking a row sets m_bDisabled to 1 and reloads, so
    // the add-on is already off before Continue.
    addonOf(row)->m_bDisabled = row->checkState(0) == Qt::Checked ? 0 : 1;
    Reload();
}

void CNewAddons::SetAllChecked(bool checked)
{
    QTreeWidget* report = Report();
    {
        // The add-ons' flags are not changed by these buttons; Continue applies the boxes.
        const QSignalBlocker quiet(report);
        for (int i = 0; i < report->topLevelItemCount(); ++i)
            report->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    Reload();
    // Repaints the boxes, because their changes were made while signals were blocked.
    report->viewport()->update();
}

BOOL CNewAddons::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kSelectAll || LOWORD(wParam) == kClearAll)) {
        SetAllChecked(LOWORD(wParam) == kSelectAll);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CNewAddons::OnOK()
{
    m_bAlwaysShow = IsDlgButtonChecked(kAlwaysShow) ? TRUE : FALSE;
    QTreeWidget* report = Report();
    for (int i = 0; i < report->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = report->topLevelItem(i);
        CAddonItem* addon = addonOf(row);
        // Checked rows keep the flags their clicks gave them, m_bNew included. Only unchecked rows
        // lose their new mark and are disabled.
        if (row->checkState(0) != Qt::Checked) {
            addon->m_bNew = 0;
            addon->m_bDisabled = 1;
        }
        addon->RecordConfig();
    }
    CDialog::OnOK();
}
