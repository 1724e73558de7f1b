#include "store/billing.h"

#include "store/saturating.h"

#include <limits>

qint64 roundUpToTakt(qint64 seconds, qint64 taktMinuten)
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

qint64 totalSeconds(const QList<DayRow> &rows, Instant at)
{
    qint64 sum = 0;
    for (const DayRow &row : rows)
        sum = Saturating::add(sum, row.seconds(at));
    return sum;
}

qint64 billedSeconds(const QList<DayRow> &rows, Instant at, qint64 taktMinuten)
{
    qint64 sum = 0;
    for (const DayRow &row : rows)
        sum = Saturating::add(sum, roundUpToTakt(row.seconds(at), taktMinuten));
    return sum;
}
