#include "store/entryquery.h"

#include "store/daylinecache.h"
#include "store/linereader.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"
#include "store/typedtext.h"

#include <QHash>

#include <algorithm>

namespace EntryQuery {

namespace {

// The lines read now, without the connection's cache: one group of texts per line.
LineList listOf(LineReader::Lines &&read, bool newestDaysFirst)
{
    auto texts = std::make_shared<LineList::Texts>();
    auto taskIds = std::make_shared<LineList::TaskIds>();
    auto tasks = std::make_shared<LineList::Tasks>();
    QHash<QString, quint32> taskNumbers;
    std::vector<std::shared_ptr<const LineList::Day>> days;
    std::shared_ptr<LineList::Day> day;
    for (LineReader::Line &line : read.lines) {
        DayRow &row = line.row;
        const QString datum = row.datum.value_or(QString());
        if (!day || day->datum != datum) {
            day = std::make_shared<LineList::Day>();
            day->datum = datum;
            days.push_back(day);
        }
        auto task = taskNumbers.constFind(row.taskId);
        if (task == taskNumbers.constEnd()) {
            task = taskNumbers.insert(row.taskId, quint32(taskIds->size()));
            taskIds->push_back(row.taskId);
            tasks->push_back({row.planMinuten, row.erledigt, row.position});
        }
        if (row.runningSince)
            day->running.emplace_back(quint32(day->lines.size()), *row.runningSince);
        day->lines.push_back({row.doneSeconds, *row.firstStart, *task, quint32(texts->size())});
        texts->push_back(std::move(row.texte));
    }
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
    if (cache) {
        if (std::optional<LineList> lines = cache->lines(db, selection))
            return std::move(*lines);
    }
    std::function<bool(const Texte &)> keep = [](const Texte &) { return true; };
    if (!selection.words.isEmpty())
        keep = [&words = selection.words](const Texte &texte) {
            return FuzzySearch::matchesAllWords(FuzzySearch::foldedTexts(texte), words);
        };
    LineList lines = listOf(LineReader::read(db, selection.from, selection.to, keep), selection.newestDaysFirst);
    if (selection.limit)
        lines.truncate(*selection.limit);
    return lines;
}

} // namespace

QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to, Instant,
                   DayLineCache *lines)
{
    return readLines(db, {from, to, {}, false, std::nullopt}, lines).toList();
}

bool Filter::isUnrestricted() const
{
    if (from || to)
        return false;
    return TypedText::trimmedBlanks(text).isEmpty();
}

LineList search(SQLite::Database &db, const Filter &filter, Instant, DayLineCache *lines)
{
    DayLineCache::Selection selection{filter.from, filter.to, FuzzySearch::words(filter.text), true, std::nullopt};
    const bool unrestricted = filter.isUnrestricted();
    if (unrestricted && filter.defaultLimit <= 0)
        return {};
    if (unrestricted)
        selection.limit = filter.defaultLimit;
    if (unrestricted && selection.words.isEmpty()) {
        // Every line matches and only the first lines of the newest days are kept: each day holds at least
        // one line, so the newest `defaultLimit` days hold them all.
        const QStringList days = Sql::fetchTexts(db, "SELECT DISTINCT datum FROM timeEntry ORDER BY datum DESC LIMIT ?",
                                                 filter.defaultLimit);
        if (!days.isEmpty())
            selection.from = days.last();
    }
    return readLines(db, selection, lines);
}

} // namespace EntryQuery
