#pragma once

// Ids of the main frame's resources, panes, bars, timers and messages; its commands are in the
// program's one table, commands/CommandIds.h.

#include "commands/CommandIds.h"
#include "platform/Win32Types.h"

// The frame's resource (menu bar, accelerators, icon) and toolbar resources.
inline constexpr UINT IDR_MAINFRAME = 2;
inline constexpr UINT IDR_TOOLBAR_APPEARANCE = 126;
inline constexpr UINT IDR_TOOLBAR_NAVIGATE = 185;
inline constexpr UINT IDR_TOOLBAR_FAVORITES = 189;
inline constexpr UINT IDR_TOOLBAR_FIND = 190;
inline constexpr UINT IDR_TOOLBAR_TABBAR = 191;

// Docking panes.
inline constexpr int IDR_PANE_HISTORY = 20000;
inline constexpr int IDR_PANE_SEARCH = 20012;
inline constexpr int IDR_PANE_SOURCE = 20013;
inline constexpr int IDR_PANE_FOLDERS = 20014;
inline constexpr int IDR_PANE_NOTEPAD = 20015;
inline constexpr int IDR_PANE_FAVORITES = 20017;
inline constexpr int IDR_PANE_RSS = 20018;

// Status bar.
inline constexpr UINT IDW_STATUS_BAR = 59393;
inline constexpr DWORD STATUS_BAR_STYLE = 0x56008200;
inline constexpr UINT ID_INDICATOR_FIRST = 101;
inline constexpr UINT ID_INDICATOR_SECOND = 102;

// Strings.
inline constexpr UINT IDS_TAB_BAR = 57070;
inline constexpr UINT IDS_TIP_NEW_TAB = 57071;
inline constexpr UINT IDS_TIP_EXPLORER_BAR = 57072;
inline constexpr UINT IDS_TIP_CLOSE_TAB = 57073;
inline constexpr UINT IDS_TOGGLE_TRANSPARENCY = 731;

// The system-menu item "Toggle Transparency".
inline constexpr UINT IDM_TOGGLE_TRANSPARENCY = 17;

// The frame's timers.
inline constexpr UINT_PTR TIMER_SHOW_FRAME = 102;         // set by the creation: shows the frame
inline constexpr UINT_PTR TIMER_STARTUP_PROMPTS = 106;    // end of start-up: posts the start-up prompts
inline constexpr UINT_PTR TIMER_BACKGROUND_WORK = 111;    // end of start-up: update check and start-up page
inline constexpr UINT_PTR TIMER_FINISH_RESTART = 120;     // restarted copy: restores the saved settings
inline constexpr UINT_PTR TIMER_DEFERRED_CLOSE = 10;      // the close waits for a download window
inline constexpr UINT_PTR TIMER_UPDATE_DOWNLOAD = 104;    // on the update wizard's second page
// Posted by the frame to itself to show the start-up prompts.
inline constexpr UINT UM_STARTUP_PROMPTS = WM_USER + 9700;
// Posted when the background check fetched an alert.
inline constexpr UINT UM_SHOW_ALERT = WM_USER + 19;
// The update command.
inline constexpr UINT ID_CHECK_FOR_UPDATES = 55193;
