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
    // Any other plugin (offscreen, vnc, …) is a deliberate choice without a desktop; it stays.
    const bool wayland = asked.split(';').constFirst().trimmed().startsWith("wayland");
    if ((!asked.isEmpty() && !wayland) || !xServerReachable())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (wayland)
        qCWarning(lcPlatform).noquote() << "QT_QPA_PLATFORM=" + QString::fromLocal8Bit(asked)
                                        << "ignored: Zeitfalter runs on X11 (XWayland), which keeps its panel above "
                                           "the other windows and gives it the global hot key";
}
