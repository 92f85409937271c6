#pragma once

// The per-user add-on configuration file (its first line the six switches, then one line per
// add-on record).
//
// Stand-in: nothing is written. The file is neither read nor written yet (see NewAddons.h): a
// file that nothing reads would only go stale. Still missing: the writer and its reader.

// Rewrites the configuration file whole; called by the main frame's close and the self-restart.
void SaveAddonConfig();
