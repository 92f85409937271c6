#pragma once

// The pop-up site list.
//
// The view's pop-up rules read this list (PopupClickRule.h). It stays empty for now: reading
// "popups.ini" of the configuration folder and the Popup Filter dialog are not built yet.

#include <QStringList>

// The sites whose pop-up windows are allowed; process-wide, empty at load.
extern QStringList g_PopupExceptions;

// Reads the pop-up site list; called once by start-up.
void LoadPopupExceptions();
