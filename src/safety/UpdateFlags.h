#pragma once

// Two flags the main frame's close shares with the update wizard.

// Set by the close once it is about to finish; the wizard's pages stop their work when they see
// it.
extern bool g_bClosing;
// Set by the wizard when it starts downloading an update; the close clears it before its last
// message pump and stays open when the wizard set it again meanwhile.
extern bool g_bUpdateDownloadStarted;
