/*
 * Moves projects, tasks and time entries between their C++ records and the rows of their tables.
 * decode() first lets requireColumns() check the columns a record cannot do without, then reads
 * the fields through m_index; insert() and update() bind the fields to the placeholders of the
 * fixed statements below. Binding goes by position, so a new column means changing the column
 * list, the placeholders, the argument order and the decode index together. An update that finds
 * no row throws instead of passing unnoticed.
 */
#include "store/rowmapping.h"

namespace Sql {

namespace {

// The update functions end here when execute() gives 0. SQLite counts a matched row as changed
// even if its new values equal the old ones, so saving an unmodified record does not lead here.
[[noreturn]] void throwNoRow(const char *table, const QString &key)
{
    throw DatabaseError(
        QStringLiteral("Die Zeile %1 der Tabelle %2 existiert nicht mehr.").arg(key, QString::fromLatin1(table)));
}

// A required column that the query does not return fails the fetch with its name.
void requireColumns(const SQLite::Statement &statement, const int *index, const char *const *names,
                    std::initializer_list<int> required)
{
    // `index` and `names` run in parallel: position i stands for the same column in both, and a
    // negative index marks one that the query lacks. The error carries the query text, which shows
    // the statement at fault.
    for (int i : required) {
        if (index[i] < 0)
            throw DatabaseError(QStringLiteral("Die Spalte „%1“ fehlt in der Abfrage: %2")
                                    .arg(QString::fromLatin1(names[i]), QString::fromStdString(statement.getQuery())));
    }
}

constexpr const char *insertProject =
    "INSERT INTO \"project\" (\"auftragsNr\", \"bezeichnung\", \"kunde\", \"zuletztGenutzt\", \"imExport\") "
    "VALUES (?, ?, ?, ?, ?)";
// The key fills the last placeholder here but the first one in the insert, so the two argument
// lists differ in order.
constexpr const char *updateProject = "UPDATE \"project\" SET \"bezeichnung\" = ?, \"kunde\" = ?, "
                                      "\"zuletztGenutzt\" = ?, \"imExport\" = ? WHERE \"auftragsNr\" = ?";

constexpr const char *insertTask =
    "INSERT INTO \"task\" (\"id\", \"auftragsNr\", \"kunde\", \"projekt\", \"aufgabe\", \"planMinuten\", "
    "\"position\", \"erledigt\", \"angelegt\", \"erledigtAm\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *updateTask =
    "UPDATE \"task\" SET \"auftragsNr\" = ?, \"kunde\" = ?, \"projekt\" = ?, \"aufgabe\" = ?, \"planMinuten\" = ?, "
    "\"position\" = ?, \"erledigt\" = ?, \"angelegt\" = ?, \"erledigtAm\" = ? WHERE \"id\" = ?";

constexpr const char *insertEntry =
    "INSERT INTO \"timeEntry\" (\"id\", \"taskId\", \"datum\", \"start\", \"ende\", \"manuell\", \"heartbeat\", "
    "\"auftragsNr\", \"kunde\", \"projekt\", \"aufgabe\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *updateEntry =
    "UPDATE \"timeEntry\" SET \"taskId\" = ?, \"datum\" = ?, \"start\" = ?, \"ende\" = ?, \"manuell\" = ?, "
    "\"heartbeat\" = ?, \"auftragsNr\" = ?, \"kunde\" = ?, \"projekt\" = ?, \"aufgabe\" = ? WHERE \"id\" = ?";

} // namespace

template <> Project RowDecoder<Project>::decode(const SQLite::Statement &statement) const
{
    // Position 3, zuletztGenutzt, is not required, because the record can hold it as absent.
    requireColumns(statement, m_index.data(), RecordTable<Project>::columns.data(), {0, 1, 2, 4});
    Project p;
    p.auftragsNr = readText(statement, m_index[0]);
    p.bezeichnung = readText(statement, m_index[1]);
    p.kunde = readText(statement, m_index[2]);
    p.zuletztGenutzt = readOptionalInstant(statement, m_index[3]);
    p.imExport = readFlag(statement, m_index[4]);
    return p;
}

template <> Aufgabe RowDecoder<Aufgabe>::decode(const SQLite::Statement &statement) const
{
    // Positions 1, 5 and 9 are left out: auftragsNr, planMinuten and erledigtAm are optional in
    // the record.
    requireColumns(statement, m_index.data(), RecordTable<Aufgabe>::columns.data(), {0, 2, 3, 4, 6, 7, 8});
    Aufgabe a;
    a.id = readText(statement, m_index[0]);
    a.auftragsNr = readOptionalText(statement, m_index[1]);
    a.kunde = readText(statement, m_index[2]);
    a.projekt = readText(statement, m_index[3]);
    a.aufgabe = readText(statement, m_index[4]);
    a.planMinuten = readOptionalInt(statement, m_index[5]);
    a.position = readInt(statement, m_index[6]);
    a.erledigt = readFlag(statement, m_index[7]);
    a.angelegt = readInstant(statement, m_index[8]);
    a.erledigtAm = readOptionalInstant(statement, m_index[9]);
    return a;
}

template <> TimeEntry RowDecoder<TimeEntry>::decode(const SQLite::Statement &statement) const
{
    // Positions 0, 4, 6 and 7 are left out: id, ende, heartbeat and auftragsNr are optional. A
    // running entry, for instance, has no ende.
    requireColumns(statement, m_index.data(), RecordTable<TimeEntry>::columns.data(), {1, 2, 3, 5, 8, 9, 10});
    TimeEntry e;
    e.id = readOptionalInt(statement, m_index[0]);
    e.taskId = readText(statement, m_index[1]);
    e.datum = readText(statement, m_index[2]);
    e.start = readInstant(statement, m_index[3]);
    e.ende = readOptionalInstant(statement, m_index[4]);
    e.manuell = readFlag(statement, m_index[5]);
    e.heartbeat = readOptionalInstant(statement, m_index[6]);
    e.auftragsNr = readOptionalText(statement, m_index[7]);
    e.kunde = readText(statement, m_index[8]);
    e.projekt = readText(statement, m_index[9]);
    e.aufgabe = readText(statement, m_index[10]);
    return e;
}

void insert(SQLite::Database &db, const Project &p)
{
    execute(db, insertProject, p.auftragsNr, p.bezeichnung, p.kunde, p.zuletztGenutzt, p.imExport);
}

void insert(SQLite::Database &db, const Aufgabe &a)
{
    execute(db, insertTask, a.id, a.auftragsNr, a.kunde, a.projekt, a.aufgabe, a.planMinuten, a.position, a.erledigt,
            a.angelegt, a.erledigtAm);
}

// Takes the record by non-const reference, unlike the other two, because the row number is written
// back into it.
void insert(SQLite::Database &db, TimeEntry &e)
{
    execute(db, insertEntry, e.id, e.taskId, e.datum, e.start, e.ende, e.manuell, e.heartbeat, e.auftragsNr, e.kunde,
            e.projekt, e.aufgabe);
    // SQLite remembers just the latest row number of a connection, so it must be fetched before
    // another insert runs on `db`. update() needs this number to find the row.
    e.id = db.getLastInsertRowid();
}

// auftragsNr selects the row and is not itself written: after changing it in the record, this
// looks for a row under the new number.
void update(SQLite::Database &db, const Project &p)
{
    if (execute(db, updateProject, p.bezeichnung, p.kunde, p.zuletztGenutzt, p.imExport, p.auftragsNr) == 0)
        throwNoRow(RecordTable<Project>::name, p.auftragsNr);
}

void update(SQLite::Database &db, const Aufgabe &a)
{
    // Writes every column except the id, so a field left at its default replaces the stored value;
    // start from a fully read record.
    if (execute(db, updateTask, a.auftragsNr, a.kunde, a.projekt, a.aufgabe, a.planMinuten, a.position, a.erledigt,
                a.angelegt, a.erledigtAm, a.id) == 0)
        throwNoRow(RecordTable<Aufgabe>::name, a.id);
}

void update(SQLite::Database &db, const TimeEntry &e)
{
    // Must come before *e.id below, since reading an empty optional is undefined. An entry that
    // has not been through insert() can still lack its number.
    if (!e.id)
        throw DatabaseError(QStringLiteral("Ein Zeiteintrag ohne Zeilennummer kann nicht geändert werden."));
    if (execute(db, updateEntry, e.taskId, e.datum, e.start, e.ende, e.manuell, e.heartbeat, e.auftragsNr, e.kunde,
                e.projekt, e.aufgabe, *e.id) == 0)
        throwNoRow(RecordTable<TimeEntry>::name, QString::number(*e.id));
}

} // namespace Sql
