#include "GifEncoder.h"

#include <gif_lib.h>

#include <cstring>

namespace {

int appendBytes(GifFileType* file, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

} // namespace

QByteArray EncodeGif(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage indexed = image.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull() || indexed.colorCount() == 0)
        return {};
    QByteArray out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, appendBytes, &error);
    if (!file)
        return {};
    // The colour map's size is a power of two.
    int mapSize = 2;
    while (mapSize < indexed.colorCount())
        mapSize *= 2;
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < mapSize; ++i) {
            const QRgb c = i < indexed.colorCount() ? indexed.color(i) : qRgb(0, 0, 0);
            map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
        }
        ok = EGifPutScreenDesc(file, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK
             && EGifPutImageDesc(file, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < indexed.height(); ++y) {
            QByteArray line(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
            ok = EGifPutLine(file, reinterpret_cast<GifPixelType*>(line.data()), indexed.width()) == GIF_OK;
        }
    }
    if (EGifCloseFile(file, &error) != GIF_OK)
        ok = false;
    if (map)
        GifFreeMapObject(map);
    return ok ? out : QByteArray();
}
