/*
 * Escapes addresses for the ";"-separated session list, undoes that escape, splits such lists into
 * tokens and recognises catalogue tokens. Both escaping directions share escapeDepth, which
 * measures an existing "%3B" sequence by the number of "25" between the "%" and the "3B". Escaping
 * adds one "25" and unescaping removes one, so the two functions are exact inverses, with depth 0
 * standing for the ";" itself.
 */
#include "SessionTokens.h"

namespace {

const QString kEscapedSemicolon = QStringLiteral("3B");
const QString kEscapedPercent = QStringLiteral("25");

// At a "%": the number of "25" that follow before a "3B", or -1 when no "3B" ends them.
int escapeDepth(const QString& text, qsizetype percentAt, qsizetype* end)
{
    qsizetype pos = percentAt + 1;
    int depth = 0;
    // Only uppercase "25" and "3B" match, since the view comparison is case-sensitive; near the
    // end of the text mid gives a shorter view, so the loop stops there.
    while (QStringView(text).mid(pos, 2) == kEscapedPercent) {
        pos += 2;
        ++depth;
    }
    if (QStringView(text).mid(pos, 2) != kEscapedSemicolon)
        return -1;
    *end = pos + 2;
    return depth;
}

QString escapeSequence(int depth)
{
    return QLatin1Char('%') + kEscapedPercent.repeated(depth) + kEscapedSemicolon;
}

} // namespace

QString EscapeSessionAddress(const QString& address)
{
    QString stored;
    stored.reserve(address.size());
    for (qsizetype i = 0; i < address.size();) {
        const QChar c = address.at(i);
        if (c == QLatin1Char(';')) {
            stored += escapeSequence(0);
            ++i;
            continue;
        }
        qsizetype end = 0;
        // Example: "%253B" has depth 1 and is stored as "%25253B", while a lone "%" or "%3" has
        // depth -1 and is copied as it is.
        const int depth = c == QLatin1Char('%') ? escapeDepth(address, i, &end) : -1;
        if (depth >= 0) {
            stored += escapeSequence(depth + 1);
            i = end;
        } else {
            stored += c;
            ++i;
        }
    }
    return stored;
}

QString UnescapeSessionAddress(const QString& stored)
{
    QString address;
    address.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size();) {
        const QChar c = stored.at(i);
        qsizetype end = 0;
        const int depth = c == QLatin1Char('%') ? escapeDepth(stored, i, &end) : -1;
        // Depth 0 is an escaped ";"; a stored "%253B" has depth 1 and reads back as "%3B".
        if (depth == 0) {
            address += QLatin1Char(';');
            i = end;
        } else if (depth > 0) {
            address += escapeSequence(depth - 1);
            i = end;
        } else {
            address += c;
            ++i;
        }
    }
    return address;
}

QStringList SplitSessionTokens(const QString& list)
{
    // Empty tokens are dropped, so a list ending in ";" or holding ";;" gives no blank entries.
    return list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool IsCatalogueToken(const QString& token)
{
    return token.endsWith(QLatin1String(".seq"), Qt::CaseInsensitive);
}
