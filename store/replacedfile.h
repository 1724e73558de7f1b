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

// Copies `held` with SQLite's backup into `folder` as "zeitfalter-ersetzt-<yyyy-MM-dd-HHmmss>.sqlite" of the local
// time `at` (a number added when that name is taken); gives the file's path. Throws DatabaseError when it fails,
// and leaves no partial copy.
QString keepCopy(SQLite::Database &held, const QString &folder, const QDateTime &at);

} // namespace ReplacedFile
