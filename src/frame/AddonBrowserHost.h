#pragma once

// The main frame's side of the add-on hosts: the browser add-ons reach is the active tab's.

// Installs the frame's browser host for the add-on hosts (SetAddonBrowserHost); null removes it.
void InstallAddonBrowserHost(bool install);
