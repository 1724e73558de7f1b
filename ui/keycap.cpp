/*
 * Paints a label centred on a rounded fill. The label decides the width, so changing it asks for a
 * new layout as well as a repaint, while new colours only repaint.
 */
#include "ui/keycap.h"

#include "ui/palette.h"

#include <QPainter>
#include <QPainterPath>

KeyCap::KeyCap(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    // Set on the widget so that sizeHint() measures with the same font the painter uses.
    setFont(capFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QFont KeyCap::capFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

void KeyCap::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void KeyCap::setColors(const QColor &background, const QColor &foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

QSize KeyCap::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(m_label);
    // Text 8 wide still gives a square cap of 20, text 25 wide gives 35.
    return {std::max(20, textWidth + 10), 20};
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, m_background.value_or(Palette::keyCapBackground()));
    painter.setPen(m_foreground.value_or(Palette::keyCapForeground()));
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}
