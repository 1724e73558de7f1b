#include "platform/windowactivation.h"

#include <QGuiApplication>
#include <QList>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T *answer)
{
    return Reply<T>(answer, &std::free);
}

// A connection of its own: the answer that carries the server's time is an event, and Qt reads the events of its
// connection on a thread of its own.
class Connection
{
public:
    Connection()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0)
            m_root = screens.data->root;
    }
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    explicit operator bool() const { return m_root != XCB_WINDOW_NONE; }

    xcb_atom_t atom(const char *name) const
    {
        const auto answer = reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The server's time now: the time of the notice of a property change, made on a window only for that.
    xcb_timestamp_t serverTime() const
    {
        const xcb_window_t probe = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, 0, probe, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(m_connection);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const bool notice = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
            if (notice)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (notice)
                break;
        }
        xcb_destroy_window(m_connection, probe);
        return time;
    }

    // As an application asks for itself (source 1), with the server's time now.
    void activate(xcb_window_t window) const
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;
        message.data.data32[1] = serverTime();
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
        // A round trip before the connection closes: XWayland was seen to lose a request sent right before it.
        reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The windows the window manager manages, the topmost first.
    QList<xcb_window_t> clientsFromTheTop() const
    {
        QList<xcb_window_t> clients;
        for (const char *name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            const auto answer = reply(xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, m_root, atom(name), XCB_ATOM_WINDOW, 0, 0x10000),
                nullptr));
            if (!answer || answer->format != 32 || answer->type != XCB_ATOM_WINDOW)
                continue;
            const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(answer.get()));
            for (int i = xcb_get_property_value_length(answer.get()) / 4 - 1; i >= 0; --i)
                clients << windows[i];
            break;
        }
        return clients;
    }

    // Of `windows`, the first that this process made; none when there is no such window.
    xcb_window_t firstOfThisProcess(const QList<xcb_window_t> &windows) const
    {
        const xcb_atom_t pid = atom("_NET_WM_PID");
        QList<xcb_get_property_cookie_t> asked;
        for (const xcb_window_t window : windows)
            asked << xcb_get_property(m_connection, 0, window, pid, XCB_ATOM_CARDINAL, 0, 1);
        xcb_window_t found = XCB_WINDOW_NONE;
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const auto answer = reply(xcb_get_property_reply(m_connection, asked[i], nullptr));
            if (found == XCB_WINDOW_NONE && answer && answer->format == 32 &&
                xcb_get_property_value_length(answer.get()) == 4 &&
                *static_cast<const uint32_t *>(xcb_get_property_value(answer.get())) == uint32_t(::getpid()))
                found = windows[i];
        }
        return found;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

void bringWindowToFront(QWindow *window)
{
    if (onX11()) {
        const Connection x11;
        if (x11) {
            x11.activate(xcb_window_t(window->winId()));
            return;
        }
    }
    window->raise();
    window->requestActivate();
}

bool bringForeignWindowToFront()
{
    if (!onX11())
        return false;
    const Connection x11;
    if (!x11)
        return false;
    QSet<xcb_window_t> made;
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *window : windows) {
        if (window->handle())
            made.insert(xcb_window_t(window->winId()));
    }
    QList<xcb_window_t> others = x11.clientsFromTheTop();
    others.removeIf([&made](xcb_window_t window) { return made.contains(window); });
    const xcb_window_t foreign = x11.firstOfThisProcess(others);
    if (foreign == XCB_WINDOW_NONE)
        return false;
    x11.activate(foreign);
    return true;
}
