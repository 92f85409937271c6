#pragma once

// The drawing terms the owner-drawn controls share: rectangles with the right and bottom edges
// outside (the controls keep their pixel arithmetic in these), and the system colours by index,
// which map to roles of the application palette in one place.

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static CRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr void DeflateRect(int x, int y) { left += x; right -= x; top += y; bottom -= y; }
    constexpr void InflateRect(int x, int y) { DeflateRect(-x, -y); }
    constexpr void OffsetRect(int x, int y) { left += x; right += x; top += y; bottom += y; }
    constexpr bool operator==(const CRect&) const = default;
};

// System colour indices.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

// The colour of a system index in the application's palette (black for an unknown index).
QColor GetSysColor(int index);
QColor GetSysColor(int index, const QPalette& palette);

// Painter helpers in the same terms.
void FillSolidRect(QPainter& painter, const CRect& rect, const QColor& color);
// A 1-pixel frame: top and left in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const CRect& rect, const QColor& topLeft, const QColor& bottomRight);
// A 1-pixel frame in one colour.
void FrameRect(QPainter& painter, const CRect& rect, const QColor& color);
// A line from (x1, y1) towards (x2, y2), the end point left out.
void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color);
