/*
 * Answers from Qt's platform name; the prefix also covers wayland-egl.
 */
#include "platform/windowpositions.h"

#include <QGuiApplication>

bool windowPositionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
