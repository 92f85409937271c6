#pragma once

#include <QString>
#include <QStringList>

namespace orv::os {

// The user's data (session, history, settings, caches) is for the user alone: private folders
// are 0700 and private files 0600, whatever the umask. These are the one place that makes and
// tightens them; every store of the program and every layer below it goes through them. Names
// are taken exactly as given (a shared folder must not match another user's name in other
// case); resolve a name the program built with resolvePath first.

// Makes the folder with mode 0700, and any missing folder above it the same way, or checks that
// an existing one is a real folder (not a link) owned by this user and makes it 0700. Folders
// above it that already exist are left as they are. False when the folder cannot be made or
// trusted.
bool ensurePrivateFolder(const QString& path);

// Takes every group and other permission from an existing file of this user (0644 becomes
// 0600). A link is not followed. True when nothing is there or the file is now private; false
// for a file of another user or one whose mode cannot be changed.
bool ensurePrivateFile(const QString& path);

// ensurePrivateFolder on the folder, then every folder below it 0700 and every file in them
// private as above, links neither followed nor changed. For the start, so that folders and
// files an older version or another program made readable are closed. Folders named in
// `notWalked` (directly inside `folder`) are made private themselves but not walked: stores
// that keep their own files private and can grow large, such as a cache. False when any entry
// could not be made private; the walk goes on past it.
bool ensurePrivateTree(const QString& folder, const QStringList& notWalked = {});

} // namespace orv::os
