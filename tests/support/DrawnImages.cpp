#include "DrawnImages.h"

#include <QPixmap>

#include <cmath>
#include <cstdlib>

namespace orvtest {

namespace {

// Channel values of the icon's pixel laid over the background, as painting blends them.
bool blendsTo(QRgb icon, QRgb background, QRgb drawn)
{
    constexpr int kTolerance = 8;
    const int alpha = qAlpha(icon);
    const auto channel = [alpha](int over, int under) { return (over * alpha + under * (255 - alpha) + 127) / 255; };
    return std::abs(channel(qRed(icon), qRed(background)) - qRed(drawn)) <= kTolerance
           && std::abs(channel(qGreen(icon), qGreen(background)) - qGreen(drawn)) <= kTolerance
           && std::abs(channel(qBlue(icon), qBlue(background)) - qBlue(drawn)) <= kTolerance;
}

} // namespace

bool showsIcon(const QImage& grabbed, const QRect& area, const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    const qreal scale = grabbed.devicePixelRatio();
    const QImage shot = grabbed.convertToFormat(QImage::Format_ARGB32);
    const QImage needle = icon.pixmap(size, scale, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    if (shot.isNull() || needle.isNull())
        return false;
    // A clear pixel of the icon shows the background it was drawn on; without one only its
    // opaque pixels are compared.
    QPoint clear(-1, -1);
    int opaque = 0;
    for (int y = 0; y < needle.height(); ++y) {
        for (int x = 0; x < needle.width(); ++x) {
            const int alpha = qAlpha(needle.pixel(x, y));
            if (alpha == 0 && clear.x() < 0)
                clear = QPoint(x, y);
            if (alpha > 128)
                ++opaque;
        }
    }
    if (opaque == 0)
        return false;
    const QRect scan = QRect(QPoint(int(std::floor(area.left() * scale)), int(std::floor(area.top() * scale))),
                             QPoint(int(std::ceil((area.right() + 1) * scale)) - 1,
                                    int(std::ceil((area.bottom() + 1) * scale)) - 1))
                           .intersected(shot.rect());
    for (int top = scan.top(); top + needle.height() - 1 <= scan.bottom(); ++top) {
        for (int left = scan.left(); left + needle.width() - 1 <= scan.right(); ++left) {
            const QRgb background = clear.x() >= 0 ? shot.pixel(left + clear.x(), top + clear.y()) : QRgb(0);
            bool match = true;
            for (int y = 0; match && y < needle.height(); ++y) {
                for (int x = 0; match && x < needle.width(); ++x) {
                    const QRgb pixel = needle.pixel(x, y);
                    if (clear.x() < 0 && qAlpha(pixel) < 255)
                        continue;
                    match = blendsTo(pixel, background, shot.pixel(left + x, top + y));
                }
            }
            if (match)
                return true;
        }
    }
    return false;
}

} // namespace orvtest
