/*
 * Builds a light and a dark variant of a colour on each call and returns the one for the
 * appearance that is current at that moment. Nothing is stored here, so a caller that keeps a
 * colour has to fetch it again after the appearance changes.
 */
#include "ui/palette.h"

#include "platform/appearance.h"

namespace Palette {

namespace {

QColor rgb(int r, int g, int b, double alpha = 1.0)
{
    QColor color(r, g, b);
    color.setAlphaF(float(alpha));
    return color;
}

// `white` is 0 for black or 1 for white; as an integer it has no shades between. The visible grey
// comes from the alpha over the surface behind: grey(0, 0.14) is black at 14 percent.
QColor grey(int white, double alpha)
{
    return rgb(white * 255, white * 255, white * 255, alpha);
}

QColor pick(const QColor &light, const QColor &dark)
{
    // The order turns round here: pick() takes the light variant first, appearanceColor() the dark
    // one.
    return appearanceColor(Appearance::instance().isDark(), dark, light);
}

} // namespace

QColor appearanceColor(bool dark, const QColor &darkVariant, const QColor &lightVariant)
{
    return dark ? darkVariant : lightVariant;
}

QColor panelBackground()
{
    return pick(rgb(255, 255, 255), rgb(28, 28, 30));
}
QColor barBackground()
{
    return pick(rgb(245, 245, 247), rgb(35, 35, 37));
}
QColor fieldBackground()
{
    return pick(rgb(237, 237, 240), rgb(44, 44, 46));
}
QColor keyCapBackground()
{
    return pick(rgb(224, 224, 228), rgb(58, 58, 60));
}
QColor keyCapForeground()
{
    return pick(rgb(58, 58, 60), rgb(229, 229, 234));
}
QColor panelBorder()
{
    return pick(grey(0, 0.14), grey(1, 0.12));
}
QColor scrollHandle()
{
    return pick(rgb(194, 194, 196), rgb(86, 86, 90));
}
QColor separator()
{
    return pick(grey(0, 0.08), grey(1, 0.08));
}
QColor fieldBorder()
{
    return pick(grey(0, 0.18), grey(1, 0.16));
}
QColor faintFill()
{
    return pick(grey(0, 0.05), grey(1, 0.06));
}
QColor strongBorder()
{
    return pick(grey(0, 0.22), grey(1, 0.28));
}
QColor softFill()
{
    return pick(grey(0, 0.07), grey(1, 0.10));
}
// The desktop's label colour: near-black on light, near-white on dark backgrounds.
QColor primaryText()
{
    return pick(grey(0, 0.85), grey(1, 0.85));
}
QColor secondaryText()
{
    return pick(rgb(110, 110, 115), rgb(161, 161, 166));
}
QColor tertiaryText()
{
    return pick(rgb(138, 138, 142), rgb(142, 142, 147));
}
QColor accent()
{
    return pick(rgb(0, 122, 255), rgb(10, 132, 255));
}
QColor accentFill()
{
    // The accent's own channels at a low alpha, so the surface below shows through; a change to
    // accent() has to be repeated here and in the selection colours.
    return pick(rgb(0, 122, 255, 0.12), rgb(10, 132, 255, 0.18));
}
QColor selectionFill()
{
    return pick(rgb(0, 122, 255, 0.16), rgb(10, 132, 255, 0.22));
}
QColor selectionBorder()
{
    return pick(rgb(0, 122, 255, 0.45), rgb(10, 132, 255, 0.55));
}
QColor accentText()
{
    return pick(rgb(0, 98, 204), rgb(100, 181, 255));
}
QColor accentStrongText()
{
    return pick(rgb(10, 79, 160), rgb(154, 205, 255));
}
QColor warning()
{
    return pick(rgb(224, 134, 0), rgb(255, 159, 10));
}
QColor warningFill()
{
    return pick(rgb(255, 149, 0, 0.10), rgb(255, 159, 10, 0.08));
}

} // namespace Palette
