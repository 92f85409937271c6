#pragma once

// The search engine list.
//
// Stand-in: the list stays empty and nothing is saved. Still missing: the ENGINE records of
// g_SearchEngines, reading and writing "QuickSearch.ini" of the configuration folder, and the
// search box that shows them.

// Reads the search engine list; called once by start-up.
void LoadQuickSearch();
// Writes the search engine list; called by the close and by the application's exit.
void SaveQuickSearch();
