/*
 * Paints a square button from a Look whose colours are functions, called at each paint so that a
 * repaint picks up their current values.
 */
#include "ui/pencilbutton.h"

#include "ui/palette.h"
#include "ui/symbolicon.h"

#include <QPainter>
#include <QPainterPath>

PencilButton::PencilButton(const Look &look, QWidget *parent) : QAbstractButton(parent), m_look(look)
{
    setObjectName(QStringLiteral("pencil"));
    setAccessibleName(QStringLiteral("Bearbeiten"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(look.side, look.side);
}

// The selection is separate from the button's own checked state: a click does not change it, the
// caller does.
void PencilButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void PencilButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
        painter.fillPath(shape, m_look.selectedFill());
    }
    // The symbol is centred on the whole button and painted after the fill, which would otherwise
    // cover it.
    paintSymbol(painter, Symbol::pencil, QRectF(rect()), m_look.symbolSize,
                m_selected ? Palette::primaryText() : m_look.idleColor(), m_look.weight);
}
