#pragma once

// SIGTERM and SIGHUP (what a desktop sends at logout, what a closed terminal sends) end the
// program through its own close, without the close's questions, so that the session and the
// settings are saved as at any close; the process then exits as after that close.
//
// The signal handler only writes a byte to a socket pair; the user-interface thread reads it
// and does the rest. Dialogs and message boxes open at that moment end as cancelled, and the
// close waits until start-up is over.

class COrvApp;

// False when the socket pair or a handler could not be set up: the signals then end the
// process as they would without this. A signal the process ignores (nohup) stays ignored.
bool InstallSessionEndSignals(COrvApp& app);
