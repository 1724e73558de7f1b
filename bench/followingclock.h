// A monotonic clock for programs that set the wall clock by hand: it moves as the wall clock does, so setting the
// wall clock reads as time passing, not as a step of it.
#pragma once

#include "store/wallclock.h"

inline MonotonicClock following(const Instant &wall)
{
    return [&wall] { return std::chrono::steady_clock::time_point(wall.time_since_epoch()); };
}
