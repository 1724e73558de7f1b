/*
 * Turns day lines that come and go into a list with one history entry per key, ordered by each
 * key's newest line. Adding and removing lines only edits the ranks of a group and notes it as
 * changed; the list itself is brought up to date when it is next asked for. It is then made anew
 * if it was cleared or never made, or else patched for the keys of the changed groups. m_history
 * and m_newest run in parallel, so whatever is inserted or removed in one must be at the same
 * index in the other.
 */
#include "store/historytally.h"

#include <QSet>

#include <algorithm>

using EntryQuery::History;

namespace {

bool belongsToHistory(const Texte &texte)
{
    return texte.auftragsNr || !texte.kunde.isEmpty() || !texte.projekt.isEmpty();
}

QString dayKey(quint32 day)
{
    // The dashes at index 4 and 7 stay from this fill, and put writes digits backwards from its
    // end. For 20250307 the three calls write 2025, 03 and 07.
    QString text(10, u'-');
    QChar *out = text.data();
    const auto put = [out](qsizetype end, quint32 value, int digits) {
        for (int i = 1; i <= digits; ++i, value /= 10)
            out[end - i] = QChar(char16_t(u'0' + value % 10));
    };
    put(4, day / 10000, 4);
    put(7, day / 100 % 100, 2);
    put(10, day % 100, 2);
    return text;
}

} // namespace

std::optional<quint32> HistoryTally::dayNumber(QByteArrayView datum)
{
    if (datum.size() != 10 || datum[4] != '-' || datum[7] != '-')
        return std::nullopt;
    quint32 number = 0;
    // Only the form is checked, not the calendar: "2025-02-31" gives 20250231, which still orders
    // as its text does. Eight digits reach at most 99999999, which fits quint32.
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = datum[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + quint32(c - '0');
    }
    return number;
}

void HistoryTally::add(qsizetype group, const Texte &texte, const Rank &rank)
{
    if (!belongsToHistory(texte))
        return;
    // Groups skipped over by this growth get a null key and no lines, which remove() and patch()
    // take as not part of the history.
    if (qsizetype(m_groups.size()) <= group)
        m_groups.resize(group + 1);
    Group &g = m_groups[group];
    // The key outlives the group's last line, so a group that empties and fills again is not
    // listed twice under its key.
    if (g.key.isNull()) {
        g.key = EntryQuery::historyKey(texte.auftragsNr, texte.kunde, texte.projekt);
        m_groupsOfKey[g.key].push_back(group);
    }
    // Keeps the ranks ascending and free of duplicates: the size is then the number of lines, and
    // back() is the newest.
    const auto at = std::lower_bound(g.lines.begin(), g.lines.end(), rank);
    if (at == g.lines.end() || !(*at == rank))
        g.lines.insert(at, rank);
    m_changed.insert(group);
}

void HistoryTally::remove(qsizetype group, const Rank &rank)
{
    if (group >= qsizetype(m_groups.size()) || m_groups[group].key.isNull())
        return;
    std::vector<Rank> &lines = m_groups[group].lines;
    const auto at = std::lower_bound(lines.begin(), lines.end(), rank);
    if (at != lines.end() && *at == rank)
        lines.erase(at);
    // Noted even if the group is now empty, since patch() needs its key to drop or move the entry.
    m_changed.insert(group);
}

void HistoryTally::clear()
{
    m_groups.clear();
    m_groupsOfKey.clear();
    m_changed.clear();
    // m_history and m_newest are left as they are, so that rebuild() can compare with the old list
    // and keep it if nothing differs.
    m_valid = false;
}

const QList<History> &HistoryTally::history(const std::vector<Texte> &texts)
{
    if (!m_valid)
        rebuild(texts);
    else if (!m_changed.empty())
        patch(texts);
    m_changed.clear();
    m_valid = true;
    return m_history;
}

History HistoryTally::entryOf(const std::vector<qsizetype> &groups, const std::vector<Texte> &texts) const
{
    // As the walk over the day lines newest first: only the newest line of each set of texts can change the
    // entry (the notes only grow, so a text once contained stays contained).
    const qsizetype newest = groups.front();
    // The groups must be newest first, at least one, and each with a line, or front() and back()
    // have nothing to return.
    const Texte &texte = texts[size_t(newest)];
    History entry;
    entry.key = m_groups[newest].key;
    entry.auftragsNr = texte.auftragsNr;
    entry.kunde = texte.kunde;
    entry.bezeichnung = texte.projekt;
    entry.lastDatum = dayKey(m_groups[newest].lines.back().day);
    entry.notizen = texte.aufgabe;
    for (const qsizetype group : groups) {
        entry.count += qint64(m_groups[group].lines.size());
        const QString &aufgabe = texts[size_t(group)].aufgabe;
        // This is a substring test: after "Plan review" the note "review" adds nothing, while
        // "Test" makes it "Plan review Test". Lines are counted above either way.
        if (group != newest && !aufgabe.isEmpty() && !entry.notizen.contains(aufgabe))
            entry.notizen += u' ' + aufgabe;
    }
    return entry;
}

std::vector<qsizetype> HistoryTally::groupsOf(const QString &key) const
{
    std::vector<qsizetype> groups;
    for (const qsizetype group : m_groupsOfKey.value(key)) {
        if (!m_groups[group].lines.empty())
            groups.push_back(group);
    }
    // newer() reads the last rank of both groups, so empty groups have to be gone before sorting.
    std::sort(groups.begin(), groups.end(), [this](qsizetype a, qsizetype b) { return newer(a, b); });
    return groups;
}

void HistoryTally::rebuild(const std::vector<Texte> &texts)
{
    std::vector<qsizetype> groups;
    for (qsizetype group = 0; group < qsizetype(m_groups.size()); ++group) {
        if (!m_groups[group].lines.empty())
            groups.push_back(group);
    }
    std::sort(groups.begin(), groups.end(), [this](qsizetype a, qsizetype b) { return newer(a, b); });
    QList<History> fresh;
    std::vector<Rank> newest;
    QSet<QString> done;
    for (const qsizetype group : groups) {
        const Group &g = m_groups[group];
        // The first group met of a key holds its newest line and so sets the entry's place;
        // entryOf() has already merged the key's older groups into it.
        if (done.contains(g.key))
            continue;
        done.insert(g.key);
        fresh.append(entryOf(groupsOf(g.key), texts));
        newest.push_back(g.lines.back());
    }
    if (fresh != m_history)
        m_history = std::move(fresh);
    // Taken over even when the list was kept, because ranks can change while the entries read the
    // same.
    m_newest = std::move(newest);
}

// Only the entries of the changed keys move; the list is left alone (and stays shared) when none of them changed.
void HistoryTally::patch(const std::vector<Texte> &texts)
{
    QSet<QString> keys;
    for (const qsizetype group : m_changed) {
        if (!m_groups[group].key.isNull())
            keys.insert(m_groups[group].key);
    }
    const auto drop = [this](qsizetype at) {
        m_history.removeAt(at);
        m_newest.erase(m_newest.begin() + at);
    };
    for (const QString &key : std::as_const(keys)) {
        const std::vector<qsizetype> groups = groupsOf(key);
        const auto current =
            std::find_if(m_history.cbegin(), m_history.cend(), [&](const History &entry) { return entry.key == key; });
        const qsizetype at = current == m_history.cend() ? -1 : current - m_history.cbegin();
        if (groups.empty()) {
            if (at >= 0)
                drop(at);
            continue;
        }
        const Rank &rank = m_groups[groups.front()].lines.back();
        History entry = entryOf(groups, texts);
        // The rank is compared besides the entry, since a new rank can move an entry whose fields
        // are all equal.
        if (at >= 0 && !(m_newest[at] < rank) && !(rank < m_newest[at]) && m_history[at] == entry)
            continue;
        // The old entry goes before the search, so the place found below fits the shortened list.
        if (at >= 0)
            drop(at);
        // Newest first: the entry goes before the first entry whose newest line is older.
        const auto place = std::lower_bound(m_newest.begin(), m_newest.end(), rank,
                                            [](const Rank &other, const Rank &value) { return value < other; });
        // The index is taken from place before m_newest grows, as that insertion invalidates the
        // iterator.
        m_history.insert(place - m_newest.begin(), std::move(entry));
        m_newest.insert(place, rank);
    }
}
