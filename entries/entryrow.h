// One day line of the entries window: who and what it is for, its worked and billed time, and a pencil that
// opens its edit card. A click selects it, a double click or the pencil asks to edit it.
#pragma once

#include "store/dayrow.h"
#include "ui/selectablerow.h"

class PaletteLabel;
class PencilButton;

class EntryRow final : public SelectableRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryRow)

public:
    explicit EntryRow(QWidget *parent = nullptr);

    // Updates the row in place; texts that did not change are left alone.
    void setRow(const DayRow &row, Instant now, qint64 billed, bool selected);

    // Whether the task text shows as a third line: only below a project text.
    static bool hasDetail(const Texte &texte);

Q_SIGNALS:
    void editRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    PaletteLabel *m_title;
    PaletteLabel *m_main;
    PaletteLabel *m_detail;
    PaletteLabel *m_worked;
    PaletteLabel *m_billed;
    PencilButton *m_pencil;
};
