// The application's schema migrations "v1", "v2-uebernahme-verschieben" and "v3-aufgaben", in order.
#pragma once

#include "store/migrator.h"

namespace Schema {

QList<Migration> migrations();

// Checks that the tables and columns the records map are all present, as after the migrations; a schema
// changed by hand would otherwise fail every later write. Throws DatabaseError naming `filePath` and
// the first table or column missing.
void check(SQLite::Database &db, const QString &filePath);

} // namespace Schema
