/*
 * Paints the list's column header by hand. paintSection draws nothing, and paintEvent hands the
 * damaged area to DrawHeader, which walks the sections in visual order. For each heading it draws
 * an image or check box, an optional bitmap and elided text, then the dividers and a raised
 * outline. A heading's format, image index and bitmap live in the model's horizontal header data
 * under the custom roles, so the list and the header share them through the model. System colors
 * are cached and reloaded on palette changes. A left click first tells the owner list, so an open
 * edit box ends before Qt handles the click.
 */
#include "XHeaderCtrl.h"

#include "XListCtrl.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

void DrawCheckTick(QPainter& painter, int boxLeft, int boxTop, const QColor& color)
{
    // Four strokes going down-left, then three going up-left, each 3 pixels high.
    for (int i = 0; i < 7; ++i) {
        // Worked points for box (0,0): i=0 gives a stroke at x=9 from y=3, i=4 gives x=5 from y=7,
        // and i=6 gives x=3 from y=5. Each stroke spans y to y+3.
        const int x = boxLeft + 9 - i;
        const int y = boxTop + 3 + (i <= 4 ? i : 8 - i);
        DrawLine(painter, x, y, x, y + 3, color);
    }
}

CXHeaderCtrl::CXHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_crItemText(GetSysColor(COLOR_BTNTEXT))
{
    setObjectName(QStringLiteral("CXHeaderCtrl"));
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LoadSystemColors();
}

CXHeaderCtrl::~CXHeaderCtrl() = default;

void CXHeaderCtrl::LoadSystemColors()
{
    m_crHilite = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_crShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crFace = GetSysColor(COLOR_BTNFACE);
    m_crFaceText = GetSysColor(COLOR_BTNTEXT);
}

void CXHeaderCtrl::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        LoadSystemColors();
}

int CXHeaderCtrl::GetItemCount() const
{
    // Zero when no model is set, so every loop over headings does nothing.
    return model() ? model()->columnCount() : 0;
}

int CXHeaderCtrl::GetImageIndex(int item) const
{
    if (!model() || item < 0 || item >= GetItemCount())
        return -1;
    // An invalid QVariant converts to 0, so a heading never given an image index reads as having
    // no check box.
    return model()->headerData(item, Qt::Horizontal, kHeaderImageRole).toInt();
}

void CXHeaderCtrl::SetImageIndex(int item, int image)
{
    if (model() && item >= 0 && item < GetItemCount())
        model()->setHeaderData(item, Qt::Horizontal, image, kHeaderImageRole);
}

int CXHeaderCtrl::GetFormat(int item) const
{
    if (!model())
        return 0;
    const QVariant format = model()->headerData(item, Qt::Horizontal, kHeaderFormatRole);
    // A heading with no stored format still shows text as HDF_STRING. Without a model the result
    // is 0, so nothing but the background and dividers is drawn.
    return format.isValid() ? format.toInt() : HDF_STRING;
}

void CXHeaderCtrl::SetImageList(const QList<QPixmap>& images)
{
    // The size of image 0 is kept when the new list has none.
    if (!images.isEmpty() && !images.first().isNull())
        m_szImage = images.first().size();
    m_images = images;
    viewport()->update();
}

void CXHeaderCtrl::paintEvent(QPaintEvent* event)
{
    // Qt paints through its own back buffer, so the buffered and direct paths look the same.
    QPainter painter(viewport());
    DrawHeader(painter, CRect::fromQRect(event->rect()));
}

void CXHeaderCtrl::DrawHeader(QPainter& painter, const CRect& clip)
{
    // The whole damaged area gets the face color first, which also paints the strip to the right
    // of the last section.
    FillSolidRect(painter, clip, m_crFace);
    painter.setFont(font());
    const int count = GetItemCount();
    int total = 0;
    for (int position = 0; position < count; ++position) {
        // Walking visual positions and mapping them to logical indexes keeps moved sections drawn
        // in their shown order.
        const int item = logicalIndex(position);
        if (item < 0 || isSectionHidden(item))
            continue;
        const int width = sectionSize(item);
        CRect rect(sectionViewportPosition(item), 0, sectionViewportPosition(item) + width, viewport()->height());
        // Owner-drawn headings get only the background and dividers here.
        if (!(GetFormat(item) & HDF_OWNERDRAW)) {
            CRect inner = rect;
            inner.left += m_nItemGap;
            inner.right -= m_nItemGap;
            DrawHeaderItem(painter, inner, item);
        }
        // Dividers are drawn as a shadow line and then a highlight line. They are skipped only
        // after the last visual position, and hidden sections count as positions.
        if (m_bDividers && position < count - 1) {
            DrawLine(painter, rect.right - 1, rect.top + 2, rect.right - 1, rect.bottom - 2, m_crShadow);
            DrawLine(painter, rect.right, rect.top + 2, rect.right, rect.bottom - 2, m_crHilite);
        }
        total += width;
    }
    // The outline starts at the section in visual position 0 and spans the summed visible widths.
    // For example, widths 100 and 50 scrolled by 20 give an outline from -20 to 130.
    if (total > 0) {
        const int left = count > 0 ? sectionViewportPosition(logicalIndex(0)) : 0;
        Draw3dRect(painter, CRect(left, 0, left + total, viewport()->height()), m_crHilite, m_crShadow);
    }
}

void CXHeaderCtrl::DrawHeaderItem(QPainter& painter, CRect rect, int item)
{
    // The image goes at the left and the bitmap at the right, and the text gets what lies between.
    // Each part that was drawn adds one gap. For example, a 13-pixel check box with gap 6 moves
    // the text 19 in, and a 16-pixel bitmap takes 22 from its right.
    int w1 = DrawItemImage(painter, rect, item);
    if (w1 > 0)
        w1 += m_nItemGap;
    CRect bitmapRect = rect;
    bitmapRect.left += w1;
    int w2 = DrawItemBitmap(painter, bitmapRect, item);
    if (w2 > 0)
        w2 += m_nItemGap;
    DrawItemText(painter, CRect(rect.left + w1, rect.top, rect.right - w2, rect.bottom), item);
}

int CXHeaderCtrl::DrawItemImage(QPainter& painter, const CRect& rect, int item)
{
    const int image = GetImageIndex(item);
    // Index 0 means no image and no check box, so the heading's text starts at the inner left
    // edge.
    if (image == 0 || rect.Width() <= 0)
        return 0;
    if (HasImageList()) {
        // An index outside the list still reserves the image width, so texts line up with headings
        // that do show an image.
        if (image < 0 || image >= m_images.size())
            return m_szImage.width();
        const QPixmap& pixmap = m_images.at(image);
        const int middle = rect.top + rect.Height() / 2;
        // The half height rounds up, so an odd-height pixmap sits a pixel higher. For example,
        // height 15 with middle 20 gives top 12.
        const int top = middle - (pixmap.height() + 1) / 2;
        const int width = qMin(pixmap.width(), rect.Width());
        painter.fillRect(QRect(rect.left, top, width, pixmap.height()), m_crFace);
        painter.drawPixmap(rect.left, top, pixmap, 0, 0, width, pixmap.height());
        return m_szImage.width();
    }
    // Without an image list the index is a check state: a 13-pixel box, with the tick only for 2.
    // For example, a heading 21 high puts the box 4 pixels below its top.
    const int top = rect.top + (rect.Height() - 13) / 2;
    const CRect box(rect.left, top, rect.left + 13, top + 13);
    FillSolidRect(painter, box, GetSysColor(COLOR_WINDOW));
    FrameRect(painter, box, QColor(51, 102, 153));
    if (image == 2)
        DrawCheckTick(painter, box.left, box.top, QColor(51, 153, 51));
    return 13;
}

int CXHeaderCtrl::DrawItemBitmap(QPainter& painter, const CRect& rect, int item)
{
    if (!(GetFormat(item) & HDF_BITMAP) || rect.Width() <= 0)
        return 0;
    const QPixmap bitmap = model()->headerData(item, Qt::Horizontal, kHeaderBitmapRole).value<QPixmap>();
    // A bitmap wider than the space left is dropped entirely and 0 is returned, so the text keeps
    // that space.
    if (bitmap.isNull() || bitmap.width() > rect.Width())
        return 0;
    const int middle = rect.top + rect.Height() / 2;
    painter.drawPixmap(rect.right - bitmap.width(), middle - bitmap.height() / 2, bitmap);
    return bitmap.width();
}

void CXHeaderCtrl::DrawItemText(QPainter& painter, const CRect& rect, int item)
{
    // A heading is read into a buffer of 160 characters.
    const QString text = model()->headerData(item, Qt::Horizontal, Qt::DisplayRole).toString().left(159);
    // A heading whose format lacks HDF_STRING shows no text, even when it has one.
    if (rect.Width() <= 0 || text.isEmpty() || !(GetFormat(item) & HDF_STRING))
        return;
    int align = m_nTextAlign;
    // -1 lets each heading follow its own justify bits; any other value forces one alignment on
    // all headings. Justify bits 3 match neither center nor right and fall back to left.
    if (align == -1) {
        const int justify = GetFormat(item) & HDF_JUSTIFYMASK;
        align = justify == HDF_CENTER ? HDF_CENTER : (justify == HDF_RIGHT ? HDF_RIGHT : HDF_LEFT);
    }
    const Qt::Alignment horizontal = align == HDF_CENTER ? Qt::AlignHCenter : (align == HDF_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    painter.setPen(m_crItemText);
    const QRect r = rect.toQRect();
    // Text wider than the space is cut with an ellipsis on the right rather than clipped.
    painter.drawText(r, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
}

void CXHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    // A click on the header is outside the list's client area: it ends an open edit box first.
    if (m_pOwnerList && event->button() == Qt::LeftButton)
        m_pOwnerList->OnNcLButtonDown();
    QHeaderView::mousePressEvent(event);
}

void CXHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QHeaderView's own double-click handling is not called; the press path runs again instead.
    mousePressEvent(event);
}
