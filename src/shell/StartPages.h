#pragma once

// The start pages, the last session and the main window's placement, as start-up uses them.
//
// Stand-in: the start page of Startup 0, 1 and 4 opens as a tab; nothing is restored. Still
// missing: reading and writing the session values "LastVisited", "LastVisitedState",
// "LastVisitedActive" and "LastOpenedActive", Video View start pages and their dialogs, and
// applying a stored "WndPlacement" (only its absence is looked at: the window then starts
// maximised).

class CMainFrame;

// Reopens the tabs of the last session (Startup 2).
void RestoreSession(CMainFrame* frame);
// Opens the start page that Startup chooses (0, 1 or 4).
void OpenStartPages(CMainFrame* frame);
// Shows the window, at its stored placement when bRestore is set.
void LoadWindowPlacement(CMainFrame* frame, int nCmdShow, int bRestore);

// The fixed search engine start page of Startup 4.
extern const char* const kSearchStartPage;
