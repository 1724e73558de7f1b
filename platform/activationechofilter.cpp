/*
 * Drops client messages of type _NET_ACTIVE_WINDOW before Qt handles them and lets other events
 * through. The constructor installs the filter only on X11 and once the atom is known; a nonzero
 * atom later tells the destructor that there is a filter to remove.
 */
#include "platform/activationechofilter.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

ActivationEchoFilter::ActivationEchoFilter(QObject *parent) : QObject(parent)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    // Waits for the server's answer. The 0 has the atom created if nobody has used the name yet,
    // and the length leaves out the terminating zero.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    m_activeWindow = atom->atom;
    std::free(atom);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActivationEchoFilter::~ActivationEchoFilter()
{
    if (m_activeWindow != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActivationEchoFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by a client, so 0xA1 counts as 0x21, a client message.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    // A request addressed to the window manager, never a notice for us.
    return reinterpret_cast<const xcb_client_message_event_t *>(event)->type == m_activeWindow;
}
