// Task rows: tasks with their booked time over all days, read inside the caller's block.
#pragma once

#include "store/dayrow.h"
#include "store/records.h"

#include <SQLiteCpp/Database.h>

#include <QList>

namespace TaskRows {

// One row per task, in the tasks' order.
QList<DayRow> build(SQLite::Database &db, const QList<Aufgabe> &tasks);

} // namespace TaskRows
