/*
 * Sends notifications over D-Bus and reports when the user acts on one. add() first asks which
 * server runs, then delivers through GNOME Shell's own interface or the common one, and falls back
 * to the latter when the shell refuses. Those calls are asynchronous and end in the caller's
 * `done`. m_shellOnScreen and m_onScreen remember what was delivered, so it can be replaced or
 * withdrawn; m_ours ties an id to the server that gave it, which is how incoming signals are
 * matched. withdrawAll() blocks instead.
 */
#include "platform/desktopnotifications.h"

#include "platform/singleinstance.h"

#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotifications, "zeitfalter.notifications", QtWarningMsg)

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString shellService = QStringLiteral("org.gtk.Notifications");
const QString shellObjectPath = QStringLiteral("/org/gtk/Notifications");

// Servers with "body-markup" read the body as a subset of XML markup.
QString escapeMarkup(QString text)
{
    // The ampersand goes first: "a<b" becomes "a&lt;b", while replacing it last would turn that
    // into "a&amp;lt;b".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

std::optional<QString> errorOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

// A failed subscription is only logged, as sending works without it. The QDBusMessage at the end
// of each slot's signature makes QtDBus hand over the signal itself, from which isOurs() reads the
// sender.
DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : NotificationCenter(parent), m_bus(bus)
{
    // Naming the service makes QtDBus take these signals only from the name's current owner.
    if (!m_bus.connect(service, objectPath, service, QStringLiteral("ActionInvoked"), this,
                       SLOT(onActionInvoked(uint, QString, QDBusMessage))))
        qCDebug(lcNotifications) << "cannot watch ActionInvoked:" << m_bus.lastError().message();
    if (!m_bus.connect(service, objectPath, service, QStringLiteral("NotificationClosed"), this,
                       SLOT(onNotificationClosed(uint, uint, QDBusMessage))))
        qCDebug(lcNotifications) << "cannot watch NotificationClosed:" << m_bus.lastError().message();
}

// Runs `done` once the answer or an error is in. The watcher is a child of this object, so
// destroying the object drops outstanding answers and `done` is then not called.
void DesktopNotifications::call(const QString &method, const QVariantList &arguments,
                                std::function<void(const QDBusMessage &)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, method);
    message.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        done(w->reply());
    });
}

// This interface has no permission to ask for: a proper answer of the server counts as granted,
// and an error means refusal.
void DesktopNotifications::requestAuthorization(
    std::function<void(bool granted, const std::optional<QString> &error)> done)
{
    call(QStringLiteral("GetCapabilities"), {}, [done = std::move(done)](const QDBusMessage &reply) {
        const std::optional<QString> error = errorOf(reply);
        done(!error, error);
    });
}

// Makes two calls in a row, the second only when the first gave name, vendor and version. `done`
// runs once on each path; if just the capabilities fail, it gets the error together with the names
// already read.
void DesktopNotifications::readServerInfo(std::function<void(const ServerInfo &server)> done)
{
    call(QStringLiteral("GetServerInformation"), {}, [this, done = std::move(done)](const QDBusMessage &reply) {
        ServerInfo server;
        server.error = errorOf(reply);
        const QVariantList values = reply.arguments();
        if (server.error || values.size() < 3) {
            if (!server.error)
                server.error = QStringLiteral("unerwartete Antwort auf GetServerInformation");
            done(server);
            return;
        }
        server.name = values[0].toString();
        server.vendor = values[1].toString();
        server.version = values[2].toString();
        call(QStringLiteral("GetCapabilities"), {}, [server, done](const QDBusMessage &reply) mutable {
            server.error = errorOf(reply);
            if (!server.error)
                server.capabilities = reply.arguments().value(0).toStringList();
            done(server);
        });
    });
}

void DesktopNotifications::add(const Request &request, std::function<void(const std::optional<QString> &error)> done)
{
    // The server is asked at every delivery: it may have been replaced since.
    readServerInfo([this, request, done = std::move(done)](const ServerInfo &server) mutable {
        if (server.error) {
            done(server.error);
            return;
        }
        // The shell's interface identifies the sender by its desktop file name, so without one the
        // common interface is used.
        if (server.name == QLatin1String("gnome-shell") && !QGuiApplication::desktopFileName().isEmpty())
            addToShell(request, server, std::move(done));
        else
            notify(request, server, std::move(done));
    });
}

void DesktopNotifications::addToShell(const Request &request, const ServerInfo &server,
                                      std::function<void(const std::optional<QString> &)> done)
{
    const QString application = QGuiApplication::desktopFileName();
    // The shell shows title and body as plain text and, on a click, calls the action on the application's bus
    // name (its desktop entry's id); the same identifier replaces a notification still on screen.
    const QVariantMap notification{
        {QStringLiteral("title"), request.title},
        {QStringLiteral("body"), request.body},
        {QStringLiteral("default-action"),
         QString(QStringLiteral("app.") + QLatin1String(SingleInstance::showPanelAction))},
    };
    QDBusMessage message =
        QDBusMessage::createMethodCall(shellService, shellObjectPath, shellService, QStringLiteral("AddNotification"));
    message.setArguments({application, request.identifier, notification});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request, server, done = std::move(done)](QDBusPendingCallWatcher *w) mutable {
                w->deleteLater();
                // `done` is moved on to notify() here, so only one of the two outcomes calls it.
                if (const std::optional<QString> error = errorOf(w->reply())) {
                    // Without the desktop entry installed the shell refuses: the common interface still serves.
                    qCDebug(lcNotifications) << "GNOME Shell's own interface refused:" << *error;
                    notify(request, server, std::move(done));
                    return;
                }
                // Noted only after success, since withdrawAll() asks the shell to remove exactly
                // these.
                m_shellOnScreen.insert(request.identifier);
                done(std::nullopt);
            });
}

void DesktopNotifications::notify(const Request &request, const ServerInfo &server,
                                  std::function<void(const std::optional<QString> &)> done)
{
    // 0 asks for a new notification; the id of an earlier one with the same identifier makes the
    // server replace it.
    const uint replaces = m_onScreen.value(request.identifier, 0);
    const bool bodyMarkup = server.capabilities.contains(QStringLiteral("body-markup"));
    // GNOME Shell answers a click on a notification without a default action by activating its application
    // (which shows the panel) and closing its own menus; with one it only passes the click on.
    const QStringList actions = server.name == QLatin1String("gnome-shell")
                                    ? QStringList()
                                    : QStringList{QStringLiteral("default"), QStringLiteral("Liste öffnen")};
    // The desktop entry ties the notification to the application: its icon, its name, its switch in the
    // desktop's settings, and its activation on a click.
    const QString application = QGuiApplication::desktopFileName();
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("desktop-entry"), application}};
    // The order and the C++ types of these values form the call's signature: `replaces` must stay
    // a uint and the closing -1 an int. The -1 leaves the expiry time to the server.
    const QVariantList arguments{QStringLiteral("Zeitfalter"),
                                 replaces,
                                 application,
                                 request.title,
                                 bodyMarkup ? escapeMarkup(request.body) : request.body,
                                 actions,
                                 hints,
                                 -1};
    call(QStringLiteral("Notify"), arguments,
         [this, identifier = request.identifier, done = std::move(done)](const QDBusMessage &reply) {
             std::optional<QString> error = errorOf(reply);
             bool valid = false;
             // `valid` stays false when the reply carries no number, so a malformed answer is not
             // taken for id 0.
             const uint id = error ? 0 : reply.arguments().value(0).toUInt(&valid);
             if (!error && !valid)
                 error = QStringLiteral("unerwartete Antwort auf Notify");
             if (!error) {
                 // The sender's unique bus name is kept with the id, because another server may
                 // give out the same number.
                 m_ours.insert(id, reply.service());
                 m_onScreen.insert(identifier, id);
             }
             done(error);
         });
}

void DesktopNotifications::withdrawAll()
{
    for (const QString &identifier : std::as_const(m_shellOnScreen)) {
        QDBusMessage message = QDBusMessage::createMethodCall(shellService, shellObjectPath, shellService,
                                                              QStringLiteral("RemoveNotification"));
        message.setArguments({QGuiApplication::desktopFileName(), identifier});
        // QDBus::Block runs no event loop, so no slot of this object can change the containers
        // during these loops. Each call waits up to 1000 ms: three notifications with a silent
        // server can hold up the quit for three seconds.
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, 1000);
        if (const std::optional<QString> error = errorOf(reply))
            qCDebug(lcNotifications) << "cannot withdraw" << identifier << *error;
    }
    m_shellOnScreen.clear();
    // At quit the loop no longer runs: each call waits for its answer, briefly.
    for (const uint id : std::as_const(m_onScreen)) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("CloseNotification"));
        message.setArguments({id});
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, 1000);
        if (const std::optional<QString> error = errorOf(reply))
            qCDebug(lcNotifications) << "cannot withdraw" << id << *error;
    }
    m_onScreen.clear();
}

// Signals arrive for other applications' notifications too. If 7 was given by :1.40, a signal
// about 7 from :1.93 comes from another server and is not ours.
bool DesktopNotifications::isOurs(uint id, const QDBusMessage &message) const
{
    const auto server = m_ours.constFind(id);
    return server != m_ours.cend() && *server == message.service();
}

// The action's key is logged but not checked: whichever one arrives for a notification of ours
// counts as a response.
void DesktopNotifications::onActionInvoked(uint id, const QString &action, const QDBusMessage &message)
{
    if (!isOurs(id, message))
        return;
    qCDebug(lcNotifications) << "action" << action << "on" << id;
    Q_EMIT responded();
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason, const QDBusMessage &message)
{
    if (!isOurs(id, message))
        return;
    qCDebug(lcNotifications) << "closed" << id << "reason" << reason;
    // The server may hand the id out again; an action on it then belongs to a notification that is not ours.
    m_ours.remove(id);
    // The map is keyed by identifier, so the id has to be searched for. If 7 was replaced by 9
    // under the same identifier, the close of 7 finds nothing and the entry for 9 stays.
    for (auto it = m_onScreen.begin(); it != m_onScreen.end();) {
        if (*it == id)
            it = m_onScreen.erase(it);
        else
            ++it;
    }
}
