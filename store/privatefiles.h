// The user's records are made private to the user: a folder the program makes is 0700, a database file 0600 (SQLite
// gives its journal the rights of the database). What is already there keeps the rights its owner gave it.
#pragma once

#include <QString>

namespace PrivateFiles {

// Makes `folder` with every missing folder above it, each one only for the user; an existing folder is fine.
// False when a folder cannot be made or something other than a folder is in the way.
bool makeFolder(const QString &folder);

// Makes `path` an empty file that only the user can read and write, when nothing is there yet, for SQLite to open.
// A name already taken, also by a link, is left as it is and not followed. Gives 0, or the errno of the failure.
int makeFile(const QString &path);

} // namespace PrivateFiles
