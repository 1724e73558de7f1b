// The running entries of a database file that was moved away, carried into the database that took its place
// at the path, so that the time they go on recording is kept there.
#pragma once

#include <SQLiteCpp/Database.h>

namespace RunningEntries {

// Inside a write block on `to`; `from` is only read. Each running entry of `from` runs in `to` afterwards:
// its task is copied when `to` lacks it, an entry that `to` holds with the same id, task and start runs again
// with the later heartbeat, any other goes in as a new entry. An entry that runs only in `to` is closed at its
// last sign of life, as after an absence.
void carryOver(SQLite::Database &from, SQLite::Database &to);

} // namespace RunningEntries
