// The confirmation before a task or a past day's line is deleted, naming what goes and how much time.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class PanelLabel;

class DeleteCard final : public QWidget
{
    Q_OBJECT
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
    PanelLabel *m_title;
    PanelLabel *m_subtitle;
    PanelLabel *m_message;
};
