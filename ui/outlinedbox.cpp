/*
 * Paints a rounded box either directly or from a pixmap in the application-wide QPixmapCache; on a
 * miss the cached route has the direct one paint into a transparent pixmap.
 */
#include "ui/outlinedbox.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

void paintOutlinedBox(QPainter &painter, const QRectF &area, qreal radius, const QColor &fill, const QColor &border)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards centres the one-pixel pen on whole pixels: a box 100 wide at x 0 is
    // outlined from 0.5 to 99.5, so the stroke stays inside the area.
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    painter.restore();
}

void drawOutlinedBox(QPainter &painter, const QRect &area, qreal radius, const QColor &fill, const QColor &border)
{
    if (area.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The position is left out of the key, so equal boxes at different places share one pixmap.
    const QString key = QStringLiteral("outlinedBox-%1x%2-%3-%4-%5-%6")
                            .arg(area.width())
                            .arg(area.height())
                            .arg(radius)
                            .arg(fill.rgba())
                            .arg(border.rgba())
                            .arg(ratio);
    QPixmap box;
    if (!QPixmapCache::find(key, &box)) {
        box = QPixmap(area.size() * ratio);
        box.setDevicePixelRatio(ratio);
        box.fill(Qt::transparent);
        QPainter boxPainter(&box);
        paintOutlinedBox(boxPainter, QRectF(QPointF(0, 0), area.size()), radius, fill, border);
        boxPainter.end();
        QPixmapCache::insert(key, box);
    }
    painter.drawPixmap(area.topLeft(), box);
}
