/*
 * Turns the shown rows and the search text into the list to display, and answers related questions
 * about projects and history. A blank query gives every row; otherwise the rows are filtered and,
 * on today, ranked suggestions and a free entry follow. Results are cached beside the lists they
 * came from and checked on each call, so a reload needs no notice here. The ranking and the
 * project count share one folded index and one split query.
 */
#include "panel/panelitems.h"

#include "store/knownprojects.h"
#include "store/searchfolding.h"
#include "store/typedtext.h"

namespace {

constexpr qsizetype suggestionLimit = 8;

// The lists of the day model are implicitly shared and replaced whole on every reload. A cache keeps its own
// reference to the list it was built from, so the same data pointer means the same, unchanged list.
template <class T> bool sameList(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

PanelItems::PanelItems(const DayStore &store) : m_store(store)
{}

PanelItems::~PanelItems() = default;

const FuzzySearch::Index &PanelItems::searchIndex()
{
    // Both lists feed the index, so a change of either rebuilds it.
    if (!m_index || !sameList(m_indexedProjects, m_store.projects()) ||
        !sameList(m_indexedHistory, m_store.history())) {
        m_indexedProjects = m_store.projects();
        m_indexedHistory = m_store.history();
        m_index = FuzzySearch::Index(m_indexedProjects, m_indexedHistory);
    }
    return *m_index;
}

const QStringList &PanelItems::words(const QString &query)
{
    // Unset until the first call, so even an empty query is split once.
    if (m_splitQuery != query) {
        m_splitQuery = query;
        m_queryWords = FuzzySearch::words(query);
    }
    return m_queryWords;
}

QList<PanelModel::Item> PanelItems::items(const QList<DayRow> &rows, const QString &query, bool today)
{
    ItemsCache &cache = m_items;
    if (cache.valid && cache.query == query && cache.today == today && sameList(cache.rows, rows) &&
        sameList(cache.projects, m_store.projects()) && sameList(cache.history, m_store.history())) {
        return cache.items;
    }

    QList<PanelModel::Item> items;
    if (TypedText::trimmedBlanks(query).isEmpty()) {
        items.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            items.append(PanelModel::RowItem{rows[i], i + 1});
    } else {
        // Folding depends on the rows alone, so typing on reuses it. m_folded[i] belongs to
        // rows[i]: the two must be replaced together.
        if (!sameList(m_foldedFor, rows)) {
            m_foldedFor = rows;
            m_folded.clear();
            m_folded.reserve(rows.size());
            for (const DayRow &row : rows)
                m_folded.append(FuzzySearch::foldedTexts(row.texte));
        }
        const QStringList &queryWords = words(query);
        // The number is the place among all rows: if only the third of three matches, it still
        // gets 3, not 1.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (FuzzySearch::matchesAllWords(m_folded[i], queryWords))
                items.append(PanelModel::RowItem{rows[i], i + 1});
        }
        if (today) {
            const auto ranked = searchIndex().rank(queryWords, suggestionLimit);
            for (const FuzzySearch::RankedSuggestion &found : ranked) {
                if (const auto *project = std::get_if<FuzzySearch::ProjectSuggestion>(&found.suggestion))
                    items.append(PanelModel::ProjectItem{project->project, found.titleMatches});
                else
                    items.append(PanelModel::PastItem{std::get<FuzzySearch::FreeSuggestion>(found.suggestion).history,
                                                      found.titleMatches});
            }
            // Added whatever the ranking found, so a non-blank query on today gives at least one
            // item.
            items.append(PanelModel::FreeItem{TypedText::trimmedBlanks(query).toString()});
        }
    }

    cache = {true, query, today, rows, m_store.projects(), m_store.history(), items};
    return items;
}

qint64 PanelItems::matchingProjectCount(const QString &query)
{
    // Checked against the query and the projects; a change of the history alone keeps the count.
    MatchingCache &cache = m_matching;
    if (!cache.valid || cache.query != query || !sameList(cache.projects, m_store.projects())) {
        cache = {true, query, m_store.projects(), qint64(searchIndex().projectMatchCount(words(query)))};
    }
    return cache.count;
}

QList<Project> PanelItems::knownProjects()
{
    KnownCache &cache = m_known;
    if (cache.valid && sameList(cache.projects, m_store.projects()) && sameList(cache.history, m_store.history()))
        return cache.known;

    // The `::` reaches the free function, which the method of the same name hides.
    const QList<Project> known = ::knownProjects(m_store.projects(), m_store.history());
    QSet<QString> booked;
    for (const EntryQuery::History &entry : m_store.history()) {
        if (entry.auftragsNr)
            booked.insert(*entry.auftragsNr);
    }
    cache = {true, m_store.projects(), m_store.history(), known, booked};
    return known;
}

void PanelItems::prepare()
{
    searchIndex();
    knownProjects();
}

QSet<QString> PanelItems::bookedOrderNumbers()
{
    // Called to bring m_known up to date; the list it returns is not needed.
    knownProjects();
    return m_known.booked;
}
