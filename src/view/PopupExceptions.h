#pragma once

// The pop-up site list: address fragments whose pop-up windows are allowed (PopupClickRule.h
// and the view read it). Kept in "popups.ini" of the configuration folder, section "Popups",
// keys popup0, popup1, ..., with the content filter list's rules (ContentFilter.h).

#include "platform/Win32Types.h"

#include <QStringList>

// The sites whose pop-up windows are allowed; process-wide.
extern QStringList g_PopupExceptions;

// Appends the entries of "popups.ini"; called once by start-up.
void LoadPopupExceptions();
// Writes "popups.ini" from g_PopupExceptions; FALSE when the file was left as it was.
BOOL SavePopupExceptions();

// True when the address contains an entry of the pop-up site list (exact case, list order).
bool IsPopupListed(const QString& url);
