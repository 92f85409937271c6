#pragma once

// New add-on detection and the add-ons menu, as start-up uses them.
//
// Still missing: loading the toolbar add-ons and building the add-ons menu. DetectNewAddons
// compares the scanned add-ons with the saved choices. The switches are
// read and written with the per-user configuration file (AddonConfig.h).

class QWidget;

// Switches of the add-on configuration's first line, in its order.
extern bool bShowStartup;          // show the start-up dialog
extern bool bPromptNewAddons;      // show the New Add-ons Detected prompt
extern int iTheme;                 // paint theme 0 to 6
extern bool bPromptUnstableAddons; // offer to disable an add-on that was loading when the program stopped
extern bool bShowAddonsLoading;    // show the add-on loading texts
extern bool bAddonsEnabled;        // add-ons are loaded at all

// TRUE when an add-on without a saved record was found.
bool DetectNewAddons();
// TRUE while the per-user add-on configuration file does not exist (its path is found once).
bool IsAddonConfigMissing();
// The frame's add-on toolbars and the add-ons menu.
void LoadAddons(QWidget* frame);
void CreateAddonsMenu(QWidget* frame);
