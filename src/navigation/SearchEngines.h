#pragma once

// The search engine list: g_SearchEngines, read from "QuickSearch.ini" of the configuration
// folder at start-up and written back soon after a change and at close; the drop list of the search box is filled
// from it.

#include "navigation/AddressEntry.h"

#include "platform/Win32Types.h"

#include <QIcon>
#include <QList>
#include <QString>

namespace orv::toolkit { class ComboBoxControl; }

struct ENGINE
{
    BYTE isChecked = 0;
    QString title;
    QString keyword;
    QString url; // "%s" stands for the words searched
    bool operator==(const ENGINE&) const = default;
};

extern QList<ENGINE> g_SearchEngines;

// Image id of engine i's icon in the shared image manager: 577 + i.
inline constexpr int kSearchImageBase = 577;

// The separator row and the category rows that follow the engines in the search box.
extern const char* const kSearchSeparatorRow;
extern const char* const kSearchCategoryRows[7];

// Appends the engines of the file to the list (it is not cleared first). What was read is this
// copy's image of the file.
void LoadQuickSearch();
// Rewrites the file with what this copy changed in the list since it last read or wrote the
// file (engines added, edited, ticked, moved or removed) made in the list as the file holds it
// now: another copy may have changed other engines meanwhile. An empty list still leaves a file
// with an empty [QuickSearch] section, which start-up requires. The file is replaced whole, or
// not at all; false, with a warning, when it could not be, or when the file there cannot be read.
bool SaveQuickSearch();
// The file's text with these engines (the list's by default).
QByteArray FormatQuickSearch();
QByteArray FormatQuickSearch(const QList<ENGINE>& engines);
// The file's path.
QString QuickSearchFile();

// The icon of an engine's title: its icon resource and its index in the options page's list.
UINT SearchEngineIconResource(const QString& title);
int SearchEngineIconIndex(const QString& title);
// The drawn icon of an icon resource of the engine table or the rows after it.
QIcon SearchIcon(UINT resource);

// Refills the search box's drop list: engines by title, the separator, the category rows.
// Registers the icons 577 + i of the engines and of the rows after them.
void FillSearchCombo(orv::toolkit::ComboBoxControl* box);

// What the options page's "Web Address" column shows of a search address.
QString SearchEngineShownAddress(const QString& url);

// The keywords and search addresses of the list, in list order, for Enter in an address box.
QList<AddressSearchEngine> AddressSearchEngines();
