#pragma once

// The program's command ids, in one table. The numbers are stored in user settings (keys, mouse
// commands, toolbars), so they never change.

#include "platform/Win32Types.h"

// The address box, the Video View address box and the page icon in front of the address.
inline constexpr int ID_ADDRESS_COMBO = 32776;
inline constexpr int ID_VIDEO_ADDRESS_COMBO = 57579;
inline constexpr int ID_ADDRESS_ICON = 32777;
