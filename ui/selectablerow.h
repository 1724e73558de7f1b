// A list row that draws the selection frame when selected and reports a left click anywhere inside it.
#pragma once

#include "ui/viewstyle.h"

#include <QWidget>

class QHBoxLayout;

class SelectableRow : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "ListItem")
    Q_PROPERTY(bool selected READ isSelected)
    Q_DISABLE_COPY_MOVE(SelectableRow)

public:
    explicit SelectableRow(QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The fill of the selected row; the selection fill unless set.
    void setSelectedFill(ViewStyle::ColorRole fill);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selected = false;
    ViewStyle::ColorRole m_selectedFill;
};

// The row's layout, opened by a fixed-width lead column (a number, a symbol or a key cap) at its left.
QHBoxLayout *leadColumnLayout(SelectableRow *row, QWidget *lead, int leadWidth, int margin);
