#pragma once

// The Safety Filter's local cache file "Phishing.xml" in the per-user "Preferences" folder.
// The main frame keeps its text from creation to close.

#include <QString>

// The file's whole text, or an empty string when it cannot be read.
QString LoadPhishingCache();
// Writes the text whole as the file when it is not empty (the private folder is made when
// missing). False when it was not written, the old file kept; nothing is shown to the user.
bool SavePhishingCache(const QString& text);
// The file's path.
QString PhishingCachePath();
