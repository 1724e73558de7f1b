// The confirmation before a task or a past day's line is deleted, naming what goes and how much time.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class PaletteLabel;

class DeleteCard final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "Dialog")
    Q_DISABLE_COPY_MOVE(DeleteCard)

public:
    DeleteCard(PanelModel &model, DayStore &store, const DayStore::Row &row, QWidget *parent = nullptr);

    // The row as it is now (its time grows while it runs).
    void setRow(const DayStore::Row &row);
    void refresh();

    static QString title(const DayStore::Row &row);
    static QString subtitle(const DayStore::Row &row);
    // The message and whether it warns.
    static std::pair<QString, bool> message(const DayStore::Row &row, Instant now);

private:
    DayStore &m_store;
    DayStore::Row m_row;
    PaletteLabel *m_title;
    PaletteLabel *m_subtitle;
    PaletteLabel *m_message;
};
