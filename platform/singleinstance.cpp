/*
 * Keeps the program to one instance by owning a name on the session bus. handOver() asks the
 * present owner to toggle its panel and reports whether there was one; claim() exports this object
 * and takes the name. Calls that then arrive over the bus become Qt signals, and the destructor
 * gives up what claim() registered.
 */
#include "platform/singleinstance.h"

#include "platform/applicationadaptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace {

const QString handoverConnection = QStringLiteral("zeitfalter-handover");

// Tells "nobody has the name" from other errors, such as a timeout, which mean that an owner may
// exist but did not answer properly.
bool isUnowned(const QDBusMessage &reply)
{
    const QString error = reply.errorName();
    return error == QDBusError::errorString(QDBusError::ServiceUnknown) ||
           error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    // Created here so that it is in place when claim() registers the object with ExportAdaptors.
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPath);
        bus.unregisterService(serviceName);
    }
}

SingleInstance::Handover SingleInstance::handOver()
{
    // Stays noneRunning without a bus, too; claim() then lets the program run unregistered.
    Handover result = Handover::noneRunning;
    {
        // The inner scope destroys this copy before disconnectFromBus(), as a connection stays
        // open while a QDBusConnection still refers to it.
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, handoverConnection);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, QLatin1String(serviceName),
                                                               QStringLiteral("TogglePanel"));
            // Started by the bus for its own name, the process must not wait for itself.
            call.setAutoStartService(false);
            // Blocks for at most five seconds; a running instance that does not answer by then
            // counts as failed, not as absent.
            const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                result = Handover::handedOver;
            } else if (!isUnowned(reply)) {
                qWarning("Zeitfalter läuft schon, antwortet aber nicht: %s", qUtf8Printable(reply.errorMessage()));
                result = Handover::failed;
            }
        }
    }
    QDBusConnection::disconnectFromBus(handoverConnection);
    return result;
}

// Each argument is a list entry of its own. The closing "[]" and "{}" are ActivateAction's
// parameters and platform data, both empty.
QStringList SingleInstance::actionCommand(const QString &action)
{
    return {QStringLiteral("gdbus"),
            QStringLiteral("call"),
            QStringLiteral("--session"),
            QStringLiteral("--dest"),
            QLatin1String(serviceName),
            QStringLiteral("--object-path"),
            QLatin1String(objectPath),
            QStringLiteral("--method"),
            QStringLiteral("org.freedesktop.Application.ActivateAction"),
            action,
            QStringLiteral("[]"),
            QStringLiteral("{}")};
}

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("Keine D-Bus-Sitzung: Zeitfalter läuft ohne Schutz vor einem zweiten Start.");
        return true;
    }
    // The object comes before the name, so whoever sees the name owned also finds the object
    // behind it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors))
        return false;
    // DontQueueService makes a taken name fail at once instead of waiting for its owner to leave;
    // DontAllowReplacement keeps later instances from taking it over.
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(objectPath);
        return false;
    }
    // Set only when both registrations hold, so the destructor never releases a name that belongs
    // to another instance.
    m_registered = true;
    return true;
}

void SingleInstance::activate()
{
    Q_EMIT showPanelRequested();
}

// The name is part of the D-Bus interface: handOver() calls it by this spelling.
void SingleInstance::TogglePanel()
{
    Q_EMIT togglePanelRequested();
}
