/*
 * Defines the close and update-download flags, both starting false.
 */
#include "UpdateFlags.h"

bool g_bClosing = false;
bool g_bUpdateDownloadStarted = false;
