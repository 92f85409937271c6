#pragma once

// Flags the main frame's close shares with the update service.

#include <atomic>

// Set by the close once it is about to finish; the wizard's pages stop their work when they see
// it.
extern bool g_bClosing;
// Set by the wizard when it starts downloading an update; the close clears it before its last
// message pump and stays open when the wizard set it again meanwhile.
extern bool g_bUpdateDownloadStarted;
// The same flag by the name the update pages use: set while an update download and its pages
// are up.
inline bool& g_bUpdateDownloading = g_bUpdateDownloadStarted;
// Every update and alert transfer stops at its next test once this is set; the background
// check reads it on its own thread.
extern std::atomic<int> g_bUpdateCancelled;
// Whether the computer is connected: start-up sets it, the update command refreshes it, the
// transfers read it (also on the background thread).
extern std::atomic<int> g_bInternetConnected;
