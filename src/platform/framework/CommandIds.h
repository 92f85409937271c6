#pragma once

// The framework's own command ids; the program's ids are its own numbers.

#include "platform/Win32Types.h"

inline constexpr UINT ID_FILE_NEW = 0xE100;          // 57600
inline constexpr UINT ID_FILE_OPEN = 0xE101;         // 57601
inline constexpr UINT ID_FILE_CLOSE = 0xE102;        // 57602
inline constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;  // 57606
inline constexpr UINT ID_FILE_PRINT = 0xE107;        // 57607
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109; // 57609
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;    // 57616, the recent files follow
inline constexpr UINT ID_FILE_MRU_LAST = 0xE11F;     // 57631, the 16th
inline constexpr UINT ID_APP_ABOUT = 0xE140;         // 57664
inline constexpr UINT ID_APP_EXIT = 0xE141;          // 57665
