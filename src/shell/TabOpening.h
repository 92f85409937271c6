#pragma once

// Opening an address in a tab.
//
// Stand-in: makes a new tab through the document template (or reuses the active one), stores the
// address in its document and hands it to the view. Still missing: the address boxes, the view
// members reset on reuse, go-home and blank handling beyond the view's own stand-in, free child
// windows, and g_bOpeningTab's readers.

#include "platform/Win32Types.h"

#include <QString>

class COrvView;

// 1 while OpenUrlInTab runs.
extern BYTE g_bOpeningTab;

// The view of the tab, or null when no tab could be made.
COrvView* OpenUrlInTab(BOOL bReuse, const QString& address, BOOL bGoHome, BOOL bBlank, BOOL bActivate);
