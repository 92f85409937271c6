#pragma once

#include <QString>

namespace orv::os {

// Limits of the platform: a whole path (with its terminating zero) and one name, in bytes.
inline constexpr int kMaxPathBytes = 4096;
inline constexpr int kMaxNameBytes = 255;

// True when the path fits the platform's limits. A path that does not fit is refused by
// every operation of this layer; it is never cut and then used.
bool isPathLengthValid(const QString& path);

// Paths the program builds may carry "\" as a separator; they are joined with "/" here.
QString fromProgramPath(const QString& path);

// Looks a path up as on Windows: "\" counts as a separator, and each component that does not
// exist with its exact name is matched against its folder's entries ignoring case. Components
// that match nothing (a file about to be created) keep their spelling. Empty when the path is
// empty or too long.
QString resolvePath(const QString& path);

// Reduces text from outside (a page, a server, a file) to one safe name inside a folder:
// no separators, no "." or "..", no control characters, within the name limit. Empty when
// nothing usable is left.
QString safePathComponent(const QString& text);

// True when the text is already one safe path component as above.
bool isSafePathComponent(const QString& text);

} // namespace orv::os
