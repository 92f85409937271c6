#pragma once

// Seconds since system start for the activity stamp and the cloaking rule. The clock is
// monotonic and 64-bit, so it neither jumps with the wall clock nor wraps after 49 days.

#include <QtGlobal>

#include <functional>

using ActivityClock = std::function<qint64()>;

// Whole seconds since system start.
qint64 SecondsSinceSystemStart();
