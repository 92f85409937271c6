#pragma once

// The rules of the address boxes that need no widget: the key-down hook's combinations,
// the auto-complete filter, the highlighted part of a list entry and the host part that the
// Video View box shows in black.

#include "navigation/LastVisitedSites.h"
#include "platform/Win32Types.h"

#include <QList>
#include <QString>

// The key-down hook's combinations, told by the modifiers the key press itself carries: Alt+D,
// Alt+Enter (Alt wins over Ctrl), Ctrl+Enter.
enum class AddressKeyCombination { None, AltD, AltEnter, CtrlEnter };
AddressKeyCombination AddressKeyOf(bool altDown, bool ctrlDown, UINT virtualKey);

// The sites whose title or address contains the typed text in any letter case, in store
// order (sites 0 to GetCount() - 1); an empty text matches every site.
QList<VisitedSitePtr> FilterSites(const CLastVisitedSites& sites, const QString& typed);

struct TextRange
{
    int start = -1;
    int length = 0;
    bool isEmpty() const { return start < 0 || length <= 0; }
    bool operator==(const TextRange& other) const = default;
};

// Where the typed text stands in an entry's text, ignoring case; empty when it does not.
TextRange TypedMatch(const QString& text, const QString& typed);

// The part of an address shown in black while the rest is grey: between the scheme (or a
// leading name and its dot) and the first "/" of the path. Empty when nothing is coloured.
TextRange VideoHostHighlight(const QString& text);

// A bare word: some text without a scheme, dot, slash or blank, such as "harbour".
bool IsBareWord(const QString& text);
// The address Ctrl+Enter makes of a bare word, "www." + word + ".com"; any other text (an
// address with a scheme or a dot) stays as it is.
QString CompleteDotCom(const QString& text);
