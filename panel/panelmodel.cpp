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

PanelModel::AddTarget PanelModel::AddTarget::ofProject(const Project &project)
{
    AddTarget target;
    target.kind = Kind::project;
    target.project = project;
    return target;
}

PanelModel::AddTarget PanelModel::AddTarget::ofFree(const QString &text)
{
    AddTarget target;
    target.kind = Kind::free;
    target.text = text;
    return target;
}

PanelModel::AddTarget PanelModel::AddTarget::ofPastFree(const EntryQuery::History &history)
{
    AddTarget target;
    target.kind = Kind::pastFree;
    target.history = history;
    return target;
}

PanelModel::Mode PanelModel::Mode::add(const AddTarget &target)
{
    Mode mode;
    mode.kind = Kind::add;
    mode.target = target;
    return mode;
}

PanelModel::Mode PanelModel::Mode::close(const QString &rowId)
{
    Mode mode;
    mode.kind = Kind::close;
    mode.rowId = rowId;
    return mode;
}

PanelModel::Mode PanelModel::Mode::away(const Away &absence)
{
    Mode mode;
    mode.kind = Kind::away;
    mode.absence = absence;
    return mode;
}

PanelModel::Mode PanelModel::Mode::correct(const QString &rowId)
{
    Mode mode;
    mode.kind = Kind::correct;
    mode.rowId = rowId;
    return mode;
}

PanelModel::Mode PanelModel::Mode::remove(const QString &rowId)
{
    Mode mode;
    mode.kind = Kind::remove;
    mode.rowId = rowId;
    return mode;
}

PanelModel::Item PanelModel::Item::ofRow(const Row &row, qint64 number)
{
    Item item;
    item.kind = Kind::row;
    item.row = row;
    item.number = number;
    return item;
}

PanelModel::Item PanelModel::Item::ofProject(const Project &project,
                                             const QList<FuzzySearch::HighlightRange> &titleMatches)
{
    Item item;
    item.kind = Kind::project;
    item.project = project;
    item.titleMatches = titleMatches;
    return item;
}

PanelModel::Item PanelModel::Item::ofPast(const EntryQuery::History &history,
                                          const QList<FuzzySearch::HighlightRange> &titleMatches)
{
    Item item;
    item.kind = Kind::past;
    item.history = history;
    item.titleMatches = titleMatches;
    return item;
}

PanelModel::Item PanelModel::Item::ofFree(const QString &text)
{
    Item item;
    item.kind = Kind::free;
    item.text = text;
    return item;
}

QString PanelModel::Item::id() const
{
    switch (kind) {
    case Kind::row:
        return u"row-" + row.id;
    case Kind::project:
        return u"project-" + project.auftragsNr;
    case Kind::past:
        return u"past-" + history.key;
    case Kind::free:
        break;
    }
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
            items.append(Item::ofRow(rows[i], i + 1));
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
                items.append(Item::ofRow(rows[i], i + 1));
        }
        if (today) {
            const auto ranked = m_caches->searchIndex(m_store).rank(words, suggestionLimit);
            for (const FuzzySearch::RankedSuggestion &found : ranked) {
                if (const auto *project = std::get_if<FuzzySearch::ProjectSuggestion>(&found.suggestion))
                    items.append(Item::ofProject(project->project, found.titleMatches));
                else
                    items.append(Item::ofPast(std::get<FuzzySearch::FreeSuggestion>(found.suggestion).history,
                                              found.titleMatches));
            }
            items.append(Item::ofFree(TypedText::trimmedBlanks(m_query).toString()));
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

// The row the open card names, when the card is of `kind` and the row is among `rows`.
std::optional<DayStore::Row> cardRow(const PanelModel::Mode &mode, PanelModel::Mode::Kind kind,
                                     const QList<DayStore::Row> &rows)
{
    if (mode.kind != kind)
        return std::nullopt;
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const DayStore::Row &row) { return row.id == mode.rowId; });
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
    return cardRow(m_mode, Mode::Kind::close, m_store.rows());
}

std::optional<PanelModel::Row> PanelModel::correctingRow() const
{
    return cardRow(m_mode, Mode::Kind::correct, m_store.visibleRows());
}

std::optional<PanelModel::Row> PanelModel::deletingRow() const
{
    return cardRow(m_mode, Mode::Kind::remove, m_store.visibleRows());
}

QList<PanelModel::Row> PanelModel::awayRows() const
{
    return m_store.rows().first(std::min(m_store.rows().size(), awayListLimit));
}

void PanelModel::prepareForShow()
{
    m_store.goToToday();
    setMode(Mode::list());
    setQuery(QString());
    setSelection(positionOrFirst(m_store.rows(), [](const Row &row) { return row.isRunning(); }));
    raiseFocusToken();
}

void PanelModel::showAway(const Away &absence)
{
    setQuery(QString());
    setMode(Mode::away(absence));
    setSelection(positionOrFirst(awayRows(), [&](const Row &row) { return row.id == absence.entryId; }));
}
