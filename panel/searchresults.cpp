/*
 * Turns the panel model's items into a vertical list of reused row widgets. A refresh takes one
 * widget per item from the pool of the item's kind, fills it, puts the widgets in item order, and
 * then lets the scroll area measure the content and follow the selection. Pools only grow: a row
 * that is not needed is hidden, not deleted. A click finds its item through a position stored on
 * the row, which refresh() rewrites for the rows it shows. An interactive list also fills its
 * pools ahead of the first search, once the event loop turns.
 */
#include "panel/searchresults.h"

#include "panel/dayrowwidget.h"
#include "panel/listmaxheight.h"
#include "panel/suggestionrows.h"
#include "ui/cappedscroll.h"
#include "ui/rowlist.h"

#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Holds the row's current index in the item list. A pooled widget stands at different positions
// over time, so the click handler reads this at the click instead of capturing an index.
constexpr const char *positionProperty = "resultPosition";

// As many rows of each kind as a search shows at first: open tasks that match, then at most eight suggestions.
constexpr qsizetype preparedRows = 8;

} // namespace

// The layout is built on m_content inside the initialiser list, so m_content must stay declared
// before m_layout.
SearchResults::SearchResults(PanelModel &model, DayStore &store, bool interactive, std::optional<QString> highlightedId,
                             QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store), m_interactive(interactive),
      m_highlightedId(std::move(highlightedId)), m_content(new RowList), m_layout(new QVBoxLayout(m_content)),
      m_scroll(nullptr)
{
    setObjectName(QStringLiteral("searchResults"));
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(2);
    // The stretch takes the spare height and must remain behind the rows: pooledRow() inserts at
    // count - 1, counting on it being last.
    m_layout->addStretch();
    m_scroll = new CappedScroll(listMaxHeight(this), m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // Uses m_scroll, so it cannot run earlier. The timer below is bound to this object and lapses
    // if the list is destroyed first.
    refresh();
    if (m_interactive)
        QTimer::singleShot(0, this, &SearchResults::prepare);
}

// Leaves the rows it makes hidden; a later refresh() overwrites their sample content before
// showing them.
void SearchResults::prepare()
{
    const Instant now = m_store.now();
    QList<QWidget *> made;
    // Only rows not made yet: a search may have made and shown some meanwhile.
    const auto fresh = [&](const PanelModel::Item &item, qsizetype index) -> QWidget * {
        // A row below the pool's size may be on screen with real content, so it is left alone.
        // With three rows pooled, indexes 0 to 2 are skipped and 3 is the first one made.
        if (index < m_pools[item.index()].size())
            return nullptr;
        QWidget *row = pooledRow(item, index);
        made.append(row);
        return row;
    };
    const QList<FuzzySearch::HighlightRange> sample{{0, 1}};
    const QList<DayRow> &open = m_store.rows();
    for (qsizetype i = 0; i < std::min(open.size(), preparedRows); ++i) {
        if (QWidget *row = fresh(PanelModel::RowItem{open[i], i + 1}, i))
            static_cast<DayRowWidget *>(row)->setRow(open[i], i + 1, i == 0, now, false);
    }
    const QList<Project> &projects = m_store.projects();
    // The first project is drawn selected and the second booked, so both looks are covered by the
    // off-screen drawing.
    for (qsizetype i = 0; i < std::min(projects.size(), preparedRows); ++i) {
        if (QWidget *row = fresh(PanelModel::ProjectItem{projects[i], sample}, i))
            static_cast<ProjectSuggestionRow *>(row)->set(projects[i], sample, i == 0, i == 1);
    }
    const QList<EntryQuery::History> &history = m_store.history();
    for (qsizetype i = 0; i < std::min(history.size(), preparedRows); ++i) {
        if (QWidget *row = fresh(PanelModel::PastItem{history[i], sample}, i))
            static_cast<PastFreeRow *>(row)->set(history[i], sample, i == 0);
    }
    const QString freeLine = QStringLiteral("Freie Zeile");
    if (QWidget *row = fresh(PanelModel::FreeItem{freeLine}, 0))
        static_cast<FreeLineRow *>(row)->set(freeLine, true);

    // Drawn off screen once: the fonts are loaded and the glyphs cached before the first search paints.
    const int width = std::max(m_content->width(), 600);
    for (QWidget *row : std::as_const(made)) {
        // Hidden rows have not had the polish and geometry that a first show brings, so both are
        // done by hand before rendering.
        row->ensurePolished();
        row->resize(width, row->sizeHint().height());
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row->render(&image);
    }
}

// A highlighted id replaces the model's selection for drawing. If item 2 carries the id, both
// results are 2; if no item does, nothing is drawn as selected and scrollTo keeps the model's
// selection. Without an id, a selection of 3 among three items returns nothing, yet scrollTo is
// still 3.
std::optional<qsizetype> SearchResults::drawnSelection(const QList<PanelModel::Item> &items, qint64 selection,
                                                       const std::optional<QString> &highlightedId, qint64 *scrollTo)
{
    if (scrollTo)
        *scrollTo = selection;
    if (highlightedId) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (PanelModel::itemId(items[i]) == *highlightedId) {
                if (scrollTo)
                    *scrollTo = i;
                return i;
            }
        }
        return std::nullopt;
    }
    if (selection >= 0 && selection < items.size())
        return qsizetype(selection);
    return std::nullopt;
}

// The widget's class follows the item's alternative, which the static_casts in prepare() and
// refresh() rely on. A miss appends just one row, so `index` must not exceed the pool's size.
QWidget *SearchResults::pooledRow(const PanelModel::Item &item, qsizetype index)
{
    QList<QWidget *> &pool = m_pools[item.index()];
    if (index < pool.size())
        return pool[index];

    const auto clickable = [this](auto *view) -> QWidget * {
        connect(view, &std::remove_pointer_t<decltype(view)>::clicked, this,
                [this, view] { rowClicked(view->property(positionProperty).toLongLong()); });
        return view;
    };
    QWidget *row = nullptr;
    if (std::holds_alternative<PanelModel::RowItem>(item))
        row = clickable(new DayRowWidget(false));
    else if (std::holds_alternative<PanelModel::ProjectItem>(item))
        row = clickable(new ProjectSuggestionRow);
    else if (std::holds_alternative<PanelModel::PastItem>(item))
        row = clickable(new PastFreeRow);
    else
        row = clickable(new FreeLineRow);
    // Hidden explicitly before entering the layout, so that inserting it into a visible list does
    // not show it unfilled; placeRows() shows it later.
    row->hide();
    m_layout->insertWidget(m_layout->count() - 1, row); // before the closing stretch
    pool.append(row);
    return row;
}

// The rows in item order at the top of the layout; rows not shown stay hidden below them. A row moves only
// when another kind now stands in its place.
void SearchResults::placeRows(const QList<QWidget *> &rows)
{
    // Places before i are already final. With X, A, B in the layout and A, B wanted, A moves to 0,
    // giving A, X, B; then B moves to 1, giving A, B, X.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QLayoutItem *item = m_layout->itemAt(int(i));
        if (item && item->widget() == rows[i])
            continue;
        m_layout->removeWidget(rows[i]);
        m_layout->insertWidget(int(i), rows[i]);
    }
    for (const QList<QWidget *> &pool : m_pools) {
        for (QWidget *row : pool) {
            // isHidden() reports the row's own state, not whether the panel is visible. Clearing
            // the identity keeps a hidden row from carrying the same number as a shown one.
            if (!rows.contains(row) && !row->isHidden()) {
                row->hide();
                row->setProperty(CappedScroll::identityProperty, QVariant());
            }
        }
    }
    for (QWidget *row : rows) {
        if (row->isHidden())
            row->show();
    }
    m_rows = rows;
}

void SearchResults::refresh()
{
    m_scroll->setMaxHeight(listMaxHeight(this));
    const QList<PanelModel::Item> items = m_model.items();
    qint64 scrollTo = 0;
    const std::optional<qsizetype> selected = drawnSelection(items, m_model.selection(), m_highlightedId, &scrollTo);
    const QSet<QString> booked = m_model.bookedOrderNumbers();
    const Instant now = m_store.now();

    // Counts the rows used per kind. Two tasks followed by a project take task rows 0 and 1 and
    // project row 0, at positions 0, 1 and 2.
    std::array<qsizetype, std::variant_size_v<PanelModel::Item>> used{};
    QList<QWidget *> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PanelModel::Item &item = items[i];
        QWidget *row = pooledRow(item, used[item.index()]++);
        // An empty `selected` equals no index, so then no row is marked.
        const bool isSelected = selected == i;
        row->setProperty(positionProperty, qlonglong(i));
        row->setProperty(CappedScroll::identityProperty, int(i));
        if (const auto *line = std::get_if<PanelModel::RowItem>(&item)) {
            static_cast<DayRowWidget *>(row)->setRow(line->row, line->number, isSelected, now, false);
        } else if (const auto *project = std::get_if<PanelModel::ProjectItem>(&item)) {
            static_cast<ProjectSuggestionRow *>(row)->set(project->project, project->titleMatches, isSelected,
                                                          booked.contains(project->project.auftragsNr));
        } else if (const auto *past = std::get_if<PanelModel::PastItem>(&item)) {
            static_cast<PastFreeRow *>(row)->set(past->history, past->titleMatches, isSelected);
        } else if (const auto *freeLine = std::get_if<PanelModel::FreeItem>(&item)) {
            static_cast<FreeLineRow *>(row)->set(freeLine->text, isSelected);
        }
        rows.append(row);
    }
    placeRows(rows);
    // The rows must be placed and laid out before the scroll area measures them; the selection
    // comes last, when the sizes are current.
    m_content->layout()->activate();
    // Measured now, not when the content's layout request comes round, so the panel is sized right away.
    m_scroll->fitToContent();
    m_scroll->setSelection(int(scrollTo));
}

void SearchResults::rowClicked(qsizetype position)
{
    if (!m_interactive)
        return;
    // The local list keeps the clicked item alive even if selecting or activating it changes the
    // model's items. The position is checked because the items may have changed since the last
    // refresh.
    const QList<PanelModel::Item> items = m_model.items();
    if (position < 0 || position >= items.size())
        return;
    m_model.setSelection(position);
    m_model.activate(items[position]);
}
