/*
 * Sums day lines with saturating addition; billing rounds each row before adding, so two 61-second
 * rows at 1 minute bill 240, not 180.
 */
#include "store/billing.h"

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
