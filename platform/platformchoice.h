// Chooses Qt's platform plugin, before the application object exists. The panel's placement above the other
// windows, the global hot key and the idle time need X11, so xcb is used wherever an X server is reachable
// (XWayland on Wayland sessions), also when QT_QPA_PLATFORM asks for Wayland; GTK's dialogs then use X11 too.
#pragma once

void choosePlatformPlugin();
