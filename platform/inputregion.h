// Where a window takes pointer input: clicks outside the region go to the windows below (X11: the window's
// input shape). Elsewhere nothing happens.
#pragma once

#include <QRect>

class QWindow;

// `region` in the window's own coordinates, in device-independent pixels.
void setInputRegion(QWindow &window, const QRect &region);
