#pragma once

#include <QByteArray>
#include <QImage>

// GIF bytes of the image (256 colours at most, quantised by Qt); empty on failure.
QByteArray EncodeGif(const QImage& image);
