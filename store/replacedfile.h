// The database held until another file took its place at the path: whether that file lacks some of its rows,
// and a copy of it kept beside the file that took its place.
#pragma once

#include <QDateTime>
#include <QString>

namespace SQLite {
class Database;
}

namespace ReplacedFile {

// Whether `replacement` lacks a task or a closed time entry of `held`, or holds it with other values. A running
// entry of `held` is not asked for (it is carried over), nor a heartbeat. Database errors propagate.
bool lacksRows(SQLite::Database &held, SQLite::Database &replacement);

// Why a copy is kept, which its name says.
enum class Reason
{
    replaced, // another database took its place and lacks some of its rows: "zeitfalter-ersetzt-…"
    rescued,  // nothing usable is at its place any more: "zeitfalter-gerettet-…"
};

// The start of a copy's name for `reason`: "zeitfalter-ersetzt-" or "zeitfalter-gerettet-".
QString namePrefix(Reason reason);

// Copies `held` with SQLite's backup into `folder` as "zeitfalter-ersetzt-<yyyy-MM-dd-HHmmss>.sqlite" (or
// "zeitfalter-gerettet-…") of the local time `at`, a number added when that name is taken; gives the file's path.
// The copy is written and synced under a temporary name and only then given its own, so a file under that name
// is always complete. Throws DatabaseError with the cause in German when it fails, and leaves nothing behind.
QString keepCopy(SQLite::Database &held, const QString &folder, Reason reason, const QDateTime &at);

} // namespace ReplacedFile
