// The day model's changes of tasks and day lines.
#include "store/daystore.h"

#include "store/dayformatter.h"
#include "store/daywrites.h"
#include "store/rowmapping.h"

#include <QUuid>

#include <limits>

std::optional<Aufgabe> DayStore::addTask(const Texte &texte, std::optional<qint64> planMinuten)
{
    const Instant t = m_clock();
    Aufgabe task;
    task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    task.setTexte(texte.trimmed());
    task.planMinuten = planMinuten;
    task.erledigt = false;
    task.angelegt = t;
    const bool stored = write([&](SQLite::Database &db) {
        const qint64 position = Sql::fetchInt(db, "SELECT MAX(position) FROM task WHERE erledigt = 0").value_or(0);
        if (position == std::numeric_limits<qint64>::max())
            throw DatabaseError("Keine freie Position");
        task.position = position + 1;
        Sql::insert(db, task);
        DayWrites::touchProject(db, task.auftragsNr, t);
    });
    reload();
    if (!stored)
        return std::nullopt;
    return task;
}

bool DayStore::updateTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten)
{
    const QString day = m_day;
    const bool stored = write([&](SQLite::Database &db) {
                            return DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day);
                        }).value_or(false);
    reload();
    return stored;
}

bool DayStore::completeTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten,
                            std::optional<qint64> seconds)
{
    const Instant t = m_clock();
    const QString day = m_day;
    const bool stored = write([&](SQLite::Database &db) {
                            DayWrites::stopRunning(db, t, taskId);
                            if (seconds)
                                DayWrites::correctTaskTotal(db, taskId, *seconds, t, day);
                            const bool found = DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day);
                            Sql::execute(db, "UPDATE task SET erledigt = 1, erledigtAm = ? WHERE id = ?", t, taskId);
                            return found;
                        }).value_or(false);
    setNow(t);
    reload();
    return stored;
}

bool DayStore::setTaskTotal(const QString &taskId, qint64 seconds)
{
    const Instant t = m_clock();
    setNow(t);
    const QString day = m_day;
    const bool stored = write([&](SQLite::Database &db) {
                            return DayWrites::correctTaskTotal(db, taskId, seconds, t, day);
                        }).value_or(false);
    reload();
    return stored;
}

bool DayStore::saveTask(const QString &taskId, std::optional<qint64> seconds, const Texte &input,
                        std::optional<qint64> planMinuten)
{
    const Instant t = m_clock();
    setNow(t);
    const QString day = m_day;
    const bool stored = write([&](SQLite::Database &db) {
                            if (seconds && !DayWrites::correctTaskTotal(db, taskId, *seconds, t, day))
                                return false;
                            return DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day);
                        }).value_or(false);
    reload();
    return stored;
}

bool DayStore::setSeconds(const Row &row, qint64 seconds)
{
    if (!row.datum)
        return setTaskTotal(row.taskId, seconds);
    const Instant t = m_clock();
    setNow(t);
    if (!DayWrites::changesLine(row, seconds, t)) {
        m_lastWriteError.reset();
        return true;
    }
    const bool stored = write([&](SQLite::Database &db) { DayWrites::correctLine(db, row, seconds, t); });
    reload();
    return stored;
}

bool DayStore::editLine(const Row &line, const Texte &input, const QString &datum)
{
    if (!acceptsDay(line, datum)) {
        m_lastWriteError.reset();
        return false;
    }
    const Texte texte = input.trimmed();
    const Instant t = m_clock();
    const bool stored = write([&](SQLite::Database &db) { DayWrites::rewriteLine(db, line, texte, datum, t); });
    reload();
    return stored;
}

bool DayStore::saveLine(const Row &line, std::optional<qint64> seconds, const Texte &input, const QString &datum)
{
    if (!acceptsDay(line, datum)) {
        m_lastWriteError.reset();
        return false;
    }
    const Texte texte = input.trimmed();
    const Instant t = m_clock();
    setNow(t);
    const bool stored = write([&](SQLite::Database &db) {
        if (seconds)
            DayWrites::correctLine(db, line, *seconds, t);
        DayWrites::rewriteLine(db, line, texte, datum, t);
    });
    reload();
    return stored;
}

bool DayStore::acceptsDay(const Row &line, const QString &datum) const
{
    return line.datum && datum <= m_day && dayFormatter::readDate(datum);
}

bool DayStore::remove(const Row &row)
{
    const bool stored = write([&](SQLite::Database &db) {
        if (row.datum)
            DayWrites::deleteLine(db, row);
        else
            DayWrites::deleteTask(db, row.taskId);
    });
    reload();
    return stored;
}
