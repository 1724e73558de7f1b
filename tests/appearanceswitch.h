// Switches the desktop between light and dark the way a theme does: through the application palette, which
// the program follows where no settings portal tells the colour scheme (as on the tests' own bus).
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

// Dark or light; nothing restores the palette the test started with.
inline void useAppearance(std::optional<bool> dark)
{
    static const QPalette original = QGuiApplication::palette();
    QPalette palette = original;
    if (dark) {
        palette.setColor(QPalette::Window, *dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, *dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    }
    QGuiApplication::setPalette(palette);
}
