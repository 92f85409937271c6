/*
 * Limits a read loop's average rate. Clock supplies monotonic milliseconds and sleeping.
 * SpeedLimiter measures elapsed time from start(). Each throttle() call compares the bytes counted
 * since its base with the elapsed time and sleeps off any excess in slices, checking for an abort
 * between slices.
 */
#include "SpeedLimiter.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace orv::inet {

quint64 Clock::nowMs() const
{
    return quint64(QDeadlineTimer::current().deadline());
}

void Clock::sleepMs(quint64 ms)
{
    QThread::msleep(ms);
}

Clock& Clock::system()
{
    static Clock clock;
    return clock;
}

SpeedLimiter::SpeedLimiter(Clock& clock)
    : m_clock(clock)
{
}

void SpeedLimiter::start()
{
    m_startMs = m_clock.nowMs();
    m_baseDone = 0;
    m_lastDone = 0;
    m_called = false;
}

quint64 SpeedLimiter::elapsedMs() const
{
    return m_clock.nowMs() - m_startMs;
}

quint64 SpeedLimiter::pauseMs(quint64 done, quint64 elapsedMs, double limit)
{
    if (!(limit > 0.0))
        return 0;
    // rate > limit  <=>  done / limit > elapsed; also covers an elapsed time of 0.
    const double due = double(done) / limit;
    if (!(due > double(elapsedMs)))
        return 0;
    // With done 300000, limit 100 and 1000 ms elapsed, due is 3000, so the pause is 2000 ms, slept
    // as 40 slices of 50.
    return quint64(std::trunc(due - double(elapsedMs)));
}

bool SpeedLimiter::throttle(quint64 done, double limit, const std::function<bool()>& aborted)
{
    // A changed limit restarts the clock and counts bytes only from the previous call's total.
    if (m_called && limit != m_lastLimit) {
        m_startMs = m_clock.nowMs();
        m_baseDone = m_lastDone;
    }
    m_called = true;
    m_lastLimit = limit;
    m_lastDone = done;
    quint64 remaining = pauseMs(done - qMin(done, m_baseDone), elapsedMs(), limit);
    while (remaining > 0) {
        if (aborted && aborted())
            return false;
        const quint64 slice = std::min(remaining, kSliceMs);
        m_clock.sleepMs(slice);
        remaining -= slice;
    }
    return !(aborted && aborted());
}

} // namespace orv::inet
