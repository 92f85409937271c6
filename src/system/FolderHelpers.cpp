/*
 * Thin wrappers over the platform OS layer that turn its bool results into BOOL.
 */
#include "FolderHelpers.h"

#include "platform/os/FileOperations.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/PathKind.h"

QString GetProgramFolder() { return orv::os::programFolder(); }

QString GetModulePath() { return orv::os::modulePath(); }

QString GetAppDataFolder() { return orv::os::appDataFolder(); }

QString GetConfigFolder()
{
    const QString appData = GetAppDataFolder();
    // No separator is inserted, so the result relies on the application data folder ending in one;
    // an empty folder gives an empty result.
    return appData.isEmpty() ? QString() : appData + QStringLiteral("Config/");
}

// Returns the platform's path kind enum as a plain int.
int GetPathKind(const QString& path) { return static_cast<int>(orv::os::pathKind(path)); }

BOOL DeleteFileNoConfirm(const QString& path)
{
    // A folder is refused with FALSE, and no delete is tried.
    if (orv::os::pathKind(path) == orv::os::PathKind::Folder)
        return FALSE;
    return orv::os::deleteFile(path) ? TRUE : FALSE;
}

BOOL CopyFilesNoConfirm(const QString& source, const QString& target)
{
    return orv::os::copyFiles(source, target) ? TRUE : FALSE;
}

BOOL CreateFolder(const QString& path) { return orv::os::createFolder(path) ? TRUE : FALSE; }
