#include "store/historytally.h"

#include <QSet>

#include <algorithm>

using EntryQuery::History;

namespace {

bool belongsToHistory(const Texte &texte)
{
    return texte.auftragsNr || !texte.kunde.isEmpty() || !texte.projekt.isEmpty();
}

} // namespace

void HistoryTally::add(qsizetype group, const Texte &texte, const Rank &rank)
{
    if (!belongsToHistory(texte))
        return;
    if (qsizetype(m_groups.size()) <= group)
        m_groups.resize(group + 1);
    std::optional<Group> &g = m_groups[group];
    if (!g) {
        g = Group{texte, EntryQuery::historyKey(texte.auftragsNr, texte.kunde, texte.projekt), {}};
        m_groupsOfKey[g->key].push_back(group);
    }
    g->lines.insert(rank);
    m_changed.insert(group);
}

void HistoryTally::remove(qsizetype group, const Rank &rank)
{
    if (group >= qsizetype(m_groups.size()) || !m_groups[group])
        return;
    m_groups[group]->lines.erase(rank);
    m_changed.insert(group);
}

void HistoryTally::clear()
{
    m_groups.clear();
    m_groupsOfKey.clear();
    m_changed.clear();
    m_valid = false;
}

const QList<History> &HistoryTally::history()
{
    if (!m_valid)
        rebuild();
    else if (!m_changed.empty())
        patch();
    m_changed.clear();
    m_valid = true;
    return m_history;
}

History HistoryTally::entryOf(const std::vector<const Group *> &groups)
{
    // As the walk over the day lines newest first: only the newest line of each set of texts can change the
    // entry (the notes only grow, so a text once contained stays contained).
    const Group &newest = *groups.front();
    History entry;
    entry.key = newest.key;
    entry.auftragsNr = newest.texte.auftragsNr;
    entry.kunde = newest.texte.kunde;
    entry.bezeichnung = newest.texte.projekt;
    entry.lastDatum = QString::fromUtf8(newest.lines.rbegin()->datum);
    entry.notizen = newest.texte.aufgabe;
    for (const Group *group : groups) {
        entry.count += qint64(group->lines.size());
        const QString &aufgabe = group->texte.aufgabe;
        if (group != &newest && !aufgabe.isEmpty() && !entry.notizen.contains(aufgabe))
            entry.notizen += u' ' + aufgabe;
    }
    return entry;
}

std::vector<const HistoryTally::Group *> HistoryTally::groupsOf(const QString &key) const
{
    std::vector<const Group *> groups;
    for (const qsizetype group : m_groupsOfKey.value(key)) {
        if (!m_groups[group]->lines.empty())
            groups.push_back(&*m_groups[group]);
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group *a, const Group *b) { return *b->lines.rbegin() < *a->lines.rbegin(); });
    return groups;
}

void HistoryTally::rebuild()
{
    std::vector<const Group *> groups;
    for (const std::optional<Group> &group : m_groups) {
        if (group && !group->lines.empty())
            groups.push_back(&*group);
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group *a, const Group *b) { return *b->lines.rbegin() < *a->lines.rbegin(); });
    QList<History> fresh;
    std::vector<Rank> newest;
    QSet<QString> done;
    for (const Group *group : groups) {
        if (done.contains(group->key))
            continue;
        done.insert(group->key);
        fresh.append(entryOf(groupsOf(group->key)));
        newest.push_back(*group->lines.rbegin());
    }
    if (fresh != m_history)
        m_history = std::move(fresh);
    m_newest = std::move(newest);
}

// Only the entries of the changed keys move; the list is left alone (and stays shared) when none of them changed.
void HistoryTally::patch()
{
    QSet<QString> keys;
    for (const qsizetype group : m_changed) {
        if (m_groups[group])
            keys.insert(m_groups[group]->key);
    }
    const auto drop = [this](qsizetype at) {
        m_history.removeAt(at);
        m_newest.erase(m_newest.begin() + at);
    };
    for (const QString &key : std::as_const(keys)) {
        const std::vector<const Group *> groups = groupsOf(key);
        const auto current =
            std::find_if(m_history.cbegin(), m_history.cend(), [&](const History &entry) { return entry.key == key; });
        const qsizetype at = current == m_history.cend() ? -1 : current - m_history.cbegin();
        if (groups.empty()) {
            if (at >= 0)
                drop(at);
            continue;
        }
        const Rank &rank = *groups.front()->lines.rbegin();
        History entry = entryOf(groups);
        if (at >= 0 && !(m_newest[at] < rank) && !(rank < m_newest[at]) && m_history[at] == entry)
            continue;
        if (at >= 0)
            drop(at);
        // Newest first: the entry goes before the first entry whose newest line is older.
        const auto place = std::lower_bound(m_newest.begin(), m_newest.end(), rank,
                                            [](const Rank &other, const Rank &value) { return value < other; });
        m_history.insert(place - m_newest.begin(), std::move(entry));
        m_newest.insert(place, rank);
    }
}
