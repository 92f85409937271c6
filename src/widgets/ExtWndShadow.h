#pragma once

// Drop shadows and drawing surfaces. A device context here is an image (painting on images):
// the shadow darkens the pixels of the target image right of and below a rectangle, and the
// surfaces give an off-screen image that is copied to the target when they end.

#include "platform/Win32Types.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <memory>

class CExtWndShadow
{
public:
    CExtWndShadow();
    ~CExtWndShadow();
    CExtWndShadow(const CExtWndShadow&) = delete;
    CExtWndShadow& operator=(const CExtWndShadow&) = delete;

    // Paints the shadow of the rectangle into the target; depth is the display's bits per
    // pixel (8 or less draws the dotted pattern). TRUE on success.
    BOOL Paint(const QRect& rect, QImage& target, UINT size, BOOL save, int depth = 32);
    // Copies the saved areas back; FALSE when there are none.
    BOOL Restore(QImage& target);
    void Destroy();

    // 252 entries: 7 red levels by 6 green by 6 blue, blue fastest.
    static const std::array<QRgb, 252>& Palette();

    static constexpr UINT kDarkest = 75;
    static constexpr UINT kLightest = 100;

private:
    BOOL PaintPixels(QImage& target);
    BOOL PaintPattern(QImage& target);
    BOOL SaveAreas(const QImage& target);

    QImage m_bmpSaveRight;
    QImage m_bmpSaveBottom;
    QRect m_rect;
    UINT m_nSize = 0;
    UINT m_nDarkest = kDarkest;
    UINT m_nLightest = kLightest;
    BYTE m_flags = 0;
};

// An off-screen surface over a painter's target: what is drawn on painter() is copied to the
// target's covered rectangle when the surface finishes. A printer target is drawn on directly.
class CExtMemoryDC
{
public:
    // covered: the target's clip box (the whole device when empty).
    explicit CExtMemoryDC(QPainter* target, const QRect& covered = {});
    virtual ~CExtMemoryDC();
    CExtMemoryDC(const CExtMemoryDC&) = delete;
    CExtMemoryDC& operator=(const CExtMemoryDC&) = delete;

    QPainter* painter() { return m_bMemDC ? m_painter.get() : m_target; }
    // The off-screen image (null for a printer target).
    QImage& image() { return m_image; }
    const QRect& rect() const { return m_rect; }
    bool isOffscreen() const { return m_bMemDC; }
    void Finish(bool copy);

private:
    QPainter* m_target = nullptr;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    QRect m_rect;
    bool m_bMemDC = false;
};

// The double-buffer surface of the quick-tabs view and the tab card: like CExtMemoryDC, and the
// rectangle is filled with the target's background first.
class CMisMemDC : public CExtMemoryDC
{
public:
    explicit CMisMemDC(QPainter* target, const QRect& covered = {});
};

// A white memory surface of a given size that owns its image until it is handed over.
class CBitmapDC
{
public:
    CBitmapDC(int width, int height);
    QImage& image() { return m_bitmap; }
    // Hands the image over; the surface is empty afterwards.
    QImage DetachBitmap();

private:
    QImage m_bitmap;
};
