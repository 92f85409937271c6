#pragma once

#include <QString>

namespace orv::os {

// Deletes one file for good (no trash). A folder is refused. False when nothing was deleted.
bool deleteFile(const QString& path);

// Copies without asking. The source may be a file, a folder (copied with its contents) or a
// pattern in its last component. The matches of a pattern, and a source copied to an existing
// folder, go into the target folder under their own names; otherwise the target is the new name.
// Missing target folders are made private (0700), copied files are private (0600); existing
// folders keep their modes. Existing files are replaced. Links back to a folder above are not
// followed. False when anything failed.
bool copyFiles(const QString& source, const QString& target);

// Makes one private folder (0700); its parent must exist. False when it exists already or
// cannot be made.
bool createFolder(const QString& path);

} // namespace orv::os
