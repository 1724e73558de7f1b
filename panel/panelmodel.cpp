#include "panel/panelmodel.h"

#include "store/fuzzysearch.h"
#include "store/knownprojects.h"
#include "store/searchfolding.h"
#include "store/typedtext.h"

#include <algorithm>

namespace {

constexpr qsizetype suggestionLimit = 8;
constexpr qsizetype awayListLimit = 9;

// The lists of the day model are implicitly shared and replaced whole on every reload. A cache keeps its own
// reference to the list it was built from, so the same data pointer means the same, unchanged list.
template <class T> bool sameList(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

struct PanelModel::Caches
{
    // The folded projects and history, one per reload.
    QList<Project> indexedProjects;
    QList<EntryQuery::History> indexedHistory;
    std::optional<FuzzySearch::Index> index;

    const FuzzySearch::Index &searchIndex(const DayStore &store)
    {
        if (!index || !sameList(indexedProjects, store.projects()) || !sameList(indexedHistory, store.history())) {
            indexedProjects = store.projects();
            indexedHistory = store.history();
            index = FuzzySearch::Index(indexedProjects, indexedHistory);
        }
        return *index;
    }

    // Folded search texts of the visible rows, one per reload.
    QList<Row> foldedFor;
    QStringList folded;

    // The query split into search words, once per query.
    std::optional<QString> splitQuery;
    QStringList queryWords;

    const QStringList &words(const QString &query)
    {
        if (splitQuery != query) {
            splitQuery = query;
            queryWords = FuzzySearch::words(query);
        }
        return queryWords;
    }

    struct Items
    {
        bool valid = false;
        QString query;
        bool today = false;
        QList<Row> rows;
        QList<Project> projects;
        QList<EntryQuery::History> history;
        QList<Item> items;
    } items;

    struct Known
    {
        bool valid = false;
        QList<Project> projects;
        QList<EntryQuery::History> history;
        QList<Project> known;
        QSet<QString> booked;
    } known;

    struct Matching
    {
        bool valid = false;
        QString query;
        QList<Project> projects;
        qint64 count = 0;
    } matching;
};

QString PanelModel::itemId(const Item &item)
{
    if (const auto *row = std::get_if<RowItem>(&item))
        return u"row-" + row->row.id;
    if (const auto *project = std::get_if<ProjectItem>(&item))
        return u"project-" + project->project.auftragsNr;
    if (const auto *past = std::get_if<PastItem>(&item))
        return u"past-" + past->history.key;
    return QStringLiteral("free");
}

PanelModel::PanelModel(DayStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_caches(std::make_unique<Caches>())
{}

PanelModel::~PanelModel() = default;

void PanelModel::setMode(const Mode &mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PanelModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    const bool changed = !TypedText::sameText(m_query, query);
    m_query = query;
    Q_EMIT queryChanged();
    if (changed)
        setSelection(0);
}

void PanelModel::setSelection(qint64 selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void PanelModel::setForm(const TaskForm &form)
{
    const bool changed = !(m_form == form);
    m_form = form; // also takes what the form was prefilled with
    if (changed)
        Q_EMIT formChanged();
}

void PanelModel::raiseFocusToken()
{
    ++m_focusToken;
    Q_EMIT focusTokenChanged();
}

bool PanelModel::hasQuery() const
{
    return !TypedText::trimmedBlanks(m_query).isEmpty();
}

bool PanelModel::isTodayShown() const
{
    return m_store.viewDay() == m_store.day();
}

QList<PanelModel::Item> PanelModel::items() const
{
    const QList<Row> &rows = m_store.visibleRows();
    const bool today = isTodayShown();
    Caches::Items &cache = m_caches->items;
    if (cache.valid && cache.query == m_query && cache.today == today && sameList(cache.rows, rows) &&
        sameList(cache.projects, m_store.projects()) && sameList(cache.history, m_store.history())) {
        return cache.items;
    }

    QList<Item> items;
    if (!hasQuery()) {
        items.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            items.append(RowItem{rows[i], i + 1});
    } else {
        if (!sameList(m_caches->foldedFor, rows)) {
            m_caches->foldedFor = rows;
            m_caches->folded.clear();
            m_caches->folded.reserve(rows.size());
            for (const Row &row : rows)
                m_caches->folded.append(FuzzySearch::foldedTexts(row.texte));
        }
        const QStringList &words = m_caches->words(m_query);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (FuzzySearch::matchesAllWords(m_caches->folded[i], words))
                items.append(RowItem{rows[i], i + 1});
        }
        if (today) {
            const auto ranked = m_caches->searchIndex(m_store).rank(words, suggestionLimit);
            for (const FuzzySearch::RankedSuggestion &found : ranked) {
                if (const auto *project = std::get_if<FuzzySearch::ProjectSuggestion>(&found.suggestion))
                    items.append(ProjectItem{project->project, found.titleMatches});
                else
                    items.append(
                        PastItem{std::get<FuzzySearch::FreeSuggestion>(found.suggestion).history, found.titleMatches});
            }
            items.append(FreeItem{TypedText::trimmedBlanks(m_query).toString()});
        }
    }

    cache = {true, m_query, today, rows, m_store.projects(), m_store.history(), items};
    return items;
}

qint64 PanelModel::matchingProjectCount() const
{
    Caches::Matching &cache = m_caches->matching;
    if (!cache.valid || cache.query != m_query || !sameList(cache.projects, m_store.projects())) {
        cache = {true, m_query, m_store.projects(),
                 qint64(m_caches->searchIndex(m_store).projectMatchCount(m_caches->words(m_query)))};
    }
    return cache.count;
}

QList<Project> PanelModel::knownProjects() const
{
    Caches::Known &cache = m_caches->known;
    if (cache.valid && sameList(cache.projects, m_store.projects()) && sameList(cache.history, m_store.history()))
        return cache.known;

    const QList<Project> known = ::knownProjects(m_store.projects(), m_store.history());
    QSet<QString> booked;
    for (const EntryQuery::History &entry : m_store.history()) {
        if (entry.auftragsNr)
            booked.insert(*entry.auftragsNr);
    }
    cache = {true, m_store.projects(), m_store.history(), known, booked};
    return known;
}

QSet<QString> PanelModel::bookedOrderNumbers() const
{
    knownProjects();
    return m_caches->known.booked;
}

TaskForm::Field PanelModel::initialAddFocus() const
{
    return TypedText::trimmedBlanks(m_form.kunde).isEmpty() ? TaskForm::Field::kunde : TaskForm::Field::aufgabe;
}

namespace {

// The row the open card names, when the card is a `CardMode` and the row is among `rows`.
template <class CardMode>
std::optional<DayStore::Row> cardRow(const PanelModel::Mode &mode, const QList<DayStore::Row> &rows)
{
    const auto *card = std::get_if<CardMode>(&mode);
    if (!card)
        return std::nullopt;
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const DayStore::Row &row) { return row.id == card->rowId; });
    if (it == rows.end())
        return std::nullopt;
    return *it;
}

// The position of the first row that `matches`, else 0.
template <class Predicate> qint64 positionOrFirst(const QList<DayStore::Row> &rows, Predicate matches)
{
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    return it == rows.end() ? 0 : it - rows.begin();
}

} // namespace

std::optional<PanelModel::Row> PanelModel::closingRow() const
{
    return cardRow<CloseMode>(m_mode, m_store.rows());
}

std::optional<PanelModel::Row> PanelModel::correctingRow() const
{
    return cardRow<CorrectMode>(m_mode, m_store.visibleRows());
}

std::optional<PanelModel::Row> PanelModel::deletingRow() const
{
    return cardRow<DeleteMode>(m_mode, m_store.visibleRows());
}

QList<PanelModel::Row> PanelModel::awayRows() const
{
    return m_store.rows().first(std::min(m_store.rows().size(), awayListLimit));
}

void PanelModel::prepareForShow()
{
    m_store.goToToday();
    setMode(ListMode{});
    setQuery(QString());
    setSelection(positionOrFirst(m_store.rows(), [](const Row &row) { return row.isRunning(); }));
    raiseFocusToken();
}

void PanelModel::showAway(const Away &absence)
{
    setQuery(QString());
    setMode(AwayMode{absence});
    setSelection(positionOrFirst(awayRows(), [&](const Row &row) { return row.id == absence.entryId; }));
}
