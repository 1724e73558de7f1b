// The screen after an absence: how long the user was away, which task was paused, and the open tasks to
// continue with, or nothing.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class PaletteLabel;
class QVBoxLayout;
class SelectableRow;

class WelcomeBackScreen final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "Dialog")
    Q_DISABLE_COPY_MOVE(WelcomeBackScreen)

public:
    WelcomeBackScreen(PanelModel &model, DayStore &store, const Away &away, QWidget *parent = nullptr);

    void refresh();

    // "Du warst 42 Min weg (9:05–9:47). Der Timer für Müller wurde um 9:05 pausiert – …"
    static QString subtitle(const Away &away, const std::optional<QString> &taskTitle);

    void resume(const DayStore::Row &row);
    void startNothing();

private:
    PanelModel &m_model;
    DayStore &m_store;
    Away m_away;
    PaletteLabel *m_subtitle;
    QVBoxLayout *m_listLayout;
    QList<SelectableRow *> m_rows;
    SelectableRow *m_nothing;
};
