// The day model's write steps, run inside a write block on its database.
#pragma once

#include "store/dayrow.h"
#include "store/records.h"

#include <SQLiteCpp/Database.h>

#include <QString>

#include <optional>
#include <utility>

class DayLineCache;

// Steps that look for the open entries take `lines`, the day lines kept for `db`, when the caller has them: they
// know where the open entries can be without reading every entry.
namespace DayWrites {

// Inserts the new task after the open tasks (its position is set here) and marks its project as used at `at`.
void insertTask(SQLite::Database &db, Aufgabe &task, Instant at);

// Starts the open task at `at`, stopping what runs; nothing, and false, when the task is missing or closed.
bool start(SQLite::Database &db, const QString &taskId, Instant at, DayLineCache *lines = nullptr);

// Closes the task at `at`: stops its running entry, corrects its total to `seconds` when given, and writes its
// texts (already trimmed) and plan as updateTask() does. False when the task does not exist.
bool completeTask(SQLite::Database &db, const QString &taskId, const Texte &texte, std::optional<qint64> planMinuten,
                  std::optional<qint64> seconds, Instant at, const QString &day, DayLineCache *lines = nullptr);

// Splits an entry that runs since a day before `day` at each midnight up to `day`: every piece is booked on its own
// day as this process's zone counts days, and no piece starts before the one it continues. False when no entry runs
// that is booked on another day than `day` or started before it.
bool splitAtMidnights(SQLite::Database &db, const QString &day);

// Closes the running entry whose last sign of life lies at least `minGapSeconds` before `now`, at that sign;
// gives that instant and the task id. One whose last sign of life lies after `now` (the clock was set back while
// the program was not running) ends there and runs on from `now`; that is no absence.
std::optional<std::pair<Instant, QString>> closeStale(SQLite::Database &db, Instant now, double minGapSeconds);

// The wall clock was set back from `before` to `now`: every open entry ends at `before` and runs on in a new entry
// from `now`, so the time it ran is kept. False when nothing runs.
bool resumeAfterStepBack(SQLite::Database &db, Instant before, Instant now, DayLineCache *lines = nullptr);

// The stopping rule: the end becomes the later of `at` and the start; a manual entry is kept whatever its
// length, any other is deleted when it is 14 whole seconds or shorter.
void close(SQLite::Database &db, TimeEntry &entry, Instant at);

// The open entries, of `taskId` only when given, in the order of their ids.
QList<TimeEntry> openEntries(SQLite::Database &db, const std::optional<QString> &taskId,
                             DayLineCache *lines = nullptr);

// Closes every open entry, of `taskId` only when given, at `at` by the stopping rule.
void stopRunning(SQLite::Database &db, Instant at, const std::optional<QString> &taskId,
                 DayLineCache *lines = nullptr);

// Closes every open entry at `at`. Where a tick split the running entry at midnights after `at`, the pieces
// after `at` go as well, so a machine asleep across midnight books no time while away.
void stopWithoutLaterTime(SQLite::Database &db, Instant at, DayLineCache *lines = nullptr);

// Closes one open entry at `at` and removes what its chain of midnight pieces holds after `at`.
void closeChain(SQLite::Database &db, TimeEntry &open, Instant at);

// The open entry's last sign of life: its heartbeat, else its start. A midnight piece whose heartbeat never
// moved past its midnight carries none of its own; then the piece before it is asked.
Instant lastSignOfLife(SQLite::Database &db, const TimeEntry &open);

// Inserts a running entry of the task from `start`, booked on the day of `start`; gives it with its id.
TimeEntry insertRunning(SQLite::Database &db, const QString &taskId, const Texte &texte, Instant start,
                        std::optional<Instant> heartbeat);

// Inserts a manual correction of (target - current) seconds starting at `at`, booked on `datum`.
// The end is kept within storable instants (years 1 to 9999).
void insertCorrection(SQLite::Database &db, const QString &taskId, const QString &datum, const Texte &texte, Instant at,
                      qint64 target, qint64 current);

// Whether correcting the day line's total, measured at `at`, to `seconds` (below 0: 0) changes it.
bool changesLine(const DayRow &line, qint64 seconds, Instant at);

// Corrects the day line's total, measured at `at`, to `seconds` (below 0: 0) with one correction on its day
// with its texts; nothing when the total is already that.
void correctLine(SQLite::Database &db, const DayRow &line, qint64 seconds, Instant at);

// Deletes every entry of the day line, a running one included.
void deleteLine(SQLite::Database &db, const DayRow &line);

// Rewrites the texts (already trimmed) and the day of every entry of the day line. A running entry moved to
// another day stops at `at` and goes on in a new entry from `at`; one under 15 s moves on its own day.
void rewriteLine(SQLite::Database &db, const DayRow &line, const Texte &texte, const QString &datum, Instant at);

// The task whose primary key is `id`; absent when there is none.
std::optional<Aufgabe> fetchTask(SQLite::Database &db, const QString &id);

// Deletes the task and all its entries.
void deleteTask(SQLite::Database &db, const QString &taskId);

// Sets the heartbeat of every open entry to `at`; never to an instant before the entry's start or its heartbeat.
void touchHeartbeat(SQLite::Database &db, Instant at, DayLineCache *lines = nullptr);

// Marks the project with the order number, when there is one, as used at `at`.
void touchProject(SQLite::Database &db, const std::optional<QString> &auftragsNr, Instant at);

// Corrects the task's total over all days to `seconds` (below 0: 0). False when the task does not exist.
bool correctTaskTotal(SQLite::Database &db, const QString &taskId, qint64 seconds, Instant at, const QString &day);

// Writes texts (already trimmed) and plan into the task and re-labels today's entries that still carry its
// old texts. False when the task does not exist.
bool updateTask(SQLite::Database &db, const QString &taskId, const Texte &texte, std::optional<qint64> planMinuten,
                const QString &day);

} // namespace DayWrites
