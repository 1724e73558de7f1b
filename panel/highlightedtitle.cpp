/*
 * Draws one line of text with given ranges in the accent colour. setTitle() stores the text and
 * its ranges and asks for a new layout and a repaint; paintEvent() then shortens the text to the
 * current width, clips the ranges to what is left and draws it through a QTextLayout. The stored
 * text stays whole, so a wider widget shows more of it.
 */
#include "panel/highlightedtitle.h"

#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QPainter>
#include <QTextLayout>

HighlightedTitle::HighlightedTitle(qreal pixelSize, QFont::Weight weight, QWidget *parent) : QWidget(parent)
{
    setFont(ViewStyle::font(pixelSize, weight));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HighlightedTitle::setTitle(const QString &title, const QList<FuzzySearch::HighlightRange> &matches)
{
    QString oneLine = title;
    // One character for one, so the match ranges still point at the same places.
    oneLine.replace(u'\n', u' ');
    if (oneLine == m_text && matches == m_ranges)
        return;
    if (oneLine != m_text)
        setAccessibleName(oneLine);
    m_text = oneLine;
    m_ranges = matches;
    updateGeometry();
    update();
}

QSize HighlightedTitle::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize HighlightedTitle::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void HighlightedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    // An elided title keeps its colours up to the cut; the "…" stays in the text colour.
    const qsizetype kept = shown == m_text ? m_text.size() : std::max<qsizetype>(0, shown.size() - 1);
    QList<QTextLayout::FormatRange> formats;
    for (const FuzzySearch::HighlightRange &range : m_ranges) {
        // Ranges count in the whole title: with 7 characters kept, a range at 5 of length 6
        // becomes 5 to 7, and one starting at 9 is dropped as empty.
        const qsizetype start = std::min(range.start, kept);
        const qsizetype end = std::min(range.start + range.length, kept);
        if (end <= start)
            continue;
        QTextLayout::FormatRange format;
        format.start = int(start);
        format.length = int(end - start);
        format.format.setForeground(Palette::accentText());
        formats.append(format);
    }
    QTextLayout layout(shown, font());
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough not to wrap; the text was already cut to fit.
    line.setLineWidth(1e6);
    layout.endLayout();
    painter.setPen(Palette::primaryText());
    const qreal y = (height() - line.height()) / 2;
    layout.draw(&painter, QPointF(0, y));
}
