// Whether a compositing manager draws the desktop, so translucent window corners are shown as such.
#pragma once

// X11: the _NET_WM_CM_S<screen> selection has an owner; Wayland: always; any other platform: no.
bool compositingManagerRunning();
