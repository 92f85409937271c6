#pragma once

// The content filter's block list.
//
// Stand-in: the list stays empty. Still missing: reading "urlfilter.ini" of the configuration
// folder, the request filter registration and the Content Filter dialog.

#include <QStringList>

// The addresses the content filter blocks; process-wide, empty at load.
extern QStringList g_UrlFilterList;

// Reads the block list; called once by start-up.
void LoadUrlFilterList();
