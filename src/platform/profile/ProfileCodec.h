#pragma once

#include <QByteArray>
#include <QString>

namespace orv::profile {

// How a profile file's bytes hold its text.
enum class ProfileEncoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE, Windows1252 };

struct DecodedText
{
    QString text;
    ProfileEncoding encoding = ProfileEncoding::Utf8;
};

// Turns file bytes into text and back. A byte-order mark decides first; UTF-8 text with a few
// damaged bytes stays UTF-8 (those bytes become U+FFFD); bytes with no valid multi-byte UTF-8
// sequence are Windows-1252, the code page older files were written in.
class ProfileCodec
{
public:
    static DecodedText decode(const QByteArray& bytes);
    // The encoding a rewrite keeps: Unicode files stay as they were, 8-bit files become UTF-8.
    static ProfileEncoding encodingForWrite(ProfileEncoding readAs);
    static QByteArray encode(const QString& text, ProfileEncoding encoding);
};

} // namespace orv::profile
