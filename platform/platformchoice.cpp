#include "platform/platformchoice.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcPlatform, "zeitfalter.platform", QtWarningMsg)

namespace {

bool xServerReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

} // namespace

void choosePlatformPlugin()
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    const QByteArray first = asked.split(';').constFirst().trimmed();
    // GTK's file chooser, which Qt's GTK platform theme opens, has to live on the same X display as the
    // windows it belongs to, to stay over them and take the keyboard; on Wayland it would float apart.
    const auto gtkOnX11 = [] { qputenv("GDK_BACKEND", "x11"); };
    const bool wayland = first.startsWith("wayland");
    // Any other plugin (offscreen, vnc, …) is a deliberate choice without a desktop; it stays.
    if (!asked.isEmpty() && !wayland) {
        if (first == "xcb")
            gtkOnX11();
        return;
    }
    if (!xServerReachable())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    gtkOnX11();
    if (wayland)
        qCWarning(lcPlatform).noquote() << "QT_QPA_PLATFORM=" + QString::fromLocal8Bit(asked)
                                        << "ignored: Zeitfalter runs on X11 (XWayland), which keeps its panel above "
                                           "the other windows and gives it the global hot key";
}
