#pragma once

// The default-browser check of start-up.
//
// Stand-in: never asks and never makes the program the default browser. Still missing: the
// question when TestDefaultWebBrowser is set and the program is not the default, storing the
// dialog's check box, IsDefaultBrowser and MakeDefaultBrowser.

// TRUE only when the program was just made the default browser.
bool CheckDefaultBrowser();
