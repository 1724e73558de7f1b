// The day model's clock: ticking, the midnight split, starting and stopping, heartbeats and stale entries.
#include "store/daystore.h"

#include "store/dayformatter.h"
#include "store/daywrites.h"
#include "store/failuretext.h"
#include "store/rowmapping.h"

#include <QLoggingCategory>

#include <algorithm>

// Moves the model through time: it follows the clock, cuts running entries at midnight and opens
// or closes them. An entry is running while its `ende` is NULL, and starting a task first stops
// what runs. Regular heartbeats record how long an entry was surely alive, and closeAfterAbsence()
// uses the last sign of life to end one left open. The operations that change what is shown end in
// a reload, while a heartbeat only writes.
Q_DECLARE_LOGGING_CATEGORY(lcStore)

void DayStore::tick()
{
    const Instant t = m_clock();
    setNow(t);
    const QString today = dayFormatter::format(t);
    if (today != m_day) {
        // A panel that showed today goes on showing today; one on a past day stays there.
        if (m_viewDay == m_day)
            setViewDay(today);
        // Set after the comparison above, which needs the old day, and before the split, which
        // cuts up to m_day.
        setDay(today);
        m_needsMidnightCheck = false;
        midnightSplit();
        reload();
    } else {
        // The flag keeps the query to the first tick; after that a split happens here only when
        // the day changes.
        const bool split = m_needsMidnightCheck && midnightSplit();
        m_needsMidnightCheck = false;
        // A failed read is tried again at the next tick.
        if (split || m_reloadFailed)
            reload();
    }
}

// Cuts one open entry at each midnight up to m_day. An entry begun on Monday and still open on
// Wednesday takes two passes: Monday's piece ends at Tuesday 00:00, Tuesday's at Wednesday 00:00,
// and the last one runs on.
bool DayStore::midnightSplit()
{
    const QString day = m_day;
    try {
        return m_db->write([&](SQLite::Database &db) {
            std::optional<TimeEntry> open =
                Sql::fetchOne<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL AND datum < ? LIMIT 1", day);
            if (!open)
                return false;
            TimeEntry current = *open;
            while (current.datum < day) {
                const std::optional<QDate> date = dayFormatter::readDate(current.datum);
                if (!date)
                    break;
                const QDate next = date->addDays(1);
                if (!next.isValid())
                    break;
                const Instant midnight = dayFormatter::startOfDay(next);
                const QString nextKey = dayFormatter::format(midnight);
                // The day key must grow with each pass, or the loop would not end.
                if (nextKey <= current.datum)
                    break;
                // Copied before `current` is replaced, because the next piece carries it on.
                const std::optional<Instant> heartbeat = current.heartbeat;
                DayWrites::close(db, current, midnight);

                // A piece may not have a heartbeat from before its own start: one of 23:59 becomes
                // midnight, a later one is kept. Without a heartbeat the new piece gets none
                // either.
                current =
                    DayWrites::insertRunning(db, current.taskId, current.texte(), midnight,
                                             heartbeat ? std::optional(std::max(midnight, *heartbeat)) : std::nullopt);
            }
            return true;
        });
    } catch (const std::exception &) {
        return false;
    }
}

void DayStore::start(const QString &taskId)
{
    const Instant t = m_clock();
    try {
        const std::optional<QString> used = write([&](SQLite::Database &db) -> std::optional<QString> {
            const std::optional<Aufgabe> task = fetchTask(db, taskId);
            if (!task || task->erledigt)
                return std::nullopt;
            // The old entry ends and the new one begins at the same `t`, so there is neither gap
            // nor overlap, and a failure undoes both.
            DayWrites::stopRunning(db, t, std::nullopt);
            DayWrites::insertRunning(db, task->id, task->texte(), t, t);
            // Empty also when no project has this order number, so that noteUse() is told only of
            // projects that were updated.
            return touchProject(db, task->auftragsNr, t) ? task->auftragsNr : std::nullopt;
        });
        if (used)
            m_listedProjects.noteUse(*used);
    } catch (const std::exception &) {
        // Dropped: the reload shows what is stored.
    }
    setNow(t);
    reload();
}

void DayStore::stop(std::optional<Instant> at)
{
    const Instant t = at ? *at : m_clock();
    try {
        write([&](SQLite::Database &db) { DayWrites::stopWithoutLaterTime(db, t); });
    } catch (const std::exception &) {
    }
    // Not `t`, which may be a past instant given by the caller.
    setNow(m_clock());
    reload();
}

void DayStore::toggle(const QString &taskId)
{
    const std::optional<Row> running = runningRow();
    // Decides by the last published rows. Another running task needs no stop() first, because
    // start() ends it in its own block.
    if (running && running->id == taskId)
        stop();
    else
        start(taskId);
}

std::optional<std::pair<Instant, QString>> DayStore::closeAfterAbsence(double minGapSeconds)
{
    const Instant now = m_clock();
    std::optional<std::pair<Instant, QString>> result;
    try {
        result = m_db->write([&](SQLite::Database &db) -> std::optional<std::pair<Instant, QString>> {
            // The running entry is the newest as a rule: from the end it is found without reading every entry.
            std::optional<TimeEntry> open =
                Sql::fetchOne<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL ORDER BY id DESC LIMIT 1");
            if (!open)
                return std::nullopt;
            TimeEntry entry = *open;
            const Instant lastSign = DayWrites::lastSignOfLife(db, entry);
            const double gap = std::chrono::duration<double>(now - lastSign).count();
            // The limit itself counts as absence: with 300 seconds, a gap of 299 leaves the entry
            // running and one of 300 closes it.
            if (gap < minGapSeconds)
                return std::nullopt;
            // Ends at the last sign of life, not at `now`, so that the absence is not booked.
            DayWrites::closeChain(db, entry, lastSign);
            return std::pair(lastSign, entry.taskId);
        });
    } catch (const std::exception &) {
        result = std::nullopt;
    }
    reload();
    return result;
}

void DayStore::writeHeartbeat(Instant at)
{
    try {
        m_db->write([&](SQLite::Database &db) { touchHeartbeat(db, at); });
        // Lets the next failure be logged again after heartbeats have worked in between.
        m_heartbeatFailing = false;
    } catch (const std::exception &error) {
        // Once per run of failures, not every 15 seconds.
        if (!m_heartbeatFailing)
            qCWarning(lcStore).noquote() << "Lebenszeichen nicht gespeichert:" << FailureText::cause(error);
        m_heartbeatFailing = true;
    }
}

void DayStore::touchHeartbeat(SQLite::Database &db, Instant at)
{
    // With nothing running the loop is empty and no row is written.
    for (const TimeEntry &entry : DayWrites::openEntries(db, std::nullopt))
        Sql::execute(db, "UPDATE timeEntry SET heartbeat = ? WHERE id = ?", at, *entry.id);
}

// False without an order number, and also when no project row carries it.
bool DayStore::touchProject(SQLite::Database &db, const std::optional<QString> &auftragsNr, Instant at)
{
    return auftragsNr &&
           Sql::execute(db, "UPDATE project SET zuletztGenutzt = ? WHERE auftragsNr = ?", at, *auftragsNr) > 0;
}
