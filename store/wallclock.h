// The wall clock read against the monotonic clock, so that a step of the wall clock between two readings is
// noticed: set back or ahead by hand or by NTP, or run on while the monotonic clock stood (a suspend, a paused
// virtual machine).
#pragma once

#include "store/instant.h"

#include <chrono>
#include <functional>

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

std::chrono::steady_clock::time_point monotonicNow();

// Readings of the two clocks that differ by less than this are in step: slewing and the moment between the two
// reads of one reading stay far below it.
inline constexpr std::chrono::seconds clockSlack{2};

class WallClock final
{
public:
    WallClock(Clock wall, MonotonicClock monotonic);

    struct Reading
    {
        Instant now;
        // The reading before this one; `now` at the first.
        Instant before;
        // How much further the wall clock moved since `before` than the monotonic clock did: below zero it was
        // set back, above zero it jumped ahead; zero while the two are in step.
        std::chrono::microseconds step{0};
    };
    Reading read();

private:
    Clock m_wall;
    MonotonicClock m_monotonic;
    bool m_read = false;
    Instant m_lastWall;
    std::chrono::steady_clock::time_point m_lastMonotonic;
};
