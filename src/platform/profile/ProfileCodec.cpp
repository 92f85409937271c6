#include "ProfileCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orv::profile {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const char kUtf16LEBom[] = "\xFF\xFE";
const char kUtf16BEBom[] = "\xFE\xFF";

// Code points of the bytes 0x80-0x9F in Windows-1252; the five unassigned bytes map to the
// control characters of the same value, as Windows converts them.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* failed = nullptr)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

} // namespace

DecodedText ProfileCodec::decode(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith(kUtf16LEBom))
        return {decodeWith(QStringConverter::Utf16LE, view.sliced(2)), ProfileEncoding::Utf16LE};
    if (view.startsWith(kUtf16BEBom))
        return {decodeWith(QStringConverter::Utf16BE, view.sliced(2)), ProfileEncoding::Utf16BE};
    if (view.startsWith(kUtf8Bom))
        return {decodeWith(QStringConverter::Utf8, view.sliced(3)), ProfileEncoding::Utf8WithBom};

    bool invalidUtf8 = false;
    QString text = decodeWith(QStringConverter::Utf8, view, &invalidUtf8);
    if (!invalidUtf8)
        return {text, ProfileEncoding::Utf8};
    return {decodeWindows1252(view), ProfileEncoding::Windows1252};
}

ProfileEncoding ProfileCodec::encodingForWrite(ProfileEncoding readAs)
{
    return readAs == ProfileEncoding::Windows1252 ? ProfileEncoding::Utf8 : readAs;
}

QByteArray ProfileCodec::encode(const QString& text, ProfileEncoding encoding)
{
    switch (encoding) {
    case ProfileEncoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray(kUtf16LEBom) + QByteArray(encoder.encode(text));
    }
    case ProfileEncoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArray(kUtf16BEBom) + QByteArray(encoder.encode(text));
    }
    case ProfileEncoding::Utf8WithBom:
        return QByteArray(kUtf8Bom) + text.toUtf8();
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Windows1252:
        break;
    }
    return text.toUtf8();
}

QString ProfileCodec::decodeWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte <= 0x9F ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte));
    }
    return text;
}

} // namespace orv::profile
