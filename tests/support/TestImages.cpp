/*
 * Fills an ARGB image of the given size with red and encodes it as PNG into an in-memory byte
 * array.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QImage>

namespace orvtest {

QByteArray redPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace orvtest
