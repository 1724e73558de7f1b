/*
 * Reconciles the entries without an end in two databases, matching them by id, task and start.
 * Unmatched ones in the target are closed first; then the source's entries are written one by one,
 * each after the task it refers to.
 */
#include "store/runningentries.h"

#include "store/daywrites.h"
#include "store/records.h"
#include "store/rowmapping.h"

#include <algorithm>

namespace RunningEntries {

namespace {

// Ids are numbered separately in the two files, so an equal id alone may belong to a different
// entry.
bool isSame(const TimeEntry &a, const TimeEntry &b)
{
    return a.id == b.id && a.taskId == b.taskId && a.start == b.start;
}

void carry(SQLite::Database &from, SQLite::Database &to, TimeEntry entry)
{
    if (!Sql::fetchByKey<Aufgabe>(to, entry.taskId)) {
        if (const std::optional<Aufgabe> task = Sql::fetchByKey<Aufgabe>(from, entry.taskId))
            Sql::insert(to, *task);
    }
    if (const std::optional<TimeEntry> held = Sql::fetchByKey<TimeEntry>(to, *entry.id); held && isSame(*held, entry)) {
        entry.heartbeat = std::max(entry.heartbeat, held->heartbeat);
        // Writes the empty ende as well, so an entry already closed in the target runs again.
        Sql::update(to, entry);
        return;
    }
    // The target may use this id for another entry; without one, insert takes the id the database
    // assigns.
    entry.id.reset();
    Sql::insert(to, entry);
}

} // namespace

void carryOver(SQLite::Database &from, SQLite::Database &to)
{
    const QList<TimeEntry> running = Sql::fetchAll<TimeEntry>(from, "SELECT * FROM timeEntry WHERE ende IS NULL");
    for (TimeEntry &stale : Sql::fetchAll<TimeEntry>(to, "SELECT * FROM timeEntry WHERE ende IS NULL")) {
        const bool carried =
            std::any_of(running.cbegin(), running.cend(), [&](const TimeEntry &entry) { return isSame(entry, stale); });
        if (!carried)
            DayWrites::closeChain(to, stale, DayWrites::lastSignOfLife(to, stale));
    }
    for (const TimeEntry &entry : running)
        carry(from, to, entry);
}

} // namespace RunningEntries
