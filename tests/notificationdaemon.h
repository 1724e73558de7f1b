// python3-dbusmock on the test's session bus playing org.freedesktop.Notifications, or another sender
// with the same object; reads back the Notify calls and emits the daemon's signals.
#pragma once

#include "dbusmockprocess.h"

class NotificationDaemon
{
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    struct NotifyCall
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // The daemon template with the given capabilities; `name` other than the daemon's gives a bare
    // object at the daemon's path and interface, owned by that name.
    explicit NotificationDaemon(const QString &capabilities = QString(), const QString &name = service)
        : m_mock(name, objectPath, arguments(capabilities, name))
    {}

    bool isRunning() const { return m_mock.isRunning(); }

    QDBusMessage mock(const QString &method, const QVariantList &arguments) const
    {
        return m_mock.mock(method, arguments);
    }

    // Returns once the signal is on the bus.
    bool emitSignal(const QString &name, const QString &signature, const QVariantList &arguments) const
    {
        return mock(QStringLiteral("EmitSignal"), {service, name, signature, arguments}).type() ==
               QDBusMessage::ReplyMessage;
    }
    bool actionInvoked(uint id, const QString &action = QStringLiteral("default")) const
    {
        return emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, action});
    }
    bool notificationClosed(uint id) const
    {
        return emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {id, 2u});
    }

    // The server's name in GetServerInformation, in place of the template's "mock-notify".
    bool setServerName(const QString &name) const
    {
        const QString code = QStringLiteral("ret = ('%1', 'test vendor', '1.0', '1.2')").arg(name);
        return mock(QStringLiteral("AddMethod"),
                    {QString(), QStringLiteral("GetServerInformation"), QString(), QStringLiteral("ssss"), code})
                   .type() == QDBusMessage::ReplyMessage;
    }

    // The ids of the CloseNotification calls, in order.
    QList<uint> closeCalls() const
    {
        QList<uint> ids;
        for (const QVariantList &values : m_mock.methodCalls(QStringLiteral("CloseNotification")))
            ids << values.value(0).toUInt();
        return ids;
    }

    QList<NotifyCall> notifyCalls() const
    {
        QList<NotifyCall> calls;
        for (const QVariantList &values : m_mock.methodCalls(QStringLiteral("Notify"))) {
            NotifyCall call;
            call.appName = values.value(0).toString();
            call.replacesId = values.value(1).toUInt();
            call.appIcon = values.value(2).toString();
            call.summary = values.value(3).toString();
            call.body = values.value(4).toString();
            call.actions = qdbus_cast<QStringList>(values.value(5));
            call.hints = DBusMockProcess::unwrapped(values.value(6));
            calls << call;
        }
        return calls;
    }

private:
    static QStringList arguments(const QString &capabilities, const QString &name)
    {
        if (name != service)
            return {name, objectPath, service};
        QStringList arguments{QStringLiteral("--template"), QStringLiteral("notification_daemon")};
        if (!capabilities.isEmpty())
            arguments << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
        return arguments;
    }

    DBusMockProcess m_mock;
};
