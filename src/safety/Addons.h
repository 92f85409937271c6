#pragma once

// The add-on list of the system browser, as far as the main frame's creation uses it.
//
// The scan reads the per-user add-on configuration (AddonConfig.h). The list itself stays empty
// for now: the add-ons of the system browser's registry keys and their records are not read yet.

// Rebuilds the add-on list; called once by the main frame's creation.
void ScanAddons();

// How many add-ons the last scan found.
int GetAddonCount();
