/*
 * Holds a delay lock from logind while the machine is awake, so that listeners get their turn
 * before it sleeps. PrepareForSleep(true) emits willSleep and then closes the lock's descriptor;
 * PrepareForSleep(false) emits didWake and asks for a new lock. The Inhibit call is asynchronous,
 * so a request number and the sleeping flag decide whether its answer still counts.
 */
#include "platform/sleepwatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSleep, "zeitfalter.sleep", QtWarningMsg)

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SleepWatcher::SleepWatcher(QObject *parent) : SleepWatcher(QDBusConnection::systemBus(), parent)
{}

SleepWatcher::SleepWatcher(const QDBusConnection &system, QObject *parent) : QObject(parent), m_system(system)
{
    if (!m_system.isConnected()) {
        qCDebug(lcSleep) << "no system bus; sleep is noticed only through idle time";
        return;
    }
    // Naming the service lets QtDBus drop PrepareForSleep from any other sender.
    if (!m_system.connect(login1Service, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool))))
        qCDebug(lcSleep) << "cannot watch logind's PrepareForSleep:" << m_system.lastError().message();
    takeInhibitor();
}

SleepWatcher::~SleepWatcher()
{
    if (m_inhibitorFd >= 0)
        ::close(m_inhibitorFd);
}

void SleepWatcher::onPrepareForSleep(bool start)
{
    if (start) {
        // Set before the signal: an Inhibit answer that arrives while a slot runs its own event
        // loop is then dropped. Only directly connected slots are sure to finish before the lock
        // goes.
        m_sleeping = true;
        Q_EMIT willSleep();
        // Handled: let the machine go.
        releaseInhibitor();
    } else {
        m_sleeping = false;
        Q_EMIT didWake();
        takeInhibitor();
    }
}

void SleepWatcher::takeInhibitor()
{
    // A wake that no sleep preceded finds the lock still held and asks for nothing.
    if (m_inhibitorFd >= 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1Service, login1Path, managerInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Zeitfalter")
         << QStringLiteral("Laufende Aufgabe vor dem Ruhezustand anhalten") << QStringLiteral("delay");
    call.setAutoStartService(false);
    // The constructor's request is 1 and a sleep raises the count to 2, so a late answer to 1 is
    // dropped; the wake then asks with 3.
    const quint64 request = ++m_inhibitRequest;
    auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        if (reply.isError()) {
            qCDebug(lcSleep) << "no sleep inhibitor:" << reply.error().message();
            return;
        }
        if (request != m_inhibitRequest || m_sleeping || m_inhibitorFd >= 0)
            return;
        // Our own copy; the reply's copy closes with the reply.
        const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            qCDebug(lcSleep) << "cannot keep the sleep inhibitor";
            return;
        }
        m_inhibitorFd = fd;
    });
}

void SleepWatcher::releaseInhibitor()
{
    // Raised even when no descriptor is held, since an Inhibit call may still be on its way.
    ++m_inhibitRequest;
    if (m_inhibitorFd < 0)
        return;
    ::close(m_inhibitorFd);
    m_inhibitorFd = -1;
}
