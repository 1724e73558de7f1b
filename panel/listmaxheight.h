// The height up to which the panel's lists grow before they scroll.
#pragma once

class QScreen;
class QWidget;

// max(visible height × 0.82 − 260, 220) of the given screen; 396 without one.
int listMaxHeight(const QScreen *screen);
// The screen of `context` (the panel), else the primary screen, else the first one.
int listMaxHeight(const QWidget *context);
