/*
 * Encodes a QImage as a single-frame GIF through giflib, which is loaded on the first call and
 * resolved once for the whole program. Qt reduces the image to an 8-bit palette, and giflib writes
 * through a callback that appends to a QByteArray. The palette is padded to a power-of-two size,
 * and any failing step gives an empty result.
 */
#include "GifEncoder.h"

#include "platform/os/LateLibrary.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// giflib is loaded at the first encoding rather than with the program: only saving a page's
// picture as GIF uses it, and every library loaded with the program lengthens each start.
struct LibGif
{
    // True only when the load succeeded as complete() reports it; EncodeGif checks this before
    // calling any of the pointers.
    bool loaded = false;
    decltype(&::EGifOpen) open = nullptr;
    decltype(&::EGifPutScreenDesc) putScreenDesc = nullptr;
    decltype(&::EGifPutImageDesc) putImageDesc = nullptr;
    decltype(&::EGifPutLine) putLine = nullptr;
    decltype(&::EGifCloseFile) closeFile = nullptr;
    decltype(&::GifMakeMapObject) makeMapObject = nullptr;
    decltype(&::GifFreeMapObject) freeMapObject = nullptr;
};

const LibGif& libgif()
{
    // The static local is initialised once, so a failed load is not tried again later.
    static const LibGif library = [] {
        LibGif lib;
        orv::os::LateLibrary so("libgif.so.7");
        so.resolve(lib.open, "EGifOpen");
        so.resolve(lib.putScreenDesc, "EGifPutScreenDesc");
        so.resolve(lib.putImageDesc, "EGifPutImageDesc");
        so.resolve(lib.putLine, "EGifPutLine");
        so.resolve(lib.closeFile, "EGifCloseFile");
        so.resolve(lib.makeMapObject, "GifMakeMapObject");
        so.resolve(lib.freeMapObject, "GifFreeMapObject");
        lib.loaded = so.complete();
        return lib;
    }();
    return library;
}

// giflib's write callback: UserData is the QByteArray passed to EGifOpen, and returning the full
// length reports every byte as written.
int appendBytes(GifFileType* file, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

} // namespace

QByteArray EncodeGif(const QImage& image)
{
    const LibGif& gif = libgif();
    if (image.isNull() || !gif.loaded)
        return {};
    const QImage indexed = image.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull() || indexed.colorCount() == 0)
        return {};
    QByteArray out;
    int error = 0;
    GifFileType* file = gif.open(&out, appendBytes, &error);
    if (!file)
        return {};
    // The colour map's size is a power of two.
    int mapSize = 2;
    while (mapSize < indexed.colorCount())
        mapSize *= 2;
    ColorMapObject* map = gif.makeMapObject(mapSize, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < mapSize; ++i) {
            const QRgb c = i < indexed.colorCount() ? indexed.color(i) : qRgb(0, 0, 0);
            map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
        }
        ok = gif.putScreenDesc(file, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK
             && gif.putImageDesc(file, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < indexed.height(); ++y) {
            // Copied because putLine takes a writable pointer while the scan line is read-only;
            // only width bytes are taken, which leaves the line's padding out.
            QByteArray line(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
            ok = gif.putLine(file, reinterpret_cast<GifPixelType*>(line.data()), indexed.width()) == GIF_OK;
        }
    }
    // Closed even after a failed step; a close error also makes the whole result empty.
    if (gif.closeFile(file, &error) != GIF_OK)
        ok = false;
    if (map)
        gif.freeMapObject(map);
    return ok ? out : QByteArray();
}
