// The history of past projects and free lines, kept up to date line by line: a write changes the entries of
// the lines it touched, and the list is patched instead of being made again from every day line.
#pragma once

#include "store/entryquery.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

class HistoryTally
{
public:
    // A day line's place among day lines: its day (see dayNumber()), then its place among the lines of that day.
    struct Rank
    {
        quint32 day = 0;
        quint32 place = 0;

        bool operator<(const Rank &other) const { return std::tie(day, place) < std::tie(other.day, other.place); }
        bool operator==(const Rank &other) const = default;
    };

    // A day key "yyyy-MM-dd" as the number yyyyMMdd, which orders as the keys do; nothing for any other text.
    static std::optional<quint32> dayNumber(QByteArrayView datum);

    // Day lines come and go; `group` numbers the distinct sets of texts, lines of equal texts sharing one, and
    // `texte` is that set. Lines that name neither order number, customer nor project are no part of the history.
    void add(qsizetype group, const Texte &texte, const Rank &rank);
    void remove(qsizetype group, const Rank &rank);
    // Every line leaves (the groups are numbered anew).
    void clear();

    // As EntryQuery::history over the lines added, whose texts are `texts` by group; an equal history stays the same
    // list, so those who keep it (the panel's search) need not start over.
    const QList<EntryQuery::History> &history(const std::vector<Texte> &texts);

private:
    // A set of texts as part of the history; the key is null for one that is none.
    struct Group
    {
        QString key;
        std::vector<Rank> lines; // ascending
    };

    void rebuild(const std::vector<Texte> &texts);
    void patch(const std::vector<Texte> &texts);
    // The entry of groups that share a key, newest first.
    EntryQuery::History entryOf(const std::vector<qsizetype> &groups, const std::vector<Texte> &texts) const;
    std::vector<qsizetype> groupsOf(const QString &key) const;
    bool newer(qsizetype a, qsizetype b) const { return m_groups[b].lines.back() < m_groups[a].lines.back(); }

    std::vector<Group> m_groups;
    QHash<QString, std::vector<qsizetype>> m_groupsOfKey;
    std::set<qsizetype> m_changed;
    bool m_valid = false;
    QList<EntryQuery::History> m_history;
    std::vector<Rank> m_newest; // of each entry of m_history: its newest line
};
