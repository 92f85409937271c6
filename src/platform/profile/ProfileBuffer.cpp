/*
 * Copies profile text into callers' buffers the way the Windows profile functions do, and reads
 * integers from profile values. joinList builds the zero-separated form that copyList cuts to fit,
 * while copyValue cuts a single value. parseProfileInteger works on its own.
 */
#include "ProfileBuffer.h"

namespace orv::profile {

DWORD ProfileBuffer::copyValue(const QString& value, QString* returned, DWORD size)
{
    // Room for size - 1 characters plus the terminator, and none at all for size 0: "hello" with
    // size 4 becomes "hel" and returns 3.
    const qsizetype count = size == 0 ? 0 : std::min<qsizetype>(value.size(), qsizetype(size) - 1);
    if (returned)
        *returned = value.left(count);
    return DWORD(count);
}

DWORD ProfileBuffer::copyList(const QStringList& items, QString* returned, DWORD size)
{
    const QString list = joinList(items);
    // For "a" and "b" the list "a\0b\0" has 4 characters: size 6 keeps it whole and returns 4, but
    // size 5 cuts it to "a\0b" and returns 3.
    qsizetype count = list.size();
    // Windows reports even an exact fit as cut: the list needs one character to spare.
    if (!list.isEmpty() && count + 2 > qsizetype(size))
        count = size < 2 ? 0 : qsizetype(size) - 2;
    else if (size == 0)
        count = 0;
    if (returned)
        *returned = list.left(count);
    return DWORD(count);
}

QString ProfileBuffer::joinList(const QStringList& items)
{
    QString list;
    for (const QString& item : items) {
        list += item;
        list += QChar(0);
    }
    return list;
}

UINT parseProfileInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    // Every character at or below a space is skipped, control characters included.
    while (i < size && text[i].unicode() <= u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    UINT base = 10;
    // A prefix needs a character after the "0", so "0" alone stays decimal; only lowercase x, o
    // and b count as prefixes.
    if (i + 1 < size && text[i] == u'0') {
        const QChar prefix = text[i + 1];
        if (prefix == u'x')
            base = 16;
        else if (prefix == u'o')
            base = 8;
        else if (prefix == u'b')
            base = 2;
        if (base != 10)
            i += 2;
    }
    UINT result = 0;
    for (; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Starting at base means any other character ends the reading; hex letters read here still
        // end a decimal number through digit >= base.
        UINT digit = base;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit >= base)
            break;
        // Unsigned arithmetic wraps, so an overlong number keeps only its low 32 bits.
        result = result * base + digit;
    }
    // The sign is applied by unsigned negation: "-1" gives the largest UINT.
    return negative ? UINT(0) - result : result;
}

} // namespace orv::profile
