/*
 * Reports how far the wall clock strayed from the monotonic clock between two read() calls. Each
 * reading becomes the base of the next, so a step is reported once.
 */
#include "store/wallclock.h"

#include <utility>

using namespace std::chrono;

steady_clock::time_point monotonicNow()
{
    return steady_clock::now();
}

WallClock::WallClock(Clock wall, MonotonicClock monotonic) : m_wall(std::move(wall)), m_monotonic(std::move(monotonic))
{}

WallClock::Reading WallClock::read()
{
    const steady_clock::time_point monotonic = m_monotonic();
    Reading reading;
    reading.now = m_wall();
    reading.before = m_read ? m_lastWall : reading.now;
    if (m_read) {
        // Wall clock 65 s on, monotonic clock 5 s on: the step is 60 s.
        const microseconds step = (reading.now - m_lastWall) - duration_cast<microseconds>(monotonic - m_lastMonotonic);
        if (abs(step) >= clockSlack)
            reading.step = step;
    }
    m_read = true;
    m_lastWall = reading.now;
    m_lastMonotonic = monotonic;
    return reading;
}
