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

// Why the database held is no longer in use at its path, as a sentence: nothing is there (`path` names it), the
// file there cannot be used (`cause`), or the database there lacks some of its rows.
QString missingAtPlace(const QString &path);
QString unusableAtPlace(const QString &cause);
QString lackingAtPlace();

// The database held could not be kept as a copy (`copyFailure`, the true cause) though `why` asks for one; the
// program tries again.
QString notKept(const QString &copyFailure, const QString &why);

// Nothing usable is at the database's path (`why`): the one held is kept as `keptPath`, and the program goes on
// there.
QString databaseRescued(const QString &keptPath, const QString &why);

// A copy kept when nothing usable was at the database's path lies at `keptPath`: where the program goes on once
// nothing is at that path.
QString rescuedBeside(const QString &keptPath);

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
