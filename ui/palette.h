// The shared colours of every window, each picked for the current light or dark appearance.
#pragma once

#include <QColor>

namespace Palette {

QColor panelBackground();
QColor barBackground();
QColor fieldBackground();
QColor keyCapBackground();
QColor keyCapForeground();
QColor panelBorder();
QColor separator();
// Opaque: the list behind it always lies on the panel background.
QColor scrollHandle();
QColor fieldBorder();
QColor faintFill();
QColor strongBorder();
QColor softFill();
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
QColor accent();
QColor accentFill();
QColor selectionFill();
QColor selectionBorder();
QColor accentText();
QColor accentStrongText();
QColor warning();
QColor warningFill();

// The variant for an appearance; every colour above goes through it.
QColor appearanceColor(bool dark, const QColor &darkVariant, const QColor &lightVariant);

} // namespace Palette
