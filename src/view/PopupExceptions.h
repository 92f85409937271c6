#pragma once

// The pop-up site list.
//
// Stand-in: the list stays empty. Still missing: reading "popups.ini" of the configuration
// folder, the pop-up rules of the view and the Popup Filter dialog.

#include <QStringList>

// The sites whose pop-up windows are allowed; process-wide, empty at load.
extern QStringList g_PopupExceptions;

// Reads the pop-up site list; called once by start-up.
void LoadPopupExceptions();
