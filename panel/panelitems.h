// The lines the panel lists and suggests: the shown rows that match the search words and, on today, the projects
// and past entries ranked for a new task; each derived list is kept until its query or a list of the day model
// changes.
#pragma once

#include "panel/panelmodel.h"
#include "store/fuzzysearch.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class PanelItems final
{
public:
    explicit PanelItems(const DayStore &store);
    ~PanelItems();
    PanelItems(const PanelItems &) = delete;
    PanelItems &operator=(const PanelItems &) = delete;

    // `rows` numbered from 1 and, with a query, filtered by its words and followed on today by the suggestions.
    QList<PanelModel::Item> items(const QList<DayRow> &rows, const QString &query, bool today);
    qint64 matchingProjectCount(const QString &query);
    QList<Project> knownProjects();
    QSet<QString> bookedOrderNumbers();
    // Makes now what the first search after a change of the projects or the history would make: the folded
    // projects and history and the known projects.
    void prepare();

private:
    // The folded projects and history, one per reload.
    const FuzzySearch::Index &searchIndex();
    // The query split into search words, once per query.
    const QStringList &words(const QString &query);

    const DayStore &m_store;

    QList<Project> m_indexedProjects;
    QList<EntryQuery::History> m_indexedHistory;
    std::optional<FuzzySearch::Index> m_index;

    std::optional<QString> m_splitQuery;
    QStringList m_queryWords;

    // Folded search texts of the shown rows, one per reload.
    QList<DayRow> m_foldedFor;
    QStringList m_folded;

    struct ItemsCache
    {
        bool valid = false;
        QString query;
        bool today = false;
        QList<DayRow> rows;
        QList<Project> projects;
        QList<EntryQuery::History> history;
        QList<PanelModel::Item> items;
    } m_items;

    struct KnownCache
    {
        bool valid = false;
        QList<Project> projects;
        QList<EntryQuery::History> history;
        QList<Project> known;
        QSet<QString> booked;
    } m_known;

    struct MatchingCache
    {
        bool valid = false;
        QString query;
        QList<Project> projects;
        qint64 count = 0;
    } m_matching;
};
