#pragma once

// The Safety Filter's local cache file "Phishing.xml" in the per-user "Preferences" folder.
// The main frame keeps its text from creation to close.

#include <QString>

// The file's whole text, or an empty string when it cannot be read.
QString LoadPhishingCache();
// The file's path.
QString PhishingCachePath();
