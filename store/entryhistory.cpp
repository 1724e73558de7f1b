// The history of past projects and free lines, built from the day lines of all days.
#include "store/entryquery.h"

#include "store/searchfolding.h"
#include "store/sqlvalues.h"

#include <QHash>

namespace EntryQuery {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// One group per set of four texts, newest first. The day lines are numbered in the order of their first
// entries by (datum, start, id), which is the day-line order, since stored instants sort as text in time
// order; each group carries the number of its lines, the number of its newest line and that line's day.
// Lines that name neither order number, customer nor project are left out.
constexpr const char *textGroupsSql = R"(
SELECT auftragsNr, kunde, projekt, aufgabe, COUNT(*), MAX(line) AS newest, datum
FROM (SELECT datum, auftragsNr, kunde, projekt, aufgabe, MIN(entry) AS line
      FROM (SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe,
                   ROW_NUMBER() OVER (ORDER BY datum, start, id) AS entry
            FROM timeEntry
            WHERE auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> '')
      GROUP BY datum, taskId, auftragsNr, kunde, projekt, aufgabe)
GROUP BY auftragsNr, kunde, projekt, aufgabe
ORDER BY newest DESC
)";

} // namespace

QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt)
{
    if (auftragsNr)
        return *auftragsNr;
    return QStringLiteral("frei:") + FuzzySearch::fold(trimmedBlanks(kunde)) + u'|' +
           FuzzySearch::fold(trimmedBlanks(projekt));
}

QList<History> history(SQLite::Database &db)
{
    // Walking the day lines newest first, only the newest line of each set of texts can add to the notes
    // (the notes only grow, so a text once contained stays contained); the groups give the same result.
    SQLite::Statement groups(db, textGroupsSql);
    QList<History> result;
    QHash<QString, qsizetype> entryOfKey;
    while (groups.executeStep()) {
        const std::optional<QString> auftragsNr = Sql::readOptionalText(groups, 0);
        const QString kunde = Sql::readText(groups, 1);
        const QString projekt = Sql::readText(groups, 2);
        const QString aufgabe = Sql::readText(groups, 3);
        const qint64 lines = Sql::readInt(groups, 4);
        const QString key = historyKey(auftragsNr, kunde, projekt);

        const auto found = entryOfKey.constFind(key);
        if (found == entryOfKey.constEnd()) {
            History entry;
            entry.key = key;
            entry.auftragsNr = auftragsNr;
            entry.kunde = kunde;
            entry.bezeichnung = projekt;
            entry.lastDatum = Sql::readText(groups, 6);
            entry.count = lines;
            entry.notizen = aufgabe;
            entryOfKey.insert(key, result.size());
            result.append(entry);
            continue;
        }
        History &entry = result[*found];
        entry.count += lines;
        if (!aufgabe.isEmpty() && !entry.notizen.contains(aufgabe))
            entry.notizen += u' ' + aufgabe;
    }
    return result;
}

} // namespace EntryQuery
