// The X server's time now, for requests that the server or a window manager weigh against the user's last input.
#pragma once

#include <xcb/xcb.h>

// Read from the notice of a property change on a window made under `parent` only for that, on a connection whose
// events nobody else reads. XCB_CURRENT_TIME when no notice came, as when the server refused the window; it waits
// for one answer of the server, never for an event.
xcb_timestamp_t xServerTime(xcb_connection_t *connection, xcb_window_t parent);
