// New times booked through the day model's saves, the way the panel's and the entries window's cards book them.
#pragma once

#include "store/daystore.h"

#include <algorithm>

// A new time for a day line or a task row with its texts kept, as the edit cards store it.
inline bool saveSeconds(DayStore &store, const DayStore::Row &row, qint64 seconds)
{
    return row.datum ? store.saveLine(row, seconds, row.texte, *row.datum)
                     : store.saveTask(row.taskId, seconds, row.texte, row.planMinuten);
}

// A new total for the open task `taskId`; false when it is not open.
inline bool saveTaskTotal(DayStore &store, const QString &taskId, qint64 seconds)
{
    const QList<DayStore::Row> &rows = store.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const DayStore::Row &r) { return r.taskId == taskId; });
    return row != rows.end() && saveSeconds(store, *row, seconds);
}
