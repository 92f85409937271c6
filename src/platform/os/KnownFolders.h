#pragma once

#include "PrivateFiles.h"

#include <QString>

namespace orv::os {

// The program's per-user folder inside the data folder.
inline constexpr const char* kAppFolderName = "Orvella";
inline constexpr const char* kFavoritesFolderName = "Favorites";

enum class KnownFolder {
    DataHome,   // $XDG_DATA_HOME, or ~/.local/share
    AppData,    // DataHome + "Orvella/"
    Favorites,  // AppData + "Favorites/"
    Program,    // the folder of the running executable
    Temporary,  // a private per-user folder (mode 0700), made on demand
    Runtime,    // private per-user folder for named objects and sockets, made on demand
};

// Every answer ends in "/". An empty answer means the folder cannot be determined; it is never
// replaced by a guess such as a folder at the filesystem root. Only Temporary and Runtime are
// created here.
QString knownFolder(KnownFolder folder);

QString dataHomeFolder();
QString appDataFolder();
QString favoritesFolder();
QString programFolder();
// The user's documents folder where there is one, else the home folder: where a file chooser
// starts, never the program's working folder.
QString documentsFolder();
// The user's pictures folder where there is one, else the home folder: where a chooser of image
// and skin files starts.
QString picturesFolder();
QString privateTempFolder();
// The program's folder in the user's cache folder ($XDG_CACHE_HOME, or ~/.cache), made private
// (mode 0700) on demand: what must outlive a reboot or a cleaner of the temporary folder.
QString privateCacheFolder();
QString runtimeFolder();

// Full path of the running executable; empty when it cannot be read.
QString modulePath();

// The XDG rules ignore a folder variable that is not an absolute path, and such entries of the
// folder lists: they are taken out of the environment, so that every reader (Qt's standard
// paths and the registry's folder with them, the web engine, the GL driver's cache, the
// programs started) uses the default instead of a folder under the working directory. Called
// first in main, while the process still has its one thread.
void ignoreRelativeXdgFolders();

// A relative HOME names that folder in the working folder, as the shell and Qt's standard paths
// (the registry's folder with them) take it; the known folders would take the account's home
// instead and part the profile between two folders. Made absolute in the environment, so that
// every reader and every program started means the one folder. Called first in main.
void makeHomeAbsolute();

} // namespace orv::os
