/*
 * Paints a panel with square top and rounded bottom corners and keeps Tab inside it. The
 * constructor sets up the layout that subclasses fill through `stack()`. Painting follows the
 * widget's current rectangle, and the Tab order is gathered anew from the focus chain on each key,
 * so fields may be added, hidden or disabled at any time.
 */
#include "entries/hangingcard.h"

#include "ui/palette.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal bottomRadius = 14;

QPainterPath hangingShape(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - bottomRadius);
    // Qt counts arc angles anticlockwise from three o'clock, so 0 with a sweep of -90 turns from
    // the right edge into the bottom edge, and 270 with -90 from the bottom into the left edge.
    path.arcTo(QRectF(r.right() - 2 * bottomRadius, r.bottom() - 2 * bottomRadius, 2 * bottomRadius, 2 * bottomRadius),
               0, -90);
    path.lineTo(r.left() + bottomRadius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomRadius, 2 * bottomRadius, 2 * bottomRadius), 270, -90);
    path.closeSubpath();
    return path;
}

} // namespace

HangingCard::HangingCard(int width, int spacing, QWidget *parent) : QWidget(parent), m_stack(new QVBoxLayout(this))
{
    setFixedWidth(width);
    m_stack->setContentsMargins(22, 22, 22, 22);
    m_stack->setSpacing(spacing);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 89));
    setGraphicsEffect(shadow);
}

void HangingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the 1 wide border inside the widget at the left, right and
    // bottom.
    const QPainterPath shape = hangingShape(QRectF(rect()).adjusted(0.5, 0, -0.5, -0.5));
    painter.fillPath(shape, Palette::panelBackground());
    painter.setPen(QPen(Palette::panelBorder(), 1));
    painter.drawPath(shape);
}

// The fields behind the dim must not take the focus: a filter typed there would hide the line under the card.
bool HangingCard::focusNextPrevChild(bool next)
{
    // A card being hidden hands the focus on as any widget does.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    QList<QWidget *> fields;
    QWidget *widget = this;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // card, and widgets outside the card are dropped.
    do {
        const bool ours = widget == this || isAncestorOf(widget);
        if (ours && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            fields << widget;
        widget = widget->nextInFocusChain();
    } while (widget && widget != this);
    if (fields.isEmpty())
        return true;
    const qsizetype count = fields.size();
    const qsizetype at = fields.indexOf(QApplication::focusWidget());
    // Adding `count - 1` steps back without going negative: of 4 fields, Shift+Tab on field 0
    // gives 3 % 4 = 3, and Tab on field 3 gives 4 % 4 = 0. Focus from elsewhere enters at the
    // first or last field.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    fields[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
