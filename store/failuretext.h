// The German words for a failed database access: its cause, and the line that tells the user an action
// was not saved. The panel and the entries window show the same line.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace FailureText {

// The cause in German: our own DatabaseError as it stands, an SQLite error by its kind.
QString cause(const std::exception &error);

// The cause of a failed file operation, from its errno.
QString fileCause(int errnum);

// The database file was moved, deleted or replaced while the program ran, and what to do; with the path when
// nothing is there now, or with why the file that is there cannot take its place.
QString databaseMoved(const std::optional<QString> &missingPath, const std::optional<QString> &unusable);

// Another database took the place of the one in use and lacked some of its rows: the program now uses it, and
// the one before is kept as `keptPath`.
QString databaseReplaced(const QString &keptPath);

// The task a key or a card named is no longer an open task of the database.
QString taskNotOpen();

// "Nicht gespeichert: <cause>".
QString notSaved(const QString &cause);

// "Nicht gelesen: <cause>".
QString notRead(const QString &cause);

} // namespace FailureText
