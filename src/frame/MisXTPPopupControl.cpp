/*
 * A frameless tool-tip window that keeps a list of items, each with its own rect, and paints them
 * itself. HitTest picks the first item whose rect holds a point. Mouse moves and OnSetCursor use
 * it to show the hand cursor over link items. A left press elsewhere starts a system move of the
 * window, and a left release on a link calls m_notify with code 1 and the item's index. Painting
 * draws the background and border, then each item's image and text in list order.
 */
#include "MisXTPPopupControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

CMisXTPPopupControl::CMisXTPPopupControl(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_hcurHand(Qt::PointingHandCursor)
    , m_bHandLoaded(true)
{
    setMouseTracking(true);
}

CMisXTPPopupControl::~CMisXTPPopupControl() = default;

int CMisXTPPopupControl::AddItem(const QString& text, const QRect& rect, bool link)
{
    Item item;
    item.text = text;
    item.rect = rect;
    item.link = link;
    m_items.append(item);
    // Returns the new item's index: the third item added gets 2.
    return int(m_items.size()) - 1;
}

// Where items overlap, the lowest index wins here, though paintEvent draws later items on top.
int CMisXTPPopupControl::HitTest(const QPoint& point) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).rect.contains(point))
            return i;
    }
    return -1;
}

BOOL CMisXTPPopupControl::OnSetCursor(QWidget* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/)
{
    return SetCursorAt(mapFromGlobal(QCursor::pos()));
}

BOOL CMisXTPPopupControl::SetCursorAt(const QPoint& point)
{
    const int hit = HitTest(point);
    if (hit >= 0 && m_items.at(hit).link && m_bHandLoaded) {
        setCursor(m_hcurHand);
        return TRUE;
    }
    unsetCursor();
    return FALSE;
}

void CMisXTPPopupControl::mouseMoveEvent(QMouseEvent* event)
{
    SetCursorAt(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

int CMisXTPPopupControl::AddItem(const Item& item)
{
    m_items.append(item);
    update();
    return int(m_items.size()) - 1;
}

void CMisXTPPopupControl::RemoveAllItems()
{
    m_items.clear();
    update();
}

void CMisXTPPopupControl::mousePressEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    // A press on a link does not start a move, so its release can report the click. windowHandle
    // is null until the widget has a native window.
    if (event->button() == Qt::LeftButton && (hit < 0 || !m_items.at(hit).link)) {
        if (QWindow* window = windowHandle())
            window->startSystemMove();
    }
    QWidget::mousePressEvent(event);
}

void CMisXTPPopupControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    // The item is taken at the release point, not the press point.
    if (event->button() == Qt::LeftButton && hit >= 0 && m_items.at(hit).link && m_notify)
        m_notify(1, hit);
    QWidget::mouseReleaseEvent(event);
}

void CMisXTPPopupControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(QColor(160, 160, 160));
    // The rect shrinks by one so the border's right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const Item& item : std::as_const(m_items)) {
        if (!item.image.isNull())
            painter.drawPixmap(item.rect.topLeft(), item.image);
        if (item.text.isEmpty())
            continue;
        // Bold and underline are set for every item, so neither carries over from the previous
        // item's font.
        QFont font = painter.font();
        font.setBold(item.bold);
        font.setUnderline(item.link);
        painter.setFont(font);
        painter.setPen(item.color);
        painter.drawText(item.rect, int(item.alignment) | (item.wordWrap ? Qt::TextWordWrap : 0), item.text);
    }
}
