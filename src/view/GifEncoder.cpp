#include "GifEncoder.h"

#include <gif_lib.h>

#include <cstring>
#include <type_traits>

#include <dlfcn.h>

namespace {

// giflib is loaded at the first encoding rather than with the program: only saving a page's
// picture as GIF uses it, and every library loaded with the program lengthens each start.
struct LibGif
{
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
    static const LibGif library = [] {
        LibGif lib;
        void* handle = ::dlopen("libgif.so.7", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return lib;
        bool all = true;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            all = all && function;
        };
        resolve(lib.open, "EGifOpen");
        resolve(lib.putScreenDesc, "EGifPutScreenDesc");
        resolve(lib.putImageDesc, "EGifPutImageDesc");
        resolve(lib.putLine, "EGifPutLine");
        resolve(lib.closeFile, "EGifCloseFile");
        resolve(lib.makeMapObject, "GifMakeMapObject");
        resolve(lib.freeMapObject, "GifFreeMapObject");
        lib.loaded = all;
        return lib;
    }();
    return library;
}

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
            QByteArray line(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
            ok = gif.putLine(file, reinterpret_cast<GifPixelType*>(line.data()), indexed.width()) == GIF_OK;
        }
    }
    if (gif.closeFile(file, &error) != GIF_OK)
        ok = false;
    if (map)
        gif.freeMapObject(map);
    return ok ? out : QByteArray();
}
