/*
 * Sums the booked time of tasks into one row per task and orders such rows by text. build()
 * fetches the entries of all given tasks in one query, gathers them by task id in a hash, then
 * walks the task list, so the row order does not depend on the query. sort() works on finished
 * rows, comparing three text keys and then the position.
 */
#include "store/taskrows.h"

#include "store/saturating.h"
#include "store/sqlvalues.h"

#include <QCollator>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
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
    // The ids travel as one JSON array, such as ["T1","T2"], which json_each unfolds into rows.
    Sql::bindAll(statement, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));

    struct Totals
    {
        // Closed entries only; an entry without an end adds nothing here and shows in
        // `runningSince`.
        qint64 doneSeconds = 0;
        // Taken from the first open entry the query returns; further ones do not replace it.
        std::optional<Instant> runningSince;
        // The earliest start of closed and open entries alike, found by comparison because the
        // query sets no order.
        std::optional<Instant> firstStart;
    };
    QHash<QString, Totals> totals;
    totals.reserve(tasks.size());
    while (statement.executeStep()) {
        Totals &t = totals[Sql::readText(statement, 0)];
        const Instant start = Sql::readInstant(statement, 1);
        // Each entry is floored before it is added: two of 1.5 s count 2 s, and one ending 1.5 s
        // before its start counts -2 s.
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
        // A task without entries gets empty totals: 0 seconds and no start.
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

namespace {

// The order of names in a file list: case-insensitive, digit runs by value.
const QCollator &listCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        // Puts "Projekt 9" before "Projekt 10".
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// A row without a project sorts by its task text among the project names. The reference points
// into `row`, which must outlive it.
const QString &projektOrAufgabe(const DayRow &row)
{
    return row.texte.projekt.isEmpty() ? row.texte.aufgabe : row.texte.projekt;
}

// Negative when `a` sorts first, positive when `b` does, 0 when the key does not tell them apart.
int compareKey(const QString &a, const QString &b)
{
    // Exactly one key is empty, and it goes last, so rows without a customer follow those with
    // one.
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    if (a.isEmpty())
        return 0;
    return listCollator().compare(a, b);
}

} // namespace

void sort(QList<DayRow> &rows, TaskSort sort)
{
    if (sort == TaskSort::angelegt)
        return;
    std::stable_sort(rows.begin(), rows.end(), [sort](const DayRow &a, const DayRow &b) {
        // Pointers to the rows' own strings spare copies in each comparison.
        const QString *keysA[3];
        const QString *keysB[3];
        if (sort == TaskSort::projekt) {
            keysA[0] = &projektOrAufgabe(a), keysA[1] = &a.texte.kunde;
            keysB[0] = &projektOrAufgabe(b), keysB[1] = &b.texte.kunde;
        } else {
            keysA[0] = &a.texte.kunde, keysA[1] = &projektOrAufgabe(a);
            keysB[0] = &b.texte.kunde, keysB[1] = &projektOrAufgabe(b);
        }
        keysA[2] = &a.texte.aufgabe;
        keysB[2] = &b.texte.aufgabe;
        for (int i = 0; i < 3; ++i) {
            // The first key that differs decides; later ones count only on a tie.
            if (const int order = compareKey(*keysA[i], *keysB[i]))
                return order < 0;
        }
        // Equal positions give false both ways, as a strict ordering must, and the stable sort
        // then keeps their previous order.
        return a.position < b.position;
    });
}

} // namespace TaskRows
