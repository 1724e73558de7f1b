// One row of the panel's lists: an open task of today or a line of a past day, with its number, texts,
// worked and planned time, status and, in the day list, a pencil that opens its edit card.
#pragma once

#include "store/dayrow.h"

#include <QWidget>

#include <optional>

class KeyCap;
class PaletteLabel;
class StatusPill;
class PencilButton;

class DayRowWidget final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "ListItem")
    Q_PROPERTY(bool selected READ isSelected)
    Q_DISABLE_COPY_MOVE(DayRowWidget)

public:
    // `editable`: the row has the pencil (the day list); the search results build rows without one.
    explicit DayRowWidget(bool editable, QWidget *parent = nullptr);

    // Updates the row in place; texts that did not change are left alone.
    void setRow(const DayRow &row, qint64 number, bool selected, Instant now, bool past);

    bool isSelected() const { return m_selected; }

    // "H:MM:SS" while running, else "H:MM" (signed).
    static QString workedText(const DayRow &row, Instant now);
    // "Plan 1:30", "Plan 1:30 · +0:10"; nothing on a past day or without a plan.
    static std::optional<QString> planText(const DayRow &row, Instant now, bool past);

    QColor fillColor() const;
    QColor borderColor() const;

Q_SIGNALS:
    void clicked();
    void editRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Title, customer and number, time and state, for screen readers.
    QString spokenName(const DayRow &row, Instant now, const std::optional<QString> &plan) const;

    bool m_selected = false;
    bool m_running = false;
    bool m_overPlan = false;
    bool m_hasRow = false;

    KeyCap *m_numberCap;
    PaletteLabel *m_title;
    PaletteLabel *m_main;
    PaletteLabel *m_detail;
    PaletteLabel *m_worked;
    PaletteLabel *m_plan;
    StatusPill *m_pill;
    PencilButton *m_pencil = nullptr;
};
