// Billing: each day line's time raised to the next multiple of the billing increment.
#pragma once

#include "store/dayrow.h"
#include "store/saturating.h"

#include <QList>

#include <limits>

// The smallest multiple of `taktMinuten` minutes not below `seconds`; 0 when either is below 1.
// A result beyond the 64-bit range stops at its largest value. Inline: the totals of a search call it per line.
inline qint64 roundUpToTakt(qint64 seconds, qint64 taktMinuten)
{
    if (seconds < 1 || taktMinuten < 1)
        return 0;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (taktMinuten > largest / 60)
        return largest;
    const qint64 step = taktMinuten * 60;
    // (seconds - 1) / step + 1 is the ceiling without the overflow of seconds + step - 1.
    return Saturating::multiply((seconds - 1) / step + 1, step);
}

// The rows' seconds at `at`, summed.
qint64 totalSeconds(const QList<DayRow> &rows, Instant at);

// The rows' seconds at `at`, each raised on its own, then summed.
qint64 billedSeconds(const QList<DayRow> &rows, Instant at, qint64 taktMinuten);
