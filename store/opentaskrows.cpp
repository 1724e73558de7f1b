/*
 * Keeps the open tasks and their rows between calls, rebuilding everything when the task table's
 * generation differs or is unknown, and otherwise only the rows of tasks with changed entries.
 */
#include "store/opentaskrows.h"

#include "store/daylinecache.h"
#include "store/rowmapping.h"
#include "store/taskrows.h"

QList<DayRow> OpenTaskRows::read(SQLite::Database &db, DayLineCache *lines)
{
    const std::optional<qint64> generation = lines ? lines->taskGeneration(db) : std::nullopt;
    const std::optional<QSet<QString>> changed = lines ? lines->takeTasksWithChangedEntries(db) : std::nullopt;
    if (!generation || generation != m_generation || !changed) {
        // Cleared first, so that a read that throws leaves no generation matching half-replaced
        // lists.
        m_generation.reset();
        m_tasks = Sql::fetchAll<Aufgabe>(db, "SELECT * FROM task WHERE erledigt = 0 ORDER BY position");
        m_rows = TaskRows::build(db, m_tasks);
        m_generation = generation;
        return m_rows;
    }
    QList<Aufgabe> touched;
    for (const Aufgabe &task : std::as_const(m_tasks)) {
        if (changed->contains(task.id))
            touched.append(task);
    }
    const QList<DayRow> fresh = TaskRows::build(db, touched);
    // One pass suffices because `touched` keeps the order of m_tasks: with rows A, B, C and a
    // fresh C, `t` waits until i = 2.
    for (qsizetype i = 0, t = 0; i < m_rows.size() && t < fresh.size(); ++i) {
        if (m_rows[i].taskId == fresh[t].taskId)
            m_rows[i] = fresh[t++];
    }
    return m_rows;
}

void OpenTaskRows::forget()
{
    m_generation.reset();
}
