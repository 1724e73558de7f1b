// The card that asks before one day line of the entries window is deleted: what goes, how much time, that it
// cannot be undone, and why a delete failed.
#pragma once

#include "entries/entriesmodel.h"
#include "entries/hangingcard.h"

class PaletteLabel;

class EntryDeleteCard final : public HangingCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryDeleteCard)

public:
    EntryDeleteCard(EntriesModel &model, QWidget *parent = nullptr);

    // The line as it is now; its time grows while it runs.
    void setRow(const DayRow &row);

    // "Kunde · Projekt · Mo 03.03."
    static QString summary(const DayRow &row, Instant now);
    // The warning and whether it warns (or only says that no time goes).
    static std::pair<QString, bool> message(const DayRow &row, Instant now);

private:
    EntriesModel &m_model;
    PaletteLabel *m_summary;
    PaletteLabel *m_saveError;
    PaletteLabel *m_message;
};
