// Bound statements and the mapping of task and time-entry rows used by the day model and its queries.
#pragma once

#include "store/records.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

#include <optional>

namespace StoreSql {

void bindValue(SQLite::Statement &statement, int index, const QString &text);
void bindValue(SQLite::Statement &statement, int index, const std::optional<QString> &text);
void bindValue(SQLite::Statement &statement, int index, qint64 value);
void bindValue(SQLite::Statement &statement, int index, const std::optional<qint64> &value);
void bindValue(SQLite::Statement &statement, int index, bool flag);
void bindValue(SQLite::Statement &statement, int index, Instant instant);
void bindValue(SQLite::Statement &statement, int index, const std::optional<Instant> &instant);

// A prepared statement with its positional arguments bound in order.
template <class... Args> SQLite::Statement prepare(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    int index = 0;
    (bindValue(statement, ++index, args), ...);
    return statement;
}

// Runs a statement without result rows; gives the number of changed rows.
template <class... Args> int execute(SQLite::Database &db, const char *sql, const Args &...args)
{
    return prepare(db, sql, args...).exec();
}

// Column readers; a NULL or unreadable value in a required column throws DatabaseError.
QString text(const SQLite::Column &column);
std::optional<QString> optionalText(const SQLite::Column &column);
qint64 integer(const SQLite::Column &column);
std::optional<qint64> optionalInteger(const SQLite::Column &column);
bool flag(const SQLite::Column &column);
Instant instant(const SQLite::Column &column);
std::optional<Instant> optionalInstant(const SQLite::Column &column);

// Whole seconds from `from` to `to`, rounded towards negative infinity.
qint64 floorSeconds(Instant from, Instant to);

// A time entry from a row selected as
// "id, taskId, datum, start, ende, manuell, heartbeat, auftragsNr, kunde, projekt, aufgabe".
TimeEntry entry(const SQLite::Statement &row);
QList<TimeEntry> entries(SQLite::Statement &&statement);
void insert(SQLite::Database &db, TimeEntry &entry);
// An update of a row that no longer exists is an error.
void update(SQLite::Database &db, const TimeEntry &entry);
void removeEntry(SQLite::Database &db, qint64 id);

// A task from a row selected as
// "id, auftragsNr, kunde, projekt, aufgabe, planMinuten, position, erledigt, angelegt, erledigtAm".
Aufgabe task(const SQLite::Statement &row);
void insert(SQLite::Database &db, const Aufgabe &task);
void update(SQLite::Database &db, const Aufgabe &task);

} // namespace StoreSql
