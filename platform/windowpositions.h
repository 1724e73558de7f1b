// Whether the platform tells where windows are: Wayland keeps their positions to the compositor.
#pragma once

bool windowPositionsKnown();
