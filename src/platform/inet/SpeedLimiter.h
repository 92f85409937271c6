#pragma once

#include <QtGlobal>

#include <functional>

namespace orv::inet {

// Milliseconds and sleeping, replaceable so that throttling can be checked without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual quint64 nowMs() const;
    virtual void sleepMs(quint64 ms);

    static Clock& system();
};

// Keeps the average rate of a read loop at a limit by sleeping after a block: when the bytes done
// so far exceed what the limit allows for the time since the loop started, the reader sleeps
// until the average is back at the limit. The sleep is cut into short slices so that an abort
// ends it at once.
class SpeedLimiter
{
public:
    static constexpr quint64 kSliceMs = 50;

    explicit SpeedLimiter(Clock& clock = Clock::system());

    // Notes the start of the read loop.
    void start();
    quint64 elapsedMs() const;

    // Milliseconds to sleep after `done` bytes with a limit in kilobytes per second, compared
    // with bytes per millisecond; 0 when the limit is 0 or not exceeded.
    static quint64 pauseMs(quint64 done, quint64 elapsedMs, double limit);

    // Sleeps as pauseMs() says; returns false when `aborted` ended the sleep early. A limit other
    // than the previous call's counts from that call on: the bytes that came before it, under
    // another limit or none, are not paid for again.
    bool throttle(quint64 done, double limit, const std::function<bool()>& aborted);

private:
    Clock& m_clock;
    quint64 m_startMs = 0;
    quint64 m_baseDone = 0; // bytes done when the average started
    quint64 m_lastDone = 0;
    double m_lastLimit = 0.0;
    bool m_called = false;
};

} // namespace orv::inet
