#pragma once

// For the restart's own test, two tiny switches:
// - ORVELLA_TEST_RESTART_AFTER_SHOW=1: once start-up has ended and the main window shows, a copy
//   not started by a restart restarts itself; when it is still running afterwards (the restart
//   failed) it says so on stderr and closes. A restarted copy closes once the old copy has ended.
// - ORVELLA_TEST_EXIT_IF_RESTARTED=1: a copy started while "reload_mode_" is set ends at load,
//   as a copy that cannot start would.
// - ORVELLA_TEST_STOP_AFTER_RESUME=1: a copy started by a restart stops itself (SIGSTOP) once
//   its resume took the tabs, before its start-up ends, as a copy the system stopped or starved
//   there would; it goes on with SIGCONT. (Read by the start itself, COrvApp.)
// Without the variables nothing happens.

class COrvApp;

// TRUE when the second switch ends this start.
bool ExitIfRestartedForTest();
void InstallRestartAfterShow(COrvApp& app);
