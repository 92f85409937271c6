#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv::os {

// Text-mode files: written as UTF-8 with CR LF line ends, read with either line end.

// The text as UTF-8 with every line end (LF, CR LF or a lone CR) written as CR LF.
QByteArray encodeTextCrLf(const QString& text);

// Decodes file bytes: UTF-8 or UTF-16 with a byte-order mark, else UTF-8 when the bytes are
// valid UTF-8, else Windows-1252 (older files).
QString decodeText(const QByteArray& bytes);

// Line ends (CR LF, LF or CR) become LF.
QString normalizeLineEnds(const QString& text);

// The lines of the text, whatever their line ends; a last line end adds no empty line.
QStringList splitLines(const QString& text);

// Whole-file helpers built on the above; the write is atomic.
bool writeTextFile(const QString& path, const QString& text);
bool readTextFile(const QString& path, QString* text);

} // namespace orv::os
