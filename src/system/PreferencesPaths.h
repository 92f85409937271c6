#pragma once

// The per-user settings folder of the add-on and update files, the files of its "Preferences"
// folder, and the short keys that name site-icon cache files there.

#include <QIcon>
#include <QString>

// The data folder plus "Orvella/" ("Orvella Zentho/" when the executable is named
// "OndrellZentho", in any case), created when missing. Empty when the user's data folder is
// unknown.
QString GetSettingsFolder();
// The folder name GetSettingsFolder uses for an executable path.
QString SettingsFolderNameFor(const QString& executablePath);

// For the start: the per-user application-data folder and the settings folder, where they
// exist, made private with everything in them (folders 0700, files without group and other
// permissions), whatever an older version or the umask left. Creates nothing. False when
// something could not be made private (a warning names the folder).
bool SecureUserFolders();

// GetSettingsFolder() + "Preferences/" + user name + ".config". Creates nothing. Empty when the
// settings folder is unknown or the user name is not one safe path component.
QString GetUserConfigPath();
QString UserConfigPathFor(const QString& settingsFolder, const QString& userName);
// The login name of the process's user.
QString GetProcessUserName();

// The letters and digits of an icon address without a leading "http://www" or "https://www"
// and without its last 12 characters ("/favicon.ico").
QString MakeFaviconKey(const QString& iconUrl);
// The host part of an address, as the cache keys use it (see the definition for its shapes).
QString GetUrlHost(const QString& url);
// GetUrlHost without ".", "-" and "://".
QString MakeHostKey(const QString& url);

// An extension's button icon from its "Icon" text: an icon file. The "module,resource" form
// names a resource of a Windows module, which cannot be loaded here: none.
QIcon LoadAddonIcon(const QString& iconText);

struct AddonIconResource
{
    QString modulePath;
    int resourceId = 0; // the number's low 16 bits
};
// Splits a "module,number" text at its last comma; false when there is no comma after the
// first character or no number after it (read like "%d": blanks, a sign, digits).
bool ParseAddonIconResource(const QString& iconText, AddonIconResource* resource);
