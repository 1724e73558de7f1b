/*
 * Tells for how many seconds the user has been idle by asking several sources in turn until one
 * answers. seconds() walks m_order through read(), which leads either to the X11 screen saver
 * extension or to a blocking session bus call. A source that cannot answer returns nullopt and the
 * next one is tried. systemIdleSeconds() keeps one shared object, whose m_lastSource and
 * m_reportedNone limit the debug log to changes.
 */
#include "platform/idletime.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <optional>

// Xlib's macros (None, Bool, Status) clash with Qt names, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

Q_LOGGING_CATEGORY(lcIdle, "zeitfalter.idle", QtWarningMsg)

namespace {

// Limits each blocking bus call. With both bus services silent, one call of seconds() can wait for
// about a second in all.
constexpr int callTimeoutMs = 500;

bool onWaylandSession()
{
    // Either sign is enough; an unset variable reads as empty and counts as no.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

Display *qtX11Display()
{
    // The cast gives null without an application object or with a plain QCoreApplication. The
    // display belongs to Qt and must not be closed here.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

const char *sourceName(IdleTime::Source source)
{
    switch (source) {
    case IdleTime::Source::X11:
        return "X11 MIT-SCREEN-SAVER";
    case IdleTime::Source::MutterIdleMonitor:
        return "org.gnome.Mutter.IdleMonitor";
    case IdleTime::Source::ScreenSaver:
        return "org.freedesktop.ScreenSaver";
    }
    return "?";
}

} // namespace

IdleTime::IdleTime(QList<Source> order, const QDBusConnection &session) : m_order(std::move(order)), m_session(session)
{}

QList<IdleTime::Source> IdleTime::defaultOrder()
{
    // Under Wayland an X server sees only the input that goes to X11 windows, so its idle time
    // could grow while the user types elsewhere; it is therefore asked last.
    if (onWaylandSession())
        return {Source::MutterIdleMonitor, Source::ScreenSaver, Source::X11};
    return {Source::X11, Source::MutterIdleMonitor, Source::ScreenSaver};
}

double IdleTime::seconds()
{
    // Each call starts again at the front, so a preferred source is used as soon as it answers
    // again.
    for (const Source source : std::as_const(m_order)) {
        if (const std::optional<double> value = read(source)) {
            if (m_lastSource != source)
                qCDebug(lcIdle) << "idle time from" << sourceName(source);
            m_lastSource = source;
            m_reportedNone = false;
            return *value;
        }
    }
    if (!m_reportedNone)
        qCDebug(lcIdle) << "no idle time source answers; absences are seen only through sleep and lock";
    m_reportedNone = true;
    // Zero reads like a user active just now, so a missing source does not look like an absence.
    return 0;
}

std::optional<double> IdleTime::read(Source source)
{
    switch (source) {
    case Source::X11:
        return readX11();
    case Source::MutterIdleMonitor:
        return readDBus(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                        QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    case Source::ScreenSaver:
        return readDBus(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
    }
    return std::nullopt;
}

std::optional<double> IdleTime::readX11()
{
    Display *display = qtX11Display();
    if (!display)
        return std::nullopt;
    // The query demands both out parameters; their values are not used.
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    // Stays empty when the query fails, so info is freed on either outcome before returning.
    std::optional<double> seconds;
    // The extension counts in milliseconds: 90500 becomes 90.5.
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

// Both services answer in milliseconds (KDE's GetSessionIdleTime as well, despite older documentation).
std::optional<double> IdleTime::readDBus(const QString &service, const QString &path, const QString &interface,
                                         const QString &method)
{
    if (!m_session.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // Asking for the idle time must not launch a service; where none is running, the call fails
    // and the next source gets its turn.
    call.setAutoStartService(false);
    const QDBusMessage reply = m_session.call(call, QDBus::Block, callTimeoutMs);
    // A timeout or a bus error arrives as an error message, not as a reply, and counts as no
    // answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    // The conversion takes integers of different widths, so one reader serves both services; a
    // value that is no number leaves ok false.
    const qulonglong milliseconds = reply.arguments().constFirst().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(milliseconds) / 1000.0;
}

double systemIdleSeconds()
{
    // Created at the first call and kept, so the record of the last source lasts from call to
    // call.
    static IdleTime idle;
    return idle.seconds();
}
