#include "store/taskrows.h"

#include "store/saturating.h"
#include "store/sqlvalues.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

using namespace std::chrono;

namespace TaskRows {

QList<DayRow> build(SQLite::Database &db, const QList<Aufgabe> &tasks)
{
    if (tasks.isEmpty())
        return {};
    // One bound parameter whatever the number of tasks: SQLite limits the number of parameters.
    QJsonArray ids;
    for (const Aufgabe &task : tasks)
        ids.append(task.id);
    SQLite::Statement statement(
        db, "SELECT taskId, start, ende FROM timeEntry WHERE taskId IN (SELECT value FROM json_each(?))");
    Sql::bindAll(statement, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));

    struct Totals
    {
        qint64 doneSeconds = 0;
        std::optional<Instant> runningSince;
        std::optional<Instant> firstStart;
    };
    QHash<QString, Totals> totals;
    totals.reserve(tasks.size());
    while (statement.executeStep()) {
        Totals &t = totals[Sql::readText(statement, 0)];
        const Instant start = Sql::readInstant(statement, 1);
        if (const std::optional<Instant> ende = Sql::readOptionalInstant(statement, 2))
            t.doneSeconds = Saturating::add(t.doneSeconds, floor<seconds>(*ende - start).count());
        else if (!t.runningSince)
            t.runningSince = start;
        if (!t.firstStart || start < *t.firstStart)
            t.firstStart = start;
    }

    QList<DayRow> rows;
    rows.reserve(tasks.size());
    for (const Aufgabe &task : tasks) {
        const Totals t = totals.value(task.id);
        DayRow row;
        row.id = task.id;
        row.taskId = task.id;
        row.texte = task.texte();
        row.planMinuten = task.planMinuten;
        row.erledigt = task.erledigt;
        row.position = task.position;
        row.doneSeconds = t.doneSeconds;
        row.runningSince = t.runningSince;
        row.firstStart = t.firstStart;
        rows.append(row);
    }
    return rows;
}

} // namespace TaskRows
