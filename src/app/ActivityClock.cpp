/*
 * Whole seconds of std::chrono::steady_clock, with duration_cast dropping any fraction.
 */
#include "ActivityClock.h"

#include <chrono>

qint64 SecondsSinceSystemStart()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}
