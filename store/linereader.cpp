#include "store/linereader.h"

#include "store/rowkey.h"
#include "store/saturating.h"
#include "store/sqlvalues.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <chrono>

namespace LineReader {

namespace {

// The entries of a range of days, in any order or sorted: one bound parameter per bound.
struct RangeQueries
{
    const char *entries;
    const char *sortedEntries;
};

RangeQueries rangeQueries(bool from, bool to)
{
    if (from && to) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ? AND datum <= ?",
                "SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ? AND datum <= ? ORDER BY datum, start, id"};
    }
    if (from) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ?",
                "SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum >= ? ORDER BY datum, start, id"};
    }
    if (to) {
        return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum <= ?",
                "SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
                "WHERE datum <= ? ORDER BY datum, start, id"};
    }
    return {"SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry",
            "SELECT id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe FROM timeEntry "
            "ORDER BY datum, start, id"};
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

// Numbers the distinct keys met, so that what they stand for is decoded once and shared.
class Interned
{
public:
    // The number of `key`; `isNew` tells whether it was first met now.
    int find(const QByteArray &key, bool &isNew)
    {
        const auto found = m_numbers.constFind(key);
        isNew = found == m_numbers.constEnd();
        if (!isNew)
            return *found;
        const int number = int(m_numbers.size());
        m_numbers.insert(key, number);
        return number;
    }

private:
    QHash<QByteArray, int> m_numbers;
};

// The columns of the entries queries, kept across rows: each reads the current row.
struct EntryColumns
{
    explicit EntryColumns(const SQLite::Statement &row)
        : id(row.getColumn(0)), taskId(row.getColumn(1)), datum(row.getColumn(2)), start(row.getColumn(3)),
          ende(row.getColumn(4)), auftragsNr(row.getColumn(5)), kunde(row.getColumn(6)), projekt(row.getColumn(7)),
          aufgabe(row.getColumn(8))
    {}

    SQLite::Column id, taskId, datum, start, ende, auftragsNr, kunde, projekt, aufgabe;
};

// A day line by its day and by its task and texts together, each numbered.
struct LineId
{
    int day;
    int kind;
    bool operator==(const LineId &other) const = default;
};

size_t qHash(const LineId &id, size_t seed = 0)
{
    return qHashMulti(seed, id.day, id.kind);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// How the entries of a range are walked.
enum class Walk
{
    // In the order the database finds them, the cheap read. Which of two lines of a day with the same first
    // start comes first, and which of several open entries of a line runs, then follow from the start texts
    // and ids, which order as SQLite orders them while every start is stored as text.
    anyOrder,
    // By day, start and id, as SQLite orders them, for starts stored as numbers.
    sorted,
};

// A line being read.
struct Reading
{
    Line line;
    int task = 0;
    QByteArray runningStart; // any order: the largest (start as stored, id) of its open entries
    qint64 runningId = 0;
    // Any order: the sums of the positive and of the negative entries. While both fit, no order of adding
    // them up stops at a limit, so the total is the same in every order.
    qint64 positive = 0;
    qint64 negative = 0;
};

struct TaskFields
{
    std::optional<qint64> planMinuten;
    bool erledigt = true;
    qint64 position = 0;
};

// Nothing when the walk in any order could differ from the sorted one.
std::optional<Lines> walk(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                          const std::function<bool(const Texte &)> &keep, Options options, Walk order)
{
    const RangeQueries sql = rangeQueries(from.has_value(), to.has_value());
    const bool anyOrder = order == Walk::anyOrder;

    Lines result;
    result.plain = anyOrder;
    std::vector<Reading> lines;
    QStringList taskIds;
    Interned tasks;
    QByteArray key;
    {
        struct Texts
        {
            Texte texte;
            bool kept = false;
        };
        // A task and its texts together: what tells the lines of one day apart.
        struct Kind
        {
            int task;
            int texts;
        };
        std::vector<Texts> texts;
        std::vector<Kind> kinds;
        Interned textsOfKey;
        Interned kindOfKey;
        Interned days;
        QHash<LineId, qsizetype> lineOf; // -1: a line not kept
        QString datum;
        QByteArray datumBytes;
        int day = -1;

        SQLite::Statement entries = rangeStatement(db, anyOrder ? sql.entries : sql.sortedEntries, from, to);
        std::optional<EntryColumns> c;
        while (entries.executeStep()) {
            if (!c)
                c.emplace(entries);
            // The entries mostly come by day: the day is looked up when it changes.
            bool isNew = false;
            if (day < 0 || RowKey::bytes(c->datum) != datumBytes || c->datum.isNull()) {
                key.truncate(0); // keeps the buffer, unlike clear()
                RowKey::append(key, c->datum);
                day = days.find(key, isNew);
                datumBytes = RowKey::bytes(c->datum).toByteArray();
                datum = Sql::readText(c->datum);
                result.plain = result.plain && c->datum.isText() && isAscii(datumBytes);
            }
            if (options.entryDays) {
                result.entryDays.emplace_back(Sql::readInt(c->id), datumBytes);
                if (c->ende.isNull())
                    result.openEntries.push_back(result.entryDays.back().first);
            }
            key.truncate(0);
            RowKey::append(key, c->taskId);
            const qsizetype taskKeySize = key.size();
            for (const SQLite::Column *column : {&c->auftragsNr, &c->kunde, &c->projekt, &c->aufgabe})
                RowKey::append(key, *column);
            const int kind = kindOfKey.find(key, isNew);
            if (isNew) {
                Kind k;
                k.task = tasks.find(key.first(taskKeySize), isNew);
                if (isNew)
                    taskIds.append(Sql::readText(c->taskId));
                k.texts = textsOfKey.find(key.sliced(taskKeySize), isNew);
                if (isNew) {
                    Texts t;
                    t.texte.auftragsNr = Sql::readOptionalText(c->auftragsNr);
                    t.texte.kunde = Sql::readText(c->kunde);
                    t.texte.projekt = Sql::readText(c->projekt);
                    t.texte.aufgabe = Sql::readText(c->aufgabe);
                    t.kept = keep(std::as_const(t.texte));
                    texts.push_back(std::move(t));
                }
                kinds.push_back(k);
                result.plain = result.plain && c->taskId.isText() &&
                               (c->auftragsNr.isNull() || c->auftragsNr.isText()) && c->kunde.isText() &&
                               c->projekt.isText() && c->aufgabe.isText();
            }
            const Kind &k = kinds[kind];

            auto found = lineOf.constFind(LineId{day, kind});
            if (found == lineOf.constEnd() && !texts[k.texts].kept)
                found = lineOf.insert(LineId{day, kind}, -1);
            if (found != lineOf.constEnd() && *found < 0)
                continue;
            const Instant start = Sql::readInstant(c->start);
            const std::optional<Instant> ende = Sql::readOptionalInstant(c->ende);
            if (anyOrder && !c->start.isText())
                return std::nullopt;
            const QByteArrayView startText = RowKey::bytes(c->start);
            const qint64 id = Sql::readInt(c->id);

            if (found == lineOf.constEnd()) {
                Reading &reading = lines.emplace_back();
                DayRow &row = reading.line.row;
                row.taskId = taskIds[k.task];
                row.datum = datum;
                row.texte = texts[k.texts].texte;
                row.firstStart = start;
                reading.line.datum = datumBytes;
                reading.line.firstMetStart = startText.toByteArray();
                reading.line.firstMetId = id;
                reading.line.walked = qint64(lines.size());
                reading.task = k.task;
                found = lineOf.insert(LineId{day, kind}, qsizetype(lines.size()) - 1);
            } else {
                Line &line = lines[*found].line;
                const int byText = startText.compare(line.firstMetStart);
                if (byText < 0 || (byText == 0 && id < line.firstMetId)) {
                    line.firstMetStart = startText.toByteArray();
                    line.firstMetId = id;
                }
            }

            Reading &reading = lines[*found];
            DayRow &row = reading.line.row;
            if (ende) {
                const qint64 seconds = std::chrono::floor<std::chrono::seconds>(*ende - start).count();
                if (!anyOrder)
                    row.doneSeconds = Saturating::add(row.doneSeconds, seconds);
                else if (__builtin_add_overflow(seconds >= 0 ? reading.positive : reading.negative, seconds,
                                                seconds >= 0 ? &reading.positive : &reading.negative))
                    return std::nullopt;
            } else if (!anyOrder) {
                row.runningSince = start; // the last one walked
            } else {
                const int byText = startText.compare(reading.runningStart);
                if (!row.runningSince || byText > 0 || (byText == 0 && id > reading.runningId)) {
                    row.runningSince = start;
                    reading.runningStart = startText.toByteArray();
                    reading.runningId = id;
                }
            }
            if (start < *row.firstStart)
                row.firstStart = start;
        }
    }
    if (lines.empty())
        return result;

    std::vector<TaskFields> fields(taskIds.size());
    if (options.taskFields) {
        // The tasks by their ids, in one bound parameter however many there are: cheaper than selecting them
        // through the entries of the range once more.
        QJsonArray ids;
        for (const QString &id : std::as_const(taskIds))
            ids.append(id);
        SQLite::Statement statement(
            db, "SELECT id, planMinuten, position, erledigt FROM task WHERE id IN (SELECT value FROM json_each(?))");
        Sql::bindAll(statement, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
        while (statement.executeStep()) {
            bool isNew = false;
            key.truncate(0);
            RowKey::append(key, statement, 0);
            const int task = tasks.find(key, isNew);
            if (isNew)
                continue; // not asked for
            fields[task].planMinuten = Sql::readOptionalInt(statement, 1);
            fields[task].position = Sql::readInt(statement, 2);
            fields[task].erledigt = Sql::readFlag(statement, 3);
        }
    }
    for (Reading &reading : lines) {
        // A line of a task that no longer exists counts as done, without plan, at position 0.
        const TaskFields &f = fields[reading.task];
        reading.line.row.planMinuten = f.planMinuten;
        reading.line.row.erledigt = f.erledigt;
        reading.line.row.position = f.position;
        if (anyOrder)
            reading.line.row.doneSeconds = reading.positive + reading.negative;
    }

    std::vector<qsizetype> byPlace(lines.size());
    for (qsizetype i = 0; i < qsizetype(byPlace.size()); ++i)
        byPlace[i] = i;
    const auto before = [&lines, anyOrder](qsizetype i, qsizetype j) {
        const Line &a = lines[i].line;
        const Line &b = lines[j].line;
        if (const int byDay = a.row.datum->compare(*b.row.datum))
            return byDay < 0;
        if (*a.row.firstStart != *b.row.firstStart)
            return *a.row.firstStart < *b.row.firstStart;
        if (!anyOrder)
            return a.walked < b.walked;
        if (const int byText = a.firstMetStart.compare(b.firstMetStart))
            return byText < 0;
        return a.firstMetId < b.firstMetId;
    };
    if (!std::is_sorted(byPlace.cbegin(), byPlace.cend(), before))
        std::sort(byPlace.begin(), byPlace.end(), before);
    result.lines.reserve(lines.size());
    for (const qsizetype i : byPlace)
        result.lines.push_back(std::move(lines[i].line));
    return result;
}

} // namespace

Lines read(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
           const std::function<bool(const Texte &)> &keep, Options options)
{
    if (std::optional<Lines> lines = walk(db, from, to, keep, options, Walk::anyOrder))
        return std::move(*lines);
    return *walk(db, from, to, keep, options, Walk::sorted);
}

} // namespace LineReader
