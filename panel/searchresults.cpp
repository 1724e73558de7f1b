#include "panel/searchresults.h"

#include "panel/suggestionrows.h"
#include "ui/cappedscroll.h"
#include "ui/dayrowwidget.h"
#include "ui/listmaxheight.h"
#include "ui/rowlist.h"

#include <QVBoxLayout>

#include <type_traits>

namespace {

constexpr const char *positionProperty = "resultPosition";
constexpr const char *kindProperty = "resultKind";

} // namespace

SearchResults::SearchResults(PanelModel &model, DayStore &store, bool interactive, std::optional<QString> highlightedId,
                             QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store), m_interactive(interactive),
      m_highlightedId(std::move(highlightedId)), m_content(new RowList), m_layout(new QVBoxLayout(m_content)),
      m_scroll(nullptr)
{
    setObjectName(QStringLiteral("searchResults"));
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setSpacing(2);
    m_layout->addStretch();
    m_scroll = new CappedScroll(listMaxHeight(this), m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    refresh();
}

std::optional<qsizetype> SearchResults::drawnSelection(const QList<PanelModel::Item> &items, qint64 selection,
                                                       const std::optional<QString> &highlightedId, qint64 *scrollTo)
{
    if (scrollTo)
        *scrollTo = selection;
    if (highlightedId) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].id() == *highlightedId) {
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

QWidget *SearchResults::rowFor(qsizetype position, PanelModel::Item::Kind kind)
{
    if (position < m_rows.size() && m_rows[position]->property(kindProperty).toInt() == int(kind))
        return m_rows[position];

    const auto clickable = [this](auto *view) -> QWidget * {
        connect(view, &std::remove_pointer_t<decltype(view)>::clicked, this,
                [this, view] { rowClicked(view->property(positionProperty).toLongLong()); });
        return view;
    };
    QWidget *row = nullptr;
    switch (kind) {
    case PanelModel::Item::Kind::row:
        row = clickable(new DayRowWidget(false));
        break;
    case PanelModel::Item::Kind::project:
        row = clickable(new ProjectSuggestionRow);
        break;
    case PanelModel::Item::Kind::past:
        row = clickable(new PastFreeRow);
        break;
    case PanelModel::Item::Kind::free:
        row = clickable(new FreeLineRow);
        break;
    }
    row->setProperty(kindProperty, int(kind));
    if (position < m_rows.size()) {
        // Another kind now stands here: replace the widget in its place.
        QWidget *old = m_rows[position];
        m_layout->replaceWidget(old, row);
        old->hide();
        old->deleteLater();
        m_rows[position] = row;
    } else {
        m_layout->insertWidget(int(position), row);
        m_rows.append(row);
    }
    return row;
}

void SearchResults::refresh()
{
    m_scroll->setMaxHeight(listMaxHeight(this));
    const QList<PanelModel::Item> items = m_model.items();
    qint64 scrollTo = 0;
    const std::optional<qsizetype> selected = drawnSelection(items, m_model.selection(), m_highlightedId, &scrollTo);
    const QString &query = m_model.query();
    const QSet<QString> booked = m_model.bookedOrderNumbers();
    const Instant now = m_store.now();

    for (qsizetype i = 0; i < items.size(); ++i) {
        const PanelModel::Item &item = items[i];
        QWidget *row = rowFor(i, item.kind);
        const bool isSelected = selected == i;
        row->setProperty(positionProperty, qlonglong(i));
        row->setProperty(CappedScroll::identityProperty, int(i));
        switch (item.kind) {
        case PanelModel::Item::Kind::row:
            static_cast<DayRowWidget *>(row)->setRow(item.row, item.number, isSelected, now, false);
            break;
        case PanelModel::Item::Kind::project:
            static_cast<ProjectSuggestionRow *>(row)->set(item.project, query, isSelected,
                                                          booked.contains(item.project.auftragsNr));
            break;
        case PanelModel::Item::Kind::past:
            static_cast<PastFreeRow *>(row)->set(item.history, query, isSelected);
            break;
        case PanelModel::Item::Kind::free:
            static_cast<FreeLineRow *>(row)->set(item.text, isSelected);
            break;
        }
        row->setVisible(true);
    }
    // Spare rows stay for the next keystroke, hidden and out of the scroll identities.
    for (qsizetype i = items.size(); i < m_rows.size(); ++i) {
        m_rows[i]->setVisible(false);
        m_rows[i]->setProperty(CappedScroll::identityProperty, QVariant());
    }
    m_shown = items.size();
    m_content->layout()->activate();
    // Measured now, not when the content's layout request comes round, so the panel is sized right away.
    m_scroll->setFixedHeight(m_scroll->sizeHint().height());
    m_scroll->setSelection(int(scrollTo));
}

QList<QWidget *> SearchResults::rows() const
{
    return m_rows.first(m_shown);
}

void SearchResults::rowClicked(qsizetype position)
{
    if (!m_interactive)
        return;
    const QList<PanelModel::Item> items = m_model.items();
    if (position < 0 || position >= items.size())
        return;
    m_model.setSelection(position);
    m_model.activate(items[position]);
}
