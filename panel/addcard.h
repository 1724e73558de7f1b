// The add card: the typed search with its count, the same results read-only with the chosen item
// highlighted, and the form of the new task.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class PanelChrome;
class PaletteLabel;
class SearchResults;
class TaskFormFields;

class AddCard final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "Dialog")
    Q_DISABLE_COPY_MOVE(AddCard)

public:
    AddCard(PanelModel &model, DayStore &store, const PanelModel::AddTarget &target, QWidget *parent = nullptr);

    void refresh();

    // "Neue Aufgabe · Kunde · P12345678", "Neue Aufgabe · freie Zeile", …
    static QString title(const PanelModel::AddTarget &target);
    // The id of the item the target was made from.
    static QString highlightedId(const PanelModel::AddTarget &target);


private:
    PanelModel &m_model;
    DayStore &m_store;
    PanelChrome *m_chrome;
    PaletteLabel *m_query;
    PaletteLabel *m_count;
    SearchResults *m_results;
    TaskFormFields *m_fields;
};
