// The history of past projects and free lines, built from the day lines of all days.
#include "store/entryquery.h"

#include "store/rowkey.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"
#include "store/typedtext.h"

#include <QHash>

#include <algorithm>
#include <tuple>
#include <vector>

namespace EntryQuery {

namespace {

// A day line's place in the order of day lines: by day, then first start, then, as the lines were first
// met, by the smallest (start as stored, id) of its entries.
struct LineOrder
{
    QByteArray datum;
    Instant firstStart;
    QByteArray firstMetStart;
    qint64 firstMetId = 0;

    bool operator<(const LineOrder &other) const
    {
        return std::tie(datum, firstStart, firstMetStart, firstMetId) <
               std::tie(other.datum, other.firstStart, other.firstMetStart, other.firstMetId);
    }
};

struct Line
{
    int group = 0;
    LineOrder order;
};

struct Group
{
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;
    qint64 lines = 0;
    int newest = -1;
};

} // namespace

QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt)
{
    if (auftragsNr)
        return *auftragsNr;
    return QStringLiteral("frei:") + FuzzySearch::fold(TypedText::trimmedBlanks(kunde).toString()) + u'|' +
           FuzzySearch::fold(TypedText::trimmedBlanks(projekt).toString());
}

QList<History> history(SQLite::Database &db)
{
    // One pass over the entries in the table's own order, grouped by hash into day lines, and the lines by
    // their four texts. Only the newest day line of each set of texts can change the result of the walk over
    // the day lines newest first (the notes only grow, so a text once contained stays contained), so the
    // sets of texts are walked in the order of their newest lines. Lines that name neither order number,
    // customer nor project are left out.
    SQLite::Statement entries(db, "SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe, start, id "
                                  "FROM timeEntry WHERE auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> ''");
    QHash<QByteArray, int> lineOfKey;
    QHash<QByteArray, int> groupOfTexts;
    std::vector<Line> lines;
    std::vector<Group> groups;
    QByteArray texts;
    QByteArray key;
    while (entries.executeStep()) {
        texts.clear();
        for (int column = 2; column <= 5; ++column)
            RowKey::append(texts, entries, column);
        key = texts;
        RowKey::append(key, entries, 0);
        RowKey::append(key, entries, 1);

        const Instant start = Sql::readInstant(entries, 6);
        const QByteArrayView startText = RowKey::bytes(entries, 6);
        const qint64 id = Sql::readInt(entries, 7);

        const auto found = lineOfKey.constFind(key);
        if (found == lineOfKey.constEnd()) {
            auto group = groupOfTexts.constFind(texts);
            if (group == groupOfTexts.constEnd()) {
                Group g;
                g.auftragsNr = Sql::readOptionalText(entries, 2);
                g.kunde = Sql::readText(entries, 3);
                g.projekt = Sql::readText(entries, 4);
                g.aufgabe = Sql::readText(entries, 5);
                group = groupOfTexts.insert(texts, int(groups.size()));
                groups.push_back(std::move(g));
            }
            Line line;
            line.group = *group;
            line.order.datum = RowKey::bytes(entries, 0).toByteArray();
            line.order.firstStart = start;
            line.order.firstMetStart = startText.toByteArray();
            line.order.firstMetId = id;
            lineOfKey.insert(key, int(lines.size()));
            lines.push_back(std::move(line));
            continue;
        }
        LineOrder &order = lines[*found].order;
        order.firstStart = std::min(order.firstStart, start);
        const int byText = startText.compare(order.firstMetStart);
        if (byText < 0 || (byText == 0 && id < order.firstMetId)) {
            order.firstMetStart = startText.toByteArray();
            order.firstMetId = id;
        }
    }

    for (int i = 0; i < int(lines.size()); ++i) {
        Group &group = groups[lines[i].group];
        ++group.lines;
        if (group.newest < 0 || lines[group.newest].order < lines[i].order)
            group.newest = i;
    }
    std::vector<const Group *> newestFirst;
    newestFirst.reserve(groups.size());
    for (const Group &group : groups)
        newestFirst.push_back(&group);
    std::sort(newestFirst.begin(), newestFirst.end(),
              [&lines](const Group *a, const Group *b) { return lines[b->newest].order < lines[a->newest].order; });

    QList<History> result;
    QHash<QString, qsizetype> entryOfKey;
    for (const Group *group : newestFirst) {
        const QString key = historyKey(group->auftragsNr, group->kunde, group->projekt);
        const auto found = entryOfKey.constFind(key);
        if (found == entryOfKey.constEnd()) {
            History entry;
            entry.key = key;
            entry.auftragsNr = group->auftragsNr;
            entry.kunde = group->kunde;
            entry.bezeichnung = group->projekt;
            entry.lastDatum = QString::fromUtf8(lines[group->newest].order.datum);
            entry.count = group->lines;
            entry.notizen = group->aufgabe;
            entryOfKey.insert(key, result.size());
            result.append(entry);
            continue;
        }
        History &entry = result[*found];
        entry.count += group->lines;
        if (!group->aufgabe.isEmpty() && !entry.notizen.contains(group->aufgabe))
            entry.notizen += u' ' + group->aufgabe;
    }
    return result;
}

} // namespace EntryQuery
