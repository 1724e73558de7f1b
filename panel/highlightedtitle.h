// A one-line title with the matches of the typed search coloured; cut at its end when too long.
#pragma once

#include "store/highlightmatches.h"

#include <QWidget>

class HighlightedTitle final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "StaticText")
    Q_DISABLE_COPY_MOVE(HighlightedTitle)

public:
    HighlightedTitle(qreal pixelSize, QFont::Weight weight, QWidget *parent = nullptr);

    // `matches`: the ranges of the title that the search words matched, as the panel model gives them.
    void setTitle(const QString &title, const QList<FuzzySearch::HighlightRange> &matches);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QList<FuzzySearch::HighlightRange> m_ranges;
};
