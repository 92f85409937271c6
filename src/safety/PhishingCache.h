#pragma once

// The Safety Filter's local cache file "Phishing.xml" in the per-user "Preferences" folder.
// The main frame keeps its text from creation to close.

#include <QString>

// The file's whole text, or an empty string when it cannot be read.
QString LoadPhishingCache();
// Writes the text whole as the file when it is not empty (the folder is made when missing);
// nothing is reported.
void SavePhishingCache(const QString& text);
// The file's path.
QString PhishingCachePath();
