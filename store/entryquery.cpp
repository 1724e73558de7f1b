// Day lines, history and the entries search: what is read of the recorded time.
#include "store/entryquery.h"

#include "store/daylinecache.h"
#include "store/historylines.h"
#include "store/linereader.h"
#include "store/rowkey.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"
#include "store/typedtext.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace EntryQuery {

namespace {

// The lines read now, without the connection's cache: one group of texts per line.
LineList listOf(LineReader::Lines &&read, bool newestDaysFirst)
{
    // Lines point into these tables by index. A task is entered once, at its first line, so its
    // lines on several days share one number, while each line gets a text entry of its own.
    auto texts = std::make_shared<LineList::Texts>();
    auto taskIds = std::make_shared<LineList::TaskIds>();
    auto tasks = std::make_shared<LineList::Tasks>();
    QHash<QString, quint32> taskNumbers;
    std::vector<std::shared_ptr<const LineList::Day>> days;
    std::shared_ptr<LineList::Day> day;
    for (LineReader::Line &line : read.lines) {
        DayRow &row = line.row;
        const QString datum = row.datum.value_or(QString());
        // A day begins when datum differs from the line before, so the lines must arrive grouped
        // by day: a day met again after another would be listed twice.
        if (!day || day->datum != datum) {
            day = std::make_shared<LineList::Day>();
            day->datum = datum;
            days.push_back(day);
        }
        auto task = taskNumbers.constFind(row.taskId);
        // taskIds and tasks grow together, so one number serves both: tasks A, B, A get 0, 1, 0.
        // The plan, done state and position kept are those of the first line met.
        if (task == taskNumbers.constEnd()) {
            task = taskNumbers.insert(row.taskId, quint32(taskIds->size()));
            taskIds->push_back(row.taskId);
            tasks->push_back({row.planMinuten, row.erledigt, row.position});
        }
        // Taken before the line is appended, so the size is the line's own index in its day: 0 for
        // the first.
        if (row.runningSince)
            day->running.emplace_back(quint32(day->lines.size()), *row.runningSince);
        // firstStart must be set, as it is read unchecked. The text index is the size before the
        // push below, so the two statements cannot be swapped.
        day->lines.push_back({row.doneSeconds, *row.firstStart, *task, quint32(texts->size())});
        texts->push_back(std::move(row.texte));
    }
    // Turns the days only; the lines inside a day keep the order they were read in.
    if (newestDaysFirst)
        std::reverse(days.begin(), days.end());
    LineList list(std::move(texts), std::move(taskIds), std::move(tasks));
    for (const std::shared_ptr<const LineList::Day> &each : days)
        list.appendAll(each);
    return list;
}

// The lines of the selection, from the kept day lines where they can serve them, else read now.
LineList readLines(SQLite::Database &db, const DayLineCache::Selection &selection, DayLineCache *cache)
{
    // The cache may decline a selection by returning nothing; the lines are then read from the
    // file as if there were no cache. An empty list is an answer and ends the search here.
    if (cache) {
        if (std::optional<LineList> lines = cache->lines(db, selection))
            return std::move(*lines);
    }
    std::function<bool(const Texte &)> keep = [](const Texte &) { return true; };
    // Without words the predicate above keeps every line. The words are captured by reference,
    // which holds because the selection outlives the read.
    if (!selection.words.isEmpty())
        keep = [&words = selection.words](const Texte &texte) {
            return FuzzySearch::matchesAllWords(FuzzySearch::foldedTexts(texte), words);
        };
    // Cut only after the days are in their final order, so with newest days first a limit of 10
    // drops the oldest days' lines.
    LineList lines = listOf(LineReader::read(db, selection.from, selection.to, keep), selection.newestDaysFirst);
    if (selection.limit)
        lines.truncate(*selection.limit);
    return lines;
}

} // namespace

// No words, no limit, oldest day first. The Instant has no influence on the result.
QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to, Instant,
                   DayLineCache *lines)
{
    return readLines(db, {from, to, {}, false, std::nullopt}, lines).toList();
}

// One bound is enough to restrict the filter, while a text of blanks alone is not. defaultLimit
// plays no part here.
bool Filter::isUnrestricted() const
{
    if (from || to)
        return false;
    return TypedText::trimmedBlanks(text).isEmpty();
}

// The default limit applies to an unrestricted filter alone: with a bound or a text, all matching
// lines are returned.
LineList search(SQLite::Database &db, const Filter &filter, Instant, DayLineCache *lines)
{
    DayLineCache::Selection selection{filter.from, filter.to, FuzzySearch::words(filter.text), true, std::nullopt};
    const bool unrestricted = filter.isUnrestricted();
    // Besides saving a read, this keeps a negative number out of the LIMIT below, where SQLite
    // would take it as no limit.
    if (unrestricted && filter.defaultLimit <= 0)
        return {};
    if (unrestricted)
        selection.limit = filter.defaultLimit;
    // Narrowing the days is right only while no word can reject a line; otherwise the newest days
    // might hold too few matches.
    if (unrestricted && selection.words.isEmpty()) {
        // Every line matches and only the first lines of the newest days are kept: each day holds at least
        // one line, so the newest `defaultLimit` days hold them all.
        const QStringList days = Sql::fetchTexts(db, "SELECT DISTINCT datum FROM timeEntry ORDER BY datum DESC LIMIT ?",
                                                 filter.defaultLimit);
        // The days come newest first, so the last one is the oldest needed and becomes the lower
        // bound. With a limit of 10 and 300 recorded days, reading starts at the tenth newest.
        // Without entries the range stays open.
        if (!days.isEmpty())
            selection.from = days.last();
    }
    return readLines(db, selection, lines);
}

// The history of past projects and free lines, built from the day lines of all days.
namespace {

// The history read afresh: one pass over the entries in the table's order,
// grouped by hash into day lines, and the lines by their four texts as stored.
QList<History> readHistory(SQLite::Database &db)
{
    // One day line while its entries are gathered. Texts and day are indexes, not pointers,
    // because the vectors behind them still grow.
    struct Line
    {
        qsizetype texts = 0;
        qsizetype day = 0;
        Instant firstStart;
        QByteArray firstMetStart;
        qint64 firstMetId = 0;
    };
    SQLite::Statement entries(db, "SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe, start, id "
                                  "FROM timeEntry WHERE auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> ''");
    QHash<QByteArray, qsizetype> lineOfKey;
    QHash<QByteArray, qsizetype> textsOfKey;
    QHash<QByteArray, qsizetype> dayOfKey;
    std::vector<Line> lines;
    std::vector<Texte> texts;
    std::vector<QByteArray> days;
    QByteArray key;
    QByteArray textsKey;
    while (entries.executeStep()) {
        textsKey.truncate(0); // keeps the buffer, unlike clear()
        // Columns 2 to 5 are the four texts. Their key also begins the line's key, so equal texts
        // on two days give one text entry and two lines.
        for (int column = 2; column <= 5; ++column)
            RowKey::append(textsKey, entries, column);
        key.truncate(0);
        key.append(textsKey);
        RowKey::append(key, entries, 0);
        RowKey::append(key, entries, 1);

        const Instant start = Sql::readInstant(entries, 6);
        // Only a view of the column's bytes, so whatever is kept beyond this row is copied.
        const QByteArrayView startText = RowKey::bytes(entries, 6);
        const qint64 id = Sql::readInt(entries, 7);

        const auto found = lineOfKey.constFind(key);
        if (found == lineOfKey.constEnd()) {
            // Reached for the first entry of a line; the texts are decoded only if no earlier line
            // had the same four.
            auto t = textsOfKey.constFind(textsKey);
            if (t == textsOfKey.constEnd()) {
                Texte texte;
                texte.auftragsNr = Sql::readOptionalText(entries, 2);
                texte.kunde = Sql::readText(entries, 3);
                texte.projekt = Sql::readText(entries, 4);
                texte.aufgabe = Sql::readText(entries, 5);
                t = textsOfKey.insert(textsKey, qsizetype(texts.size()));
                texts.push_back(std::move(texte));
            }
            QByteArray dayKey;
            RowKey::append(dayKey, entries, 0);
            auto d = dayOfKey.constFind(dayKey);
            if (d == dayOfKey.constEnd()) {
                d = dayOfKey.insert(dayKey, qsizetype(days.size()));
                days.push_back(RowKey::bytes(entries, 0).toByteArray());
            }
            lineOfKey.insert(key, qsizetype(lines.size()));
            lines.push_back({*t, *d, start, startText.toByteArray(), id});
            continue;
        }
        Line &line = lines[*found];
        line.firstStart = std::min(line.firstStart, start);
        const int byText = startText.compare(line.firstMetStart);
        // The smallest start text wins, and at equal texts the smaller id: of ids 7 and 4, 4 is
        // kept whichever is read first.
        if (byText < 0 || (byText == 0 && id < line.firstMetId)) {
            line.firstMetStart = startText.toByteArray();
            line.firstMetId = id;
        }
    }

    std::vector<HistoryLine> historyLines;
    historyLines.reserve(lines.size());
    // Pointers are taken only now that the vectors have stopped growing; a later push_back could
    // leave them dangling.
    for (const Line &line : lines)
        historyLines.push_back(
            {line.texts, &texts[line.texts], &days[line.day], line.firstStart, &line.firstMetStart, line.firstMetId});
    return historyOf(historyLines, qsizetype(texts.size()));
}

} // namespace

QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt)
{
    // Presence decides, not content: an empty auftragsNr is returned as an empty key.
    if (auftragsNr)
        return *auftragsNr;
    return QStringLiteral("frei:") + FuzzySearch::fold(TypedText::trimmedBlanks(kunde).toString()) + u'|' +
           FuzzySearch::fold(TypedText::trimmedBlanks(projekt).toString());
}

QList<History> history(SQLite::Database &db, DayLineCache *lines)
{
    if (lines) {
        // A kept history that is empty is still an answer; only a missing one leads to a fresh
        // read.
        if (std::optional<QList<History>> kept = lines->history(db))
            return std::move(*kept);
    }
    return readHistory(db);
}

} // namespace EntryQuery
