/*
 * Runs the Search Engines options page over the global g_SearchEngines. OnInitDialog keeps a copy
 * in m_backup and builds a five-column report. RefreshList rebuilds every row from the list, tags
 * each row with its engine's index and refills the frame's search box. Add, Edit, Remove, Up and
 * Down change the list at once and then rebuild the report. Ticks stay in the rows until
 * ApplyChecks copies them into the engines, which Up, Down and OK do, and Cancel puts m_backup
 * back.
 */
#include "PageSearch.h"

#include "ComboBoxSearch.h"
#include "SearchDialog.h"

#include "platform/framework/WinApp.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ImageManager.h"

#include "ui_176.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {
// Column 0 holds the tick box and column 1 the icon; columns 2 to 4 hold the title, the keyword
// and the shown web address.
constexpr int kColumnCheck = 0;
constexpr int kColumnIcon = 1;

// The icon resources of the icon table, by the options page's image index.
const UINT kIconResources[10] = {248, 250, 246, 247, 253, 244, 245, 57036, 57038, 260};

// The frame's search box shows the list again.
void refillFrameSearchBox()
{
    // The search box is reached through the main window's command bars; with no main window, no
    // bars, or a control that is not a CComboBoxSearch, nothing is refilled.
    auto* main = dynamic_cast<QObject*>(AfxGetMainWnd());
    auto* bars = main ? main->findChild<orv::toolkit::CommandBars*>() : nullptr;
    if (!bars)
        return;
    if (auto* box = qobject_cast<CComboBoxSearch*>(bars->findControl(CComboBoxSearch::kCommandId)))
        FillSearchCombo(box);
}
} // namespace

CSearchKRecord::CSearchKRecord(bool checked, int icon, const QString& first, const QString& second,
                               const QString& third, int tag)
    : m_check(checked)
    , m_icon(icon)
    , m_tag(tag)
{
    // The row is checkable, so the user's tick lives in the item's check state, and IsChecked
    // reads that state rather than the tick given here.
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(kColumnCheck, checked ? Qt::Checked : Qt::Unchecked);
    // The index comes from SearchEngineIconIndex: kIconResources lists kIconRules' resources in
    // the same order and then kOtherEngineIcon, so index 9 (no rule matched) still gets an icon,
    // while any other value leaves the cell empty.
    if (icon >= 0 && icon < 10)
        setIcon(kColumnIcon, SearchIcon(kIconResources[icon]));
    setText(2, first);
    setText(3, second);
    setText(4, third);
}

CSearchKRecord::CSearchKRecord(const QString& text, int tag)
    : m_check(false)
    , m_icon(-1)
    , m_tag(tag)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(kColumnCheck, Qt::Unchecked);
    setText(2, text);
}

bool CSearchKRecord::IsChecked() const
{
    return checkState(kColumnCheck) == Qt::Checked;
}

CPageSearch::CPageSearch(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog176>, parent)
{
    MapCommand(kUpId, [this] { OnUp(); });
    MapCommand(kDownId, [this] { OnDown(); });
    MapCommand(kAddId, [this] { OnAdd(); });
    MapCommand(kRemoveId, [this] { OnRemove(); });
    MapCommand(kEditId, [this] { OnEdit(); });
}

BOOL CPageSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_backup = g_SearchEngines;
    m_pReport = qobject_cast<QTreeWidget*>(GetDlgItem(kReportId));
    if (!m_pReport)
        return TRUE;
    m_pReport->setColumnCount(5);
    m_pReport->setHeaderLabels({QString(), QString(), QStringLiteral("Title"), QStringLiteral("Keyword"),
                                QStringLiteral("Web Address")});
    m_pReport->setIconSize(QSize(16, 16));
    m_pReport->setColumnWidth(0, 18);
    m_pReport->setColumnWidth(1, 18);
    m_pReport->setColumnWidth(2, 150);
    m_pReport->setColumnWidth(3, 80);
    // The first four columns take 18 + 18 + 150 + 80 = 266 pixels and the address column gets the
    // rest, never less than 40; a 500-pixel viewport gives it 234.
    m_pReport->setColumnWidth(4, qMax(40, m_pReport->viewport()->width() - 266));
    m_pReport->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(m_pReport, &QTreeWidget::itemDoubleClicked, m_pReport, [this] { OnEdit(); });
    RefreshList();
    return TRUE;
}

void CPageSearch::RefreshList()
{
    if (!m_pReport)
        return;
    m_pReport->clear();
    // Each row's tag is its index in g_SearchEngines, so row and tag agree, and every change made
    // on this page rebuilds the rows through here.
    for (int i = 0; i < g_SearchEngines.size(); ++i) {
        const ENGINE& engine = g_SearchEngines[i];
        m_pReport->addTopLevelItem(new CSearchKRecord(engine.isChecked != 0, SearchEngineIconIndex(engine.title),
                                                      engine.title, engine.keyword,
                                                      SearchEngineShownAddress(engine.url), i));
    }
    m_pReport->viewport()->update();
    refillFrameSearchBox();
}

void CPageSearch::ApplyChecks()
{
    if (!m_pReport)
        return;
    for (int row = 0; row < m_pReport->topLevelItemCount(); ++row) {
        auto* record = static_cast<CSearchKRecord*>(m_pReport->topLevelItem(row));
        const int tag = record->Tag();
        if (tag < 0 || tag >= g_SearchEngines.size())
            continue;
        g_SearchEngines[tag].isChecked = record->IsChecked() ? 1 : 0;
    }
}

CSearchKRecord* CPageSearch::selectedRecord() const
{
    if (!m_pReport)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = m_pReport->selectedItems();
    // The report allows only one selection, so the first selected item is the only one; with none
    // selected the result is null, and the handlers then do nothing.
    return selected.isEmpty() ? nullptr : static_cast<CSearchKRecord*>(selected.first());
}

void CPageSearch::selectRow(int row)
{
    if (!m_pReport || row < 0 || row >= m_pReport->topLevelItemCount())
        return;
    m_pReport->clearSelection();
    QTreeWidgetItem* item = m_pReport->topLevelItem(row);
    item->setSelected(true);
    m_pReport->setCurrentItem(item);
}

void CPageSearch::OnAdd()
{
    CSearchDialog dialog{ENGINE(), this};
    if (dialog.DoModal() != IDOK)
        return;
    // An engine without a title or a web address is dropped silently; the dialog's OK has already
    // required "%s" in the address.
    if (dialog.m_engine.title.isEmpty() || dialog.m_engine.url.isEmpty())
        return;
    g_SearchEngines.append(dialog.m_engine);
    RefreshList();
}

void CPageSearch::OnEdit()
{
    CSearchKRecord* record = selectedRecord();
    if (!record)
        return;
    const int tag = record->Tag();
    if (tag < 0 || tag >= g_SearchEngines.size())
        return;
    CSearchDialog dialog(g_SearchEngines[tag], this);
    if (dialog.DoModal() != IDOK)
        return;
    if (dialog.m_engine.title.isEmpty() || dialog.m_engine.url.isEmpty())
        return;
    // The engine is replaced whole, and the dialog always returns it unticked.
    g_SearchEngines[tag] = dialog.m_engine;
    RefreshList();
}

void CPageSearch::OnRemove()
{
    CSearchKRecord* record = selectedRecord();
    if (!record)
        return;
    const int tag = record->Tag();
    if (AfxMessageBox(QStringLiteral("Are you sure you want to permanently remove (delete) this item?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (tag < 0 || tag >= g_SearchEngines.size())
        return;
    g_SearchEngines.removeAt(tag);
    // The removed engine's image slot is cleared; RefreshList then refills the frame box, which
    // sets the images again for the shorter list.
    orv::toolkit::ImageManager::shared().removeIcons(kSearchImageBase + tag);
    RefreshList();
}

void CPageSearch::OnUp()
{
    // Ticks are copied into the engines first, because RefreshList rebuilds the rows from
    // g_SearchEngines and would drop any tick made since the last apply.
    ApplyChecks();
    CSearchKRecord* record = selectedRecord();
    if (!record)
        return;
    const int tag = record->Tag();
    if (tag <= 0 || tag >= g_SearchEngines.size())
        return;
    const int row = m_pReport->indexOfTopLevelItem(record);
    record->setSelected(false);
    g_SearchEngines.swapItemsAt(tag - 1, tag);
    RefreshList();
    // The rows are rebuilt in list order, so the row index equals the tag: moving tag 3 up swaps
    // engines 2 and 3 and selects row 2, where the moved engine now is.
    selectRow(row - 1);
}

void CPageSearch::OnDown()
{
    ApplyChecks();
    CSearchKRecord* record = selectedRecord();
    if (!record)
        return;
    const int tag = record->Tag();
    if (tag < 0 || tag >= g_SearchEngines.size() - 1)
        return;
    const int row = m_pReport->indexOfTopLevelItem(record);
    g_SearchEngines.swapItemsAt(tag, tag + 1);
    RefreshList();
    selectRow(row + 1);
}

void CPageSearch::OnOK()
{
    ApplyChecks();
    CDialog::OnOK();
}

void CPageSearch::OnCancel()
{
    // Add, Edit, Remove and the moves have already changed g_SearchEngines, so Cancel restores the
    // copy taken when the page opened.
    g_SearchEngines = m_backup;
    CDialog::OnCancel();
}
