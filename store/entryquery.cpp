#include "store/entryquery.h"

#include "store/rowkey.h"
#include "store/saturating.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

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

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool matches(const Texte &texte, const QStringList &tokens)
{
    const QString folded = FuzzySearch::fold(texte.kunde + u' ' + texte.projekt + u' ' +
                                             texte.auftragsNr.value_or(QString()) + u' ' + texte.aufgabe);
    for (const QString &token : tokens) {
        if (!folded.contains(token) && !FuzzySearch::matchesSomeWord(token, folded))
            return false;
    }
    return true;
}

// Days newest first; within a day the lines keep their order.
QList<DayRow> newestDaysFirst(QList<DayRow> &&lines)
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
            result.append(std::move(lines[i]));
        end = begin;
    }
    return result;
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

// How the entries of a range are walked.
enum class Walk
{
    // In the order the database finds them in, the cheap read. Which of two lines of a day with the same first
    // start comes first, and which of several open entries of a line runs, then follow from the start texts
    // and ids, which order as SQLite orders them while every start is stored as text.
    anyOrder,
    // By day, start and id, as SQLite orders them, for starts stored as numbers.
    sorted,
};

// A line being read: the row, and what decides its place among lines of one day and one first start.
struct Line
{
    DayRow row;
    int task = 0;
    QByteArray firstMetStart; // any order: the smallest (start as stored, id) of its entries
    qint64 firstMet = 0;      // any order: that entry's id; sorted: the line's number in the walk
    QByteArray runningStart;  // any order: the largest (start as stored, id) of its open entries
    qint64 runningId = 0;
    // Any order: the sums of the positive and of the negative entries. While both fit, no order of adding
    // them up stops at a limit, so the total is the same in every order.
    qint64 positive = 0;
    qint64 negative = 0;
};

// The day lines of a range as EntryQuery::rows reads them, but only those whose texts `keep` accepts; it is
// asked once per set of texts, and the times of other lines are not read. Nothing when the walk in any order
// could differ from the sorted one.
template <class Keep>
std::optional<QList<DayRow>> readLines(SQLite::Database &db, const std::optional<QString> &from,
                                       const std::optional<QString> &to, Keep &keep, Walk walk)
{
    const RangeQueries sql = rangeQueries(from.has_value(), to.has_value());
    const bool anyOrder = walk == Walk::anyOrder;

    std::vector<Line> lines;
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
        int day = -1;
        QByteArray dayBytes;

        SQLite::Statement entries = rangeStatement(db, anyOrder ? sql.entries : sql.sortedEntries, from, to);
        std::optional<EntryColumns> c;
        while (entries.executeStep()) {
            if (!c)
                c.emplace(entries);
            // The entries mostly come by day: the day is looked up when it changes.
            bool isNew = false;
            if (day < 0 || RowKey::bytes(c->datum) != dayBytes || c->datum.isNull()) {
                key.truncate(0); // keeps the buffer, unlike clear()
                RowKey::append(key, c->datum);
                day = days.find(key, isNew);
                dayBytes = RowKey::bytes(c->datum).toByteArray();
                datum = Sql::readText(c->datum);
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
            }
            const Kind &k = kinds[kind];

            auto found = lineOf.constFind(LineId{day, kind});
            if (found == lineOf.constEnd() && !texts[k.texts].kept)
                found = lineOf.insert(LineId{day, kind}, -1);
            if (found != lineOf.constEnd() && *found < 0)
                continue;
            const Instant start = Sql::readInstant(c->start);
            const std::optional<Instant> ende = Sql::readOptionalInstant(c->ende);
            QByteArrayView startText;
            qint64 id = 0;
            if (anyOrder) {
                if (!c->start.isText())
                    return std::nullopt;
                startText = RowKey::bytes(c->start);
                id = Sql::readInt(c->id);
            }

            if (found == lineOf.constEnd()) {
                Line &line = lines.emplace_back();
                line.row.taskId = taskIds[k.task];
                line.row.datum = datum;
                line.row.texte = texts[k.texts].texte;
                line.row.id = rowID(datum, line.row.taskId, line.row.texte);
                line.row.firstStart = start;
                line.task = k.task;
                line.firstMetStart = startText.toByteArray();
                line.firstMet = anyOrder ? id : qint64(lines.size());
                found = lineOf.insert(LineId{day, kind}, qsizetype(lines.size()) - 1);
            } else if (anyOrder) {
                Line &line = lines[*found];
                const int byText = startText.compare(line.firstMetStart);
                if (byText < 0 || (byText == 0 && id < line.firstMet)) {
                    line.firstMetStart = startText.toByteArray();
                    line.firstMet = id;
                }
            }

            Line &line = lines[*found];
            DayRow &row = line.row;
            if (ende) {
                const qint64 seconds = std::chrono::floor<std::chrono::seconds>(*ende - start).count();
                if (!anyOrder)
                    row.doneSeconds = Saturating::add(row.doneSeconds, seconds);
                else if (__builtin_add_overflow(seconds >= 0 ? line.positive : line.negative, seconds,
                                                seconds >= 0 ? &line.positive : &line.negative))
                    return std::nullopt;
            } else if (!anyOrder) {
                row.runningSince = start; // the last one walked
            } else {
                const int byText = startText.compare(line.runningStart);
                if (!row.runningSince || byText > 0 || (byText == 0 && id > line.runningId)) {
                    row.runningSince = start;
                    line.runningStart = startText.toByteArray();
                    line.runningId = id;
                }
            }
            if (start < *row.firstStart)
                row.firstStart = start;
        }
    }
    if (lines.empty())
        return QList<DayRow>();

    // A line of a task that no longer exists counts as done, without plan, at position 0.
    std::vector<TaskFields> fields(taskIds.size());
    {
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
                continue; // every task read here has entries in the range, inside one read block
            fields[task].planMinuten = Sql::readOptionalInt(statement, 1);
            fields[task].position = Sql::readInt(statement, 2);
            fields[task].erledigt = Sql::readFlag(statement, 3);
        }
    }
    for (Line &line : lines) {
        const TaskFields &f = fields[line.task];
        line.row.planMinuten = f.planMinuten;
        line.row.erledigt = f.erledigt;
        line.row.position = f.position;
        if (anyOrder)
            line.row.doneSeconds = line.positive + line.negative;
    }

    // By day and first start; lines alike in both as their first entries come by start and id.
    std::vector<qsizetype> order(lines.size());
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i)
        order[i] = i;
    const auto before = [&lines](qsizetype i, qsizetype j) {
        const Line &a = lines[i];
        const Line &b = lines[j];
        if (const int byDay = a.row.datum->compare(*b.row.datum))
            return byDay < 0;
        if (*a.row.firstStart != *b.row.firstStart)
            return *a.row.firstStart < *b.row.firstStart;
        if (const int byText = a.firstMetStart.compare(b.firstMetStart))
            return byText < 0;
        return a.firstMet < b.firstMet;
    };
    if (!std::is_sorted(order.cbegin(), order.cend(), before))
        std::sort(order.begin(), order.end(), before);
    QList<DayRow> result;
    result.reserve(qsizetype(lines.size()));
    for (const qsizetype i : order)
        result.append(std::move(lines[i].row));
    return result;
}

// The walk in any order where it gives the same lines as the sorted one, else the sorted one.
template <class Keep>
QList<DayRow> readLines(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                        Keep &&keep)
{
    if (std::optional<QList<DayRow>> lines = readLines(db, from, to, keep, Walk::anyOrder))
        return std::move(*lines);
    return *readLines(db, from, to, keep, Walk::sorted);
}

} // namespace

QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to, Instant)
{
    return readLines(db, from, to, [](const Texte &) { return true; });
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

    // Each set of texts is matched once, however many lines carry it.
    QList<DayRow> lines =
        tokens.isEmpty()
            ? rows(db, from, filter.to, now)
            : readLines(db, from, filter.to, [&tokens](const Texte &texte) { return matches(texte, tokens); });
    QList<DayRow> result = newestDaysFirst(std::move(lines));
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
