/*
 * Merges three D-Bus sources into locked() and unlocked(). The screensaver signals are connected
 * in the constructor; the logind session takes a chain of steps, in which findSession() asks for
 * the object path, watchSession() subscribes to its property changes and readLockedHint() fetches
 * the present value. Every report ends in setActive(), which keeps one flag per source and drops
 * repeats. A bus or service that is absent only silences its own source, since failures are logged
 * and otherwise ignored.
 */
#include "platform/lockwatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <unistd.h>

// The threshold is warning, so this category's debug messages appear only when logging rules
// enable them.
Q_LOGGING_CATEGORY(lcLock, "zeitfalter.lock", QtWarningMsg)

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString lockedHint = QStringLiteral("LockedHint");

} // namespace

LockWatcher::LockWatcher(QObject *parent)
    : LockWatcher(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{}

LockWatcher::LockWatcher(const QDBusConnection &system, const QDBusConnection &session, QObject *parent)
    : QObject(parent), m_system(system), m_session(session)
{
    if (m_session.isConnected()) {
        // An empty path takes the signal from any of the service's objects (KDE uses two); naming the
        // service makes QtDBus drop the same signal from anyone else.
        const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
        const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
        // QtDBus matches the SLOT() text at run time, so a renamed slot or a changed argument type
        // still compiles but no longer connects.
        if (!m_session.connect(freedesktop, QString(), freedesktop, QStringLiteral("ActiveChanged"), this,
                               SLOT(onFreedesktopActiveChanged(bool))))
            qCDebug(lcLock) << "cannot watch" << freedesktop << m_session.lastError().message();
        if (!m_session.connect(gnome, QString(), gnome, QStringLiteral("ActiveChanged"), this,
                               SLOT(onGnomeActiveChanged(bool))))
            qCDebug(lcLock) << "cannot watch" << gnome << m_session.lastError().message();
    } else {
        qCDebug(lcLock) << "no session bus; screensaver not watched";
    }

    if (m_system.isConnected())
        findSession();
    else
        qCDebug(lcLock) << "no system bus; screen lock noticed only through the screensaver";
}

// Asks logind for the session by its id when the environment has one, else by our process id. The
// answer arrives in the event loop, so the constructor does not wait for it.
void LockWatcher::findSession()
{
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage call;
    if (!sessionId.isEmpty()) {
        call = QDBusMessage::createMethodCall(login1Service, QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("GetSession"));
        call << sessionId;
    } else {
        call = QDBusMessage::createMethodCall(login1Service, QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("GetSessionByPID"));
        call << quint32(::getpid());
    }
    // Without auto-start, a system that does not run logind answers with an error instead of
    // having the bus launch the service.
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    // With `this` as both context and parent, the callback cannot run once the LockWatcher is
    // gone; an answered watcher deletes itself.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            qCDebug(lcLock) << "no logind session:" << reply.error().message();
            return;
        }
        watchSession(reply.value().path());
    });
}

// Subscribes before reading: a change that comes between the two steps arrives as a signal,
// whereas in the reverse order it would be lost.
void LockWatcher::watchSession(const QString &path)
{
    if (!m_system.connect(login1Service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                          SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)))) {
        qCDebug(lcLock) << "cannot watch the logind session:" << m_system.lastError().message();
        return;
    }
    // Set before the read, which takes its object path from here.
    m_sessionPath = path;
    readLockedHint(true);
}

// `initial` suppresses the announcement. If the session is already locked at start, the flag
// becomes true in silence, and the later unlock is the first signal emitted.
void LockWatcher::readLockedHint(bool initial)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1Service, m_sessionPath, propertiesInterface, QStringLiteral("Get"));
    call << sessionInterface << lockedHint;
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, initial](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            qCDebug(lcLock) << "cannot read LockedHint:" << reply.error().message();
            return;
        }
        // The state at start is taken as given; only changes afterwards are announced.
        setActive(LockedHint, reply.value().variant().toBool(), !initial);
    });
}

void LockWatcher::onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                             const QStringList &invalidated)
{
    // PropertiesChanged covers all interfaces of the object, and the first argument says which one
    // changed.
    if (interface != sessionInterface)
        return;
    const auto value = changed.constFind(lockedHint);
    if (value != changed.cend())
        setActive(LockedHint, value->toBool());
    else if (invalidated.contains(lockedHint))
        readLockedHint(false);
}

void LockWatcher::onFreedesktopActiveChanged(bool active)
{
    setActive(FreedesktopScreenSaver, active);
}

void LockWatcher::onGnomeActiveChanged(bool active)
{
    setActive(GnomeScreenSaver, active);
}

void LockWatcher::setActive(Source source, bool active, bool announce)
{
    // The flags start as false, so a first report of "not active" emits nothing, and neither does
    // a repeated one.
    if (m_active[source] == active)
        return;
    // Stored even when not announced, so that the next report is compared with the true state. The
    // other flags are not consulted: unlocked() means that one source ended, while another may
    // still be active.
    m_active[source] = active;
    if (!announce)
        return;
    if (active)
        Q_EMIT locked();
    else
        Q_EMIT unlocked();
}
