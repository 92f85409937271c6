/*
 * Builds an item list on a QTreeView and a QStandardItemModel. The model holds the text of rows
 * and columns. Each row's per-cell extras, such as colors, check state, progress, bold, tip,
 * choices and editability, live in a heap vector whose address is stored as that row's vertical
 * header data. A delegate sends every cell paint to DrawSubItem, which picks progress, check-box
 * or image-and-text drawing from the cell's record. Clicks toggle check boxes or open an in-cell
 * CXEdit or CXCombo, and those editors report back through WindowProc messages. Combo endings are
 * finished later on a timer. User changes set bChanged and m_bChangedByUser and are sent as
 * registered messages to the nearest enclosing window.
 */
#include "XListCtrl.h"

#include "XCombo.h"
#include "XEdit.h"

#include "platform/toolkit/LiteralText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <new>

// Each message id is registered by name at start-up. The list and its editors compare incoming
// messages against these values at run time.
const UINT WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessage(QStringLiteral("WM_XLISTCTRL_CHECKBOX_CLICKED"));
const UINT WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessage(QStringLiteral("WM_XLISTCTRL_COMBO_SELECTION"));
const UINT WM_XLISTCTRL_EDIT_END = RegisterWindowMessage(QStringLiteral("WM_XLISTCTRL_EDIT_END"));
const UINT WM_XEDIT_KILL_FOCUS = RegisterWindowMessage(QStringLiteral("WM_XEDIT_KILL_FOCUS"));
const UINT WM_XEDIT_VK_ESCAPE = RegisterWindowMessage(QStringLiteral("WM_XEDIT_VK_ESCAPE"));
const UINT WM_XCOMBOLIST_COMPLETE = RegisterWindowMessage(QStringLiteral("WM_XCOMBOLIST_COMPLETE"));
const UINT WM_XCOMBOLIST_VK_ESCAPE = RegisterWindowMessage(QStringLiteral("WM_XCOMBOLIST_VK_ESCAPE"));
const UINT WM_XCOMBOLIST_VK_RETURN = RegisterWindowMessage(QStringLiteral("WM_XCOMBOLIST_VK_RETURN"));
const UINT WM_XCOMBOLIST_KEYDOWN = RegisterWindowMessage(QStringLiteral("WM_XCOMBOLIST_KEYDOWN"));
const UINT WM_XCOMBOLIST_LBUTTONUP = RegisterWindowMessage(QStringLiteral("WM_XCOMBOLIST_LBUTTONUP"));

namespace {

// Vertical header role under which each row keeps the address of its cell records.
constexpr int kRecordsRole = Qt::UserRole + 1;
constexpr UINT_PTR kTimerUnlockDrawing = 51;
constexpr UINT_PTR kTimerComboEscape = 52;
constexpr UINT_PTR kTimerComboComplete = 53;

// Runs the list's drawing routines for every cell.
class CXListDelegate : public QStyledItemDelegate
{
public:
    explicit CXListDelegate(CXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // The style option is ignored, and all drawing comes from the list's state. Save and restore
    // keep font, pen and clip changes from leaking into the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        painter->save();
        m_list->DrawSubItem(*painter, index.row(), index.column());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(m_list->font());
        // The width is the text advance plus the margin on both sides, which SetColumnWidth's auto
        // sizing reads. For example, text 40 pixels wide with a margin of 3 asks for 46.
        const int width = metrics.horizontalAdvance(index.data().toString()) + 2 * m_list->m_nTextMargin;
        // Rows are at least the font height plus 4, even when the base hint is smaller.
        return {width, qMax(base.height(), metrics.height() + 4)};
    }

private:
    CXListCtrl* m_list;
};

} // namespace

CXListCtrl::CXListCtrl(QWidget* parent)
    : QTreeView(parent), CWnd(this), m_header(new CXHeaderCtrl(this)), m_model(new QStandardItemModel(0, 0, this))
{
    setObjectName(QStringLiteral("CXListCtrl"));
    // Colors are loaded before anything else, because InsertItem's default row colors read them.
    LoadSystemColors();
    setModel(m_model);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, as in a report list without the single-selection style.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own editors never open; only OpenEditBox and OpenComboBox put editors over cells.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CXListDelegate(this));
    HookHeader();

    // Cell records grow with the columns, so no cell is read past its row's records.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = 0; row < GetItemCount(); ++row) {
            if (Records* records = recordsOf(row)) {
                // The insert point is clamped to the record count, so short records get the new
                // cells appended. For example, inserting columns 2 to 3 into a 3-column row puts
                // two fresh records at index 2 and moves the old record 2 to index 4, as the model
                // does.
                const int at = qMin(first, int(records->size()));
                ListCellData fresh;
                fresh.crTextColor = GetSysColor(COLOR_WINDOWTEXT);
                fresh.crBackColor = GetSysColor(COLOR_WINDOW);
                records->insert(records->begin() + at, size_t(last - first + 1), fresh);
            }
        }
    });
    // The records are cut before the model drops the columns, with the end clamped to the record
    // count. For example, removing columns 1 to 2 of 4 erases records 1 and 2.
    connect(m_model, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = 0; row < GetItemCount(); ++row) {
            if (Records* records = recordsOf(row); records && first < int(records->size()))
                records->erase(records->begin() + first, records->begin() + qMin(last + 1, int(records->size())));
        }
    });
}

CXListCtrl::~CXListCtrl()
{
    // Editors are closed and records freed while the model still exists, since the record
    // addresses are read from it.
    closeEdit();
    closeCombo();
    freeAllRecords();
}

void CXListCtrl::HookHeader()
{
    // The guard stops a second sectionClicked connection, which would flip a heading's check twice
    // per click. WM_DESTROY clears it.
    if (m_bHeaderHooked)
        return;
    setHeader(m_header);
    m_header->m_pOwnerList = this;
    m_header->setSectionsClickable(true);
    // Columns may be as narrow as their owner makes them, down to nothing.
    m_header->setMinimumSectionSize(0);
    // The last column keeps exactly the width it was given, so auto sizing and the header's
    // check-box layout are not stretched.
    m_header->setStretchLastSection(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &CXListCtrl::OnColumnClick);
    m_bHeaderHooked = true;
}

void CXListCtrl::LoadSystemColors()
{
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crHighLight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHighLightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crWindow = GetSysColor(COLOR_WINDOW);
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

void CXListCtrl::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        LoadSystemColors();
}

// ---- records ----

CXListCtrl::Records* CXListCtrl::recordsOf(int row) const
{
    if (!validRow(row))
        return nullptr;
    // A row with no stored address gives an invalid variant, which converts to 0 and so yields a
    // null pointer.
    return reinterpret_cast<Records*>(m_model->headerData(row, Qt::Vertical, kRecordsRole).value<quintptr>());
}

ListCellData* CXListCtrl::cell(int row, int column) const
{
    Records* records = recordsOf(row);
    // Null for rows without records and for columns past the row's records.
    if (!records || column < 0 || column >= int(records->size()))
        return nullptr;
    return &(*records)[size_t(column)];
}

const ListCellData* CXListCtrl::GetCellData(int row, int column) const
{
    // Also checks the column against the header's count, which cell alone leaves to the record
    // size.
    return validColumn(column) ? cell(row, column) : nullptr;
}

void CXListCtrl::setRecords(int row, Records* records)
{
    // Kept with the row itself, so inserting a column before column 0 does not move them.
    m_model->setHeaderData(row, Qt::Vertical, records ? QVariant::fromValue(quintptr(records)) : QVariant(), kRecordsRole);
}

void CXListCtrl::freeAllRecords()
{
    // Each vector is deleted and its address cleared, so a later DeleteItem or freeAllRecords
    // never deletes it again.
    for (int row = 0; row < GetItemCount(); ++row) {
        delete recordsOf(row);
        setRecords(row, nullptr);
    }
}

// ---- the list's own operations ----

int CXListCtrl::InsertColumn(int column, const QString& heading, int format, int width)
{
    if (column < 0)
        return -1;
    // A column past the end appends. For example, with 3 columns a request for 10 inserts at 3.
    column = qMin(column, GetColumnCount());
    if (!m_model->insertColumn(column))
        return -1;
    m_model->setHeaderData(column, Qt::Horizontal, heading, Qt::DisplayRole);
    // Only the justify bits of the format are kept, and HDF_STRING is added so the header draws
    // the heading's text.
    m_model->setHeaderData(column, Qt::Horizontal, (format & LVCFMT_JUSTIFYMASK) | HDF_STRING, kHeaderFormatRole);
    // Image index 0 starts the heading without a check box.
    m_model->setHeaderData(column, Qt::Horizontal, 0, kHeaderImageRole);
    // A negative width leaves the view's default width.
    if (width >= 0)
        QTreeView::setColumnWidth(column, width);
    return column;
}

int CXListCtrl::GetItemCount() const
{
    return m_model->rowCount();
}

QString CXListCtrl::GetItemText(int row, int column) const
{
    if (!validRow(row) || !validColumn(column))
        return {};
    return m_model->index(row, column).data(Qt::DisplayRole).toString();
}

void CXListCtrl::SetExtendedStyle(DWORD style)
{
    m_dwExStyle = style;
    viewport()->update();
}

void CXListCtrl::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    viewport()->update();
}

int CXListCtrl::GetColumnWidth(int column) const
{
    return validColumn(column) ? columnWidth(column) : 0;
}

int CXListCtrl::GetColumnCount() const
{
    // The header's section count follows the model's columns.
    return m_header->count();
}

// ---- public operations ----

int CXListCtrl::InsertItem(int row, const QString& text)
{
    if (row < 0)
        return -1;
    // New rows get the system window text and window colors.
    return InsertItem(row, text, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItem(int row, const QString& text, const QColor& textColor, const QColor& backColor)
{
    // A row needs a column to live in; columns added later grow the records.
    if (row < 0 || GetColumnCount() == 0)
        return -1;
    // A row past the end appends.
    row = qMin(row, GetItemCount());
    QList<QStandardItem*> items;
    for (int column = 0; column < GetColumnCount(); ++column) {
        // Only column 0 gets the given text. The cells are selectable and enabled but not editable
        // through the model.
        auto* item = new QStandardItem(column == 0 ? text : QString());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        items.append(item);
    }
    // Until setRecords below, the new row has no records, so cell() returns null for it.
    m_model->insertRow(row, items);

    // One record per current column. If allocation fails, -1 is returned and the row stays without
    // records, so it draws in default colors and its clicks are ignored.
    auto* records = new (std::nothrow) Records(size_t(GetColumnCount()));
    if (!records)
        return -1;
    // Every cell starts with the system colors, and only column 0 then takes the caller's colors.
    for (ListCellData& data : *records) {
        data.crTextColor = GetSysColor(COLOR_WINDOWTEXT);
        data.crBackColor = GetSysColor(COLOR_WINDOW);
    }
    (*records)[0].crTextColor = textColor;
    (*records)[0].crBackColor = backColor;
    setRecords(row, records);
    viewport()->update();
    return row;
}

BOOL CXListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (!validRow(row) || !validColumn(column))
        return FALSE;
    // The model's result is returned, but the cell is redrawn either way.
    const BOOL done = m_model->setData(m_model->index(row, column), text, Qt::DisplayRole) ? TRUE : FALSE;
    RedrawCell(row, column);
    return done;
}

BOOL CXListCtrl::DeleteItem(int row)
{
    if (!validRow(row))
        return FALSE;
    // The records are freed before the row goes, because their address lives in that row's header
    // data.
    delete recordsOf(row);
    setRecords(row, nullptr);
    return m_model->removeRow(row) ? TRUE : FALSE;
}

BOOL CXListCtrl::DeleteAllItems()
{
    // Records are freed first, since removing the rows drops the stored addresses.
    freeAllRecords();
    m_model->removeRows(0, GetItemCount());
    return TRUE;
}

BOOL CXListCtrl::SetProgress(int row, int column)
{
    if (!validColumn(column))
        return FALSE;
    ListCellData* data = cell(row, column);
    if (!data)
        return FALSE;
    // A fresh bar starts at 0 and shows its percentage with the default format.
    data->bProgressBar = 1;
    data->bPercentText = 1;
    data->nPercent = 0;
    data->strPercentFormat.clear();
    RedrawCell(row, column);
    return TRUE;
}

void CXListCtrl::UpdateProgress(int row, int column, int percent)
{
    if (!validColumn(column))
        return;
    if (ListCellData* data = cell(row, column)) {
        // The value is stored as given; drawing clamps it to 0 to 100.
        data->nPercent = percent;
        RedrawCell(row, column);
    }
}

void CXListCtrl::DeleteProgress(int row, int column)
{
    if (!validColumn(column))
        return;
    if (ListCellData* data = cell(row, column)) {
        data->bProgressBar = 0;
        data->nPercent = 0;
        RedrawCell(row, column);
    }
}

BOOL CXListCtrl::SetBold(int row, int column, BOOL bold)
{
    if (!validColumn(column))
        return FALSE;
    ListCellData* data = cell(row, column);
    if (!data)
        return FALSE;
    data->bBoldText = bold;
    RedrawCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::IsRowEnabled(int row) const
{
    // A row's enabled state lives only in column 0's record, and a row without records counts as
    // disabled.
    const ListCellData* data = cell(row, 0);
    return data && data->bRowEnabled ? TRUE : FALSE;
}

int CXListCtrl::GetSelectedRow() const
{
    // Gives the lowest selected row, or -1 with none. For example, rows 5, 2 and 7 selected give
    // 2.
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

BOOL CXListCtrl::SelectRow(int row)
{
    if (!validRow(row))
        return FALSE;
    const QModelIndex index = m_model->index(row, 0);
    // Select adds to the current selection rather than replacing it, and also moves the current
    // index.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CXListCtrl::GetCellRect(int row, int column, CRect& rect) const
{
    if (!validRow(row) || !validColumn(column))
        return FALSE;
    rect = CRect::fromQRect(visualRect(m_model->index(row, column)));
    // Column 0 is widened to where the next visible column of nonzero width starts. For example,
    // with column 1 at width 0 and column 2 at x=150, column 0 ends at 150.
    if (column == 0 && GetColumnCount() > 1) {
        int right = columnViewportPosition(1);
        for (int later = 1; later < GetColumnCount(); ++later) {
            if (columnWidth(later) > 0 && !isColumnHidden(later)) {
                right = columnViewportPosition(later);
                break;
            }
        }
        rect.right = right;
    }
    return TRUE;
}

void CXListCtrl::RedrawCell(int row, int column)
{
    CRect rect;
    if (!GetCellRect(row, column, rect))
        return;
    // The area grows by 2 pixels on each side to take in drawing that reaches past the cell, such
    // as the progress frame.
    rect.InflateRect(2, 2);
    // A visible list is repainted at once, so progress updates show during long work; a hidden one
    // only schedules the paint.
    if (viewport()->isVisible())
        viewport()->repaint(rect.toQRect());
    else
        viewport()->update(rect.toQRect());
}

int CXListCtrl::GetHeaderCheck(int column) const
{
    if (!validColumn(column))
        return -1;
    // The heading's image index doubles as its check state: 0 none, 1 unchecked, 2 checked.
    return m_header->GetImageIndex(column);
}

BOOL CXListCtrl::SetHeaderCheck(int column, int state)
{
    if (!validColumn(column))
        return FALSE;
    m_header->SetImageIndex(column, state);
    m_header->viewport()->update();
    return TRUE;
}

int CXListCtrl::CountCheckedRows(int column) const
{
    if (!validColumn(column))
        return 0;
    int count = 0;
    // Only cells with nCheck equal to 1 count; cells without a check box (-1) and unchecked ones
    // do not.
    for (int row = 0; row < GetItemCount(); ++row)
        if (const ListCellData* data = cell(row, column); data && data->nCheck == 1)
            ++count;
    return count;
}

void CXListCtrl::SetColumnWidth(int column, int width)
{
    if (!validColumn(column))
        return;
    // Both auto modes use the cells' size hints; USEHEADER also takes the heading's hint when that
    // is wider.
    if (width == LVSCW_AUTOSIZE)
        QTreeView::setColumnWidth(column, sizeHintForColumn(column));
    else if (width == LVSCW_AUTOSIZE_USEHEADER)
        QTreeView::setColumnWidth(column, qMax(sizeHintForColumn(column), m_header->sectionSizeHint(column)));
    else
        QTreeView::setColumnWidth(column, width);
    // Two item gaps are added to every width, explicit ones too. For example, 80 with a gap of 6
    // becomes 92.
    QTreeView::setColumnWidth(column, columnWidth(column) + 2 * m_header->m_nItemGap);
}

BOOL CXListCtrl::SetEnabled(int row, BOOL enabled)
{
    ListCellData* data = cell(row, 0);
    if (!data)
        return FALSE;
    data->bRowEnabled = enabled;
    // Every cell of the row is redrawn, since the disabled gray and check tick color apply across
    // the row.
    for (int column = 0; column < GetColumnCount(); ++column)
        RedrawCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::SetCheckbox(int row, int column, int check)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    data->nCheck = check;
    // A heading with a check box follows its column.
    if (const int header = GetHeaderCheck(column); header > 0)
        SetHeaderCheck(column, CountCheckedRows(column) == GetItemCount() ? 2 : 1);
    RedrawCell(row, column);
    return TRUE;
}

int CXListCtrl::GetCheckbox(int row, int column) const
{
    const ListCellData* data = GetCellData(row, column);
    return data ? data->nCheck : -1;
}

BOOL CXListCtrl::SetItemImage(int row, int column, int image)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    data->nImageIndex = image;
    RedrawCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::SetItemToolTipText(int row, int column, const QString& tip)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    data->strTip = tip;
    return TRUE;
}

BOOL CXListCtrl::SetItemColors(int row, int column, const QColor& text, const QColor& back)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    data->crTextColor = text;
    data->crBackColor = back;
    RedrawCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::SetComboBox(int row, int column, BOOL enable, const QStringList& choices, int rows, int preset)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    // Only stored here; the combo is built from these values when the cell is next clicked.
    data->bHasChoices = enable;
    data->pChoices = choices;
    data->nChoiceRows = rows;
    data->nPresetChoice = preset;
    return TRUE;
}

BOOL CXListCtrl::SetEdit(int row, int column)
{
    ListCellData* data = validColumn(column) ? cell(row, column) : nullptr;
    if (!data)
        return FALSE;
    data->bEditable = 1;
    return TRUE;
}

// ---- drawing ----

bool CXListCtrl::rowSelected(int row) const
{
    return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

void CXListCtrl::GetCellColors(int row, int column, QColor& text, QColor& back) const
{
    // Colors change only for selected rows, and only in column 0 unless full-row select is on.
    // Otherwise the caller's colors stand. A focused list uses the highlight colors; an unfocused
    // one uses the face color only with LVS_SHOWSELALWAYS.
    if (!rowSelected(row) || !((m_dwExStyle & LVS_EX_FULLROWSELECT) || column == 0))
        return;
    if (hasFocus()) {
        text = m_crHighLightText;
        back = m_crHighLight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        text = m_crWindowText;
        back = m_crBtnFace;
    }
}

void CXListCtrl::DrawSubItem(QPainter& painter, int row, int column)
{
    painter.setFont(font());
    QColor text = m_crWindowText;
    QColor back = m_crWindow;
    const ListCellData* data = cell(row, column);
    if (data) {
        text = data->crTextColor;
        back = data->crBackColor;
        // A disabled row keeps its back color but shows gray text.
        if (!IsRowEnabled(row))
            text = m_crGrayText;
    }
    CRect rect;
    if (!GetCellRect(row, column, rect))
        return;
    // A progress bar takes precedence over a check box, which takes precedence over the image and
    // text; nCheck -1 means no check box.
    if (data && data->bProgressBar) {
        DrawProgressCell(painter, row, column, rect, text);
    } else if (data && data->nCheck != -1) {
        DrawCheckCell(painter, row, column, rect, text, back);
    } else {
        // The text area starts after whatever width the image took.
        rect.left += DrawCellImage(painter, row, column, rect, text, back);
        DrawCellText(painter, row, column, rect, text, back);
    }
}

QString CXListCtrl::FormatPercent(const QString& format, int percent)
{
    const QString pattern = format.isEmpty() ? QStringLiteral("%d%%") : format;
    // Only "%d" (or "%i") and "%%" are understood: a format from outside can never read
    // arguments that are not there.
    QString out;
    // Only the first %d or %i is replaced, and later ones stay as written. For example, "%d of %d"
    // at 40 gives "40 of %d", and a trailing lone % is copied.
    bool placed = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if ((next == u'd' || next == u'i') && !placed) {
                out += QString::number(percent);
                placed = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void CXListCtrl::DrawProgressCell(QPainter& painter, int row, int column, CRect rect, const QColor& text)
{
    const ListCellData* data = cell(row, column);
    if (rect.IsRectEmpty() || !data)
        return;
    // The bar is drawn one pixel in from the left and up from the bottom of the cell.
    rect.left += 1;
    rect.bottom -= 1;
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    FillSolidRect(painter, rect, QColor(224, 224, 224));
    Draw3dRect(painter, rect, Qt::black, m_crBtnShadow);

    const int percent = std::clamp(data->nPercent, 0, 100);
    if (percent <= 0)
        return;
    // Fill edge example: L=10, R=110 and 50 percent give 10 + 50*99/100 = 59.
    const int F = L + percent * (R - L - 1) / 100;
    const CRect filled(L + 1, T + 1, F, B - 1);
    FillSolidRect(painter, filled, m_crHighLight);
    if (!data->bPercentText)
        return;
    const QString label = FormatPercent(data->strPercentFormat, percent);
    const QRect textRect = CRect(L + 1, T + 1, R - 1, B - 1).toQRect();
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    // The label is drawn twice under two clips, in highlight text over the filled part and in the
    // cell's color over the rest, so it changes color at the fill edge.
    painter.save();
    painter.setClipRect(filled.toQRect());
    painter.setPen(m_crHighLightText);
    painter.drawText(textRect, flags, label);
    painter.setClipRect(CRect(F, T + 1, R, B - 1).toQRect());
    painter.setPen(text);
    painter.drawText(textRect, flags, label);
    painter.restore();
}

void CXListCtrl::DrawCheckCell(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back)
{
    const ListCellData* data = cell(row, column);
    if (rect.IsRectEmpty() || !data)
        return;
    GetCellColors(row, column, text, back);
    FillSolidRect(painter, rect, back);

    const QString label = GetItemText(row, column);
    const int top = rect.top;
    const int bottom = rect.bottom - 1;
    // The box side is the cell height less one. For example, top 0 and bottom 20 give a 19-pixel
    // box.
    const int side = bottom - top;
    int left = rect.left + 9;
    if (label.isEmpty())
        left = rect.left + (rect.Width() / 2) - (side / 2) - 1;
    const CRect box(left, top, left + side, bottom);
    FillSolidRect(painter, box, m_crWindow);
    FrameRect(painter, box, QColor(51, 102, 153));
    if (data->nCheck == 1)
        DrawCheckTick(painter, box.left, box.top, IsRowEnabled(row) ? QColor(51, 153, 51) : m_crGrayText);
    if (!label.isEmpty()) {
        const QRect textRect = CRect(box.right + 4, rect.top, rect.right, rect.bottom).toQRect();
        painter.setPen(text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_bEndEllipsis ? painter.fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()) : label);
    }
}

int CXListCtrl::DrawCellImage(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back)
{
    if (rect.IsRectEmpty())
        return 0;
    GetCellColors(row, column, text, back);
    // The cell's back is filled before any image, so cells without an image still get their color.
    FillSolidRect(painter, rect, back);
    const ListCellData* data = cell(row, column);
    // Returning 0 gives the text the whole cell.
    if (m_images.isEmpty() || !data || data->nImageIndex == -1)
        return 0;
    const int gap = m_header->m_nItemGap;
    const int x = rect.left + gap;
    const int width = rect.right - x;
    if (width <= 0)
        return 0;
    // Image 0's size sets the slot for every image.
    const QSize size = m_images.first().size();
    // An index outside the list draws nothing but still reserves the slot, so texts stay aligned
    // down the column.
    if (data->nImageIndex >= 0 && data->nImageIndex < m_images.size()) {
        const QPixmap& image = m_images.at(data->nImageIndex);
        const int top = rect.top + rect.Height() / 2 - size.height() / 2;
        const CRect target(x, top, x + qMin(width, size.width()), top + qMin(size.height(), rect.Height()));
        painter.save();
        painter.setClipRect(target.toQRect());
        FillSolidRect(painter, target, back);
        painter.drawPixmap(x, top, image);
        painter.restore();
    }
    // The width used is gap plus image width. For example, gap 6 and a 16-pixel image give 22.
    return gap + size.width();
}

void CXListCtrl::DrawCellText(QPainter& painter, int row, int column, CRect rect, QColor text, QColor back)
{
    if (rect.IsRectEmpty())
        return;
    GetCellColors(row, column, text, back);
    FillSolidRect(painter, rect, back);
    const QString label = GetItemText(row, column);
    if (label.isEmpty())
        return;
    // Cells follow their heading's justification.
    const int justify = m_header->GetFormat(column) & HDF_JUSTIFYMASK;
    const Qt::Alignment align = justify == HDF_CENTER ? Qt::AlignHCenter : (justify == HDF_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    painter.save();
    const ListCellData* data = cell(row, column);
    if (data && data->bBoldText) {
        QFont bold = painter.font();
        bold.setWeight(QFont::Bold);
        painter.setFont(bold);
    }
    rect.left += m_nTextMargin;
    rect.right -= m_nTextMargin;
    const QRect textRect = rect.toQRect();
    // The clip is intersected, so text never spills into the neighbouring cell even without
    // elision.
    painter.setClipRect(textRect, Qt::IntersectClip);
    painter.setPen(text);
    painter.drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                     m_bEndEllipsis ? painter.fontMetrics().elidedText(label, Qt::ElideRight, qMax(0, textRect.width())) : label);
    painter.restore();
}

void CXListCtrl::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // The empty-list text is drawn only when there are no rows.
    if (GetItemCount() != 0)
        return;
    QPainter painter(viewport());
    // The viewport starts below the header already.
    CRect rect = CRect::fromQRect(viewport()->rect());
    // The text starts 10 pixels below the top of the viewport.
    rect.top += 10;
    FillSolidRect(painter, rect, m_crWindow);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    painter.setPen(m_crWindowText);
    painter.drawText(rect.toQRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromLatin1(kEmptyListText));
}

// ---- input ----

void CXListCtrl::NotifyParent(UINT message, int row, int column)
{
    // The nearest enclosing window that takes messages stands for the parent.
    for (QWidget* target = parentWidget(); target; target = target->parentWidget()) {
        // The first ancestor that takes messages gets the row as WPARAM and the column as LPARAM.
        if (IsWindow(target)) {
            ::SendMessage(target, message, WPARAM(row), LPARAM(column));
            return;
        }
    }
}

void CXListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right click on a disabled or record-less row is swallowed, so it changes neither
        // selection nor current row.
        if (index.isValid() && (!recordsOf(index.row()) || !IsRowEnabled(index.row()))) {
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    OnLButtonDown(event);
}

void CXListCtrl::OnLButtonDown(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    int column = -1;
    if (index.isValid()) {
        const int row = index.row();
        // A click on a disabled row does nothing at all, not even select it.
        if (!recordsOf(row) || !IsRowEnabled(row)) {
            event->accept();
            return;
        }
        // The column is found from cell rectangles, because column 0's rectangle reaches over
        // later columns of zero width.
        for (int c = 0; c < GetColumnCount(); ++c) {
            CRect rect;
            if (GetCellRect(row, c, rect) && rect.PtInRect(point.x(), point.y())) {
                column = c;
                break;
            }
        }
        if (column >= 0) {
            ListCellData* data = cell(row, column);
            if (data && data->nCheck >= 0) {
                // Toggles 0 and 1; any other nonnegative value becomes 0.
                data->nCheck = data->nCheck == 0 ? 1 : 0;
                data->bChanged = 1;
                m_bChangedByUser = TRUE;
                RedrawCell(row, column);
                NotifyParent(WM_XLISTCTRL_CHECKBOX_CLICKED, row, column);
                if (GetHeaderCheck(column) > 0)
                    SetHeaderCheck(column, CountCheckedRows(column) == GetItemCount() ? 2 : 1);
                // The base press still runs, so a check-box click also selects the row.
                QTreeView::mousePressEvent(event);
                return;
            }
            // The opening click goes to the list once, before the editor opens: passing it again
            // would take the focus back and end the new editor at once.
            if (data && data->bHasChoices) {
                QTreeView::mousePressEvent(event);
                OpenComboBox(row, column);
                return;
            }
            if (data && data->bEditable) {
                QTreeView::mousePressEvent(event);
                OpenEditBox(row, column);
                return;
            }
            QTreeView::mousePressEvent(event);
            return;
        }
    }
    // Reached for clicks outside any cell. An open combo is cancelled.
    if (m_pCellCombo)
        OnXComboListEscape();
    QTreeView::mousePressEvent(event);
}

void CXListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (!recordsOf(index.row()) || !IsRowEnabled(index.row()))) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CXListCtrl::keyPressEvent(QKeyEvent* event)
{
    // The row selected before the key is kept, to fall back on when no enabled row is found.
    const int before = GetSelectedRow();
    QTreeView::keyPressEvent(event);
    const int now = GetSelectedRow();
    if (now < 0)
        return;
    // An enabled row is simply reselected.
    if (IsRowEnabled(now)) {
        SelectRow(now);
        return;
    }
    const int last = GetItemCount() - 1;
    int found = -1;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        // Down and PageDown take the nearest enabled row below, and otherwise the lowest enabled
        // row searched from the bottom. For example, with rows 3 and 4 disabled, Down onto 3 ends
        // on 2.
        for (int row = now + 1; row <= last && found < 0; ++row)
            if (IsRowEnabled(row))
                found = row;
        for (int row = last; row >= 0 && found < 0; --row)
            if (IsRowEnabled(row))
                found = row;
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        // Up and PageUp take the nearest enabled row above, and otherwise search downward from row
        // 1.
        for (int row = now - 1; row >= 0 && found < 0; --row)
            if (IsRowEnabled(row))
                found = row;
        for (int row = 1; row <= last && found < 0; ++row)
            if (IsRowEnabled(row))
                found = row;
        break;
    default:
        break;
    }
    // The key selected the disabled row alone; it gives way to the row found.
    selectionModel()->clearSelection();
    // With nothing found the previous row returns; if that was -1, SelectRow fails and no row
    // stays selected.
    SelectRow(found >= 0 ? found : before);
}

void CXListCtrl::OnColumnClick(int column)
{
    const int state = GetHeaderCheck(column);
    // Only headings that show a check box react to clicks.
    if (state <= 0)
        return;
    // Unchecked turns into checked and checked back. Every cell with a check box then takes the
    // new state, and cells without one are skipped.
    SetHeaderCheck(column, state == 1 ? 2 : 1);
    // The header is repainted at once, before the row cells are redrawn.
    m_header->viewport()->repaint();
    for (int row = 0; row < GetItemCount(); ++row) {
        ListCellData* data = cell(row, column);
        if (!data || data->nCheck == -1)
            continue;
        data->nCheck = state == 1 ? 1 : 0;
        data->bChanged = 1;
        m_bChangedByUser = TRUE;
        RedrawCell(row, column);
    }
}

// ---- tool tips ----

int CXListCtrl::OnToolHitTest(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    // The tool id mixes row and column. For example, row 2 and column 3 give 2004; -1 means no
    // cell.
    return index.row() * 1000 + index.column() + 1;
}

QString CXListCtrl::OnToolTipText(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    const ListCellData* data = cell(index.row(), index.column());
    // The tip buffer holds 80 characters with its terminator.
    return data ? data->strTip.left(79) : QString();
}

bool CXListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Returning true keeps the base view from showing a tip of its own; an empty tip hides any
        // tip already shown.
        const QString tip = OnToolHitTest(help->pos()) < 0 ? QString() : OnToolTipText(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), orv::toolkit::literalTip(tip), viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// ---- in-cell editors ----

LRESULT CXListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The ids are registered at run time and are not constants, so a chain of tests stands in for
    // a switch.
    if (message == WM_XEDIT_KILL_FOCUS)
        return OnXEditKillFocus();
    if (message == WM_XEDIT_VK_ESCAPE)
        return OnXEditEscape();
    if (message == WM_XCOMBOLIST_VK_ESCAPE)
        return OnXComboListEscape();
    if (message == WM_XCOMBOLIST_COMPLETE)
        return OnXComboListComplete();
    // On destroy, editors and records are released and the hook flag is cleared, so HookHeader can
    // run again.
    if (message == WM_DESTROY) {
        closeEdit();
        closeCombo();
        freeAllRecords();
        m_bHeaderHooked = false;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CXListCtrl::OnNcLButtonDown()
{
    // A click on the header commits the open edit, the same as a focus loss.
    if (m_pCellEdit)
        OnXEditKillFocus();
}

void CXListCtrl::OpenEditBox(int row, int column)
{
    // Columns under 5 pixels wide and disabled rows get no editor.
    if (!validRow(row) || !validColumn(column) || columnWidth(column) < 5 || !recordsOf(row) || !IsRowEnabled(row))
        return;
    closeEdit();
    const QModelIndex index = m_model->index(row, 0);
    scrollTo(index, QAbstractItemView::EnsureVisible);

    int offset = 0;
    // The offset is the sum of the widths of the logical columns before this one.
    for (int c = 0; c < column; ++c)
        offset += columnWidth(c);
    CRect rowRect = CRect::fromQRect(visualRect(index));
    // Positions are measured from the start of the scrolled content.
    rowRect.left = -horizontalOffset();
    const CRect client = CRect::fromQRect(viewport()->rect());
    const int x = rowRect.left + offset;
    // When the cell's left edge lies off screen, the view scrolls by that amount. For example,
    // offset 300, no scroll and client right 200 scroll by 300.
    if (x < 0 || x > client.right) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x);
        rowRect.left = -horizontalOffset();
    }
    // Right justification gives a right-aligned edit, and anything but left or right is centered.
    const int justify = m_header->GetFormat(column) & LVCFMT_JUSTIFYMASK;
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (justify == LVCFMT_RIGHT)
        style |= ES_RIGHT;
    else if (justify != LVCFMT_LEFT)
        style |= ES_CENTER;

    CRect rect;
    // The box sits 2 pixels in from the left, 4 pixels narrower than the column and capped at the
    // viewport's right, and reaches one pixel below the row.
    rect.left = rowRect.left + offset + 2;
    rect.top = rowRect.top;
    rect.bottom = rowRect.bottom + 1;
    rect.right = qMin(rect.left + columnWidth(column) - 4, client.right);

    // The old text is kept for Esc and for telling whether the edit changed anything.
    m_strTextBeforeEdit = GetItemText(row, column);
    m_pCellEdit = new CXEdit(this, m_strTextBeforeEdit);
    m_nCellEditRow = row;
    m_nCellEditColumn = column;
    if (m_pCellEdit->Create(style, rect, viewport(), 99))
        m_pCellEdit->setFocus(Qt::OtherFocusReason);
}

void CXListCtrl::closeEdit()
{
    if (CXEdit* edit = m_pCellEdit.data()) {
        // The pointer is cleared first, so a focus loss during hiding finds no open edit, and the
        // flag keeps the edit from reporting it.
        m_pCellEdit = nullptr;
        // Hiding moves the focus; the edit has nothing more to report.
        edit->m_bReported = true;
        const bool hadFocus = edit->hasFocus();
        edit->hide();
        // Deletion is deferred, since this can run inside the edit's own event handling.
        edit->deleteLater();
        // The list takes the focus back only when the edit had it.
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
}

LRESULT CXListCtrl::OnXEditKillFocus()
{
    if (!m_pCellEdit)
        return 0;
    QString text = m_pCellEdit->text();
    // Empty text keeps the old value, so an edit can never blank a cell.
    if (text.isEmpty())
        text = m_strTextBeforeEdit;
    // The edit is closed before the cell is written; row and column are read from the members,
    // which closeEdit leaves untouched.
    closeEdit();
    const int row = m_nCellEditRow;
    const int column = m_nCellEditColumn;
    SetItemText(row, column, text);
    // A change is flagged only when the text really differs; the parent is told either way.
    if (text != m_strTextBeforeEdit) {
        if (ListCellData* data = cell(row, column))
            data->bChanged = 1;
        m_bChangedByUser = TRUE;
    }
    RedrawCell(row, column);
    NotifyParent(WM_XLISTCTRL_EDIT_END, row, column);
    return 0;
}

LRESULT CXListCtrl::OnXEditEscape()
{
    if (!m_pCellEdit)
        return 0;
    closeEdit();
    // Esc writes back the text from before the edit.
    SetItemText(m_nCellEditRow, m_nCellEditColumn, m_strTextBeforeEdit);
    RedrawCell(m_nCellEditRow, m_nCellEditColumn);
    return 0;
}

void CXListCtrl::OpenComboBox(int row, int column)
{
    if (!validRow(row) || !validColumn(column) || columnWidth(column) < 5 || !recordsOf(row) || !IsRowEnabled(row))
        return;
    closeCombo();
    CRect rect;
    GetCellRect(row, column, rect);
    auto* combo = new CXCombo(this);
    m_pCellCombo = combo;
    m_nCellComboRow = row;
    m_nCellComboColumn = column;
    // The request flag is reset, so the new combo can end once.
    m_bComboEndRequested = false;
    // The combo lies over the cell, one pixel higher and one pixel in from the left.
    m_rcCellCombo = CRect(rect.left + 1, rect.top - 1, rect.right, rect.bottom);
    // On failure the combo is deleted at once and nothing is kept.
    if (!combo->Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, m_rcCellCombo, viewport(), 0)) {
        // A combo that could not be made is not kept.
        m_pCellCombo = nullptr;
        delete combo;
        return;
    }
    ListCellData* data = cell(row, column);
    // Empty choices are left out of the list.
    if (data->bHasChoices)
        for (const QString& choice : std::as_const(data->pChoices))
            if (!choice.isEmpty())
                combo->AddString(choice);
    combo->SetMaxRows(data->nChoiceRows);

    QString text;
    int selection = -1;
    // A preset choice applies once: it is written into the cell and then reset to -1.
    if (data->bHasChoices && data->nPresetChoice >= 0 && data->nPresetChoice < combo->GetCount()) {
        text = combo->GetLBText(data->nPresetChoice);
        SetItemText(row, column, text);
        data->nPresetChoice = -1;
    }
    // An empty cell takes the first choice, or stays empty with none, and is written back.
    if (text.isEmpty()) {
        text = GetItemText(row, column);
        if (text.isEmpty()) {
            if (combo->GetCount() > 0)
                text = combo->GetLBText(0);
            SetItemText(row, column, text);
            selection = 0;
        }
    }
    // The cell's text selects its exact match, or the first entry when none matches.
    if (!text.isEmpty()) {
        selection = combo->FindStringExact(-1, text);
        if (selection < 0)
            selection = 0;
    }
    combo->SetCurSel(selection);
    // The combo's own text for the selection becomes the value to compare against at completion.
    m_strTextBeforeEdit = combo->GetLBText(selection);
    combo->raise();
    combo->update();
    combo->setFocus(Qt::OtherFocusReason);
}

void CXListCtrl::closeCombo()
{
    if (CXCombo* combo = m_pCellCombo.data()) {
        m_pCellCombo = nullptr;
        // Nothing more is reported once the list ends it.
        combo->m_bReported = true;
        const bool hadFocus = combo->hasFocus();
        combo->hide();
        combo->deleteLater();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
}

LRESULT CXListCtrl::OnXComboListEscape()
{
    // The combo is ended after its own handling has returned; only the first request counts.
    if (!m_pCellCombo || m_bComboEndRequested)
        return 0;
    m_bComboEndRequested = true;
    // The combo is ended from a 50 ms timer.
    SetTimer(kTimerComboEscape, 50);
    return 0;
}

LRESULT CXListCtrl::OnXComboListComplete()
{
    if (!m_pCellCombo || m_bComboEndRequested)
        return 0;
    m_bComboEndRequested = true;
    SetTimer(kTimerComboComplete, 50);
    return 0;
}

void CXListCtrl::OnTimer(UINT_PTR nIDEvent)
{
    // These timers are killed on their first tick, so each fires once.
    if (nIDEvent == kTimerComboEscape || nIDEvent == kTimerComboComplete || nIDEvent == kTimerUnlockDrawing)
        KillTimer(nIDEvent);
    // Escape closes the combo and redraws the cell, leaving its text as it was.
    if (nIDEvent == kTimerComboEscape && m_pCellCombo) {
        RedrawCell(m_nCellComboRow, m_nCellComboColumn);
        closeCombo();
    } else if (nIDEvent == kTimerComboComplete && m_pCellCombo) {
        // Selection and text are read before closeCombo, which clears m_pCellCombo.
        const int selection = m_pCellCombo->GetCurSel();
        const int row = m_nCellComboRow;
        const int column = m_nCellComboColumn;
        const QString text = m_pCellCombo->GetLBText(selection);
        closeCombo();
        // Rows or columns may have changed while the timer ran, so they are checked again.
        if (selection >= 0 && validRow(row) && validColumn(column)) {
            SetItemText(row, column, text);
            RedrawCell(row, column);
            if (text != m_strTextBeforeEdit) {
                if (ListCellData* data = cell(row, column))
                    data->bChanged = 1;
                m_bChangedByUser = TRUE;
            }
            // The parent is told of every completed selection, changed or not.
            NotifyParent(WM_XLISTCTRL_COMBO_SELECTION, row, column);
        }
    }
    // Every timer, including other ids, is passed on to the base handler.
    CWnd::OnTimer(nIDEvent);
}

CXCombo* CXListCtrl::GetCellCombo() const
{
    return m_pCellCombo.data();
}

CXEdit* CXListCtrl::GetCellEdit() const
{
    return m_pCellEdit.data();
}
