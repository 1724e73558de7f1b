#include "platform/windowactivation.h"

#include "platform/xservertime.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QSet>
#include <QSysInfo>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

    // Whether a window manager runs that takes requests to activate a window. Its check window goes with it, while
    // what it wrote on the root window may stay behind.
    bool managerActivates() const
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const QList<uint32_t> manager = values(m_root, check, XCB_ATOM_WINDOW);
        if (manager.size() != 1 || values(manager.constFirst(), check, XCB_ATOM_WINDOW) != manager)
            return false;
        return values(m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(atom("_NET_ACTIVE_WINDOW"));
    }

    // As an application asks for itself (source 1), with the server's time now: a window manager that prevents
    // focus stealing weighs it against the user's last input.
    void activate(xcb_window_t window) const
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;
        message.data.data32[1] = xServerTime(m_connection, m_root);
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
        roundTrip();
    }

    // Without a window manager to ask: Qt would date the change of focus with its last event, and the server
    // ignores a change dated before the last one, as when another program took the keyboard since.
    void focus(xcb_window_t window) const
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, xServerTime(m_connection, m_root));
        roundTrip();
    }

    // The windows the window manager manages, the topmost first.
    QList<xcb_window_t> clientsFromTheTop() const
    {
        for (const char *name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            const QList<uint32_t> clients = values(m_root, atom(name), XCB_ATOM_WINDOW);
            if (!clients.isEmpty())
                return {clients.crbegin(), clients.crend()};
        }
        return {};
    }

    // Of `windows`, the first that this process made: its process id is ours on this machine, as other machines'
    // clients and sandboxed programs may have the same number.
    xcb_window_t firstOfThisProcess(const QList<xcb_window_t> &windows) const
    {
        const xcb_atom_t pid = atom("_NET_WM_PID");
        QList<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
        for (const xcb_window_t window : windows)
            asked.append({request(window, pid, XCB_ATOM_CARDINAL), request(window, XCB_ATOM_WM_CLIENT_MACHINE)});
        const QByteArray machine = QSysInfo::machineHostName().toLocal8Bit();
        xcb_window_t found = XCB_WINDOW_NONE;
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const bool ours = values(asked[i].first) == QList<uint32_t>{uint32_t(::getpid())};
            if (text(asked[i].second) == machine && ours && found == XCB_WINDOW_NONE)
                found = windows[i];
        }
        return found;
    }

private:
    // Before the connection closes: XWayland was seen to lose a request sent right before it.
    void roundTrip() const
    {
        reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_get_property_cookie_t request(xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) const
    {
        return xcb_get_property(m_connection, 0, window, property, type, 0, 0x10000);
    }

    // A property of 32-bit values; none when it is missing or of another kind.
    QList<uint32_t> values(xcb_get_property_cookie_t asked) const
    {
        const auto answer = reply(xcb_get_property_reply(m_connection, asked, nullptr));
        if (!answer || answer->format != 32)
            return {};
        const auto *first = static_cast<const uint32_t *>(xcb_get_property_value(answer.get()));
        return {first, first + xcb_get_property_value_length(answer.get()) / 4};
    }

    // A property of 8-bit text; empty when it is missing or of another kind.
    QByteArray text(xcb_get_property_cookie_t asked) const
    {
        const auto answer = reply(xcb_get_property_reply(m_connection, asked, nullptr));
        if (!answer || answer->format != 8)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(answer.get())),
                xcb_get_property_value_length(answer.get())};
    }

    QList<uint32_t> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        return values(request(window, property, type));
    }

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
    window->raise();
    if (onX11()) {
        const Connection x11;
        if (x11 && x11.managerActivates()) {
            x11.activate(xcb_window_t(window->winId()));
            return;
        }
        if (x11) {
            x11.focus(xcb_window_t(window->winId()));
            return;
        }
    }
    window->requestActivate();
}

bool bringForeignWindowToFront()
{
    if (!onX11())
        return false;
    const Connection x11;
    // The list of clients is the window manager's, and may be stale when it has gone.
    if (!x11 || !x11.managerActivates())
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
