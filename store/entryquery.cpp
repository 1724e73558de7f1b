#include "store/entryquery.h"

#include "store/rowkey.h"
#include "store/saturating.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"
#include "store/typedtext.h"

#include <QHash>

#include <algorithm>
#include <chrono>

namespace EntryQuery {

namespace {

struct TaskFields
{
    std::optional<qint64> planMinuten;
    bool erledigt = true;
    qint64 position = 0;
};

// The same range of days selects the entries and, through a subquery, their tasks: one bound parameter per
// bound, however many tasks the range holds.
struct RangeQueries
{
    const char *entries;
    const char *tasks;
};

RangeQueries rangeQueries(bool from, bool to)
{
    if (from && to) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ? AND datum <= ? ORDER BY datum, start, id",
                "SELECT id, planMinuten, position, erledigt FROM task WHERE id IN "
                "(SELECT taskId FROM timeEntry WHERE datum >= ? AND datum <= ?)"};
    }
    if (from) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ? ORDER BY datum, start, id",
                "SELECT id, planMinuten, position, erledigt FROM task WHERE id IN "
                "(SELECT taskId FROM timeEntry WHERE datum >= ?)"};
    }
    if (to) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum <= ? ORDER BY datum, start, id",
                "SELECT id, planMinuten, position, erledigt FROM task WHERE id IN "
                "(SELECT taskId FROM timeEntry WHERE datum <= ?)"};
    }
    return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
            "ORDER BY datum, start, id",
            "SELECT id, planMinuten, position, erledigt FROM task WHERE id IN (SELECT taskId FROM timeEntry)"};
}

SQLite::Statement rangeStatement(SQLite::Database &db, const char *sql, const std::optional<QString> &from,
                                 const std::optional<QString> &to)
{
    SQLite::Statement statement(db, sql);
    if (from && to)
        Sql::bindAll(statement, *from, *to);
    else if (from)
        Sql::bindAll(statement, *from);
    else if (to)
        Sql::bindAll(statement, *to);
    return statement;
}

// Days newest first; within a day the lines keep their order.
QList<DayRow> newestDaysFirst(const QList<DayRow> &lines)
{
    QList<DayRow> result;
    result.reserve(lines.size());
    qsizetype end = lines.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        const QString day = lines[begin].datum.value_or(QString());
        while (begin > 0 && lines[begin - 1].datum.value_or(QString()) == day)
            --begin;
        for (qsizetype i = begin; i < end; ++i)
            result.append(lines[i]);
        end = begin;
    }
    return result;
}

} // namespace

QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to, Instant)
{
    const RangeQueries sql = rangeQueries(from.has_value(), to.has_value());

    QList<DayRow> lines;
    QHash<QByteArray, qsizetype> lineOfKey;
    {
        SQLite::Statement entries = rangeStatement(db, sql.entries, from, to);
        // The entries come by day, and a task has many lines: their texts are shared, not copied.
        QString datum;
        QByteArray datumBytes;
        QHash<QByteArray, QString> taskIds;
        QByteArray key;
        while (entries.executeStep()) {
            key.clear();
            for (int column : {2, 1, 5, 6, 7, 8})
                RowKey::append(key, entries, column);
            const Instant start = Sql::readInstant(entries, 3);
            const std::optional<Instant> ende = Sql::readOptionalInstant(entries, 4);

            auto found = lineOfKey.constFind(key);
            if (found == lineOfKey.constEnd()) {
                if (RowKey::bytes(entries, 2) != datumBytes) {
                    datumBytes = RowKey::bytes(entries, 2).toByteArray();
                    datum = Sql::readText(entries, 2);
                }
                const QByteArray taskBytes = RowKey::bytes(entries, 1).toByteArray();
                auto taskId = taskIds.find(taskBytes);
                if (taskId == taskIds.end())
                    taskId = taskIds.insert(taskBytes, Sql::readText(entries, 1));
                DayRow line;
                line.taskId = *taskId;
                line.datum = datum;
                line.texte.auftragsNr = Sql::readOptionalText(entries, 5);
                line.texte.kunde = Sql::readText(entries, 6);
                line.texte.projekt = Sql::readText(entries, 7);
                line.texte.aufgabe = Sql::readText(entries, 8);
                line.id = rowID(datum, line.taskId, line.texte);
                line.firstStart = start;
                found = lineOfKey.insert(key, lines.size());
                lines.append(std::move(line));
            }
            DayRow &line = lines[*found];
            if (ende)
                line.doneSeconds =
                    Saturating::add(line.doneSeconds, std::chrono::floor<std::chrono::seconds>(*ende - start).count());
            else
                line.runningSince = start;
            if (start < *line.firstStart)
                line.firstStart = start;
        }
    }
    if (lines.isEmpty())
        return lines;

    QHash<QString, TaskFields> tasks;
    {
        SQLite::Statement statement = rangeStatement(db, sql.tasks, from, to);
        while (statement.executeStep()) {
            TaskFields fields;
            fields.planMinuten = Sql::readOptionalInt(statement, 1);
            fields.position = Sql::readInt(statement, 2);
            fields.erledigt = Sql::readFlag(statement, 3);
            tasks.insert(Sql::readText(statement, 0), fields);
        }
    }
    for (DayRow &line : lines) {
        // A line of a task that no longer exists counts as done, without plan, at position 0.
        const TaskFields fields = tasks.value(line.taskId);
        line.planMinuten = fields.planMinuten;
        line.erledigt = fields.erledigt;
        line.position = fields.position;
    }

    // Every line has a day and a first start. The entries came by day and start, so the lines are mostly
    // in order already.
    const auto before = [](const DayRow &a, const DayRow &b) {
        if (const int byDay = a.datum->compare(*b.datum))
            return byDay < 0;
        return *a.firstStart < *b.firstStart;
    };
    if (!std::is_sorted(lines.cbegin(), lines.cend(), before))
        std::stable_sort(lines.begin(), lines.end(), before);
    return lines;
}

QString rowID(const QString &datum, const QString &taskId, const Texte &texte)
{
    const QChar separator(0x1F);
    return datum + separator + taskId + separator + texte.auftragsNr.value_or(QString()) + separator + texte.kunde +
           separator + texte.projekt + separator + texte.aufgabe;
}

bool Filter::isUnrestricted() const
{
    if (from || to)
        return false;
    return std::all_of(text.begin(), text.end(), TypedText::isBlank);
}

QList<DayRow> search(SQLite::Database &db, const Filter &filter, Instant now)
{
    const QStringList tokens = FuzzySearch::words(filter.text);
    const bool unrestricted = filter.isUnrestricted();
    if (unrestricted && filter.defaultLimit <= 0)
        return {};

    std::optional<QString> from = filter.from;
    if (unrestricted && tokens.isEmpty()) {
        // Every line matches and only the first lines of the newest days are kept: each day holds at least
        // one line, so the newest `defaultLimit` days hold them all.
        const QStringList days = Sql::fetchTexts(db, "SELECT DISTINCT datum FROM timeEntry ORDER BY datum DESC LIMIT ?",
                                                 filter.defaultLimit);
        if (!days.isEmpty())
            from = days.last();
    }

    QList<DayRow> lines = rows(db, from, filter.to, now);
    if (!tokens.isEmpty()) {
        lines.removeIf([&tokens](const DayRow &line) {
            return !FuzzySearch::matchesAllWords(FuzzySearch::foldedTexts(line.texte), tokens);
        });
    }
    QList<DayRow> result = newestDaysFirst(lines);
    if (unrestricted && result.size() > filter.defaultLimit)
        result.resize(filter.defaultLimit);
    return result;
}

QList<Section> sections(const QList<DayRow> &lines)
{
    QList<Section> result;
    for (const DayRow &line : lines) {
        const QString day = line.datum.value_or(QString());
        if (result.isEmpty() || result.last().datum != day)
            result.append(Section{day, {}});
        result.last().rows.append(line);
    }
    return result;
}

} // namespace EntryQuery
