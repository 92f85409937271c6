/*
 * A label that fills its own background brush under QLabel's normal drawing, keeps its text colour
 * and font in fields copied into the widget, and on a left click opens its trimmed text when
 * notify is set.
 */
#include "Label.h"

#include "platform/os/Launcher.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

CLabel::CLabel(QWidget* parent)
    : QLabel(parent)
    , m_crText(QApplication::palette().color(QPalette::WindowText))
    , m_hBrush(QApplication::palette().color(QPalette::Button))
    , m_hwndBrush(QApplication::palette().color(QPalette::Button))
    , m_lf(QFontDatabase::systemFont(QFontDatabase::GeneralFont))
{
    setFont(m_lf);
    // QLabel draws text in the palette's WindowText role, so the colour field only shows once it
    // is copied there.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, m_crText);
    setPalette(colors);
}

CLabel::~CLabel() = default;

void CLabel::redrawNow()
{
    repaint();
}

void CLabel::SetTextColor(const QColor& color)
{
    m_crText = color;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
    redrawNow();
}

void CLabel::SetBkColor(const QColor& color)
{
    m_hBrush = QBrush(color);
}

void CLabel::SetFontBold()
{
    m_lf.setWeight(QFont::Bold);
    setFont(m_lf);
    redrawNow();
}

void CLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_hBrush);
    }
    QLabel::paintEvent(event);
}

void CLabel::mousePressEvent(QMouseEvent* event)
{
    if (m_bNotify && event->button() == Qt::LeftButton) {
        const QString target = text().trimmed();
        if (!target.isEmpty())
            orv::os::openDocument(QUrl::fromUserInput(target));
    }
    QLabel::mousePressEvent(event);
}
