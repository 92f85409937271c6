/*
 * Detects how file bytes hold their text, decodes them, and writes text as UTF-8 with CR LF line
 * ends. Detection checks byte-order marks first. It then counts well-formed UTF-8 multi-byte
 * sequences against stray high bytes, falling back to Windows-1252, which is decoded through a
 * table for 0x80-0x9F. readTextFile resolves the path, reads the regular file and decodes it;
 * writeTextFile normalises line ends before an atomic write.
 */
#include "TextFiles.h"

#include "AtomicFile.h"
#include "PathNames.h"
#include "ReadableFiles.h"

#include <QFile>
#include <QStringDecoder>

namespace orv::os {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unused codes stay as they are.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Bytes outside 0x80-0x9F map to the code point of the same value, as in Latin-1: 0xE9
        // gives U+00E9.
        text += (code >= 0x80 && code < 0xA0) ? QChar(kCp1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

struct Utf8Census
{
    qsizetype valid = 0;   // well-formed sequences of two to four bytes
    qsizetype invalid = 0; // bytes that start no well-formed sequence
};

bool inRange(QByteArrayView bytes, qsizetype at, unsigned char low, unsigned char high)
{
    // False past the end, so a sequence cut short by the end of the data counts as invalid instead
    // of being read beyond it.
    if (at >= bytes.size())
        return false;
    const auto byte = static_cast<unsigned char>(bytes[at]);
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at the position, or 0.
// Overlong forms, surrogates and code points above U+10FFFF are not well-formed.
int sequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    int length = 0;
    // 0xC0 and 0xC1 are not leads: they could only start overlong two-byte forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0, or the form is overlong; after 0xED it
        // must be at most 0x9F, or it encodes a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte from 0x90 rules out overlong forms; after 0xF4 one up to 0x8F
        // keeps the code point at or below U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (!inRange(bytes, at + 1, low, high))
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!inRange(bytes, at + i, 0x80, 0xBF))
            return 0;
    }
    return length;
}

Utf8Census countUtf8(QByteArrayView bytes)
{
    Utf8Census census;
    for (qsizetype i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
        } else if (const int length = sequenceLength(bytes, i)) {
            ++census.valid;
            i += length;
        } else {
            // Only the bad byte is skipped, so each stray continuation byte counts separately: E2
            // 82 followed by "x" gives two invalid bytes.
            ++census.invalid;
            ++i;
        }
    }
    return census;
}

// An XML declaration at the start naming UTF-8: <?xml version="1.0" encoding="utf-8" ?>.
bool declaresUtf8(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml"))
        return false;
    const qsizetype end = bytes.indexOf(QByteArrayView("?>"));
    if (end < 0)
        return false;
    // Only the text before the first "?>" is examined, lower-cased, with single quotes made double
    // and spaces and tabs dropped, so encoding = 'UTF-8' matches.
    QByteArray declaration = bytes.first(end).toByteArray().toLower();
    declaration.replace('\'', '"');
    declaration.replace(" ", "").replace("\t", "");
    return declaration.contains("encoding=\"utf-8\"");
}

} // namespace

QString normalizeLineEnds(const QString& text)
{
    QString result = text;
    // CR LF goes first; replacing lone CRs first would turn each CR LF into two line ends.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QByteArray encodeTextCrLf(const QString& text)
{
    // Normalising first keeps an existing CR LF from becoming CR CR LF.
    QString crlf = normalizeLineEnds(text);
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return crlf.toUtf8();
}

TextEncoding detectTextEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8WithBom;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    const Utf8Census census = countUtf8(bytes);
    // Plain ASCII and empty input have no invalid byte and are UTF-8.
    if (census.invalid == 0)
        return TextEncoding::Utf8;
    if (census.valid == 0)
        return TextEncoding::Windows1252;
    // For example, 10 valid sequences against 3 invalid bytes give UTF-8, while 2 against 5 give
    // Windows-1252 unless the declaration says utf-8.
    if (declaresUtf8(bytes) || census.valid > census.invalid)
        return TextEncoding::Utf8;
    return TextEncoding::Windows1252;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    // The mark is stripped only when present, so an encoding chosen by the caller also decodes
    // bytes that lack it.
    const auto withoutMark = [bytes](const char* mark) {
        return bytes.startsWith(mark) ? bytes.sliced(qstrlen(mark)) : bytes;
    };
    switch (encoding) {
    case TextEncoding::Utf8WithBom:
        return QString::fromUtf8(withoutMark("\xEF\xBB\xBF"));
    case TextEncoding::Utf16LE: {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return decoder(withoutMark("\xFF\xFE"));
    }
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return decoder(withoutMark("\xFE\xFF"));
    }
    case TextEncoding::Windows1252:
        return decodeCp1252(bytes);
    case TextEncoding::Utf8:
        break;
    }
    return QString::fromUtf8(bytes);
}

QString decodeText(const QByteArray& bytes)
{
    return decodeText(bytes, detectTextEncoding(bytes));
}

QStringList splitLines(const QString& text)
{
    QStringList lines = normalizeLineEnds(text).split(QLatin1Char('\n'));
    // "a\nb\n" splits into a, b and an empty string, and the empty string is dropped; empty text
    // therefore gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeTextFile(const QString& path, const QString& text)
{
    return writeFileAtomically(path, encodeTextCrLf(text));
}

bool readTextFile(const QString& path, QString* text)
{
    const QString resolved = resolvePath(path);
    // An empty result from resolvePath fails the read and leaves text as it was.
    if (resolved.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = readRegularFile(resolved);
    if (!bytes)
        return false;
    // With a null text the call still reports whether the file could be read.
    if (text)
        *text = decodeText(*bytes);
    return true;
}

} // namespace orv::os
