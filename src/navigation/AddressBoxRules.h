#pragma once

// The rules of the address boxes that need no widget: modifier tracking of the key-down hook,
// the auto-complete filter, the highlighted part of a list entry and the host part that the
// Video View box shows in black.

#include "navigation/LastVisitedSites.h"
#include "platform/Win32Types.h"

#include <QList>
#include <QString>

// Modifier tracking across key presses: `value` carries the virtual key of Alt (18) or Ctrl
// (17) from one press to the next (0 at start).
enum class AddressKeyCombination { None, AltD, AltEnter, CtrlEnter };
AddressKeyCombination TrackAddressKey(int& value, bool altDown, bool ctrlDown, UINT virtualKey);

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

// The address Ctrl+Enter makes of a bare word.
QString CompleteDotCom(const QString& text);
