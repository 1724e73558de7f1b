#include "ui/windowfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The frame is known once the window manager has framed the window; none before.
QMargins knownFrame(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    return {content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
            frame.bottom() - content.bottom()};
}

// A frame not yet known is taken to be one as Qt draws around a window of its own (a subwindow).
QMargins expectedFrame(const QWidget &window)
{
    const QMargins known = knownFrame(window);
    if (!known.isNull())
        return known;
    const QStyle *style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return {border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border};
}

// Moved into `available`; its top left stays inside where it is too large.
QRect keptInside(QRect placed, const QRect &available)
{
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveTop(std::max(placed.top(), available.top()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    return placed;
}

} // namespace

namespace WindowFit {

QScreen *screenOf(const QWidget &window)
{
    if (QScreen *screen = window.screen())
        return screen;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.constFirst();
}

QSize largestContent(const QWidget &window, const QRect &available)
{
    return available.marginsRemoved(expectedFrame(window)).size().expandedTo(QSize(0, 0));
}

QPoint centred(const QWidget &window, QSize size, const QRect &available)
{
    QRect placed(QPoint(), size.grownBy(knownFrame(window)));
    placed.moveCenter(available.center());
    // The frame a window manager has yet to add must fit as well.
    placed.setSize(size.grownBy(expectedFrame(window)));
    return keptInside(placed, available).topLeft();
}

QPoint popupAt(QPoint pos, QSize size, const QRect &available)
{
    QRect placed(pos, size);
    if (placed.bottom() > available.bottom())
        placed.moveBottom(pos.y() - 1);
    if (placed.right() > available.right())
        placed.moveRight(pos.x() - 1);
    return keptInside(placed, available).topLeft();
}

} // namespace WindowFit
