/*
 * Implements the add-on manager dialog and its two confirmation dialogs. CMngAddons shows
 * g_AddonItems in a tree: the combo box picks a filter, and FillList groups matching records under
 * status headings and stores a pointer to each record in its row. Selection enables the Enable,
 * Disable and Delete controls. These controls change the shared records in place and then rebuild
 * the whole tree from them. The rows hold non-owning pointers, so the records must outlive the
 * rows that show them.
 */
#include "MngAddons.h"

#include "Addons.h"
#include "NewAddons.h"

#include "safety/SafetyDialogs.h"

#include "settings/ServiceAddresses.h"
#include "platform/os/HelpPages.h"
#include "platform/os/Launcher.h"

#include "ui_50003.h"
#include "ui_50011.h"
#include "ui_50014.h"

#include "platform/toolkit/ReportColumns.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QStyle>
#include <QHeaderView>
#include <QTreeWidget>
#include <QUrl>

namespace {

constexpr int kShowList = 41005;
constexpr int kReport = 50081;
constexpr int kEnable = 41009;
constexpr int kDisable = 41010;
constexpr int kDelete = 50080;
constexpr int kGlobalSwitch = 41019;
constexpr int kLearnMoreLink = 1072;
constexpr int kGalleryLink = 1071;

// The role under which each row's first cell keeps its record pointer.
constexpr int kAddonRole = Qt::UserRole + 1;

// The combo index is used directly as the filter value, so the order of these texts decides which
// filter each entry selects.
const char* const kFilterTexts[] = {"Add-ons that had been used by Orvella", "Add-ons currently loaded in Orvella",
                                    "Add-ons that run without requiring permissions",
                                    "Downloaded ActiveX controls (32-bit)"};

// Also the group key: QMap sorts keys, so the "Disabled" group comes before "Enabled" in the tree.
QString statusText(const CAddonItem& item)
{
    return item.m_bDisabled ? QStringLiteral("Disabled") : QStringLiteral("Enabled");
}

} // namespace

// New and deleted records never show. Otherwise the split is by pre-approval and kind: a
// pre-approved ActiveX control appears only under the pre-approved filter, and a helper object
// appears under used and loaded. Any other filter value shows nothing.
bool AddonInFilter(const CAddonItem& item, int filter)
{
    if (item.m_bNew || item.m_bDeleted)
        return false;
    switch (filter) {
    case ADDONS_USED:
        return !item.m_bPreApproved;
    case ADDONS_LOADED:
        return !item.m_bPreApproved && item.m_nType != ADDON_ACTIVEX;
    case ADDONS_PREAPPROVED:
        return item.m_bPreApproved;
    case ADDONS_ACTIVEX:
        return !item.m_bPreApproved && item.m_nType == ADDON_ACTIVEX;
    default:
        return false;
    }
}

CDeleteWarning::CDeleteWarning(QWidget* parent) : CDialog(50014, &SetupDialogTemplate<Ui::Dialog50014>, parent) {}

BOOL CDeleteWarning::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The icon label is found by object name, not by dialog id.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("icon")))
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(32, 32));
    return TRUE;
}

CDoYouWantToInitAddons::CDoYouWantToInitAddons(QWidget* parent)
    : CDialog(50011, &SetupDialogTemplate<Ui::Dialog50011>, parent)
{
}

CMngAddons::CMngAddons(QWidget* parent) : CDialog(50003, &SetupDialogTemplate<Ui::Dialog50003>, parent) {}

QTreeWidget* CMngAddons::Report() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kReport));
}

BOOL CMngAddons::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* show = qobject_cast<QComboBox*>(GetDlgItem(kShowList));
    show->clear();
    for (const char* text : kFilterTexts)
        show->addItem(QString::fromLatin1(text));

    QTreeWidget* report = Report();
    report->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Publisher"), QStringLiteral("Status"),
                             QStringLiteral("Type"), QStringLiteral("File")});
    // Widths follow the header order; column 0 holds only the icon, so it is fixed.
    const int widths[] = {18, 210, 210, 100, 180, 150};
    for (int i = 0; i < 6; ++i)
        report->setColumnWidth(i, widths[i]);
    report->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    // The rows sit under their group headings without an indent: an indent would push the icon
    // out of its narrow first column.
    report->setIndentation(0);
    // The other columns share the list's width: the report does not scroll sideways.
    orv::toolkit::FitColumnsToWidth(report, 1);
    // Selection changes reach OnSelect; FillList blocks the tree's signals while rebuilding, so
    // clearing does not call it.
    QObject::connect(report, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelect(); });

    {
        // Blocked so setting the initial filter fires no change; the list is then filled once
        // explicitly.
        const QSignalBlocker quiet(show);
        show->setCurrentIndex(ADDONS_LOADED);
    }
    FillList();

    // The help page on add-ons, and the gallery of add-ons to download.
    if (auto* learn = qobject_cast<QLabel*>(GetDlgItem(kLearnMoreLink))) {
        const QString page = SafetyHelpTopicPath(QStringLiteral("managingaddons.htm"));
        // The help link is disabled when the topic path is empty or is not an existing file.
        if (!page.isEmpty() && QFileInfo(page).isFile())
            MakeDialogLink(learn, [page] { ShowHelpPage(page); });
        else
            learn->setEnabled(false);
    }
    if (auto* gallery = qobject_cast<QLabel*>(GetDlgItem(kGalleryLink))) {
        MakeDialogLink(gallery, [this] {
            const QString address = GetServiceAddress(ServiceAddress::AddonGallery);
            // An opener set on the dialog takes the gallery address in place of the system
            // handler.
            if (m_openAddress)
                m_openAddress(address);
            else
                orv::os::openDocument(QUrl(address));
        });
    }

    // The switch for add-on loading as a whole stays hidden; the add-on commands change it.
    GetDlgItem(kGlobalSwitch)->setVisible(false);
    // Still set from bAddonsEnabled, since OnCommand reads the box back when it is clicked.
    CheckDlgButton(kGlobalSwitch, bAddonsEnabled ? 1 : 0);
    UpdateGlobalSwitchText();
    return TRUE;
}

void CMngAddons::UpdateGlobalSwitchText()
{
    SetDlgItemText(kGlobalSwitch, bAddonsEnabled ? QStringLiteral("Loading of add-ons is globally enabled")
                                                 : QStringLiteral("Loading of add-ons is globally disabled"));
}

void CMngAddons::FillList()
{
    QTreeWidget* report = Report();
    const int filter = qobject_cast<QComboBox*>(GetDlgItem(kShowList))->currentIndex();
    const QSignalBlocker quiet(report);
    // Signals stay blocked during the rebuild, so clearing fires no selection change;
    // ResetSelectionState sets the controls at the end instead.
    report->clear();
    // Grouped by status, each group sorted by name.
    QMap<QString, QList<CAddonItem*>> groups;
    // Only matching records are grouped; a filter that matches nothing leaves the tree without
    // headings.
    for (const auto& addon : g_AddonItems) {
        if (AddonInFilter(*addon, filter))
            groups[statusText(*addon)].append(addon.get());
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // A heading spans the row and shows its first cell only.
        auto* group = new QTreeWidgetItem(report, {it.key()});
        // Enabled but not selectable, so a heading can never be part of the selection.
        group->setFlags(Qt::ItemIsEnabled);
        group->setFirstColumnSpanned(true);
        QFont heading = report->font();
        heading.setBold(true);
        group->setFont(0, heading);
        for (CAddonItem* addon : it.value()) {
            auto* row = new QTreeWidgetItem(group, {QString(), addon->m_strName, addon->m_strPublisher, it.key(),
                                                    AddonTypeText(addon->m_nType), addon->m_strFile});
            // A non-owning pointer into g_AddonItems, read back by SelectedAddons.
            row->setData(0, kAddonRole, QVariant::fromValue(static_cast<void*>(addon)));
            row->setIcon(0, m_hRowIcon);
        }
        // Column 1 is the name; the Status column repeats the group key.
        group->sortChildren(1, Qt::AscendingOrder);
        group->setExpanded(true);
    }
    ResetSelectionState();
}

void CMngAddons::ResetSelectionState()
{
    // An auto-exclusive radio button that is checked cannot be unchecked directly, so exclusivity
    // is turned off around setChecked(false).
    for (int id : {kEnable, kDisable}) {
        auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    for (int id : {kEnable, kDisable, kDelete})
        GetDlgItem(id)->setEnabled(false);
}

QList<CAddonItem*> CMngAddons::SelectedAddons() const
{
    QList<CAddonItem*> out;
    QTreeWidget* report = Report();
    // Headings form the top level, and record rows are their children.
    for (int g = 0; g < report->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = report->topLevelItem(g);
        for (int r = 0; r < group->childCount(); ++r) {
            if (group->child(r)->isSelected())
                out.append(static_cast<CAddonItem*>(group->child(r)->data(0, kAddonRole).value<void*>()));
        }
    }
    return out;
}

void CMngAddons::OnSelect()
{
    const QList<CAddonItem*> selected = SelectedAddons();
    if (selected.isEmpty()) {
        for (int id : {kEnable, kDisable, kDelete})
            GetDlgItem(id)->setEnabled(false);
        return;
    }
    // With several rows selected, only the first record in tree order sets the radio. A disabled
    // and an enabled selection checks Disable, because the Disabled group comes first.
    CheckDlgButton(selected.front()->m_bDisabled ? kDisable : kEnable, 1);
    for (int id : {kEnable, kDisable, kDelete})
        GetDlgItem(id)->setEnabled(true);
}

void CMngAddons::SetAllDisabled(BOOL disabled)
{
    // The rebuild that follows clears the selection and disables the controls again.
    for (CAddonItem* addon : SelectedAddons())
        addon->m_bDisabled = disabled;
    FillList();
}

void CMngAddons::OnDelete()
{
    CDeleteWarning warning(this);
    // Nothing changes unless the warning is accepted with OK.
    if (warning.DoModal() != IDOK)
        return;
    // Deletion only marks records; AddonInFilter then hides them from every filter.
    for (CAddonItem* addon : SelectedAddons())
        addon->m_bDeleted = 1;
    FillList();
}

BOOL CMngAddons::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control id and the high word the notification code, as in a Win32
    // WM_COMMAND.
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kShowList && code == int(CBN_SELCHANGE)) {
        FillList();
        return TRUE;
    }
    if (code == int(BN_CLICKED)) {
        switch (id) {
        case kEnable:
            SetAllDisabled(0);
            return TRUE;
        case kDisable:
            SetAllDisabled(1);
            return TRUE;
        case kDelete:
            OnDelete();
            return TRUE;
        case kGlobalSwitch:
            // The global flag takes the check box state after the click.
            bAddonsEnabled = IsDlgButtonChecked(kGlobalSwitch) != 0;
            UpdateGlobalSwitchText();
            return TRUE;
        default:
            break;
        }
    }
    // Other commands go to the base dialog.
    return CDialog::OnCommand(wParam, lParam);
}
