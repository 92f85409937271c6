#pragma once

#include "platform/Win32Types.h"

class QWidget;

// The extended style of a window drawn with a whole-window alpha.
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Makes the window transparent by percent (0 opaque): alpha 255 - trunc(percent / 100 * 255).
// The percent is clamped to 0..100 where it is used, so a stored value out of range never makes
// an invisible window.
void SetWindowTransparency(QWidget* window, int percent);
