#pragma once

// The support files start-up requires in the per-user data folder.

#include "platform/Win32Types.h"

#include <QStringList>

// The paths below the per-user data folder, in the order they are tested.
QStringList SupportFilePaths();

// TRUE when every support path exists (a file or a folder). At the first missing one, message 50
// with caption 57127 is shown without an owner and the answer is FALSE.
BOOL CheckSupportFiles();
