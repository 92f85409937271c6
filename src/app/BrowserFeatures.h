#pragma once

// The web browser control's per-executable feature switches, written at every start before the
// control is first used: the document emulation mode of the installed system browser, two
// connection limits, GPU rendering and a set of security features.

#include "platform/Win32Types.h"

#include <QString>

// The running executable's file name without its folder; empty when the path cannot be read.
QString GetExeFileName();

// The emulation value (6000, 7000, 8000 or 9000) for the system browser's version text.
DWORD BrowserEmulationForVersion(const QString& version);

// Writes the feature values under the executable's name. Rows of a hive that cannot be written
// (the machine hive without administrator rights) are skipped silently.
void WriteBrowserFeatureSettings();
// The same under a given value name.
void WriteBrowserFeatureSettings(const QString& valueName);
