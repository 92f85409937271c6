#pragma once

#include <QString>
#include <QStringList>

#include "platform/Win32Types.h"

namespace orv::profile {

// Fills a caller's buffer of `size` characters (terminator included) the way the Windows
// profile functions do, and gives the count they return; `*returned` gets that many characters.
class ProfileBuffer
{
public:
    // A single value: cut to size - 1 characters.
    static DWORD copyValue(const QString& value, QString* returned, DWORD size);
    // A zero-separated list: when the list and its closing terminator do not fit with room to
    // spare, it is cut to size - 2 characters and size - 2 returned.
    static DWORD copyList(const QStringList& items, QString* returned, DWORD size);
    // The whole list, every item followed by QChar(0).
    static QString joinList(const QStringList& items);
};

// Reads an integer as Windows' profile functions do: blanks, an optional sign, then a "0x",
// "0o" or "0b" prefix or decimal, digits up to the first other character, wrapping at 32 bits.
UINT parseProfileInteger(const QString& text);

} // namespace orv::profile
