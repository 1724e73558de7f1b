// Task rows: tasks with their booked time over all days, read inside the caller's block, and their order.
#pragma once

#include "store/dayrow.h"
#include "store/preferences.h"
#include "store/records.h"

#include <SQLiteCpp/Database.h>

#include <QList>

namespace TaskRows {

// One row per task, in the tasks' order.
QList<DayRow> build(SQLite::Database &db, const QList<Aufgabe> &tasks);

// Orders the rows of the open tasks as the task-sort preference says; `angelegt` keeps their order.
void sort(QList<DayRow> &rows, TaskSort sort);

} // namespace TaskRows
