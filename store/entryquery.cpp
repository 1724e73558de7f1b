#include "store/entryquery.h"

#include "store/saturating.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"

#include <QHash>

#include <algorithm>
#include <chrono>

namespace EntryQuery {

namespace {

// Entries of one task on one day with the same four texts form one day line.
struct Key
{
    QString datum;
    QString taskId;
    Texte texte;

    bool operator==(const Key &other) const = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.datum, key.taskId, key.texte);
}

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

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString haystack(const DayRow &line)
{
    return FuzzySearch::fold(line.texte.kunde + u' ' + line.texte.projekt + u' ' +
                             line.texte.auftragsNr.value_or(QString()) + u' ' + line.texte.aufgabe);
}

bool matches(const DayRow &line, const QStringList &tokens)
{
    const QString folded = haystack(line);
    for (const QString &token : tokens) {
        if (!folded.contains(token) && !FuzzySearch::matchesSomeWord(token, folded))
            return false;
    }
    return true;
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
    QHash<Key, qsizetype> lineOfKey;
    {
        SQLite::Statement entries = rangeStatement(db, sql.entries, from, to);
        while (entries.executeStep()) {
            Key key;
            key.taskId = Sql::readText(entries, 1);
            key.datum = Sql::readText(entries, 2);
            const Instant start = Sql::readInstant(entries, 3);
            const std::optional<Instant> ende = Sql::readOptionalInstant(entries, 4);
            key.texte.auftragsNr = Sql::readOptionalText(entries, 5);
            key.texte.kunde = Sql::readText(entries, 6);
            key.texte.projekt = Sql::readText(entries, 7);
            key.texte.aufgabe = Sql::readText(entries, 8);

            auto found = lineOfKey.constFind(key);
            if (found == lineOfKey.constEnd()) {
                DayRow line;
                line.id = rowID(key.datum, key.taskId, key.texte);
                line.taskId = key.taskId;
                line.datum = key.datum;
                line.texte = key.texte;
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

    std::stable_sort(lines.begin(), lines.end(), [](const DayRow &a, const DayRow &b) {
        const QString dayA = a.datum.value_or(QString());
        const QString dayB = b.datum.value_or(QString());
        if (dayA != dayB)
            return dayA < dayB;
        return a.firstStart.value_or(Instant::min()) < b.firstStart.value_or(Instant::min());
    });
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
    return std::all_of(text.begin(), text.end(), isBlank);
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
        lines.removeIf([&tokens](const DayRow &line) { return !matches(line, tokens); });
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
