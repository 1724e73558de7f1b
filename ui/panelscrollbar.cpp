/*
 * Paints the handle alone, without groove or arrows, while the style still decides where the
 * slider lies.
 */
#include "ui/panelscrollbar.h"

#include "ui/palette.h"

#include <QPainter>
#include <QStyleOptionSlider>

PanelScrollBar::PanelScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{}

void PanelScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (slider.isEmpty())
        return;
    // The margins take 7 off the width: a slider 14 wide gives a handle 7 wide with end radius
    // 3.5.
    const QRectF handle = QRectF(slider).adjusted(4, 2, -3, -2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::scrollHandle());
    painter.drawRoundedRect(handle, handle.width() / 2, handle.width() / 2);
}
