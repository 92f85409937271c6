#pragma once

// The search engine list.
//
// Stand-in: the list stays empty and nothing is saved. Still missing: the ENGINE records of
// g_SearchEngines, reading and writing "QuickSearch.ini" of the configuration folder, and the
// search box that shows them.

#include "navigation/AddressEntry.h"

#include <QList>

// Reads the search engine list; called once by start-up.
void LoadQuickSearch();
// Writes the search engine list; called by the close and by the application's exit.
void SaveQuickSearch();

// The keywords and search addresses of the list, in list order, for Enter in an address box.
QList<AddressSearchEngine> AddressSearchEngines();
