#pragma once

// SIGTERM, SIGHUP and SIGINT (what a desktop sends at logout, what a closed terminal sends, Ctrl+C
// in the terminal) end the program through its own close, without the close's questions, so that
// the session and the settings are saved as at any close; the process then exits as after that
// close.
//
// The signal handler only writes a byte to a socket pair; the user-interface thread reads it
// and does the rest. Dialogs and message boxes open at that moment end as cancelled, and the
// close waits until start-up is over.

class COrvApp;

// Catches the signals from here on, before the application object exists: main calls it
// first, so a signal in the first moments of a start is not the end of the process. False when
// the socket pair or a handler could not be set up: the signals then end the process as they
// would without this. A signal the process ignores (nohup) stays ignored.
bool CatchSessionEndSignals();

// The application object answers the signals caught, also one caught before it existed. Catches
// them first if that was not done yet; false as for CatchSessionEndSignals.
bool InstallSessionEndSignals(COrvApp& app);
