// The history of past projects and free lines, built from the day lines of all days.
#include "store/entryquery.h"

#include "store/daylinecache.h"
#include "store/historylines.h"
#include "store/rowkey.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"

#include "store/typedtext.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace EntryQuery {

namespace {

// The history read afresh: one pass over the entries in the table's order,
// grouped by hash into day lines, and the lines by their four texts as stored.
QList<History> readHistory(SQLite::Database &db)
{
    struct Line
    {
        qsizetype texts = 0;
        qsizetype day = 0;
        Instant firstStart;
        QByteArray firstMetStart;
        qint64 firstMetId = 0;
    };
    // An entry with aufgabe as its only text is left out. Nothing sorts the rows, so a line's
    // earliest entry has to be found by comparing.
    SQLite::Statement entries(db, "SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe, start, id "
                                  "FROM timeEntry WHERE auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> ''");
    // These map encoded column bytes to positions in the three vectors below. A position is noted
    // just before its element is pushed, so it equals the size at that moment.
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
        for (int column = 2; column <= 5; ++column)
            RowKey::append(textsKey, entries, column);
        key.truncate(0);
        key.append(textsKey);
        // Day and task complete the key: the same texts on one day under two tasks remain two
        // lines.
        RowKey::append(key, entries, 0);
        RowKey::append(key, entries, 1);

        const Instant start = Sql::readInstant(entries, 6);
        const QByteArrayView startText = RowKey::bytes(entries, 6);
        const qint64 id = Sql::readInt(entries, 7);

        const auto found = lineOfKey.constFind(key);
        if (found == lineOfKey.constEnd()) {
            auto t = textsOfKey.constFind(textsKey);
            // Two lines with the same texts share one Texte, so its strings are built once however
            // many days repeat them.
            if (t == textsOfKey.constEnd()) {
                Texte texte;
                texte.auftragsNr = Sql::readOptionalText(entries, 2);
                texte.kunde = Sql::readText(entries, 3);
                texte.projekt = Sql::readText(entries, 4);
                texte.aufgabe = Sql::readText(entries, 5);
                t = textsOfKey.insert(textsKey, qsizetype(texts.size()));
                texts.push_back(std::move(texte));
            }
            // The map is searched by the encoded form, while the vector keeps the plain bytes of
            // datum for the history lines.
            QByteArray dayKey;
            RowKey::append(dayKey, entries, 0);
            auto d = dayOfKey.constFind(dayKey);
            if (d == dayOfKey.constEnd()) {
                d = dayOfKey.insert(dayKey, qsizetype(days.size()));
                days.push_back(RowKey::bytes(entries, 0).toByteArray());
            }
            lineOfKey.insert(key, qsizetype(lines.size()));
            lines.push_back({*t, *d, start, startText.toByteArray(), id});
            // The new line already carries this entry's start and id, so there is nothing to
            // compare.
            continue;
        }
        Line &line = lines[*found];
        // The earliest instant is tracked apart from the smallest start text, since byte order and
        // time order need not pick the same entry.
        line.firstStart = std::min(line.firstStart, start);
        const int byText = startText.compare(line.firstMetStart);
        // The id breaks ties, which makes the choice independent of the order in which rows
        // arrive.
        if (byText < 0 || (byText == 0 && id < line.firstMetId)) {
            line.firstMetStart = startText.toByteArray();
            line.firstMetId = id;
        }
    }

    std::vector<HistoryLine> historyLines;
    historyLines.reserve(lines.size());
    // The history lines borrow texts, days and start texts from the local vectors, which must stay
    // unchanged until historyOf returns.
    for (const Line &line : lines)
        historyLines.push_back(
            {line.texts, &texts[line.texts], &days[line.day], line.firstStart, &line.firstMetStart, line.firstMetId});
    return historyOf(historyLines, qsizetype(texts.size()));
}

} // namespace

// With no auftragsNr, kunde and projekt are trimmed and folded, so blanks around them do not split
// a history: " A" and "A " lead to the same key. The "frei:" prefix marks such keys.
QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt)
{
    if (auftragsNr)
        return *auftragsNr;
    return QStringLiteral("frei:") + FuzzySearch::fold(TypedText::trimmedBlanks(kunde).toString()) + u'|' +
           FuzzySearch::fold(TypedText::trimmedBlanks(projekt).toString());
}

QList<History> history(SQLite::Database &db, DayLineCache *lines)
{
    // The cache is asked first and may have nothing to give; the table is then read in full.
    if (lines) {
        if (std::optional<QList<History>> kept = lines->history(db))
            return std::move(*kept);
    }
    return readHistory(db);
}

} // namespace EntryQuery
