// The card that closes an open task or edits a task or a past day's line: the worked time, the texts and,
// for a task of today, the planned time.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class PaletteLabel;
class TaskFormFields;
class TaskTimeField;

class TaskEditCard final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "Dialog")
    Q_DISABLE_COPY_MOVE(TaskEditCard)

public:
    enum class Kind
    {
        edit,
        close
    };

    TaskEditCard(PanelModel &model, DayStore &store, const DayStore::Row &row, Kind kind, QWidget *parent = nullptr);

    void setRow(const DayStore::Row &row);
    void refresh();


    static QString title(const DayStore::Row &row, Kind kind);
    // Close card: the fixed sentence; task edit card: "läuft · heute 1:05 · gesamt 3:40"; day line: its note.
    static QString subtitle(const DayStore::Row &row, Kind kind, const QList<DayStore::Row> &todayLines, Instant now);
    static QString timeFieldLabel(const DayStore::Row &row, Kind kind, Instant now);
    // Today's billed time of the task as the close card would leave it: today's lines of the task, the
    // latest line with the task's texts moved by the typed change of the total, each rounded up on its own.
    static qint64 billingTodaySeconds(const DayStore::Row &row, Kind kind, const QList<DayStore::Row> &todayLines,
                                      Instant now, std::optional<qint64> typedMinutes, qint64 taktMinuten);

private:
    PanelModel &m_model;
    DayStore &m_store;
    DayStore::Row m_row;
    Kind m_kind;
    PaletteLabel *m_title;
    PaletteLabel *m_subtitle;
    TaskTimeField *m_time;
    TaskFormFields *m_fields;
    PaletteLabel *m_planValue = nullptr;
    PaletteLabel *m_billedValue = nullptr;
};
