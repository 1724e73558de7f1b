// A one-line title whose matches of the typed search are coloured; cut at its end when too long.
#pragma once

#include "store/highlightmatches.h"

#include <QWidget>

class HighlightedTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HighlightedTitle)

public:
    HighlightedTitle(qreal pixelSize, QFont::Weight weight, QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &query);
    QString text() const { return m_text; }
    const QList<HighlightRange> &ranges() const { return m_ranges; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_query;
    QList<HighlightRange> m_ranges;
};
