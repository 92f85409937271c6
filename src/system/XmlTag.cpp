/*
 * Finds one tag's text by plain string search and moves a read position past it.
 */
#include "XmlTag.h"

QString ExtractXmlTag(const QString& text, const QString& tag, int& position)
{
    // QString::indexOf counts a negative start from the end: keep it out.
    if (position < 0 || position > text.size())
        return {};
    const qsizetype open = text.indexOf(QLatin1Char('<') + tag + QLatin1Char('>'), position);
    const qsizetype close = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), position);
    if (open < 0 || close < 0 || close < open)
        return {};
    // For tag "a" in "<a>x</a>": open 0, start 3, close 4, position 8.
    const qsizetype start = open + tag.size() + 2;
    position = int(close + tag.size() + 3);
    return close > start ? text.mid(start, close - start) : QString();
}
