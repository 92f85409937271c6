#pragma once

// The program's folders and the file operations the frame's commands use. Folders end in "/".

#include "platform/Win32Types.h"

#include <QString>

// The folder of the running executable; empty when the executable's path cannot be read.
QString GetProgramFolder();
// Full path of the running executable; empty when it cannot be read.
QString GetModulePath();
// The per-user data folder ("Orvella/" in the user's data folder), never created here. Empty
// when the user's data folder cannot be determined: callers treat that as a failure.
QString GetAppDataFolder();
// GetAppDataFolder() + "Config/"; empty when the data folder is unknown.
QString GetConfigFolder();

// 0 nothing matches, 1 only folders match, 2 a file matches.
int GetPathKind(const QString& path);

// Deletes one file for good; a folder is refused. TRUE when deleted.
BOOL DeleteFileNoConfirm(const QString& path);
// Copies files, folders or a pattern without asking. TRUE when everything was copied.
BOOL CopyFilesNoConfirm(const QString& source, const QString& target);
// Makes one folder. TRUE when it was made.
BOOL CreateFolder(const QString& path);
