#pragma once

#include "platform/Win32Types.h"

// Messages of the download worker to the Download Manager window and the main frame.
inline constexpr UINT UM_DOWNLOAD_QUEUE_ENDED = WM_USER + 12;   // 0, 0
inline constexpr UINT UM_START_DOWNLOAD_QUEUE = WM_USER + 13;   // to the frame; nothing sends it
inline constexpr UINT UM_DOWNLOAD_ITEM_STARTED = WM_USER + 14;  // current index, 0
inline constexpr UINT UM_DOWNLOAD_PROGRESS = WM_USER + 15;      // 0, 0: figures in CDM::GetProgress
inline constexpr UINT UM_DOWNLOAD_ITEM_STATE = WM_USER + 16;    // index, state
inline constexpr UINT UM_DOWNLOAD_QUEUE_STARTED = WM_USER + 17; // 0, 0
