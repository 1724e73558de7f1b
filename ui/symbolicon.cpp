/*
 * Draws each symbol from strokes placed in a unit square that is scaled to the wanted size, so one
 * set of fractions serves all sizes. paintSymbol does the drawing on any painter; SymbolIcon is a
 * widget around it that holds symbol, size, weight and colour role and calls it on each paint. The
 * role is called at paint time, so a repaint is enough to pick up another colour.
 */
#include "ui/symbolicon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

qreal strokeFor(qreal size, QFont::Weight weight)
{
    // At size 20 a regular symbol gets 1.7 pixels and a semibold one 2.4. At size 14 regular the
    // product is 1.19, so the lower limit of 1.2 applies and thin lines stay visible.
    const qreal factor = weight >= QFont::DemiBold ? 0.12 : weight >= QFont::Medium ? 0.1 : 0.085;
    return std::max(1.2, size * factor);
}

} // namespace

void paintSymbol(QPainter &painter, Symbol symbol, const QRectF &box, qreal size, const QColor &color,
                 QFont::Weight weight)
{
    // Paired with restore() at the end, so the caller's pen, brush and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = strokeFor(size, weight);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF s(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    // Maps fractions to the square: (0, 0) is its top left corner, (1, 1) its bottom right.
    const auto at = [&](qreal x, qreal y) { return QPointF(s.left() + x * s.width(), s.top() + y * s.height()); };

    switch (symbol) {
    case Symbol::magnifyingGlass: {
        const QPointF centre = at(0.42, 0.42);
        const qreal radius = size * 0.3;
        painter.drawEllipse(centre, radius, radius);
        // The point on the circle at 45 degrees lies radius / √2 away on both axes, so the handle
        // starts on the rim. At size 20 the radius is 6 and d about 4.24.
        const qreal d = radius / std::sqrt(2.0);
        painter.drawLine(centre + QPointF(d, d), at(0.88, 0.88));
        break;
    }
    case Symbol::pencil: {
        // A pencil from the bottom left to the top right: a body, a tip and the eraser line.
        const QPointF tip = at(0.14, 0.86);
        const QPointF end = at(0.84, 0.16);
        // Scaled to length 1, so the factors below are plain pixel lengths along the pencil, and
        // along `normal` across it.
        const QPointF dir = (end - tip) / std::hypot(end.x() - tip.x(), end.y() - tip.y());
        const QPointF normal(-dir.y(), dir.x());
        const qreal half = size * 0.12;
        const qreal tipLength = size * 0.22;
        const QPointF baseLeft = tip + dir * tipLength + normal * half;
        const QPointF baseRight = tip + dir * tipLength - normal * half;
        QPainterPath body;
        body.moveTo(tip);
        body.lineTo(baseLeft);
        body.lineTo(end + normal * half);
        body.lineTo(end - normal * half);
        body.lineTo(baseRight);
        body.closeSubpath();
        painter.drawPath(body);
        painter.drawLine(baseLeft, baseRight);
        const QPointF eraser = end - dir * size * 0.16;
        painter.drawLine(eraser + normal * half, eraser - normal * half);
        break;
    }
    case Symbol::plus:
        painter.drawLine(at(0.5, 0.18), at(0.5, 0.82));
        painter.drawLine(at(0.18, 0.5), at(0.82, 0.5));
        break;
    case Symbol::clockArrow: {
        // A circle open at the upper left with an arrowhead, and clock hands inside.
        const QPointF centre = at(0.5, 0.52);
        const qreal radius = size * 0.38;
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        // Without this move arcTo would first draw a line from the path's origin to the arc.
        arc.arcMoveTo(circle, 150);
        // Angles count counter-clockwise from three o'clock, so a negative sweep runs clockwise:
        // from 150 over the top and round to -150, which leaves the 60 degrees between 150 and 210
        // open on the left.
        arc.arcTo(circle, 150, -300);
        painter.drawPath(arc);
        // The start of the path, at 150 degrees, is where both strokes of the arrowhead meet.
        const QPointF arrowTip = arc.pointAtPercent(0.0);
        painter.drawLine(arrowTip, arrowTip + QPointF(-size * 0.02, -size * 0.2));
        painter.drawLine(arrowTip, arrowTip + QPointF(size * 0.2, -size * 0.04));
        painter.drawLine(centre, centre + QPointF(0, -radius * 0.55));
        painter.drawLine(centre, centre + QPointF(radius * 0.45, radius * 0.3));
        break;
    }
    }
    painter.restore();
}

SymbolIcon::SymbolIcon(Symbol symbol, qreal size, QFont::Weight weight, ViewStyle::ColorRole role, int frame,
                       QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_weight(weight), m_role(role), m_frame(frame)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::setRole(ViewStyle::ColorRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 12.5 gives a square of 13.
    const int side = m_frame > 0 ? m_frame : int(std::ceil(m_size));
    return {side, side};
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The stroke shrinks along with the symbol, as it is derived from the reduced size: an icon of
    // size 20 is drawn at 18.
    paintSymbol(painter, m_symbol, QRectF(rect()), m_size * 0.9, m_role(), m_weight);
}
