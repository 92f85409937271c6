#pragma once

// The program's command ids, in one table. The numbers are stored in user settings (keys, mouse
// commands, toolbars) and in the menu and toolbar resources, so they never change. The
// framework's own ids (File New, Open, Print, About, Exit) are in platform/framework/CommandIds.h.

#include "platform/Win32Types.h"

// ---- Page navigation (the view)
inline constexpr UINT ID_GO_BACK = 139;
inline constexpr UINT ID_GO_FORWARD = 140;
inline constexpr UINT ID_VIEW_STOP = 141;
inline constexpr UINT ID_VIEW_REFRESH = 142;
inline constexpr UINT ID_GO_REWIND = 148;
inline constexpr UINT ID_GO_FAST_FORWARD = 149;
inline constexpr UINT ID_GO_HOME = 32772;
inline constexpr UINT ID_REFRESH_ALL = 57528;
// The tab's own history in the Back and Forward menus.
inline constexpr UINT ID_TAB_HISTORY_FIRST = 33001;
inline constexpr UINT ID_TAB_HISTORY_LAST = 33100;

// ---- Tabs
inline constexpr UINT ID_NEW_TAB = 34019;
inline constexpr UINT ID_CLOSE_TAB = 57602;
inline constexpr UINT ID_REOPEN_TAB = 57536;
// Duplicate Tab, the entry that marks the tab context menu.
inline constexpr int ID_DUPLICATE_TAB = 130;
// The tab list menu: its update range, and the entries that select a tab.
inline constexpr UINT ID_TAB_LIST_UPDATE_FIRST = 35000;
inline constexpr UINT ID_TAB_LIST_UPDATE_LAST = 35100;
inline constexpr UINT ID_TAB_LIST_FIRST = 36000;
inline constexpr UINT ID_TAB_LIST_LAST = 36099;
// Entries removed before the list is built again.
inline constexpr int ID_TAB_LIST_REMOVE_LAST = 36100;
// The first entry's id; entry i selects tab i.
inline constexpr int ID_TAB_LIST_ENTRY = 36001;

// ---- Address and search boxes
inline constexpr int ID_ADDRESS_COMBO = 32776;
inline constexpr int ID_VIDEO_ADDRESS_COMBO = 57579;
// The page icon in front of the address.
inline constexpr int ID_ADDRESS_ICON = 32777;
inline constexpr UINT ID_SEARCH_COMBO = 32775;
// Alt+Enter: the typed address in a new tab.
inline constexpr UINT ID_ALT_ENTER = 57530;
inline constexpr UINT ID_GOTO_SEARCH = 57532;
inline constexpr UINT ID_DELETE_BROWSER_HISTORY = 57535;
inline constexpr int ID_PRIVACY_REPORT = 54113;
inline constexpr UINT ID_SHOW_SECURITY_INFO = 54114;

// ---- Favorites
inline constexpr UINT ID_ADD_TO_FAVORITES = 32771;
inline constexpr UINT ID_OPEN_FAVORITES = 57538;

// ---- Side panes
inline constexpr UINT ID_VIEW_FAVORITES = 34018;
inline constexpr UINT ID_VIEW_HISTORY = 32786;
inline constexpr UINT ID_VIEW_SEARCH = 32794;
inline constexpr UINT ID_VIEW_RSS = 49058;
inline constexpr UINT ID_VIEW_SOURCE = 32795;
inline constexpr UINT ID_VIEW_FOLDERS = 32797;
inline constexpr UINT ID_VIEW_NOTEPAD = 32798;

// ---- Tab bar controls
inline constexpr UINT ID_TABBAR_PANES = 45277;
inline constexpr UINT ID_TABBAR_CLOSE = 45278;
inline constexpr UINT ID_TABBAR_NEW = 45279;
inline constexpr UINT ID_TABBAR_FREE_WINDOWS = 45284;
inline constexpr UINT ID_TABBAR_SPACER = 45285;

// ---- Window and page display
inline constexpr UINT ID_VIEW_FULLSCREEN = 145;
inline constexpr UINT ID_COMPAT_VIEW = 57802;
inline constexpr UINT ID_VIDEO_VIEW = 57902;
// The encoding popup and its commands: automatic selection, then one per listed encoding.
inline constexpr UINT ID_VIEW_ENCODING = 144;
inline constexpr UINT ID_ENCODING_AUTOSELECT = 8192;
inline constexpr UINT ID_ENCODING_FIRST = 8193;
inline constexpr UINT ID_ENCODING_LAST = 8448;

// ---- Application
// The program's Exit: the frame closes as on WM_CLOSE.
inline constexpr UINT ID_APP_EXIT_ORV = 57905;
inline constexpr UINT ID_APP_ABOUT_ORV = 57049;
inline constexpr UINT ID_FILE_OPEN_ORV = 57801;
// Import of a video-site catalogue file.
inline constexpr UINT ID_IMPORT_SEQ = 57586;
inline constexpr UINT ID_REMOVE_ALL_ADDONS = 42829;

// ---- Menu anchors: the entries add-on items are placed after
inline constexpr int ID_TOOLS_MENU_ANCHOR = 146;
inline constexpr int ID_HELP_MENU_ANCHOR = 57049;
