// The frame of the entries window's cards: a fixed width, square top corners and rounded bottom corners, so
// the card hangs from the window's top edge over the dimmed list, with a thin border and a shadow. While it is
// shown the keyboard focus stays in it: Tab and Shift+Tab wrap around its fields.
#pragma once

#include <QWidget>

class QVBoxLayout;

class HangingCard : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "Dialog")
    Q_DISABLE_COPY_MOVE(HangingCard)

public:
    // The card's parts go into `stack()`, `spacing` apart, 22 from the edges.
    HangingCard(int width, int spacing, QWidget *parent = nullptr);

protected:
    QVBoxLayout *stack() const { return m_stack; }
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QVBoxLayout *m_stack;
};
