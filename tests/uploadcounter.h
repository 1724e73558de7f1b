// What a window's paints send to the X server, seen from a second X client through XDamage: the drawing
// requests and the pixels they cover, in windows' worth (1.0: every pixel of the window once). A window that
// is painted once and not uploaded again counts about 1.0; Qt's second upload of an unchanged picture for an
// expose counts as much again.
#pragma once

#include <QSize>
#include <QWindow>

struct _XDisplay;

class UploadCounter
{
    Q_DISABLE_COPY_MOVE(UploadCounter)

public:
    // `window`: the native window of a top-level widget of this application, on its X display.
    explicit UploadCounter(WId window);
    ~UploadCounter();

    // Starts counting anew from what the application has sent until now.
    void reset();
    // Drawing requests since the last reset.
    int requests();
    // Pixels drawn since the last reset, in windows of `size`.
    double windowsWorth(QSize size);

private:
    void read();

    _XDisplay *m_display;
    unsigned long m_damage = 0;
    int m_eventBase = 0;
    int m_requests = 0;
    qint64 m_pixels = 0;
};
