// The German words for a failed database access: its cause, and the line that tells the user an action
// was not saved. The panel and the entries window show the same line.
#pragma once

#include <QString>

#include <exception>

namespace FailureText {

// The cause in German: our own DatabaseError as it stands, an SQLite error by its kind.
QString cause(const std::exception &error);

// The cause of a failed file operation, from its errno.
QString fileCause(int errnum);

// "Nicht gespeichert: <cause>".
QString notSaved(const QString &cause);

} // namespace FailureText
