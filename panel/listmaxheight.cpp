/*
 * Derives the height limit of a list from the screen's available height, resolving a widget to its
 * screen first.
 */
#include "panel/listmaxheight.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

int listMaxHeight(const QScreen *screen)
{
    if (!screen)
        return 396;
    const double height = screen->availableGeometry().height();
    // A height of 1040 gives 592.8, so 592; 500 gives 150, so the lower bound of 220 holds.
    return std::max(int(std::floor(height * 0.82 - 260)), 220);
}

int listMaxHeight(const QWidget *context)
{
    const QScreen *screen = context ? context->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    return listMaxHeight(screen);
}
