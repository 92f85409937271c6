#pragma once

#include <QString>

namespace orv::os {

// What a path names. A last component with "*" or "?" is a pattern: File when any match is a
// file, Folder when every match is a folder.
enum class PathKind { None = 0, Folder = 1, File = 2 };

PathKind pathKind(const QString& path);
bool pathExists(const QString& path);
bool isFolder(const QString& path);
bool isFile(const QString& path);

// True when the last component of the path holds a wildcard.
bool hasWildcard(const QString& path);

// The entries of the pattern's folder matching the pattern of its last component, ignoring
// case, as full paths in name order. Empty when the folder does not exist.
QStringList matchPattern(const QString& pattern);

} // namespace orv::os
