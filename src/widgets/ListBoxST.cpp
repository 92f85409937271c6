/*
 * A QListWidget whose delegate hands each row to DrawItem and MeasureItem, so all of its drawing
 * lives in this class. Each row keeps a ListBoxItemData record under its own role. A rowsInserted
 * hook gives every new row a default record, and the accessors read, change and store that record
 * whole. Row icons come from the row's position through RowIconId and iconName; the image list
 * only decides whether icons show and how large they are.
 */
#include "ListBoxST.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The role under which each row's record is stored, apart from the display role that holds the
// text.
constexpr int kRecordRole = Qt::UserRole + 30;

class CListBoxDelegate : public QStyledItemDelegate
{
public:
    explicit CListBoxDelegate(CListBoxST* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CListBoxST::ItemState state;
        state.selected = option.state & QStyle::State_Selected;
        state.focused = option.state & QStyle::State_HasFocus;
        state.disabled = !(option.state & QStyle::State_Enabled);
        // Saving and restoring keeps the pen, brush and font that DrawItem sets from carrying over
        // into the next row the view paints.
        painter->save();
        painter->setFont(m_list->font());
        m_list->DrawItem(*painter, index.row(), CRect::fromQRect(option.rect), state);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_list->viewport()->width();
        return {width, m_list->MeasureItem(index.row(), width)};
    }

private:
    CListBoxST* m_list;
};

// The pictures of the icon resources the rows show, by the desktop's standard icon names.
// The pictures of the row icons: each shows what the row of the Options list at that position is
// (General, Tabs, Keyboard, Mouse, Search Engines, Video Sites, Themes and Skins, Cloaking Device,
// Download Manager, Safety Filter, Updates).
QString iconName(UINT id)
{
    switch (id) {
    case 913: return QStringLiteral("preferences-system");
    case 920: return QStringLiteral("tab-new");
    case 915: return QStringLiteral("input-keyboard");
    case 917: return QStringLiteral("input-mouse");
    case 200: return QStringLiteral("system-search");
    case 57157: return QStringLiteral("video-x-generic");
    case 914: return QStringLiteral("preferences-desktop-theme");
    case 238: return QStringLiteral("user-invisible");
    case 57004: return QStringLiteral("folder-download");
    case 57005: return QStringLiteral("security-high");
    case 57027: return QStringLiteral("software-update-available");
    default: return {};
    }
}

} // namespace

CListBoxST::CListBoxST(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("CListBoxST"));
    setItemDelegate(new CListBoxDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights differ with their text, so the view must ask the delegate about each row instead
    // of reusing the first row's size.
    setUniformItemSizes(false);
    // Every row has a record, also one that came in through the list's own insertion.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // This runs inside insertItem and addItem, before InsertString writes its own record, so
        // every way of adding a row leaves it with a record; an existing record is kept.
        for (int row = first; row <= last; ++row)
            if (QListWidgetItem* it = item(row); it && !it->data(kRecordRole).isValid())
                it->setData(kRecordRole, QVariant::fromValue(ListBoxItemData{}));
    });
}

CListBoxST::~CListBoxST() = default;

bool CListBoxST::record(int index, ListBoxItemData& data) const
{
    const QListWidgetItem* it = item(index);
    // False for a row that does not exist or has no record; data is then left untouched.
    if (!it || !it->data(kRecordRole).isValid())
        return false;
    data = it->data(kRecordRole).value<ListBoxItemData>();
    return true;
}

int CListBoxST::InsertString(int index, const QString& text, int image)
{
    // -1 means append, and any other index must lie in 0..count: with 3 rows, -1 inserts at 3 and
    // 4 fails.
    if (index < -1 || index > count())
        return LB_ERR;
    const int at = index == -1 ? count() : index;
    insertItem(at, text);
    // Mask 1|2|4|8 rewrites every field the mask covers, so the new row starts enabled, with value
    // 0 and the given image.
    UpdateItemRecord(at, 0, image, 1 | 2 | 4 | 8);
    return at;
}

int CListBoxST::AddString(const QString& text)
{
    addItem(text);
    return count() - 1;
}

int CListBoxST::SetItemData(int index, UINT_PTR value)
{
    return UpdateItemRecord(index, value, 0, 1);
}

UINT_PTR CListBoxST::GetItemData(int index) const
{
    ListBoxItemData data;
    if (!record(index, data))
        return UINT_PTR(LB_ERR);
    return data.dwItemData;
}

int CListBoxST::UpdateItemRecord(int index, UINT_PTR value, int image, DWORD mask)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return LB_ERR;
    ListBoxItemData data;
    // A missing record leaves data at its defaults, so fields outside the mask come out as zero
    // instead of the call failing.
    record(index, data);
    // Each mask bit picks one field: 1 sets the value, 2 clears pData, 4 sets the image and 8
    // clears the flags; unmasked fields keep what was read.
    if (mask & 1)
        data.dwItemData = value;
    if (mask & 2)
        data.pData = 0;
    if (mask & 4)
        data.nImage = image;
    if (mask & 8)
        data.dwFlags = 0;
    it->setData(kRecordRole, QVariant::fromValue(data));
    return 0;
}

void CListBoxST::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    // Only the first picture's size is used. Row heights depend on it, so doItemsLayout measures
    // them again before the repaint.
    m_iconSize = images.isEmpty() ? QSize(0, 0) : images.first().size();
    doItemsLayout();
    viewport()->update();
}

BOOL CListBoxST::IsItemEnabled(int index) const
{
    ListBoxItemData data;
    if (!record(index, data))
        return TRUE;
    return (data.dwFlags & 1) ? FALSE : TRUE;
}

void CListBoxST::EnableItem(int index, BOOL enable)
{
    ListBoxItemData data;
    QListWidgetItem* it = item(index);
    if (!it || !record(index, data))
        return;
    data.dwFlags = enable ? (data.dwFlags & ~1u) : (data.dwFlags | 1u);
    it->setData(kRecordRole, QVariant::fromValue(data));
}

UINT CListBoxST::RowIconId(int row)
{
    static constexpr UINT kIcons[] = {913, 920, 915, 917, 200, 57157, 914, 238, 57004, 57005, 57027};
    // Positions 0 to 10 have an icon. Any other position gives 0, which iconName maps to an empty
    // name, so no icon is drawn.
    return row >= 0 && row < int(std::size(kIcons)) ? kIcons[row] : 0;
}

int CListBoxST::MeasureItem(int row, int width) const
{
    const QListWidgetItem* it = item(row);
    const QString text = it ? it->text() : QString();
    int height = fontMetrics().boundingRect(QRect(0, 0, qMax(width, 1), 0), 0, text).height();
    if (hasImageList())
        height = qMax(height, m_iconSize.height() + 2);
    // Example: a 16-pixel text line with 24-pixel icons gives max(16, 26) = 26, then 28 after the
    // last 2 pixels.
    return height + 2;
}

void CListBoxST::DrawItem(QPainter& painter, int row, const CRect& rect, ItemState state)
{
    ListBoxItemData data;
    if (!record(row, data))
        return;
    const QColor window = GetSysColor(COLOR_WINDOW);
    const QColor highlight = GetSysColor(COLOR_HIGHLIGHT);
    const QColor windowText = GetSysColor(COLOR_WINDOWTEXT);
    const bool disabled = state.disabled || (data.dwFlags & 1);

    // Without an image list the icon column has zero width and the text starts at the row's left
    // edge; with one, the column is the icon width plus 6 and the icon height plus 2.
    CRect iconRect(rect.left, rect.top, rect.left, rect.top);
    if (hasImageList())
        iconRect = CRect(rect.left, rect.top, rect.left + m_iconSize.width() + 6, rect.top + m_iconSize.height() + 2);
    const CRect textRect(iconRect.right, rect.top, rect.right, rect.bottom);

    const QString text = item(row)->text();
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
    QRect measured = painter.fontMetrics().boundingRect(textRect.toQRect(), flags, text);
    // Centres the text block in the row: in a 28-pixel row, a 16-pixel block starts 6 pixels down.
    measured.moveTop(textRect.top + (textRect.Height() - measured.height()) / 2);
    measured.moveLeft(textRect.left);

    if (hasImageList())
        DrawIconBackground(painter, CRect(iconRect.left, rect.top, iconRect.right, rect.bottom),
                           state.selected && !disabled ? highlight : window);

    QColor textColor = windowText;
    QColor back = window;
    // Disabled takes precedence over selected: the text is grey on the window colour, and the icon
    // column is not highlighted either.
    if (disabled) {
        textColor = GetSysColor(COLOR_GRAYTEXT);
    } else if (state.selected) {
        // Selected text takes the bitwise complement of the window text's RGB, so black text
        // becomes white.
        textColor = QColor::fromRgb(~windowText.rgb() & 0xFFFFFF);
        back = highlight;
    }
    // The backgrounds are filled before the icon and text, which would otherwise be painted over.
    DrawTextBackground(painter, textRect, back);
    if (hasImageList())
        DrawRowIcon(painter, row, iconRect, disabled);
    painter.setPen(textColor);
    painter.drawText(measured, flags, text);
    if (state.focused && !disabled) {
        QPen pen(windowText, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so that the 1-pixel pen's right and bottom edges stay inside the
        // row.
        painter.drawRect(rect.toQRect().adjusted(0, 0, -1, -1));
    }
}

void CListBoxST::DrawTextBackground(QPainter& painter, const CRect& rect, const QColor& color)
{
    FillSolidRect(painter, rect, color);
}

void CListBoxST::DrawIconBackground(QPainter& painter, const CRect& rect, const QColor& color)
{
    FillSolidRect(painter, rect, color);
}

void CListBoxST::DrawRowIcon(QPainter& painter, int row, const CRect& rect, bool disabled)
{
    const QString name = iconName(RowIconId(row));
    if (name.isEmpty())
        return;
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return;
    // The theme icon is taken at 24 by 24 and scale 1, then drawn at the image list's size 3
    // pixels in and 1 down, which centres it in a column 6 wider and 2 taller.
    const QPixmap pixmap = icon.pixmap(QSize(24, 24), 1.0, disabled ? QIcon::Disabled : QIcon::Normal);
    painter.drawPixmap(QRect(rect.left + 3, rect.top + 1, m_iconSize.width(), m_iconSize.height()), pixmap);
}

void CListBoxST::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a disabled row does not reach the parent.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !IsItemEnabled(index.row())) {
        // Accepting the event without calling the base class keeps QListWidget from emitting its
        // double-click signals.
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}
