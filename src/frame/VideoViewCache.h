#pragma once

#include <QString>

// Video View's flags of the run: no start-up dialog shown yet; the welcome dialog still due.
extern bool g_bStartupPhase;
extern bool g_bVideoWelcomeDue;

// The cache purge of the view switches: the web profile's HTTP cache is emptied.
void DeleteIeCacheFiles();
// Deletes the plain files directly in a folder; sub-folders, links and files that cannot be
// deleted stay.
void DeleteFolderFiles(const QString& folder);
// DeleteFolderFiles for every sub-folder (not followed through links) of a cache folder.
void DeleteCacheSubfolderFiles(const QString& cacheFolder);
