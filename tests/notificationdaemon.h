// python3-dbusmock on the test's session bus playing org.freedesktop.Notifications, or another sender
// with the same object; reads back the Notify calls and emits the daemon's signals.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include <memory>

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
    explicit NotificationDaemon(const QString &capabilities = QString(), const QString &name = service) : m_name(name)
    {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock")};
        if (name == service) {
            arguments << QStringLiteral("--template") << QStringLiteral("notification_daemon");
            if (!capabilities.isEmpty())
                arguments << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
        } else {
            arguments << name << objectPath << service;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        m_process.waitForStarted();
        for (int i = 0; i < 200 && !bus().interface()->isServiceRegistered(name); ++i)
            QTest::qWait(50);
    }
    ~NotificationDaemon()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    NotificationDaemon(const NotificationDaemon &) = delete;
    NotificationDaemon &operator=(const NotificationDaemon &) = delete;

    bool isRunning() const { return bus().interface()->isServiceRegistered(m_name); }

    QDBusMessage mock(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_name, objectPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return bus().call(call, QDBus::Block, 5000);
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
        for (const QVariantList &values : methodCalls(QStringLiteral("CloseNotification")))
            ids << values.value(0).toUInt();
        return ids;
    }

    QList<NotifyCall> notifyCalls() const
    {
        QList<NotifyCall> calls;
        for (const QVariantList &values : methodCalls(QStringLiteral("Notify"))) {
            NotifyCall call;
            call.appName = values.value(0).toString();
            call.replacesId = values.value(1).toUInt();
            call.appIcon = values.value(2).toString();
            call.summary = values.value(3).toString();
            call.body = values.value(4).toString();
            call.actions = qdbus_cast<QStringList>(values.value(5));
            const QVariantMap hints = qdbus_cast<QVariantMap>(values.value(6));
            for (auto hint = hints.cbegin(); hint != hints.cend(); ++hint)
                call.hints.insert(hint.key(),
                                  hint->canConvert<QDBusVariant>() ? hint->value<QDBusVariant>().variant() : *hint);
            calls << call;
        }
        return calls;
    }

private:
    QList<QVariantList> methodCalls(const QString &method) const
    {
        QList<QVariantList> calls;
        const QDBusMessage reply = mock(QStringLiteral("GetMethodCalls"), {method});
        const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            quint64 timestamp = 0;
            QVariantList values;
            array.beginStructure();
            array >> timestamp >> values;
            array.endStructure();
            calls << values;
        }
        array.endArray();
        return calls;
    }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    QString m_name;
    QProcess m_process;
};
