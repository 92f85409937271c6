#pragma once

// Long work on the user-interface thread calls PumpPendingMessages between its steps so that
// windows repaint and stay responsive.

// Dispatches every message waiting in the calling thread's queue and returns when none is
// waiting. A call made while another is running (from a handler that the pump dispatched)
// returns at once without dispatching anything.
void PumpPendingMessages();

// True while a PumpPendingMessages call is running.
bool IsPumpingMessages();
