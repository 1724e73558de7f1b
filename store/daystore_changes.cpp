// The day model's changes of tasks and day lines.
#include "store/daystore.h"

#include "store/dayformatter.h"
#include "store/daywrites.h"
#include "store/rowmapping.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

// The day line's entries: same task, day and four texts; an absent order number matches NULL only.
struct LineArguments
{
    QString taskId;
    // Empty for a row without a day; remove() builds these arguments only when `datum` is present.
    QString datum;
    // Must be matched with IS: in SQL, NULL = NULL is not true, so = would miss the lines without
    // an order number.
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;

    explicit LineArguments(const DayStore::Row &line)
        : taskId(line.taskId), datum(line.datum.value_or(QString())), auftragsNr(line.texte.auftragsNr),
          kunde(line.texte.kunde), projekt(line.texte.projekt), aufgabe(line.texte.aufgabe)
    {}
};

} // namespace

std::optional<Aufgabe> DayStore::addTask(const Texte &texte, std::optional<qint64> planMinuten)
{
    const Instant t = m_clock();
    Aufgabe task;
    task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    task.setTexte(texte.trimmed());
    task.planMinuten = planMinuten;
    task.erledigt = false;
    task.angelegt = t;
    bool stored = false;
    try {
        const bool used = write([&](SQLite::Database &db) {
            // New tasks go to the end of the open ones. Positions 1, 2 and 5 give 6, since gaps
            // are not filled; with no open task MAX is NULL, read as 0, and the first position is
            // 1.
            const qint64 position = Sql::fetchInt(db, "SELECT MAX(position) FROM task WHERE erledigt = 0").value_or(0);
            // Adding 1 to the largest value would overflow; the throw leaves the block before
            // anything is inserted.
            if (position == std::numeric_limits<qint64>::max())
                throw DatabaseError("Keine freie Position");
            task.position = position + 1;
            Sql::insert(db, task);
            // In the same block as the insert, so that the task and its project's last use are
            // stored together or not at all.
            return touchProject(db, task.auftragsNr, t);
        });
        // touchProject() gives true only when the order number is present, which is what allows
        // the dereference.
        if (used)
            m_listedProjects.noteUse(*task.auftragsNr);
        stored = true;
    } catch (const std::exception &) {
    }
    // Runs after a failure too, so that the lists show what is really stored.
    reload();
    if (!stored)
        return std::nullopt;
    return task;
}

// False covers both a failed write and a false from DayWrites::updateTask(); the caller cannot
// tell which it was.
bool DayStore::updateTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten)
{
    const QString day = m_day;
    bool stored = false;
    try {
        stored = write(
            [&](SQLite::Database &db) { return DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day); });
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

bool DayStore::completeTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten,
                            std::optional<qint64> seconds)
{
    const Instant t = m_clock();
    const QString day = m_day;
    bool stored = false;
    try {
        stored = write([&](SQLite::Database &db) {
            // Stopped before the correction, so that the total being corrected already includes
            // the time up to `t`.
            DayWrites::stopRunning(db, t, taskId);
            if (seconds)
                DayWrites::correctTaskTotal(db, taskId, *seconds, t, day);
            const bool found = DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day);
            // Runs whatever `found` says; for an id that does not exist the UPDATE matches no row.
            Sql::execute(db, "UPDATE task SET erledigt = 1, erledigtAm = ? WHERE id = ?", t, taskId);
            return found;
        });
    } catch (const std::exception &) {
    }
    setNow(t);
    reload();
    return stored;
}

bool DayStore::setTaskTotal(const QString &taskId, qint64 seconds)
{
    const Instant t = m_clock();
    // Set before the reload, so that the lists are measured at the same instant as the correction.
    setNow(t);
    const QString day = m_day;
    bool stored = false;
    try {
        stored = write([&](SQLite::Database &db) { return DayWrites::correctTaskTotal(db, taskId, seconds, t, day); });
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

bool DayStore::setSeconds(const Row &row, qint64 seconds)
{
    // A row without a day stands for a whole task, so its total is corrected instead of one line.
    if (!row.datum)
        return setTaskTotal(row.taskId, seconds);
    const Instant t = m_clock();
    setNow(t);
    // Negative input counts as zero: -30 becomes 0.
    const qint64 target = std::max(seconds, qint64(0));
    const qint64 current = row.seconds(t);
    // Without a difference no correction entry is needed, and the call still succeeds. A target of
    // 3600 against 3000 goes on to the write, being 600 seconds apart.
    if (target == current) {
        m_lastWriteError.reset();
        return true;
    }
    bool stored = false;
    try {
        // The line's own texts, as stored, so that the correction joins the line.
        write([&](SQLite::Database &db) {
            DayWrites::insertCorrection(db, row.taskId, *row.datum, row.texte, t, target, current);
        });
        stored = true;
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

// Changes only texts and day, while saveLine() can correct the time in the same block. Refuses a
// task row, a later day and a key that is no date before the clock is read.
bool DayStore::editLine(const Row &line, const Texte &input, const QString &datum)
{
    if (!line.datum || datum > m_day || !dayFormatter::readDate(datum)) {
        m_lastWriteError.reset();
        return false;
    }
    // Trimmed once outside the block, so that spaces at the ends do not split a line from others
    // with the same texts.
    const Texte texte = input.trimmed();
    const Instant t = m_clock();
    bool stored = false;
    try {
        write([&](SQLite::Database &db) { DayWrites::rewriteLine(db, line, texte, datum, t); });
        stored = true;
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

bool DayStore::saveLine(const Row &line, std::optional<qint64> seconds, const Texte &input, const QString &datum)
{
    if (!line.datum || datum > m_day || !dayFormatter::readDate(datum)) {
        m_lastWriteError.reset();
        return false;
    }
    const Texte texte = input.trimmed();
    const Instant t = m_clock();
    setNow(t);
    bool stored = false;
    try {
        // Correction and rewrite share one block, so a failure in the second also undoes the
        // first. The correction goes first because `line` names the entries by their old day and
        // texts.
        write([&](SQLite::Database &db) {
            if (seconds)
                DayWrites::correctLine(db, line, *seconds, t);
            DayWrites::rewriteLine(db, line, texte, datum, t);
        });
        stored = true;
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

bool DayStore::remove(const Row &row)
{
    bool stored = false;
    try {
        write([&](SQLite::Database &db) {
            if (row.datum) {
                // A day line is no database row of its own but all entries that share task, day
                // and the four texts, so this one DELETE can remove several.
                const LineArguments line(row);
                Sql::execute(db,
                             "DELETE FROM timeEntry WHERE taskId = ? AND datum = ? AND auftragsNr IS ? AND "
                             "kunde = ? AND projekt = ? AND aufgabe = ?",
                             line.taskId, line.datum, line.auftragsNr, line.kunde, line.projekt, line.aufgabe);
            } else {
                deleteTask(db, row.taskId);
            }
        });
        // Reached when the block did not throw, even if no entry matched.
        stored = true;
    } catch (const std::exception &) {
    }
    reload();
    return stored;
}

// Must run inside a write block, as the two statements belong together. The entries go first, so
// that none refers to a task already gone.
void DayStore::deleteTask(SQLite::Database &db, const QString &taskId)
{
    Sql::execute(db, "DELETE FROM timeEntry WHERE taskId = ?", taskId);
    Sql::execute(db, "DELETE FROM task WHERE id = ?", taskId);
}
