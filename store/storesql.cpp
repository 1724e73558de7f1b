/*
 * Maps time entries and tasks to rows of the tables timeEntry and task and back. Reading goes by
 * column position, so a SELECT must list its columns in the order entry() or task() expects.
 * Writing goes through execute(), which picks a bindValue() overload by each argument's type and
 * binds in order, so the arguments must follow the "?" marks of the SQL. What the overloads write,
 * the column readers accept: flags as 0 or 1, instants as text, absent optionals as NULL.
 */
#include "store/storesql.h"

#include "store/appdatabase.h"

#include <string>

namespace StoreSql {

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

[[noreturn]] void missing(const SQLite::Column &column)
{
    throw DatabaseError(std::string("Spalte ") + column.getName() + " ist leer");
}

} // namespace

void bindValue(SQLite::Statement &statement, int index, const QString &text)
{
    // A null QString is stored as empty text, not NULL, so text() can read it back from a required
    // column.
    statement.bind(index, utf8(text));
}

void bindValue(SQLite::Statement &statement, int index, const std::optional<QString> &text)
{
    if (text)
        statement.bind(index, utf8(*text));
    else
        statement.bind(index);
}

void bindValue(SQLite::Statement &statement, int index, qint64 value)
{
    // qint64 is long long, while int64_t is long on 64-bit Linux; the cast selects one SQLiteCpp
    // overload.
    statement.bind(index, int64_t(value));
}

void bindValue(SQLite::Statement &statement, int index, const std::optional<qint64> &value)
{
    if (value)
        statement.bind(index, int64_t(*value));
    else
        statement.bind(index);
}

void bindValue(SQLite::Statement &statement, int index, bool flag)
{
    statement.bind(index, int32_t(flag ? 1 : 0));
}

void bindValue(SQLite::Statement &statement, int index, Instant instant)
{
    statement.bind(index, utf8(storedInstant(instant)));
}

void bindValue(SQLite::Statement &statement, int index, const std::optional<Instant> &instant)
{
    // Goes through the plain Instant overload, so both write the same text form.
    if (instant)
        bindValue(statement, index, *instant);
    else
        statement.bind(index);
}

QString text(const SQLite::Column &column)
{
    if (column.isNull())
        missing(column);
    return QString::fromUtf8(static_cast<const char *>(column.getText()), column.getBytes());
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromUtf8(static_cast<const char *>(column.getText()), column.getBytes());
}

qint64 integer(const SQLite::Column &column)
{
    if (column.isNull())
        missing(column);
    return column.getInt64();
}

std::optional<qint64> optionalInteger(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

bool flag(const SQLite::Column &column)
{
    // NULL throws through integer() and is not taken as false; any number other than 0 is true.
    return integer(column) != 0;
}

Instant instant(const SQLite::Column &column)
{
    if (column.isNull())
        missing(column);
    // Decided by the type of the value in this row, since SQLite allows numbers and text in the
    // same column.
    if (column.isInteger() || column.isFloat()) {
        // Seconds since 1970, within the years 1 to 9999.
        const double seconds = column.getDouble();
        // The upper bound is the first second of year 10000 and is excluded; the lower one, the
        // start of year 1, is included. Testing first also keeps huge numbers away from the
        // conversion.
        if (seconds >= -62135596800.0 && seconds < 253402300800.0)
            return instantFromSeconds(seconds);
    } else {
        const auto text = reinterpret_cast<const char *>(column.getText());
        // Stored instants are ASCII, so Latin-1 reads them without a UTF-8 pass.
        if (const auto parsed = parseStoredInstant(QLatin1StringView(text, column.getBytes()).toString()))
            return *parsed;
    }
    // Both branches end here: a number outside the range and a text that does not parse.
    throw DatabaseError(std::string("Spalte ") + column.getName() + " enthält keinen Zeitpunkt");
}

std::optional<Instant> optionalInstant(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    // Only NULL counts as absent; an unreadable value still throws.
    return instant(column);
}

qint64 floorSeconds(Instant from, Instant to)
{
    // floor() differs from a plain duration_cast for negative spans: -0.5 s gives -1 instead of 0,
    // while 1.9 s gives 1 either way.
    return std::chrono::floor<std::chrono::seconds>(to - from).count();
}

TimeEntry entry(const SQLite::Statement &row)
{
    TimeEntry e;
    // The positions 0 to 10 are the column order given in the header. Adding or moving a column
    // means changing this list, the SELECTs that feed it, and insert() and update() together.
    e.id = optionalInteger(row.getColumn(0));
    e.taskId = text(row.getColumn(1));
    e.datum = text(row.getColumn(2));
    e.start = instant(row.getColumn(3));
    e.ende = optionalInstant(row.getColumn(4));
    e.manuell = flag(row.getColumn(5));
    e.heartbeat = optionalInstant(row.getColumn(6));
    e.auftragsNr = optionalText(row.getColumn(7));
    e.kunde = text(row.getColumn(8));
    e.projekt = text(row.getColumn(9));
    e.aufgabe = text(row.getColumn(10));
    return e;
}

// Takes the statement as an rvalue, so the result of prepare() can be passed in directly; it is
// stepped to its end here. One unreadable row throws and gives up the whole list.
QList<TimeEntry> entries(SQLite::Statement &&statement)
{
    QList<TimeEntry> result;
    while (statement.executeStep())
        result.append(entry(statement));
    return result;
}

void insert(SQLite::Database &db, TimeEntry &e)
{
    // An entry without an id binds NULL for it.
    execute(db,
            "INSERT INTO timeEntry (id, taskId, datum, start, ende, manuell, heartbeat, auftragsNr, kunde, projekt, "
            "aufgabe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            e.id, e.taskId, e.datum, e.start, e.ende, e.manuell, e.heartbeat, e.auftragsNr, e.kunde, e.projekt,
            e.aufgabe);
    // Read directly after the insert, because a later insert on the same connection would replace
    // the value. With the id in place the entry can be passed to update().
    e.id = db.getLastInsertRowid();
}

void update(SQLite::Database &db, const TimeEntry &e)
{
    // Writes every column except the id, so the caller must pass a complete entry. The id comes
    // last because its "?" stands in the WHERE clause.
    const int changed = execute(db,
                                "UPDATE timeEntry SET taskId = ?, datum = ?, start = ?, ende = ?, manuell = ?, "
                                "heartbeat = ?, auftragsNr = ?, kunde = ?, projekt = ?, aufgabe = ? WHERE id = ?",
                                e.taskId, e.datum, e.start, e.ende, e.manuell, e.heartbeat, e.auftragsNr, e.kunde,
                                e.projekt, e.aufgabe, e.id);
    // SQLite counts matched rows even if no value differs, so an unchanged entry still gives 1. An
    // entry without an id compares with NULL, matches nothing and throws.
    if (changed != 1)
        throw DatabaseError("Zeiteintrag nicht gefunden");
}

void removeEntry(SQLite::Database &db, qint64 id)
{
    // Unlike update(), the row count is ignored: deleting an id that does not exist is no error.
    execute(db, "DELETE FROM timeEntry WHERE id = ?", id);
}

Aufgabe task(const SQLite::Statement &row)
{
    Aufgabe t;
    // A task's id is text, and a NULL one throws, unlike the optional integer id of a time entry.
    t.id = text(row.getColumn(0));
    t.auftragsNr = optionalText(row.getColumn(1));
    t.kunde = text(row.getColumn(2));
    t.projekt = text(row.getColumn(3));
    t.aufgabe = text(row.getColumn(4));
    t.planMinuten = optionalInteger(row.getColumn(5));
    t.position = integer(row.getColumn(6));
    t.erledigt = flag(row.getColumn(7));
    t.angelegt = instant(row.getColumn(8));
    t.erledigtAm = optionalInstant(row.getColumn(9));
    return t;
}

void insert(SQLite::Database &db, const Aufgabe &t)
{
    // The caller supplies the id, so nothing is read back and the task can stay const.
    execute(db,
            "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, planMinuten, position, erledigt, angelegt, "
            "erledigtAm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            t.id, t.auftragsNr, t.kunde, t.projekt, t.aufgabe, t.planMinuten, t.position, t.erledigt, t.angelegt,
            t.erledigtAm);
}

void update(SQLite::Database &db, const Aufgabe &t)
{
    // Replaces the whole row apart from the id, including NULL for absent optionals: a task
    // without erledigtAm clears the stored instant.
    const int changed = execute(db,
                                "UPDATE task SET auftragsNr = ?, kunde = ?, projekt = ?, aufgabe = ?, planMinuten = ?, "
                                "position = ?, erledigt = ?, angelegt = ?, erledigtAm = ? WHERE id = ?",
                                t.auftragsNr, t.kunde, t.projekt, t.aufgabe, t.planMinuten, t.position, t.erledigt,
                                t.angelegt, t.erledigtAm, t.id);
    if (changed != 1)
        throw DatabaseError("Aufgabe nicht gefunden");
}

} // namespace StoreSql
