// The list of search results: matching rows, then (today) project and past-entry suggestions and the
// offer of a free line; clickable in the day list, read-only with one item highlighted in the add card.
#pragma once

#include "panel/panelmodel.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class CappedScroll;
class QVBoxLayout;

class SearchResults final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchResults)

public:
    SearchResults(PanelModel &model, DayStore &store, bool interactive,
                  std::optional<QString> highlightedId = std::nullopt, QWidget *parent = nullptr);

    // Brings the rows up to the current items, reusing the row widgets already there.
    void refresh();
    // Makes the rows a search shows, filled from the day model, polished, laid out and drawn once off screen, so
    // that the first search finds its widgets, fonts and glyphs ready. The day list does this in idle time.
    void prepare();

    // The position drawn as selected, and the one the scroll area follows.
    static std::optional<qsizetype> drawnSelection(const QList<PanelModel::Item> &items, qint64 selection,
                                                   const std::optional<QString> &highlightedId,
                                                   qint64 *scrollTo = nullptr);

private:
    // The `index`th row of the item's kind, made once and kept for later keystrokes.
    QWidget *pooledRow(const PanelModel::Item &item, qsizetype index);
    void placeRows(const QList<QWidget *> &rows);
    void rowClicked(qsizetype position);

    PanelModel &m_model;
    DayStore &m_store;
    bool m_interactive;
    std::optional<QString> m_highlightedId;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    CappedScroll *m_scroll;
    // One pool per alternative of the item.
    std::array<QList<QWidget *>, std::variant_size_v<PanelModel::Item>> m_pools;
    QList<QWidget *> m_rows; // shown, in item order
};
