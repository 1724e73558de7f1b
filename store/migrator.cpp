/*
 * Brings a database up to the given list of migrations, one transaction each. The recorded
 * identifiers are read once and compared with the list before the first write; then each missing
 * migration runs its body and records itself in the same transaction, so a body and its record are
 * kept or undone together.
 */
#include "store/migrator.h"

#include "store/databaseerror.h"
#include "store/failuretext.h"
#include "store/sqlvalues.h"

#include <SQLiteCpp/Statement.h>

namespace Migrator {

namespace {

bool hasTable(SQLite::Database &db)
{
    return Sql::fetchInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", tableName)
               .value_or(0) > 0;
}

void apply(SQLite::Database &db, const Migration &migration)
{
    // Outside any transaction: SQLite ignores this pragma inside one.
    db.exec("PRAGMA foreign_keys = OFF");
    // Two nested handlers: the inner one rolls back only once BEGIN has succeeded, the outer one
    // turns foreign keys on again in either case. Both clean up with tryExec, which returns an
    // error code instead of throwing, so the first exception is the one that reaches the caller.
    try {
        db.exec("BEGIN IMMEDIATE");
        try {
            // Inside the migration's transaction, so a file the first migration refuses stays untouched.
            db.exec("CREATE TABLE IF NOT EXISTS \"schema_migrations\" (\"identifier\" TEXT NOT NULL PRIMARY KEY)");
            migration.body(db);
            Sql::execute(db, "INSERT INTO \"schema_migrations\" (\"identifier\") VALUES (?)", migration.identifier);
            // Checks the whole database before COMMIT, since enforcement was off during the body.
            // One returned row is enough to fail; its column 0 names the table holding the broken
            // reference.
            SQLite::Statement check(db, "PRAGMA foreign_key_check");
            if (check.executeStep()) {
                throw DatabaseError(QStringLiteral("Verletzte Fremdschlüssel in der Tabelle %1")
                                        .arg(QString::fromUtf8(check.getColumn(0).getText())));
            }
            db.exec("COMMIT");
        } catch (...) {
            db.tryExec("ROLLBACK");
            throw;
        }
    } catch (...) {
        db.tryExec("PRAGMA foreign_keys = ON");
        throw;
    }
    db.exec("PRAGMA foreign_keys = ON");
}

} // namespace

QStringList applied(SQLite::Database &db)
{
    if (!hasTable(db))
        return {};
    // The rowid grows with each insert, while sorting by the text key would give alphabetical
    // order.
    return Sql::fetchTexts(db, "SELECT \"identifier\" FROM \"schema_migrations\" ORDER BY rowid");
}

void migrate(SQLite::Database &db, const QList<Migration> &migrations, const QString &filePath)
{
    QStringList known;
    for (const Migration &migration : migrations)
        known.append(migration.identifier);

    const QStringList done = applied(db);
    for (const QString &identifier : done) {
        if (!known.contains(identifier)) {
            throw DatabaseError(QStringLiteral("Die Datenbank %1 stammt von einer neueren Version von Zeitfalter "
                                               "(unbekannte Migration „%2“); sie wird nicht verändert.")
                                    .arg(filePath, identifier));
        }
    }

    // Identifiers must be distinct, as `done` is not updated here: a repeated new one would run
    // its body again and fail on the primary key. With A recorded and A, B, C listed, a failure in
    // C leaves A and B, and the next call resumes at C.
    for (const Migration &migration : migrations) {
        if (done.contains(migration.identifier))
            continue;
        try {
            apply(db, migration);
        } catch (const std::exception &error) {
            throw DatabaseError(QStringLiteral("Die Migration „%1“ der Datenbank %2 ist fehlgeschlagen: %3")
                                    .arg(migration.identifier, filePath, FailureText::cause(error)));
        }
    }
}

} // namespace Migrator
