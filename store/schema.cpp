/*
 * Builds the table layout in three steps and verifies the result. The first step creates project,
 * entry and segment, the second settles carried-over entries, and the third moves entry and
 * segment into task and timeEntry and drops the old pair. The steps depend on that order, since
 * the later ones read tables and flags the earlier ones leave behind. The check compares the live
 * tables with the column lists used by the record mapping, so a column added there also needs a
 * migration here.
 */
#include "store/schema.h"

#include "store/databaseerror.h"
#include "store/rowmapping.h"

namespace Schema {

namespace {

// Tables are written in the form the file has always had: quoted names, then PRIMARY KEY
// (AUTOINCREMENT), NOT NULL, DEFAULT, REFERENCES … ON DELETE CASCADE.
constexpr const char *createProject =
    "CREATE TABLE \"project\" (\"auftragsNr\" TEXT PRIMARY KEY NOT NULL, \"bezeichnung\" TEXT NOT NULL, "
    "\"kunde\" TEXT NOT NULL, \"zuletztGenutzt\" DATETIME, \"imExport\" BOOLEAN NOT NULL DEFAULT 1)";

// entry and segment exist only from v1 until v3 has copied their rows and dropped them.
constexpr const char *createEntry =
    "CREATE TABLE \"entry\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"datum\" TEXT NOT NULL, \"auftragsNr\" TEXT, "
    "\"kunde\" TEXT NOT NULL, \"bezeichnung\" TEXT NOT NULL, \"notiz\" TEXT NOT NULL DEFAULT '', "
    "\"planMinuten\" INTEGER, \"position\" INTEGER NOT NULL, \"geschlossen\" BOOLEAN NOT NULL DEFAULT 0, "
    "\"uebernommen\" BOOLEAN NOT NULL DEFAULT 0)";
constexpr const char *indexEntryDatum = "CREATE INDEX \"index_entry_on_datum\" ON \"entry\"(\"datum\")";

constexpr const char *createSegment =
    "CREATE TABLE \"segment\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
    "\"entryId\" TEXT NOT NULL REFERENCES \"entry\"(\"id\") ON DELETE CASCADE, \"start\" DATETIME NOT NULL, "
    "\"ende\" DATETIME, \"manuell\" BOOLEAN NOT NULL DEFAULT 0, \"heartbeat\" DATETIME)";
constexpr const char *indexSegmentEntryId = "CREATE INDEX \"index_segment_on_entryId\" ON \"segment\"(\"entryId\")";

constexpr const char *createTask =
    "CREATE TABLE \"task\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"auftragsNr\" TEXT, \"kunde\" TEXT NOT NULL, "
    "\"projekt\" TEXT NOT NULL, \"aufgabe\" TEXT NOT NULL, \"planMinuten\" INTEGER, \"position\" INTEGER NOT NULL, "
    "\"erledigt\" BOOLEAN NOT NULL DEFAULT 0, \"angelegt\" DATETIME NOT NULL, \"erledigtAm\" DATETIME)";

// Customer, project and task text are stored here as well as in task, so a time entry holds its
// own copy of them.
constexpr const char *createTimeEntry =
    "CREATE TABLE \"timeEntry\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
    "\"taskId\" TEXT NOT NULL REFERENCES \"task\"(\"id\") ON DELETE CASCADE, \"datum\" TEXT NOT NULL, "
    "\"start\" DATETIME NOT NULL, \"ende\" DATETIME, \"manuell\" BOOLEAN NOT NULL DEFAULT 0, "
    "\"heartbeat\" DATETIME, \"auftragsNr\" TEXT, \"kunde\" TEXT NOT NULL, \"projekt\" TEXT NOT NULL, "
    "\"aufgabe\" TEXT NOT NULL)";
constexpr const char *indexTimeEntryTaskId = "CREATE INDEX \"index_timeEntry_on_taskId\" ON \"timeEntry\"(\"taskId\")";
constexpr const char *indexTimeEntryDatum = "CREATE INDEX \"index_timeEntry_on_datum\" ON \"timeEntry\"(\"datum\")";

void v1(SQLite::Database &db)
{
    db.exec(createProject);
    db.exec(createEntry);
    db.exec(indexEntryDatum);
    db.exec(createSegment);
    db.exec(indexSegmentEntryId);
}

// Carried-over open day entries without time go; the other carried-over ones are closed.
void v2(SQLite::Database &db)
{
    // The delete has to run before the update: once the update has set geschlossen to 1, no row
    // would match this condition and the entries without time would stay.
    Sql::execute(db, "DELETE FROM entry WHERE uebernommen = 1 AND geschlossen = 0\n"
                     "  AND NOT EXISTS (SELECT 1 FROM segment WHERE segment.entryId = entry.id)");
    Sql::execute(db, "UPDATE entry SET geschlossen = 1 WHERE uebernommen = 1 AND geschlossen = 0");
}

// Day entries become tasks, their segments time entries; open tasks are numbered by day, then position.
void v3(SQLite::Database &db)
{
    db.exec(createTask);
    db.exec(createTimeEntry);
    db.exec(indexTimeEntryTaskId);
    db.exec(indexTimeEntryDatum);

    // The task keeps the entry's id, which the later statements rely on. angelegt is the earliest
    // segment start, or midnight of the day without segments: datum 2024-03-05 gives "2024-03-05
    // 00:00:00.000". erledigtAm is set for closed entries only, to the latest end, where a segment
    // without end counts by its start: 09:00 to 10:00 and an open one from 11:00 give 11:00.
    Sql::execute(db,
                 "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, planMinuten, position, erledigt, "
                 "angelegt, erledigtAm)\n"
                 "SELECT e.id, e.auftragsNr, e.kunde, e.bezeichnung, e.notiz, e.planMinuten, e.position, "
                 "e.geschlossen,\n"
                 "       COALESCE((SELECT MIN(s.start) FROM segment s WHERE s.entryId = e.id), e.datum || ' "
                 "00:00:00.000'),\n"
                 "       CASE WHEN e.geschlossen = 1\n"
                 "            THEN COALESCE((SELECT MAX(COALESCE(s.ende, s.start)) FROM segment s WHERE s.entryId = "
                 "e.id),\n"
                 "                          e.datum || ' 00:00:00.000')\n"
                 "       END\n"
                 "FROM entry e");

    // Positions counted within a day would collide in one common list. Two days with open entries
    // at 1 and 2 each become 1, 2, 3, 4, the earlier day first. Closed tasks keep the position
    // copied above.
    const QStringList open = Sql::fetchTexts(db, "SELECT id FROM entry WHERE geschlossen = 0 ORDER BY datum, position");
    qint64 position = 0;
    for (const QString &id : open)
        Sql::execute(db, "UPDATE task SET position = ? WHERE id = ?", ++position, id);

    // Runs after the tasks are in, because taskId references them. The id is left out, so the
    // database numbers the rows anew, in the order of the old segment ids. A segment without end
    // stays a running time entry.
    Sql::execute(db, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, heartbeat, auftragsNr, kunde, "
                     "projekt, aufgabe)\n"
                     "SELECT s.entryId, e.datum, s.start, s.ende, s.manuell, s.heartbeat, e.auftragsNr, e.kunde, "
                     "e.bezeichnung, e.notiz\n"
                     "FROM segment s JOIN entry e ON e.id = s.entryId\n"
                     "ORDER BY s.id");

    // segment goes first because it references entry: with foreign keys enforced, dropping entry
    // first would delete its rows and cascade into segment. The indexes disappear with their
    // tables.
    db.exec("DROP TABLE \"segment\"");
    db.exec("DROP TABLE \"entry\"");
}

template <class Record> void checkTable(SQLite::Database &db, const QString &filePath)
{
    using Table = Sql::RecordTable<Record>;
    const QStringList present = Sql::fetchTexts(db, "SELECT name FROM pragma_table_info(?)", Table::name);
    const QString table = QString::fromLatin1(Table::name);
    if (present.isEmpty())
        throw DatabaseError(
            QStringLiteral("Die Datenbank %1 ist beschädigt: die Tabelle „%2“ fehlt.").arg(filePath, table));
    // Only names are compared, with case; extra columns pass, and types or constraints are not
    // looked at.
    for (const char *column : Table::columns) {
        if (!present.contains(QString::fromLatin1(column)))
            throw DatabaseError(QStringLiteral("Die Datenbank %1 ist beschädigt: in der Tabelle „%2“ fehlt die "
                                               "Spalte „%3“.")
                                    .arg(filePath, table, QString::fromLatin1(column)));
    }
}

} // namespace

void check(SQLite::Database &db, const QString &filePath)
{
    checkTable<Project>(db, filePath);
    checkTable<Aufgabe>(db, filePath);
    checkTable<TimeEntry>(db, filePath);
}

// The list order is the order the steps need: v2 and v3 work on the entry table that v1 creates,
// and v3 removes it.
QList<Migration> migrations()
{
    return {
        {QStringLiteral("v1"), v1},
        {QStringLiteral("v2-uebernahme-verschieben"), v2},
        {QStringLiteral("v3-aufgaben"), v3},
    };
}

} // namespace Schema
