#include "panel/panelplacement.h"

#include <cmath>

std::optional<QRect> PanelPlacement::frame() const
{
    const int w = fitting.width();
    const int h = fitting.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;

    double top = current.y();
    double centre = current.x() + current.width() / 2.0;
    if (available && (recenter || !visible)) {
        top = available->y() + 0.18 * available->height();
        centre = available->x() + available->width() / 2.0;
    }
    int y = int(std::lround(top));
    const int x = int(std::lround(centre - w / 2.0));

    // Held within the bottom of the area; a panel taller than the area keeps its top at the area's top.
    if (available) {
        const int bottom = available->y() + available->height();
        if (y + h > bottom)
            y = std::max(available->y(), bottom - h);
    }
    return QRect(x, y, w, h);
}
