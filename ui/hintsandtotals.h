// The key hints and the totals of a footer. Side by side on one line when both fit at their natural widths;
// else the hints fill as many lines as they need, breaking only between two hints, and the totals take a line
// of their own below them, at the trailing edge. The hints give way; neither a hint nor the totals is cut.
#pragma once

#include <QList>
#include <QWidget>

class KeyHint;
class QHBoxLayout;
class QVBoxLayout;

class HintsAndTotals final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HintsAndTotals)

public:
    struct Spacing
    {
        int betweenHints;
        int beforeTotals;
        int betweenLines;
    };

    // Takes the hints and the totals as its children.
    HintsAndTotals(const QList<KeyHint *> &hints, QWidget *totals, Spacing spacing, QWidget *parent = nullptr);

    // Lays the shown hints and the totals out for `available` points of width; call it again when the width,
    // the shown hints or the totals' text change.
    void arrange(int available);

private:
    void placeHints(int available);

    QList<KeyHint *> m_hints;
    QWidget *m_totals;
    Spacing m_spacing;
    QWidget *m_hintBox;
    QVBoxLayout *m_hintLines;
    QList<QList<KeyHint *>> m_placement;
    QHBoxLayout *m_firstLine;
    QHBoxLayout *m_secondLine;
};
