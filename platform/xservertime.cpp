#include "platform/xservertime.h"

#include <cstdlib>

xcb_timestamp_t xServerTime(xcb_connection_t *connection, xcb_window_t parent)
{
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, 0, probe, parent, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // The server sends the notice before it answers a later request, so the notice is queued once the answer came;
    // a refused window gives an error in its place.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(connection)) {
        const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && notice->window == probe)
            time = notice->time;
        std::free(event);
    }
    xcb_destroy_window(connection, probe);
    return time;
}
