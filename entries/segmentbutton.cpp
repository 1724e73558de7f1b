/*
 * Paints a flat button whose checked state picks its font weight, fill and text colour. A click
 * emits the button's signals but leaves the state as it is, because `nextCheckState` does nothing;
 * whoever handles the click has to call `setSelected`. A change of appearance repaints the button,
 * and the palette colours are fetched anew on each paint.
 */
#include "entries/segmentbutton.h"

#include "platform/appearance.h"
#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QPainter>
#include <QPainterPath>

SegmentButton::SegmentButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void SegmentButton::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    updateGeometry();
}

QFont SegmentButton::titleFont() const
{
    return ViewStyle::font(12, isChecked() ? QFont::DemiBold : QFont::Medium);
}

QColor SegmentButton::fillColor() const
{
    return isChecked() ? Palette::accent() : QColor(Qt::transparent);
}

QColor SegmentButton::titleColor() const
{
    return isChecked() ? ViewStyle::white() : Palette::primaryText();
}

QSize SegmentButton::sizeHint() const
{
    // Measured in the wider weight, so selecting a segment never moves its neighbours.
    const QFontMetrics metrics(ViewStyle::font(12, QFont::DemiBold));
    // The 20 leaves 10 on either side of the centred title: a title 40 wide gives a button of 60
    // by 26.
    return {metrics.horizontalAdvance(text()) + 20, 26};
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An unchecked segment paints no shape, so what lies behind it shows through.
    if (isChecked()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fillColor());
    }
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
