// What opening a window uploads to the X server: the window is opened and closed again a number of times,
// and the uploads of each open are counted from a second X client (tests/uploadcounter.h).
#pragma once

#include <QString>

#include <functional>

class QWidget;

// `open` shows `window` (made at least once before) and `close` hides it again.
struct WindowOpening
{
    QWidget *window;
    std::function<void()> open;
    std::function<void()> close;
};

// "1.00 windows in 1 drawing request per open (median of 10)"; off X11 a note that it needs an X display.
QString uploadsPerOpen(const WindowOpening &opening, int opens = 10);
