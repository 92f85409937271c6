#pragma once

// The add-on list of the system browser, as far as the main frame's creation uses it.
//
// Stand-in: the list stays empty. Still missing: reading the add-ons from the system browser's
// registry keys and the per-user add-on configuration, the records of g_AddonItems, new-add-on
// detection and the configuration file with its six switches.

// Rebuilds the add-on list; called once by the main frame's creation.
void ScanAddons();

// How many add-ons the last scan found.
int GetAddonCount();
