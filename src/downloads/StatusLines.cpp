#include "StatusLines.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

CStatusLines::CStatusLines(QLabel* status, QLabel* rate, int spacing, QWidget* parent)
    : QWidget(parent), m_status(status), m_rate(rate), m_spacing(spacing)
{
    // Placed by hand: a layout would take a wrapped label's own minimum, its text at the width of
    // its longest word, many lines high.
    m_status->setParent(this);
    m_rate->setParent(this);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int CStatusLines::StatusHeight(int width) const
{
    const int line = m_status->fontMetrics().lineSpacing();
    if (m_status->text().isEmpty() || width <= 0)
        return line;
    return std::max(line, m_status->heightForWidth(width));
}

int CStatusLines::NeededHeight(int width) const
{
    const int line = m_status->fontMetrics().lineSpacing();
    int needed = StatusHeight(width);
    if (!m_rate->text().isEmpty())
        needed += m_spacing + std::max(line, m_rate->heightForWidth(width));
    return std::max(needed, 2 * line + m_spacing);
}

QSize CStatusLines::sizeHint() const
{
    return {m_status->sizeHint().width(), NeededHeight(width())};
}

QSize CStatusLines::minimumSizeHint() const
{
    return {0, NeededHeight(width())};
}

bool CStatusLines::event(QEvent* event)
{
    // A line's text changed: the room may need another height, and the lines another place.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        Place();
    }
    return QWidget::event(event);
}

void CStatusLines::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (height() != NeededHeight(width()))
        updateGeometry();
    Place();
}

void CStatusLines::Place()
{
    const int statusHeight = StatusHeight(width());
    m_status->setGeometry(0, 0, width(), statusHeight);
    const int rateTop = statusHeight + m_spacing;
    m_rate->setGeometry(0, rateTop, width(), std::max(0, height() - rateTop));
}
