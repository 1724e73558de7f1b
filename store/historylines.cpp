#include "store/historylines.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace EntryQuery {

namespace {

bool before(const HistoryLine &a, const HistoryLine &b)
{
    return std::tie(*a.datum, a.firstStart, *a.firstMetStart, a.firstMetId) <
           std::tie(*b.datum, b.firstStart, *b.firstMetStart, b.firstMetId);
}

} // namespace

QList<History> historyOf(const std::vector<HistoryLine> &lines, qsizetype groups)
{
    // Only the newest day line of each set of texts can change the result of the walk over the day lines
    // newest first (the notes only grow, so a text once contained stays contained): the sets of texts are
    // walked in the order of their newest lines.
    struct Group
    {
        const HistoryLine *newest = nullptr;
        qint64 lines = 0;
    };
    std::vector<Group> tally(groups);
    for (const HistoryLine &line : lines) {
        Group &group = tally[line.group];
        ++group.lines;
        if (!group.newest || before(*group.newest, line))
            group.newest = &line;
    }
    std::erase_if(tally, [](const Group &group) { return group.lines == 0; });
    std::sort(tally.begin(), tally.end(), [](const Group &a, const Group &b) { return before(*b.newest, *a.newest); });

    QList<History> result;
    QHash<QString, qsizetype> entryOfKey;
    for (const Group &group : tally) {
        const Texte &texte = *group.newest->texte;
        const QString key = historyKey(texte.auftragsNr, texte.kunde, texte.projekt);
        const auto found = entryOfKey.constFind(key);
        if (found == entryOfKey.constEnd()) {
            History entry;
            entry.key = key;
            entry.auftragsNr = texte.auftragsNr;
            entry.kunde = texte.kunde;
            entry.bezeichnung = texte.projekt;
            entry.lastDatum = QString::fromUtf8(*group.newest->datum);
            entry.count = group.lines;
            entry.notizen = texte.aufgabe;
            entryOfKey.insert(key, result.size());
            result.append(entry);
            continue;
        }
        History &entry = result[*found];
        entry.count += group.lines;
        if (!texte.aufgabe.isEmpty() && !entry.notizen.contains(texte.aufgabe))
            entry.notizen += u' ' + texte.aufgabe;
    }
    return result;
}

} // namespace EntryQuery
