/*
 * Runs the options page that edits the global site catalogue g_VideoCategories in place. The combo
 * box picks a category by index, and RefreshSiteList fills the tree with that category's sites,
 * tagging each row with its array index. Each handler reads the combo's current index, changes the
 * table directly and rebuilds the list, so combo positions must stay aligned with table entries.
 * OnInitDialog snapshots the table for OnCancel to restore, while OnOK stores the ticks and saves.
 */
#include "VideoSitesPage.h"

#include "platform/toolkit/ImageManager.h"

#include "ui_270.h"

#include <QComboBox>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
// OnRemoveSite drops the shared image manager's icons stored under this base plus the removed
// site's index.
constexpr int kSiteImageBase = 50;
constexpr int kSiteIcon = 9;

// Position of the first item equal to name ignoring case, or -1, so "news" finds "News". It keeps
// category names unique regardless of case.
int findNameInBox(const QComboBox* box, const QString& name)
{
    for (int k = 0; k < box->count(); ++k) {
        if (box->itemText(k).compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}
} // namespace

// The size and each direct child's geometry are taken here, at template size, and resizeEvent
// offsets every later layout from them.
CVideoSearch::CVideoSearch(QWidget* parent)
    : CDialog(IDD, &SetupDialogTemplate<Ui::Dialog270>, parent)
    , m_backup(new VIDEO_CATEGORY[kVideoCategoryCount])
{
    MapCommand(kAddSiteId, [this] { OnAddSite(); });
    MapCommand(kEditId, [this] { OnEditSite(); });
    MapCommand(kRemoveSiteId, [this] { OnRemoveSite(); });
    MapCommand(kUpId, [this] { OnSiteUp(); });
    MapCommand(kDownId, [this] { OnSiteDown(); });
    MapCommand(kAddCategoryId, [this] { OnAddCategory(); });
    MapCommand(kRemoveCategoryId, [this] { OnRemoveCategory(); });
    MapCommand(kImportId, [this] { OnImport(); });
    MapCommand(kExportId, [this] { OnExport(); });
    // The template's places, from which the page follows the room it is given.
    m_templateSize = size();
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_templatePlaces.insert(control, control->geometry());
}

// dx and dy are the growth beyond the template, clamped at zero so a smaller page moves nothing.
// For example, 400x300 resized to 460x320 gives dx 60 and dy 20: "report" becomes 60 wider and 20
// taller, and "edit" shifts 60 right and 20 down.
void CVideoSearch::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    // Like the pages beside it, the page fills the room it is given: the list and the lines
    // across it grow, the buttons at its right and bottom edges keep their place there.
    const int dx = qMax(0, width() - m_templateSize.width());
    const int dy = qMax(0, height() - m_templateSize.height());
    // Per object name, grow flags add dx or dy to the size and move flags add them to the
    // position. Unlisted controls keep their place.
    static const struct
    {
        const char* name;
        bool growX, growY, moveX, moveY;
    } kFollow[] = {
        {"category", true, false, false, false},      {"addCategory", false, false, true, false},
        {"removeCategory", false, false, true, false}, {"importButton", false, false, true, false},
        {"exportButton", false, false, true, false},   {"sitesLabel", true, false, false, false},
        {"report", true, true, false, false},          {"hint", true, false, false, true},
        {"up", false, false, false, true},             {"down", false, false, false, true},
        {"addSite", false, false, true, true},         {"removeSite", false, false, true, true},
        {"edit", false, false, true, true},
    };
    for (const auto& follow : kFollow) {
        auto* control = findChild<QWidget*>(QLatin1String(follow.name), Qt::FindDirectChildrenOnly);
        if (!control || !m_templatePlaces.contains(control))
            continue;
        // Starting from the recorded template rect rather than the current one keeps repeated
        // resizes from accumulating offsets.
        QRect place = m_templatePlaces.value(control);
        place.translate(follow.moveX ? dx : 0, follow.moveY ? dy : 0);
        place.setSize(place.size() + QSize(follow.growX ? dx : 0, follow.growY ? dy : 0));
        control->setGeometry(place);
    }
}

CVideoSearch::~CVideoSearch() = default;

QString CVideoSearch::SiteDomain(const QString& searchString)
{
    QString domain = searchString;
    // Sites are reached over https as well; its scheme is no more the domain than http's.
    domain.remove(QStringLiteral("http://"));
    domain.remove(QStringLiteral("https://"));
    domain.remove(QStringLiteral("www."));
    const qsizetype slash = domain.indexOf(u'/');
    if (slash >= 0)
        domain.truncate(slash);
    return domain;
}

// The snapshot is taken before anything can edit the table. If either control is missing, only the
// snapshot is taken and no handlers are wired.
BOOL CVideoSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int j = 0; j < kVideoCategoryCount; ++j)
        m_backup[j] = g_VideoCategories[j];
    m_nBackupCount = g_nVideoCategories;
    m_pList = qobject_cast<QTreeWidget*>(GetDlgItem(kListId));
    m_pCategory = qobject_cast<QComboBox*>(GetDlgItem(kCategoryBoxId));
    if (!m_pList || !m_pCategory)
        return TRUE;
    m_pList->setColumnCount(5);
    m_pList->setHeaderLabels({QString(), QString(), QStringLiteral("Title"), QStringLiteral("Keyword"),
                              QStringLiteral("Domain")});
    m_pList->setIconSize(QSize(16, 16));
    m_pList->setColumnWidth(0, 18);
    m_pList->setColumnWidth(1, 18);
    m_pList->setColumnWidth(2, 150);
    m_pList->setColumnWidth(3, 80);
    // The last column takes what the four fixed widths (18+18+150+80 = 266) leave, but never less
    // than 40.
    m_pList->setColumnWidth(4, qMax(40, m_pList->viewport()->width() - 266));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    // One focus frame round the row; per cell it draws an empty box beside the check and icon columns.
    m_pList->setAllColumnsShowFocus(true);
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, m_pList, [this] { OnEditSite(); });
    // activated fires only on a user choice, so code that calls setCurrentIndex refreshes the list
    // itself.
    QObject::connect(m_pCategory, &QComboBox::activated, m_pCategory, [this] { OnCategoryChange(); });
    addMissingNames();
    m_pCategory->setCurrentIndex(m_pCategory->count() > 0 ? 0 : -1);
    RefreshSiteList(0);
    return TRUE;
}

// An empty name marks the end of the used entries, so the loop stops there. Names already in the
// combo are skipped, so repeated calls add only new ones.
void CVideoSearch::addMissingNames()
{
    for (int j = 0; j < kVideoCategoryCount && !g_VideoCategories[j].strName.isEmpty(); ++j) {
        if (findNameInBox(m_pCategory, g_VideoCategories[j].strName) < 0)
            m_pCategory->addItem(g_VideoCategories[j].strName);
    }
}

// Rows are built from the category's parallel arrays, and each row's tag is the index i that the
// edit, remove, move and tick handlers read back. An out-of-range category leaves the list empty.
void CVideoSearch::RefreshSiteList(int category)
{
    if (!m_pList)
        return;
    m_pList->clear();
    if (category < 0 || category >= kVideoCategoryCount)
        return;
    const VIDEO_CATEGORY& entry = g_VideoCategories[category];
    for (int i = 0; i < entry.GetCount(); ++i)
        m_pList->addTopLevelItem(new CVideoRecord(entry.arrEnabled.at(i), kSiteIcon, entry.arrTitles.at(i),
                                                  entry.arrKeywords.at(i), SiteDomain(entry.arrSearchStrings.at(i)), i));
    m_pList->viewport()->update();
    m_pList->clearSelection();
}

// Writes each row's tick into arrEnabled at the row's tag. It must run before a rebuild, because
// RefreshSiteList takes the ticks from the table and would drop ones not stored.
void CVideoSearch::StoreSiteChecks()
{
    if (!m_pList || !m_pCategory)
        return;
    const int c = m_pCategory->currentIndex();
    if (c < 0 || c >= kVideoCategoryCount)
        return;
    VIDEO_CATEGORY& entry = g_VideoCategories[c];
    for (int r = 0; r < m_pList->topLevelItemCount(); ++r) {
        auto* row = dynamic_cast<CVideoRecord*>(m_pList->topLevelItem(r));
        if (row && row->Tag() >= 0 && row->Tag() < entry.GetCount())
            entry.arrEnabled[row->Tag()] = row->IsChecked();
    }
}

// Returns null with no list or no selection. When row is given, it receives the item's top-level
// position.
CVideoRecord* CVideoSearch::selectedRecord(int* row) const
{
    if (!m_pList)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    if (row)
        *row = m_pList->indexOfTopLevelItem(selected.first());
    return dynamic_cast<CVideoRecord*>(selected.first());
}

// Out-of-range rows are ignored, so a move past either end leaves nothing selected.
void CVideoSearch::selectRow(int row)
{
    if (!m_pList || row < 0 || row >= m_pList->topLevelItemCount())
        return;
    m_pList->clearSelection();
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    item->setSelected(true);
    m_pList->setCurrentItem(item);
}

void CVideoSearch::OnCategoryChange()
{
    if (m_pCategory)
        RefreshSiteList(m_pCategory->currentIndex());
}

// The dialog starts from an empty category. On OK, its first site is appended only if the title is
// non-empty and the search string passes IsValidVideoSearchString.
void CVideoSearch::OnAddSite()
{
    if (!m_pCategory)
        return;
    const int c = m_pCategory->currentIndex();
    if (c < 0 || c >= kVideoCategoryCount) {
        // A site belongs to a category: say so rather than take a site that has nowhere to go.
        ::MessageBox(this, QStringLiteral("Add a category first: each video site is listed in a category."),
                     AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CVideoSearchDialog dialog{VIDEO_CATEGORY(), 0, this};
    if (dialog.DoModal() == IDOK) {
        const VIDEO_CATEGORY& edited = dialog.Category();
        const QString title = edited.arrTitles.value(0);
        const QString search = edited.arrSearchStrings.value(0);
        if (!title.isEmpty() && IsValidVideoSearchString(search))
            g_VideoCategories[c].AddSite(title, search, edited.arrKeywords.value(0), false);
    }
    RefreshSiteList(c);
}

// The dialog gets the whole category and the row's index. Only entry i of its edited copy is
// written back, under the same checks as adding.
void CVideoSearch::OnEditSite()
{
    CVideoRecord* record = selectedRecord();
    if (!record || !m_pCategory)
        return;
    const int c = m_pCategory->currentIndex();
    if (c < 0 || c >= kVideoCategoryCount)
        return;
    const int i = record->Tag();
    if (i < 0 || i >= g_VideoCategories[c].GetCount())
        return;
    CVideoSearchDialog dialog(g_VideoCategories[c], i, this);
    if (dialog.DoModal() == IDOK) {
        const VIDEO_CATEGORY& edited = dialog.Category();
        const QString title = edited.arrTitles.value(i);
        const QString search = edited.arrSearchStrings.value(i);
        if (!title.isEmpty() && IsValidVideoSearchString(search))
            g_VideoCategories[c].SetSite(i, title, search, edited.arrKeywords.value(i), true);
    }
    RefreshSiteList(c);
}

// The category and tag are checked only after the user confirms.
void CVideoSearch::OnRemoveSite()
{
    CVideoRecord* record = selectedRecord();
    if (!record || !m_pCategory)
        return;
    if (::MessageBox(this, QStringLiteral("Are you sure you want to permanently remove (delete) this item?"),
                   AfxGetAppName(), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    const int c = m_pCategory->currentIndex();
    if (c < 0 || c >= kVideoCategoryCount)
        return;
    const int i = record->Tag();
    if (i < 0 || i >= g_VideoCategories[c].GetCount())
        return;
    g_VideoCategories[c].RemoveSite(i);
    orv::toolkit::ImageManager::shared().removeIcons(kSiteImageBase + i);
    RefreshSiteList(c);
}

// For example, with three sites and row 2 selected, delta +1 gives j = 3, past the end, so nothing
// moves and the selection stays cleared. Moving row 1 up swaps indices 1 and 0 and then selects
// row 0.
void CVideoSearch::moveSite(int delta)
{
    StoreSiteChecks();
    int r = -1;
    CVideoRecord* record = selectedRecord(&r);
    if (!record || !m_pCategory)
        return;
    const int i = record->Tag();
    m_pList->clearSelection();
    const int c = m_pCategory->currentIndex();
    if (c < 0 || c >= kVideoCategoryCount)
        return;
    const int j = i + delta;
    if (i < 0 || j < 0 || j >= g_VideoCategories[c].GetCount())
        return;
    g_VideoCategories[c].SwapSites(i, j);
    RefreshSiteList(c);
    selectRow(r + delta);
}

void CVideoSearch::OnSiteUp()
{
    moveSite(-1);
}

void CVideoSearch::OnSiteDown()
{
    moveSite(1);
}

// Empty names and names already in the combo are refused. A failed append means the table is full.
// The new name goes to the combo's end and becomes current.
void CVideoSearch::OnAddCategory()
{
    if (!m_pCategory)
        return;
    CVideoCategoryDialog dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    const QString name = dialog.m_strName;
    if (name.isEmpty() || findNameInBox(m_pCategory, name) >= 0)
        return;
    if (!AppendVideoCategory(VIDEO_CATEGORY(name))) {
        ::MessageBox(this, QStringLiteral("The list holds 100 categories, the most it can hold. Remove one first."),
                   AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_pCategory->addItem(name);
    m_pCategory->setCurrentIndex(m_pCategory->count() - 1);
    RefreshSiteList(m_pCategory->count() - 1);
}

// Removing the combo item and shifting later table entries down one place keeps combo positions
// matching table indices.
void CVideoSearch::OnRemoveCategory()
{
    if (!m_pCategory)
        return;
    const QString name = m_pCategory->currentText();
    if (name.isEmpty())
        return;
    if (::MessageBox(this, QStringLiteral("Would you like to remove category ") + name + QStringLiteral("?"),
                   QStringLiteral("Delete category"), MB_OKCANCEL)
        != IDOK)
        return;
    const int s = m_pCategory->currentIndex();
    if (s < 0 || s >= kVideoCategoryCount)
        return;
    // This is checked before the shift. Only if the last slot was already empty does the last
    // combo item become current; otherwise none is.
    const bool hadFreeEntry = g_VideoCategories[kVideoCategoryCount - 1].strName.isEmpty();
    m_pCategory->removeItem(s);
    for (int k = s; k < kVideoCategoryCount - 1; ++k)
        g_VideoCategories[k] = g_VideoCategories[k + 1];
    g_VideoCategories[kVideoCategoryCount - 1] = VIDEO_CATEGORY();
    --g_nVideoCategories;
    if (hadFreeEntry)
        m_pCategory->setCurrentIndex(m_pCategory->count() - 1);
    else
        m_pCategory->setCurrentIndex(-1);
    // With an empty combo this passes -1, and the list stays empty.
    RefreshSiteList(m_pCategory->count() - 1);
}

// Once the dialog closes, names the table holds but the combo lacks are appended, and the page
// returns to the first category.
void CVideoSearch::OnImport()
{
    if (!m_pCategory)
        return;
    CVideoImportCategoryDialog dialog(true, this);
    dialog.DoModal();
    addMissingNames();
    m_pCategory->setCurrentIndex(m_pCategory->count() > 0 ? 0 : -1);
    RefreshSiteList(0);
}

void CVideoSearch::OnExport()
{
    CVideoImportCategoryDialog dialog(false, this);
    dialog.DoModal();
}

// The ticks are stored first so the save includes them. A failed save is reported, but the dialog
// still closes.
void CVideoSearch::OnOK()
{
    StoreSiteChecks();
    if (!SaveVideoSearch())
        ::MessageBox(this, QStringLiteral("The video sites could not be saved; the previous list is kept."),
                   AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    CDialog::OnOK();
}

// Every slot is restored from the OnInitDialog snapshot, and the category count is recomputed from
// the restored table.
void CVideoSearch::OnCancel()
{
    for (int j = 0; j < kVideoCategoryCount; ++j)
        g_VideoCategories[j] = m_backup[j];
    g_nVideoCategories = CountVideoCategories(g_VideoCategories);
    CDialog::OnCancel();
}
