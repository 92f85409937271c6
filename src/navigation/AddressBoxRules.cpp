/*
 * Text and key rules for the address boxes. Each function works only on its arguments, and
 * FilterSites also reads the visited-sites store. Each returns a value, so the widgets can call
 * them in any order.
 */
#include "AddressBoxRules.h"

#include "platform/framework/VirtualKeys.h"

#include <algorithm>

namespace {

constexpr UINT kKeyD = 'D';

} // namespace

AddressKeyCombination AddressKeyOf(bool altDown, bool ctrlDown, UINT virtualKey)
{
    // Alt is checked first, so Alt+Ctrl+Enter counts as Alt+Enter. Alt with any other key gives
    // None even when Ctrl is down.
    if (altDown) {
        if (virtualKey == kKeyD)
            return AddressKeyCombination::AltD;
        if (virtualKey == VK_RETURN)
            return AddressKeyCombination::AltEnter;
        return AddressKeyCombination::None;
    }
    if (ctrlDown && virtualKey == VK_RETURN)
        return AddressKeyCombination::CtrlEnter;
    return AddressKeyCombination::None;
}

QList<VisitedSitePtr> FilterSites(const CLastVisitedSites& sites, const QString& typed)
{
    QList<VisitedSitePtr> matches;
    const QString lowered = typed.toLower();
    for (int i = 0; i < sites.GetCount(); ++i) {
        VisitedSitePtr site = sites.GetAt(i);
        // Null entries are skipped. Both sides are lowered, so typing "NEWS" finds a site whose
        // title is "Harbour news".
        if (site && (site->m_strDesc.toLower().contains(lowered) || site->m_strUrl.toLower().contains(lowered)))
            matches.append(std::move(site));
    }
    return matches;
}

TextRange TypedMatch(const QString& text, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    const qsizetype at = text.toLower().indexOf(typed.toLower());
    if (at < 0)
        return {};
    // The length is that of the typed text; for example, "Harbour News" with "news" gives {8, 4}.
    return {int(at), int(typed.size())};
}

TextRange VideoHostHighlight(const QString& text)
{
    qsizetype p1 = text.indexOf(QLatin1Char('.'));
    if (p1 < 0)
        p1 = 0;
    const qsizetype p2 = text.indexOf(QLatin1Char('.'), p1 + 1);
    const qsizetype s = text.indexOf(QLatin1Char('/'), p1 + 1);
    qsizetype b;
    if (s < p2 || p2 < 0)
        b = text.indexOf(QLatin1String("://"));
    else
        b = p1 - 2;
    // When the search for the path's slash would start outside the text, nothing is coloured.
    if (b + 4 < 0 || b + 4 > text.size())
        return {};
    const qsizetype f = text.indexOf(QLatin1Char('/'), b + 4);
    if (f < 0)
        return {};
    return {int(b + 3), int(f - (b + 3))};
}

bool IsBareWord(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isSpace() || c == u'.' || c == u':' || c == u'/' || c == u'\\';
    });
}

QString CompleteDotCom(const QString& text)
{
    return IsBareWord(text) ? QStringLiteral("www.") + text + QStringLiteral(".com") : text;
}
