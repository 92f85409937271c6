/*
 * Draws window drop shadows into images and provides off-screen painting surfaces.
 * CExtWndShadow::Paint records the rectangle and size, then takes one of two paths. It either
 * pastes back shadow strips saved earlier, or darkens the pixels right of and below the rectangle:
 * by percentage on deep displays, or with a dot pattern at 8 bits or less. When save is set, the
 * finished strips are stored for later calls. CExtMemoryDC sends painting to an image sized for
 * the device pixel ratio and composites it onto the target painter when it finishes; CMisMemDC
 * fills that image with the background first, and CBitmapDC is a separate white image that can be
 * handed over.
 */
#include "ExtWndShadow.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <cmath>

namespace {

// Copies an area of the image, the parts outside it black, as 32-bit pixels.
QImage copyArea(const QImage& image, const QRect& area)
{
    return image.copy(area).convertToFormat(QImage::Format_ARGB32);
}

void pasteArea(QImage& target, const QImage& source, const QPoint& at)
{
    QPainter painter(&target);
    // Source mode replaces the target pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, source);
}

} // namespace

// Destroy is reused here to start with no saved strips and the save flag cleared.
CExtWndShadow::CExtWndShadow() { Destroy(); }

CExtWndShadow::~CExtWndShadow() { Destroy(); }

void CExtWndShadow::Destroy()
{
    m_bmpSaveRight = QImage();
    m_bmpSaveBottom = QImage();
    m_rect = QRect();
    // Bit 0 of m_flags is the save flag that Paint sets and PaintPixels and PaintPattern test.
    m_flags &= ~BYTE(1);
}

const std::array<QRgb, 252>& CExtWndShadow::Palette()
{
    static const std::array<QRgb, 252> palette = [] {
        std::array<QRgb, 252> entries{};
        static const int reds[7] = {0, 42, 85, 127, 170, 212, 255};
        static const int levels[6] = {0, 51, 102, 153, 204, 255};
        int n = 0;
        // The index is r*36 + g*6 + b over level positions; for example, red level 1, green level
        // 0 and blue level 2 land at entry 38.
        for (int r : reds)
            for (int g : levels)
                for (int b : levels)
                    entries[n++] = qRgb(r, g, b);
        return entries;
    }();
    return palette;
}

BOOL CExtWndShadow::Paint(const QRect& rect, QImage& target, UINT size, BOOL save, int depth)
{
    m_rect = rect;
    m_nSize = size;
    if (save)
        m_flags |= 1;
    else
        m_flags &= ~BYTE(1);
    m_nDarkest = kDarkest;
    m_nLightest = kLightest;
    // A zero size or an empty rectangle paints nothing and still returns TRUE. When saved strips
    // exist they are pasted back and no shading is computed, so after a save, later calls redraw
    // the stored pixels instead of shading again.
    if (m_nSize == 0 || m_rect.isEmpty() || Restore(target))
        return TRUE;
    if (target.isNull())
        return FALSE;
    return depth <= 8 ? PaintPattern(target) : PaintPixels(target);
}

BOOL CExtWndShadow::Restore(QImage& target)
{
    if (m_bmpSaveRight.isNull() || m_bmpSaveBottom.isNull())
        return FALSE;
    // The right and bottom values are one past the rectangle's last column and row, which is where
    // the shadow strips start.
    const int right = m_rect.left() + m_rect.width();
    const int bottom = m_rect.top() + m_rect.height();
    pasteArea(target, m_bmpSaveRight, QPoint(right, m_rect.top()));
    pasteArea(target, m_bmpSaveBottom, QPoint(m_rect.left(), bottom));
    return TRUE;
}

BOOL CExtWndShadow::PaintPixels(QImage& target)
{
    const int size = int(m_nSize);
    const int width = m_rect.width();
    const int height = m_rect.height();
    // W and H cover the rectangle plus the shadow, so the working copy holds every pixel that gets
    // shaded.
    const int W = width + size;
    const int H = height + size;
    QImage work = copyArea(target, QRect(m_rect.left(), m_rect.top(), W, H));
    if (work.isNull())
        return FALSE;

    // Row y - 1 as the original reads its bottom-up image; pixels outside are skipped.
    auto shade = [&work, W, H](int x, int y, int percent) {
        const int row = y - 1;
        if (x < 0 || x >= W || row < 0 || row >= H)
            return;
        QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(row));
        const QRgb pixel = line[x];
        // Each channel is scaled by percent/100 with integer division, so 200 at 75 becomes 150;
        // alpha is kept.
        line[x] = qRgba(qRed(pixel) * percent / 100, qGreen(pixel) * percent / 100,
                        qBlue(pixel) * percent / 100, qAlpha(pixel));
    };

    const int darkest = int(m_nDarkest);
    const int spread = int(m_nLightest) - darkest;
    for (int i = 0; i < size; ++i) {
        // The percent rises from darkest next to the rectangle toward lightest further out. With
        // size 4 it is 75, 81, 87 and 93 for i from 0 to 3 (25*i/4 truncated).
        const int percent = darkest + (i * spread) / size;
        // The straight edges start at 2*size+1, leaving the first 2*size pixels of each edge to
        // the corner loop below.
        for (int x = 2 * size + 1; x <= width - 1; ++x)
            shade(x, height + i, percent);
        for (int y = 2 * size + 1; y <= height - 1; ++y)
            shade(width + i, y, percent);
    }
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            // Only points inside the quarter circle of radius size are shaded, which rounds the
            // corners. For example, with size 4, i=2 and j=3, sqrt 13 truncates to 3 and the
            // percent is 75+3*25/4 = 93.
            if (i * i + j * j > size * size)
                continue;
            const int distance = int(std::sqrt(double(i * i + j * j)));
            const int percent = darkest + distance * spread / size;
            shade(width + i, height + j, percent);
            // The same offsets, mirrored, shade the lower-left and upper-right corners.
            shade(2 * size - i, height + j, percent);
            shade(width + i, 2 * size - j, percent);
        }
    }
    pasteArea(target, work, m_rect.topLeft());
    // The save happens after the paste, so the stored strips hold the shaded pixels that Restore
    // later pastes back.
    if ((m_flags & 1) && !SaveAreas(target))
        return FALSE;
    return TRUE;
}

BOOL CExtWndShadow::PaintPattern(QImage& target)
{
    static const BYTE rows[8] = {0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 0xFF};
    const int size = int(m_nSize);
    // The bands are at most 4 pixels thick whatever the size, though the area pasted back below
    // still spans the full size.
    const int h = qMin(size, 4);
    QImage work = target.convertToFormat(QImage::Format_ARGB32);
    // Destination AND pattern: a 0 bit turns the pixel black, a 1 bit leaves it.
    auto andPattern = [&work](const QRect& band) {
        const QRect area = band.intersected(work.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!((rows[y & 7] >> (7 - (x & 7))) & 1))
                    line[x] = qRgba(0, 0, 0, qAlpha(line[x]));
            }
        }
    };
    const int right = m_rect.left() + m_rect.width();
    const int bottom = m_rect.top() + m_rect.height();
    // The bottom band starts h right of the rectangle's left edge and the right band h below its
    // top, so the far corners next to the rectangle stay unpatterned.
    andPattern(QRect(m_rect.left() + h, bottom, m_rect.width(), h));
    andPattern(QRect(right, m_rect.top() + h, h, bottom - (m_rect.top() + h)));
    const QRect area(m_rect.left(), m_rect.top(), m_rect.width() + size, m_rect.height() + size);
    pasteArea(target, work.copy(area), area.topLeft());
    if ((m_flags & 1) && !SaveAreas(target))
        return FALSE;
    return TRUE;
}

BOOL CExtWndShadow::SaveAreas(const QImage& target)
{
    const int size = int(m_nSize);
    const int right = m_rect.left() + m_rect.width();
    const int bottom = m_rect.top() + m_rect.height();
    // The right strip is size wide and height+size tall, so it includes the bottom-right corner,
    // which the bottom strip (width+size wide) also covers.
    m_bmpSaveRight = copyArea(target, QRect(right, m_rect.top(), size, m_rect.height() + size));
    m_bmpSaveBottom = copyArea(target, QRect(m_rect.left(), bottom, m_rect.width() + size, size));
    // The strips are kept as a pair: if either copy fails, both are dropped and Restore then finds
    // nothing.
    if (m_bmpSaveRight.isNull() || m_bmpSaveBottom.isNull()) {
        m_bmpSaveRight = QImage();
        m_bmpSaveBottom = QImage();
        return FALSE;
    }
    return TRUE;
}

// --- Surfaces ------------------------------------------------------------------------------

CExtMemoryDC::CExtMemoryDC(QPainter* target, const QRect& covered) : m_target(target)
{
    QPaintDevice* device = target ? target->device() : nullptr;
    // A printer is drawn on directly; a null target has no device and gets no off-screen image
    // either.
    m_bMemDC = device && device->devType() != QInternal::Printer;
    m_rect = covered;
    if (m_rect.isEmpty() && device)
        m_rect = QRect(0, 0, device->width(), device->height());
    if (!m_bMemDC || m_rect.isEmpty())
        return;
    const qreal ratio = device->devicePixelRatioF();
    // The image is allocated in device pixels and tagged with the ratio, so drawing stays in
    // logical units; for example, a 100x50 rectangle at ratio 2 becomes 200x100.
    m_image = QImage(m_rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    // The translation lets callers paint in target coordinates while the image starts at the
    // rectangle's corner.
    m_painter->translate(-m_rect.topLeft());
    m_painter->setFont(target->font());
    m_painter->setPen(target->pen());
    m_painter->setBackground(target->background());
}

CExtMemoryDC::~CExtMemoryDC() { Finish(true); }

void CExtMemoryDC::Finish(bool copy)
{
    // The painter must end before its image is drawn. Passing copy as false throws the painted
    // content away.
    if (m_bMemDC && m_painter) {
        m_painter->end();
        m_painter.reset();
        if (copy && m_target && !m_image.isNull()) {
            m_target->save();
            m_target->setCompositionMode(QPainter::CompositionMode_SourceOver);
            m_target->drawImage(m_rect.topLeft(), m_image);
            m_target->restore();
        }
    }
    // Clearing the target and rectangle makes later calls, including the destructor's Finish, do
    // nothing more; painter() then returns null for an off-screen surface.
    m_target = nullptr;
    m_rect = QRect();
}

CMisMemDC::CMisMemDC(QPainter* target, const QRect& covered) : CExtMemoryDC(target, covered)
{
    // The background is used only when it is a valid colour with a brush style; otherwise white is
    // used.
    if (QPainter* p = painter(); p && !rect().isEmpty())
        p->fillRect(rect(), target->background().color().isValid() && target->background().style() != Qt::NoBrush
                                ? target->background().color() : QColor(Qt::white));
}

CBitmapDC::CBitmapDC(int width, int height)
{
    // A zero or negative size leaves the image null.
    if (width <= 0 || height <= 0)
        return;
    m_bitmap = QImage(width, height, QImage::Format_RGB32);
    if (!m_bitmap.isNull())
        m_bitmap.fill(Qt::white);
}

QImage CBitmapDC::DetachBitmap()
{
    QImage bitmap = m_bitmap;
    m_bitmap = QImage();
    return bitmap;
}
