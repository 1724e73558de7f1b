#include "store/entryquery.h"

#include "store/daylinecache.h"
#include "store/linereader.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"
#include "store/typedtext.h"

#include <algorithm>

namespace EntryQuery {

namespace {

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

// The lines of the range whose texts `keep` accepts (an empty `keep`: every line), from the connection's
// cache where it has one, else read now.
QList<DayRow> readLines(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                        const std::function<bool(const Texte &)> &keep)
{
    if (DayLineCache *cache = DayLineCache::of(db)) {
        if (std::optional<QList<DayRow>> lines = cache->rows(db, from, to, keep))
            return std::move(*lines);
    }
    const auto all = [](const Texte &) { return true; };
    LineReader::Lines read = LineReader::read(db, from, to, keep ? keep : all);
    QList<DayRow> lines;
    lines.reserve(qsizetype(read.lines.size()));
    for (LineReader::Line &line : read.lines)
        lines.append(std::move(line.row));
    return lines;
}

} // namespace

QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to, Instant)
{
    return readLines(db, from, to, {});
}

bool Filter::isUnrestricted() const
{
    if (from || to)
        return false;
    return TypedText::trimmedBlanks(text).isEmpty();
}

QList<DayRow> search(SQLite::Database &db, const Filter &filter, Instant)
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
    std::function<bool(const Texte &)> keep;
    if (!tokens.isEmpty())
        keep = [&tokens](const Texte &texte) {
            return FuzzySearch::matchesAllWords(FuzzySearch::foldedTexts(texte), tokens);
        };
    QList<DayRow> lines = readLines(db, from, filter.to, keep);
    QList<DayRow> result = newestDaysFirst(std::move(lines));
    if (unrestricted && result.size() > filter.defaultLimit)
        result.resize(filter.defaultLimit);
    return result;
}

QList<Section> sections(const QList<DayRow> &lines)
{
    QList<Section> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString day = lines[i].datum.value_or(QString());
        if (result.isEmpty() || result.last().datum != day)
            result.append(Section{day, i, i});
        result.last().end = i + 1;
    }
    return result;
}

} // namespace EntryQuery
