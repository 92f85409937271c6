#pragma once

// Values the program keeps in the system browser's keys of the current user.

#include "platform/Win32Types.h"

#include <QByteArray>
#include <QString>

// Writes "Start Page" of "Software\Microsoft\Internet Explorer\Main". TRUE when written.
BOOL SetIEStartPage(const QString& address);
// The same value as it stands; empty when unset.
QString GetIEStartPage();

// The "Secondary Start Pages" of the same key as one text (see JoinSecondaryStartPages).
QString GetIESecondaryStartPages();

// The list value's bytes as one text: entries are joined by blanks as long as each ends in
// "/"; the first entry that does not is the last one included. Values over 510 bytes do not
// fit the reader and give "" (the caller passes them as they are, so that rule applies here).
QString JoinSecondaryStartPages(const QByteArray& value);

// Writes "Use Web Based FTP" = "yes" into "Software\Microsoft\FTP".
void SetUseWebBasedFtp();

// The "URL" of section "InternetShortcut" of a ".url" file (the ending compared exactly);
// empty for any other path or when missing.
QString GetShortcutUrl(const QString& path);
