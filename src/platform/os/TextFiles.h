#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv::os {

// Text-mode files: written as UTF-8 with CR LF line ends, read with either line end.

// The text as UTF-8 with every line end (LF, CR LF or a lone CR) written as CR LF.
QByteArray encodeTextCrLf(const QString& text);

// How file bytes hold their text.
enum class TextEncoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE, Windows1252 };

// A byte-order mark decides first. Without one the bytes are UTF-8 when they are valid UTF-8,
// when an XML declaration at the start says "utf-8", or when their valid multi-byte sequences
// outnumber their invalid bytes: one damaged entry must not turn every other one into
// mojibake. Bytes with high bytes and no valid multi-byte sequence are an older Windows-1252
// file.
TextEncoding detectTextEncoding(QByteArrayView bytes);

// The text of the bytes in the encoding, after its byte-order mark. Invalid UTF-8 becomes
// U+FFFD where it stands and nowhere else.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// decodeText with the encoding detectTextEncoding finds.
QString decodeText(const QByteArray& bytes);

// Line ends (CR LF, LF or CR) become LF.
QString normalizeLineEnds(const QString& text);

// The lines of the text, whatever their line ends; a last line end adds no empty line.
QStringList splitLines(const QString& text);

// Whole-file helpers built on the above; the write is atomic.
bool writeTextFile(const QString& path, const QString& text);
bool readTextFile(const QString& path, QString* text);

} // namespace orv::os
