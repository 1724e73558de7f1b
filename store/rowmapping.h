// Records to and from table rows: decoding by column name, insert, update and delete, and fetching
// records with constant SQL and bound arguments.
#pragma once

#include "store/records.h"
#include "store/sqlvalues.h"

#include <array>

namespace Sql {

// The table of each record type and the SQL that maps it; columns are the fields in declaration order.
template <class T> struct RecordTable;

template <> struct RecordTable<Project>
{
    static constexpr const char *name = "project";
    static constexpr std::array<const char *, 5> columns = {"auftragsNr", "bezeichnung", "kunde", "zuletztGenutzt",
                                                            "imExport"};
    static constexpr const char *selectByKey = "SELECT * FROM \"project\" WHERE \"auftragsNr\" = ?";
    static constexpr const char *deleteByKey = "DELETE FROM \"project\" WHERE \"auftragsNr\" = ?";
    static const QString &key(const Project &record) { return record.auftragsNr; }
};

template <> struct RecordTable<Aufgabe>
{
    static constexpr const char *name = "task";
    static constexpr std::array<const char *, 10> columns = {"id",       "auftragsNr",  "kunde",    "projekt",
                                                             "aufgabe",  "planMinuten", "position", "erledigt",
                                                             "angelegt", "erledigtAm"};
    static constexpr const char *selectByKey = "SELECT * FROM \"task\" WHERE \"id\" = ?";
    static constexpr const char *deleteByKey = "DELETE FROM \"task\" WHERE \"id\" = ?";
    static const QString &key(const Aufgabe &record) { return record.id; }
};

template <> struct RecordTable<TimeEntry>
{
    static constexpr const char *name = "timeEntry";
    static constexpr std::array<const char *, 11> columns = {
        "id", "taskId", "datum", "start", "ende", "manuell", "heartbeat", "auftragsNr", "kunde", "projekt", "aufgabe"};
    static constexpr const char *selectByKey = "SELECT * FROM \"timeEntry\" WHERE \"id\" = ?";
    static constexpr const char *deleteByKey = "DELETE FROM \"timeEntry\" WHERE \"id\" = ?";
    static std::optional<qint64> key(const TimeEntry &record) { return record.id; }
};

// Decodes the rows of one prepared statement into records. The column indexes are looked up once, when
// the decoder is made; further columns of the row are ignored. decode() throws DatabaseError for a missing
// or NULL non-optional column and for an unreadable instant.
template <class T> class RowDecoder
{
public:
    explicit RowDecoder(const SQLite::Statement &statement)
    {
        for (size_t i = 0; i < m_index.size(); ++i)
            m_index[i] = columnIndex(statement, RecordTable<T>::columns[i]);
    }

    T decode(const SQLite::Statement &statement) const;

private:
    std::array<int, RecordTable<T>::columns.size()> m_index;
};

template <> Project RowDecoder<Project>::decode(const SQLite::Statement &statement) const;
template <> Aufgabe RowDecoder<Aufgabe>::decode(const SQLite::Statement &statement) const;
template <> TimeEntry RowDecoder<TimeEntry>::decode(const SQLite::Statement &statement) const;

// Every row of a query over a record's table, e.g.
// fetchAll<Aufgabe>(db, "SELECT * FROM task WHERE erledigt = 0 ORDER BY position").
template <class T, class... Args> QList<T> fetchAll(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    const RowDecoder<T> decoder(statement);
    QList<T> result;
    while (statement.executeStep())
        result.append(decoder.decode(statement));
    return result;
}

// The first row of such a query, absent when there is none.
template <class T, class... Args>
std::optional<T> fetchOne(SQLite::Database &db, const std::string &sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep())
        return std::nullopt;
    return RowDecoder<T>(statement).decode(statement);
}

// The record whose primary key is `key`, absent when there is none.
template <class T, class Key> std::optional<T> fetchByKey(SQLite::Database &db, const Key &key)
{
    return fetchOne<T>(db, RecordTable<T>::selectByKey, key);
}

// Inserts every column; a TimeEntry without id gets the row id the database assigned.
void insert(SQLite::Database &db, const Project &record);
void insert(SQLite::Database &db, const Aufgabe &record);
void insert(SQLite::Database &db, TimeEntry &record);

// Writes every column but the key into the row with the record's key; no such row (or a TimeEntry
// without id) throws DatabaseError.
void update(SQLite::Database &db, const Project &record);
void update(SQLite::Database &db, const Aufgabe &record);
void update(SQLite::Database &db, const TimeEntry &record);

// Deletes the row with the record's key; gives whether a row was deleted (none is no error).
template <class T> bool remove(SQLite::Database &db, const T &record)
{
    return execute(db, RecordTable<T>::deleteByKey, RecordTable<T>::key(record)) > 0;
}
template <class T, class Key> bool deleteByKey(SQLite::Database &db, const Key &key)
{
    return execute(db, RecordTable<T>::deleteByKey, key) > 0;
}

} // namespace Sql
