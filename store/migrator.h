// Named schema migrations, applied once each in registration order and recorded in the database.
#pragma once

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct Migration
{
    QString identifier;
    std::function<void(SQLite::Database &)> body;
};

namespace Migrator {

// The bookkeeping table: one row per applied migration, column "identifier". Its name never changes.
inline constexpr const char *tableName = "schema_migrations";

// Identifiers recorded in the bookkeeping table, in the order they were applied; empty without the table.
QStringList applied(SQLite::Database &db);

// Applies every migration not yet recorded: foreign keys off, BEGIN IMMEDIATE, the bookkeeping table when
// missing, body, record,
// PRAGMA foreign_key_check, COMMIT, foreign keys on again (also after a failure). A failure rolls that
// migration back, runs no later one and throws DatabaseError naming `filePath`.
// A database that records a migration not in `migrations` (written by a newer program) is refused
// before anything is written.
void migrate(SQLite::Database &db, const QList<Migration> &migrations, const QString &filePath);

} // namespace Migrator
