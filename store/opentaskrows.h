// The rows of the open tasks, kept between the day model's reloads: a start or a pause changes the entries of one
// or two tasks, and only their totals are summed again; the open tasks are read again only when the task table
// may have changed.
#pragma once

#include "store/dayrow.h"
#include "store/records.h"

#include <QList>

#include <optional>

class DayLineCache;

namespace SQLite {
class Database;
}

class OpenTaskRows
{
public:
    // Inside the reload's read block: one row per open task, by position; `lines`, the day lines kept for `db` (if
    // any), tell which tasks changed. Database errors propagate; the caller then forgets what is kept.
    QList<DayRow> read(SQLite::Database &db, DayLineCache *lines);
    void forget();

private:
    QList<Aufgabe> m_tasks;
    QList<DayRow> m_rows;
    std::optional<qint64> m_generation; // of the task table, as the kept day lines count
};
