#include "uploadcounter.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <xcb/xcb.h>

#include <cstdlib>

UploadCounter::UploadCounter(WId window) : m_display(XOpenDisplay(nullptr))
{
    int errorBase = 0;
    if (!m_display || !XDamageQueryExtension(m_display, &m_eventBase, &errorBase))
        qFatal("UploadCounter needs an X display with the DAMAGE extension");
    m_damage = XDamageCreate(m_display, Drawable(window), XDamageReportRawRectangles);
    // The server reports the whole window once when the damage object is made.
    reset();
}

UploadCounter::~UploadCounter()
{
    XDamageDestroy(m_display, m_damage);
    XCloseDisplay(m_display);
}

void UploadCounter::reset()
{
    read();
    m_requests = 0;
    m_pixels = 0;
}

int UploadCounter::requests()
{
    read();
    return m_requests;
}

double UploadCounter::windowsWorth(QSize size)
{
    read();
    return size.isEmpty() ? 0.0 : double(m_pixels) / (qint64(size.width()) * size.height());
}

// A round trip on the application's own connection has the server carry out everything it sent before; the
// damage reports that this causes then reach this connection ahead of the reply to its own round trip.
void UploadCounter::read()
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_eventBase + XDamageNotify)
            continue;
        const auto *damage = reinterpret_cast<const XDamageNotifyEvent *>(&event);
        m_pixels += qint64(damage->area.width) * damage->area.height;
        if (!damage->more)
            ++m_requests;
    }
}
