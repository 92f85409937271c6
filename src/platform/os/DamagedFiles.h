#pragma once

#include <QString>

namespace orv::os {

// "UrlHistory.json" -> "UrlHistory-damaged-2025-01-31-142501.json", a name in the same folder
// that nothing holds yet.
QString damagedFileName(const QString& path);

// Moves a file that could not be read out of the way under damagedFileName, so that a new one
// can be written in its place while the old bytes stay on disk for the user. The name is taken
// as given. True with the new name in aside; false with the reason in error, the file left
// where it was.
bool setDamagedFileAside(const QString& path, QString* aside, QString* error = nullptr);

} // namespace orv::os
