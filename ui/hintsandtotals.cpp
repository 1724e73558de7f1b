/*
 * Arranges a footer with two line layouts: the first holds the box of hints, and the totals move
 * between its end and the second. The constructor only adopts the hints; arrange() gives them
 * their places, so it has to run before they are laid out. It breaks the hints into lines first,
 * because the space left for the totals depends on the result.
 */
#include "ui/hintsandtotals.h"

#include "ui/keyhint.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HintsAndTotals::HintsAndTotals(const QList<KeyHint *> &hints, QWidget *totals, Spacing spacing, QWidget *parent)
    : QWidget(parent), m_hints(hints), m_totals(totals), m_spacing(spacing), m_hintBox(new QWidget),
      m_hintLines(new QVBoxLayout(m_hintBox)), m_firstLine(new QHBoxLayout), m_secondLine(new QHBoxLayout)
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(spacing.betweenLines);
    m_firstLine->setSpacing(spacing.beforeTotals);
    m_secondLine->setSpacing(0);
    lines->addLayout(m_firstLine);
    lines->addLayout(m_secondLine);

    m_hintBox->setObjectName(QStringLiteral("hints"));
    m_hintLines->setContentsMargins(0, 0, 0, 0);
    m_hintLines->setSpacing(spacing.betweenLines);
    for (KeyHint *hint : hints)
        hint->setParent(m_hintBox);
    m_hintBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_totals->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_firstLine->addWidget(m_hintBox, 0, Qt::AlignVCenter);
    m_firstLine->addStretch(1);
    m_firstLine->addWidget(m_totals, 0, Qt::AlignVCenter);
}

void HintsAndTotals::arrange(int available)
{
    placeHints(available);
    m_hintBox->adjustSize();
    m_totals->adjustSize();
    // With hints 200 wide, a gap of 20 and totals of 100, a width of 320 is just enough and 319 is
    // not. No shown hints count as one line.
    const bool oneLine =
        m_placement.size() <= 1 &&
        m_hintBox->sizeHint().width() + m_spacing.beforeTotals + m_totals->sizeHint().width() <= available;
    const bool onFirst = m_firstLine->indexOf(m_totals) >= 0;
    if (oneLine == onFirst)
        return;
    if (oneLine) {
        m_secondLine->removeWidget(m_totals);
        // The stretch added beside the totals is still in the layout; left there, another would
        // pile up with each switch.
        while (QLayoutItem *item = m_secondLine->takeAt(0))
            delete item;
        m_firstLine->addWidget(m_totals, 0, Qt::AlignVCenter);
    } else {
        m_firstLine->removeWidget(m_totals);
        m_secondLine->addStretch(1);
        m_secondLine->addWidget(m_totals, 0, Qt::AlignVCenter);
    }
}

// A line holds at least one hint, however narrow the width.
void HintsAndTotals::placeHints(int available)
{
    QList<QList<KeyHint *>> placement;
    int width = 0;
    for (KeyHint *hint : std::as_const(m_hints)) {
        // isHidden() rather than isVisible(), which is false for all the hints until the window is
        // shown.
        if (hint->isHidden())
            continue;
        const int hintWidth = hint->sizeHint().width();
        // With 200 available and gaps of 10, hints of 80 and 90 share a line at 180; a third of 50
        // would need 240 and starts the next line.
        if (!placement.isEmpty() && width + m_spacing.betweenHints + hintWidth <= available) {
            placement.last().append(hint);
            width += m_spacing.betweenHints + hintWidth;
        } else {
            placement.append({hint});
            width = hintWidth;
        }
    }
    if (placement == m_placement)
        return;
    m_placement = placement;
    // Deleting a line's layout leaves its widgets alone: the hints belong to the hint box and are
    // added to new lines below.
    while (QLayoutItem *line = m_hintLines->takeAt(0))
        delete line;
    for (const QList<KeyHint *> &hintsOfLine : placement) {
        auto *line = new QHBoxLayout;
        line->setSpacing(m_spacing.betweenHints);
        for (KeyHint *hint : hintsOfLine)
            line->addWidget(hint, 0, Qt::AlignVCenter);
        line->addStretch(1);
        m_hintLines->addLayout(line);
    }
}
