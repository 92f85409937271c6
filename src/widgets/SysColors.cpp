/*
 * Maps system colour indices to palette roles and draws the controls' filled rectangles, frames
 * and lines as 1-pixel fills in CRect terms, where the right and bottom edges lie outside.
 */
#include "SysColors.h"

#include <QApplication>
#include <QPainter>

QColor GetSysColor(int index, const QPalette& palette)
{
    // Some roles name their colour group explicitly; the rest take the palette's current group.
    switch (index) {
    case COLOR_SCROLLBAR: return palette.color(QPalette::Mid);
    case COLOR_INACTIVECAPTION: return palette.color(QPalette::Inactive, QPalette::Mid);
    case COLOR_WINDOW: return palette.color(QPalette::Base);
    case COLOR_WINDOWTEXT: return palette.color(QPalette::Text);
    case COLOR_HIGHLIGHT: return palette.color(QPalette::Active, QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case COLOR_BTNFACE: return palette.color(QPalette::Button);
    case COLOR_BTNSHADOW: return palette.color(QPalette::Dark);
    case COLOR_GRAYTEXT: return palette.color(QPalette::Disabled, QPalette::Text);
    case COLOR_BTNTEXT: return palette.color(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT: return palette.color(QPalette::Light);
    case COLOR_3DDKSHADOW: return palette.color(QPalette::Shadow);
    case COLOR_3DLIGHT: return palette.color(QPalette::Midlight);
    default: return Qt::black;
    }
}

QColor GetSysColor(int index)
{
    return GetSysColor(index, QApplication::palette());
}

void FillSolidRect(QPainter& painter, const CRect& rect, const QColor& color)
{
    // An empty rectangle, with right at or before left or bottom at or before top, draws nothing.
    if (!rect.IsRectEmpty())
        painter.fillRect(rect.toQRect(), color);
}

void Draw3dRect(QPainter& painter, const CRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    const int x = rect.left, y = rect.top, cx = rect.Width(), cy = rect.Height();
    // For (0,0,10,5) the top edge covers x 0 to 8 and the left edge y 0 to 3, so the bottom-right
    // colour owns the top-right and bottom-left corners.
    FillSolidRect(painter, CRect(x, y, x + cx - 1, y + 1), topLeft);
    FillSolidRect(painter, CRect(x, y, x + 1, y + cy - 1), topLeft);
    FillSolidRect(painter, CRect(x + cx - 1, y, x + cx, y + cy), bottomRight);
    FillSolidRect(painter, CRect(x, y + cy - 1, x + cx, y + cy), bottomRight);
}

void FrameRect(QPainter& painter, const CRect& rect, const QColor& color)
{
    Draw3dRect(painter, rect, color, color);
}

void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    // The controls draw only straight and diagonal lines: each pixel up to the end, end excluded.
    const int dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
    const int dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    // From (0,0) to (3,0): dx is 1, dy is 0, and the 3 steps fill x 0, 1 and 2.
    const int steps = qMax(qAbs(x2 - x1), qAbs(y2 - y1));
    for (int i = 0; i < steps; ++i)
        painter.fillRect(x1 + i * dx, y1 + i * dy, 1, 1, color);
}
