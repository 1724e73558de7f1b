/*
 * Draws a switch from the checked state and turns a click into a request for the opposite state.
 * The empty nextCheckState keeps the button from flipping itself, so the picture changes only when
 * setChecked is called.
 */
#include "ui/toggleswitch.h"

#include "platform/appearance.h"
#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The state is still the old one here: a click on a switch that is off emits true.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT flipRequested(!isChecked()); });
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const
{
    return {32, 18};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(Palette::fieldBorder(), 1));
    painter.setBrush(isChecked() ? Palette::accent() : Palette::keyCapBackground());
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 3;
    // At 32 by 18 the track is 17 high and the knob 14; its left edge is at 2 when off and at 16
    // when on.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(QPen(Palette::panelBorder(), 0.5));
    painter.setBrush(ViewStyle::white());
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
