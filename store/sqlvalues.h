// Values to and from SQLite: binding arguments, reading single columns, and value-level queries.
// SQL text is always constant; every value goes in as a bound "?" argument.
#pragma once

#include "store/databaseerror.h"
#include "store/instant.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <string>

namespace Sql {

// Binding one argument at a 1-based index. Flags bind as 0 or 1, instants as stored instant text,
// absent optionals and std::nullopt as NULL.
void bindValue(SQLite::Statement &statement, int index, const QString &value);
void bindValue(SQLite::Statement &statement, int index, QStringView value);
void bindValue(SQLite::Statement &statement, int index, const char *utf8);
void bindValue(SQLite::Statement &statement, int index, Instant value);
void bindValue(SQLite::Statement &statement, int index, std::nullopt_t);
// Exactly bool, so no pointer or number slips in as a flag.
template <std::same_as<bool> T> void bindValue(SQLite::Statement &statement, int index, T value)
{
    statement.bind(index, int32_t(value ? 1 : 0));
}
template <std::integral T>
requires(!std::same_as<T, bool>) void bindValue(SQLite::Statement &statement, int index, T value)
{
    statement.bind(index, static_cast<int64_t>(value));
}
template <class T> void bindValue(SQLite::Statement &statement, int index, const std::optional<T> &value)
{
    if (value)
        bindValue(statement, index, *value);
    else
        bindValue(statement, index, std::nullopt);
}

template <class T> void bindNext(SQLite::Statement &statement, int &index, const T &value)
{
    bindValue(statement, index++, value);
}

// Binds the arguments to "?" 1, 2, 3 … in order.
template <class... Args> void bindAll(SQLite::Statement &statement, const Args &...args)
{
    [[maybe_unused]] int index = 1;
    (bindNext(statement, index, args), ...);
}

// Reading the column at `index` of the current row; `index` -1 stands for a column the row lacks.
// A missing or NULL column for a non-optional value throws DatabaseError; so does an unreadable instant.
// Instants: integer or floating-point seconds since 1970, or text as parseStoredInstant() reads it.
// Flags: any value other than 0 is true.
QString readText(const SQLite::Statement &statement, int index);
std::optional<QString> readOptionalText(const SQLite::Statement &statement, int index);
qint64 readInt(const SQLite::Statement &statement, int index);
std::optional<qint64> readOptionalInt(const SQLite::Statement &statement, int index);
bool readFlag(const SQLite::Statement &statement, int index);
Instant readInstant(const SQLite::Statement &statement, int index);
std::optional<Instant> readOptionalInstant(const SQLite::Statement &statement, int index);

// The same for a column kept across the rows of a statement: SQLite::Column reads the current row. Cheaper
// where every row of years of entries is read, as no column object is made per value.
QString readText(const SQLite::Column &column);
std::optional<QString> readOptionalText(const SQLite::Column &column);
qint64 readInt(const SQLite::Column &column);
Instant readInstant(const SQLite::Column &column);
std::optional<Instant> readOptionalInstant(const SQLite::Column &column);

// Index of the result column named `name` (ASCII case-insensitive), or -1. Look it up once per
// statement, not once per row.
int columnIndex(const SQLite::Statement &statement, const char *name);

// Runs one statement; gives the number of rows it changed.
template <class... Args> int execute(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    return statement.exec();
}

// First column of the first row as an integer; absent when there is no row or the value is NULL.
template <class... Args>
std::optional<qint64> fetchInt(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep())
        return std::nullopt;
    return readOptionalInt(statement, 0);
}

// First column of the first row as text; absent when there is no row or the value is NULL.
template <class... Args>
std::optional<QString> fetchText(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep())
        return std::nullopt;
    return readOptionalText(statement, 0);
}

// First column of the first row as an instant; absent when there is no row or the value is NULL.
template <class... Args>
std::optional<Instant> fetchInstant(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep())
        return std::nullopt;
    return readOptionalInstant(statement, 0);
}

// First column of every row as text, in row order (NULL reads as an empty text).
template <class... Args> QStringList fetchTexts(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    QStringList result;
    while (statement.executeStep())
        result.append(readOptionalText(statement, 0).value_or(QString()));
    return result;
}

// Calls `row(statement)` for every row of a query with columns of its own (joins, aggregates).
template <class Row, class... Args>
void forEachRow(SQLite::Database &db, const std::string &sql, Row &&row, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    while (statement.executeStep())
        row(statement);
}

} // namespace Sql
