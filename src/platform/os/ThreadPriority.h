#pragma once

namespace orv::os {

// Lowers the calling thread to the lowest priority that is still scheduled (nice 19), for work
// that must never compete with the window. Not the scheduler's idle class: there a thread gets
// no time at all while other programs keep every core busy, and whoever waits for it stalls.
// False when the system refused.
bool lowerCurrentThreadPriority();

} // namespace orv::os
