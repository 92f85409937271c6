#pragma once

// New add-on detection and the add-ons menu, as start-up uses them.
//
// Stand-in: no add-on is ever found and no configuration file is read. Still missing: comparing
// the system browser's add-ons with the saved configuration records, the per-user configuration
// file and its six switches, loading the toolbar add-ons and building the add-ons menu.

class QWidget;

// Switches of the add-on configuration's first line.
extern bool bShowStartup;
extern bool bPromptNewAddons;
extern bool bAddonsEnabled;

// TRUE when an add-on without a saved record was found.
bool DetectNewAddons();
// TRUE while the per-user add-on configuration file does not exist.
bool IsAddonConfigMissing();
// The frame's add-on toolbars and the add-ons menu.
void LoadAddons(QWidget* frame);
void CreateAddonsMenu(QWidget* frame);
