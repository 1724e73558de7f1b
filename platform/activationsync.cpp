#include "platform/activationsync.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

ActivationSync::ActivationSync(QObject *parent) : QObject(parent)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    m_activeWindow = atom->atom;
    std::free(atom);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActivationSync::~ActivationSync()
{
    if (m_activeWindow != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ActivationSync::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE:
        // A request addressed to the window manager, never a notice for us.
        return reinterpret_cast<const xcb_client_message_event_t *>(event)->type == m_activeWindow;
    case XCB_FOCUS_IN: {
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        // As Qt itself: focus that only follows the pointer is no focus.
        if (focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            focusCameBack(focus->event);
        return false;
    }
    default:
        return false;
    }
}

// Qt handles the event after this filter and, seeing its focus window unchanged, does nothing.
void ActivationSync::focusCameBack(quint32 window)
{
    const QWindow *focusWindow = QGuiApplication::focusWindow();
    if (!focusWindow || focusWindow->winId() != window)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (widget->windowHandle() == focusWindow && widget->isVisible() && QApplication::activeWindow() != widget) {
            // The widgets' own activation, as Qt's focus handling would have done it (Qt 6.5 deprecates it).
            QApplication::setActiveWindow(widget);
            return;
        }
    }
}
