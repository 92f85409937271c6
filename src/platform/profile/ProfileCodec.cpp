/*
 * Converts between a profile file's bytes and its text. decode uses the shared text-file layer to
 * detect the encoding and reports it as a ProfileEncoding. The caller keeps that encoding and
 * passes it through encodingForWrite before calling encode, which adds the byte-order mark for the
 * encodings that carry one.
 */
#include "ProfileCodec.h"

#include "platform/os/TextFiles.h"

#include <QStringEncoder>

namespace orv::profile {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const char kUtf16LEBom[] = "\xFF\xFE";
const char kUtf16BEBom[] = "\xFE\xFF";

// Translates the text layer's encoding into the profile's own enum. Utf8 leaves the switch and
// takes the return that follows it.
ProfileEncoding profileEncoding(orv::os::TextEncoding encoding)
{
    switch (encoding) {
    case orv::os::TextEncoding::Utf8WithBom: return ProfileEncoding::Utf8WithBom;
    case orv::os::TextEncoding::Utf16LE: return ProfileEncoding::Utf16LE;
    case orv::os::TextEncoding::Utf16BE: return ProfileEncoding::Utf16BE;
    case orv::os::TextEncoding::Windows1252: return ProfileEncoding::Windows1252;
    case orv::os::TextEncoding::Utf8: break;
    }
    return ProfileEncoding::Utf8;
}

} // namespace

DecodedText ProfileCodec::decode(const QByteArray& bytes)
{
    // The layer's one rule for which bytes are UTF-8: a file with one damaged value is read as
    // UTF-8, so that a rewrite changes that value only.
    const orv::os::TextEncoding encoding = orv::os::detectTextEncoding(bytes);
    return {orv::os::decodeText(bytes, encoding), profileEncoding(encoding)};
}

ProfileEncoding ProfileCodec::encodingForWrite(ProfileEncoding readAs)
{
    // Windows-1252 is read but never written, so such a file is saved as UTF-8. Every other
    // encoding is kept as it was read.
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
    // Windows-1252 reaching encode is written as UTF-8 without a mark, the same choice
    // encodingForWrite makes.
    case ProfileEncoding::Windows1252:
        break;
    }
    return text.toUtf8();
}

} // namespace orv::profile
