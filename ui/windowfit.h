// Keeps a top-level window inside its screen's available area, the window manager's frame included.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace WindowFit {

// The screen the window is on, or the one it will open on.
QScreen *screenOf(const QWidget &window);
// The largest size of the window's content whose frame fits `available`.
QSize largestContent(const QWidget &window, const QRect &available);
// Where a window with content of `size` is moved to (its frame's top left, as QWidget::move takes it) to be
// centred on `available` with its frame inside the area.
QPoint centred(const QWidget &window, QSize size, const QRect &available);

// Where a popup of `size` opened at `pos` goes: below and to the right of the point where there is room, else
// above or to the left of it (a tray at the bottom or the right), always inside `available`.
QPoint popupAt(QPoint pos, QSize size, const QRect &available);

} // namespace WindowFit
