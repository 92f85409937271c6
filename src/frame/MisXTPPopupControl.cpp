#include "MisXTPPopupControl.h"

#include <QMouseEvent>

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
    m_items.append(Item{text, rect, link});
    return int(m_items.size()) - 1;
}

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
