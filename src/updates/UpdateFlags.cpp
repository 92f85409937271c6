/*
 * Defines the update flags; both ints are atomic for reads across threads.
 */
#include "UpdateFlags.h"

bool g_bClosing = false;
bool g_bUpdateDownloadStarted = false;
std::atomic<int> g_bUpdateCancelled{0};
std::atomic<int> g_bInternetConnected{0};
