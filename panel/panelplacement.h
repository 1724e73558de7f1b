// Where the panel goes: centred on the screen's available area with its top 18 % of that height below the
// area's top when placed anew; otherwise growing from its current top and centre; never reaching below
// the available area unless it is taller than that area. Screen coordinates, y downwards.
#pragma once

#include <QRect>
#include <QSize>

#include <optional>

struct PanelPlacement
{
    QSize fitting;                  // the content's natural size
    QRect current;                  // the panel's frame now
    bool visible = false;           // the panel is on screen
    bool recenter = false;          // placing anew was asked for
    std::optional<QRect> available; // the screen's area without panels and docks; none without a screen

    // Nothing when the fitting size is empty.
    std::optional<QRect> frame() const;
};
