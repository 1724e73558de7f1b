// The card in which one day line of the entries window is corrected: its day, its worked time and its texts,
// with the line's time and its billed time before and after the change.
#pragma once

#include "entries/entriesmodel.h"
#include "entries/hangingcard.h"

class CappedScroll;
class FieldBox;
class PaletteLabel;
class QLineEdit;
class TaskFormFields;
class TaskTimeField;

class EntryEditCard final : public HangingCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryEditCard)

public:
    struct Comparison
    {
        QString before;       // "Bisher"
        bool struck = false;  // saving would correct the line's time
        QString billedBefore; // "Abrechnung bisher"
        QString billedAfter;  // "Abrechnung neu", "–" while the typed time does not read
    };

    explicit EntryEditCard(EntriesModel &model, QWidget *parent = nullptr);

    // Shows the model's form for the line as it is now; its time grows while it runs.
    void setRow(const DayRow &row);
    // At most `height` tall: the form scrolls, the heading and the buttons stay whole.
    void fitHeight(int height);

    // `typedMinutes` as the form reads its time; `changed` as the save decides it.
    static Comparison compare(qint64 lineSeconds, std::optional<qint64> typedMinutes, bool changed, qint64 taktMinuten);

private:
    QWidget *dateBlock();
    QWidget *comparisonRow();
    QLayout *buttonRow();

    EntriesModel &m_model;
    PaletteLabel *m_saveError;
    PaletteLabel *m_dateCaption;
    QLineEdit *m_date;
    FieldBox *m_dateBox = nullptr;
    TaskTimeField *m_time;
    TaskFormFields *m_fields;
    CappedScroll *m_form = nullptr;
    PaletteLabel *m_before;
    PaletteLabel *m_billedBefore;
    PaletteLabel *m_billedAfter;
    bool m_updating = false;
};
