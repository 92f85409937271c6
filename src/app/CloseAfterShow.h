#pragma once

// For the executable's own test: with ORVELLA_CLOSE_AFTER_SHOW=1 in the environment, the main
// window is sent WM_CLOSE once start-up has ended and the window shows, so the program runs its
// ordinary close and exit; the close's questions get the answer of Enter. Without the variable
// nothing happens.

class COrvApp;

void InstallCloseAfterShow(COrvApp& app);
