// A rounded box filled in one colour with a one-pixel border, as rows, fields and the panel frame draw it.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// Draws the box straight onto the painter.
void paintOutlinedBox(QPainter &painter, const QRectF &area, qreal radius, const QColor &fill, const QColor &border);
// The same box, drawn once per size and colours and copied from then on: filling and stroking the outline of a
// large box costs more than everything else a row paints.
void drawOutlinedBox(QPainter &painter, const QRect &area, qreal radius, const QColor &fill, const QColor &border);
