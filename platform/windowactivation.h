// Brings a window of this process to the front with the keyboard, also one that another toolkit in the process
// made. On X11 the request carries the X server's time of the moment it is made: a window manager that prevents
// focus stealing (mutter) refuses a request whose time lies before the user's last input elsewhere, and Qt sends
// the time of the last event it saw, which for a window already shown can be long ago. A window shown anew gets
// a fresh time the same way, from the window manager's property changes as it maps the window.
#pragma once

class QWindow;

// A window of ours that Qt made and shows.
void bringWindowToFront(QWindow *window);
// The topmost window on screen that this process made outside Qt, such as the file chooser GTK opens for Qt's
// GTK theme in place of Qt's own dialog; false when there is none.
bool bringForeignWindowToFront();
