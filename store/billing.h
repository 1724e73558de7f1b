// Billing: each day line's time raised to the next multiple of the billing increment.
#pragma once

#include "store/dayrow.h"

#include <QList>

// The smallest multiple of `taktMinuten` minutes not below `seconds`; 0 when either is below 1.
// A result beyond the 64-bit range stops at its largest value.
qint64 roundUpToTakt(qint64 seconds, qint64 taktMinuten);

// The rows' seconds at `at`, summed.
qint64 totalSeconds(const QList<DayRow> &rows, Instant at);

// The rows' seconds at `at`, each raised on its own, then summed.
qint64 billedSeconds(const QList<DayRow> &rows, Instant at, qint64 taktMinuten);
