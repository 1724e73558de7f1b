// The soft shadow around the panel where a compositor shows translucent windows: drawn into a margin around
// the panel's rounded rectangle, from one small blurred image cut into corners and edges.
#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

class QPainter;

class PanelShadow final
{
public:
    explicit PanelShadow(int cornerRadius);

    // The room the shadow takes around the panel; more below it, as the light falls from above.
    static QMargins margins();

    // Paints the shadow of the rounded rectangle `panel`, as far as it lies in `dirty`.
    void paint(QPainter &painter, const QRect &panel, const QRect &dirty);

private:
    void makeTile();

    int m_radius;
    QImage m_tile;
};
