/*
 * Draws a text button whose size follows its title; the size hint and the painting use the same
 * font, so the title keeps 12 pixels of room on each side.
 */
#include "app/secondarybutton.h"

#include "platform/appearance.h"
#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QPainter>
#include <QPainterPath>

SecondaryButton::SecondaryButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(ViewStyle::font(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours are fetched at each painting, so a repaint is all a change of appearance needs.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize SecondaryButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 24, 32};
}

void SecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    painter.fillPath(shape, Palette::keyCapBackground());
    // The title stays at full strength.
    painter.setOpacity(1.0);
    painter.setPen(Palette::primaryText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
