#pragma once

namespace orv::os {

// Where no session bus runs, the bus library's first look-up forks dbus-launch to start one. By
// then the process has other threads (the web engine's, Qt's), and a child forked while one of
// them holds the allocator's lock hangs before its exec, and the look-up with it. Called while the
// process still has its one thread: when DBUS_SESSION_BUS_ADDRESS is empty and the user has no
// bus in the runtime folder (the library's own fallback), the address is set to one that names no
// bus, so every look-up of this process and its children fails at once and nothing is forked.
void nameNoSessionBusWhereNoneRuns();

} // namespace orv::os
