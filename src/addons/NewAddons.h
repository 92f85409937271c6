#pragma once

// New add-on detection, the switches of the add-on configuration, and the way the dialogs of this
// folder reach the main frame's add-on loading. The switches are read and written with the
// per-user configuration file (AddonConfig.h).

#include "platform/Win32Types.h"

class QWidget;
struct CAddonItem;

// Switches of the add-on configuration's first line, in its order.
extern bool bShowStartup;          // show the start-up dialog
extern bool bPromptNewAddons;      // show the New Add-ons Detected prompt
extern int iTheme;                 // paint theme 0 to 6
extern bool bPromptUnstableAddons; // offer to disable an add-on that failed while it loaded
extern bool bShowAddonsLoading;    // show the add-on loading notice
extern bool bAddonsEnabled;        // add-ons are loaded at all

// TRUE when an add-on without a saved record was found.
bool DetectNewAddons();
// TRUE while the per-user add-on configuration file does not exist (its path is found once).
bool IsAddonConfigMissing();

// The main frame's loading pass, which builds the add-ons popup, the extensions' buttons and
// menu entries, the toolbar add-ons and the helper objects from the add-on list.
class CAddonLoadingHost
{
public:
    virtual ~CAddonLoadingHost() = default;
    virtual BOOL LoadAddons() = 0;
};

// Runs the loading pass of the frame, when it is a loading host.
void LoadAddons(QWidget* frame);

// An add-on failed while it loaded. Without a configuration file, or with the unstable-add-ons
// switch off, it is disabled; else the user is asked, and Yes disables it and stores the dialog's
// check box into the switch. The flag changes in memory only.
void OfferToDisableAddon(CAddonItem* addon);
