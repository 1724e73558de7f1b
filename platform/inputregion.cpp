/*
 * Sets a rectangle, scaled to device pixels, as the window's X11 input shape, provided the
 * platform is xcb and the native window already exists.
 */
#include "platform/inputregion.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cmath>

void setInputRegion(QWindow &window, const QRect &region)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle())
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const qreal ratio = window.devicePixelRatio();
    // Each value is rounded on its own, halves away from zero: 11 at ratio 1.5 is 16.5 and becomes
    // 17.
    const auto scaled = [ratio](int value) { return int(std::lround(value * ratio)); };
    XRectangle rectangle{short(scaled(region.x())), short(scaled(region.y())),
                         static_cast<unsigned short>(scaled(region.width())),
                         static_cast<unsigned short>(scaled(region.height()))};
    // ShapeSet replaces the former input shape; an empty rectangle leaves the window no pointer
    // input.
    XShapeCombineRectangles(display, Window(window.winId()), ShapeInput, 0, 0, &rectangle, 1, ShapeSet, Unsorted);
    XFlush(display);
}
