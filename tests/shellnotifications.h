// python3-dbusmock on the test's session bus playing GNOME Shell's own notification interface,
// org.gtk.Notifications; reads back the calls it got. A refusing one answers as the shell does for an
// application whose desktop entry it cannot find.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

class ShellNotifications
{
public:
    static inline const QString service = QStringLiteral("org.gtk.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/gtk/Notifications");

    struct AddCall
    {
        QString application;
        QString identifier;
        QVariantMap notification;
    };

    enum class Answer
    {
        accepts,
        refuses
    };

    explicit ShellNotifications(Answer answer = Answer::accepts)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), service, objectPath, service});
        m_process.waitForStarted();
        for (int i = 0; i < 200 && !bus().interface()->isServiceRegistered(service); ++i)
            QTest::qWait(50);
        const QString code = answer == Answer::accepts
                                 ? QString()
                                 : QStringLiteral("raise dbus.exceptions.DBusException('The app could not be found', "
                                                  "name='org.gtk.Notifications.InvalidApp')");
        m_ready = addMethod(QStringLiteral("AddNotification"), QStringLiteral("ssa{sv}"), code) &&
                  addMethod(QStringLiteral("RemoveNotification"), QStringLiteral("ss"), QString());
    }
    ~ShellNotifications()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    ShellNotifications(const ShellNotifications &) = delete;
    ShellNotifications &operator=(const ShellNotifications &) = delete;

    bool isRunning() const { return m_ready && bus().interface()->isServiceRegistered(service); }

    QList<AddCall> addCalls() const
    {
        QList<AddCall> calls;
        for (const QVariantList &values : methodCalls(QStringLiteral("AddNotification"))) {
            AddCall call{values.value(0).toString(), values.value(1).toString(), {}};
            const QVariantMap notification = qdbus_cast<QVariantMap>(values.value(2));
            for (auto it = notification.cbegin(); it != notification.cend(); ++it)
                call.notification.insert(it.key(),
                                         it->canConvert<QDBusVariant>() ? it->value<QDBusVariant>().variant() : *it);
            calls << call;
        }
        return calls;
    }

    // Application and identifier of each RemoveNotification call, joined by a blank.
    QStringList removeCalls() const
    {
        QStringList calls;
        for (const QVariantList &values : methodCalls(QStringLiteral("RemoveNotification")))
            calls << values.value(0).toString() + u' ' + values.value(1).toString();
        return calls;
    }

private:
    bool addMethod(const QString &name, const QString &signature, const QString &code) const
    {
        return mock(QStringLiteral("AddMethod"), {QString(), name, signature, QString(), code}).type() ==
               QDBusMessage::ReplyMessage;
    }

    QDBusMessage mock(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, objectPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return bus().call(call, QDBus::Block, 5000);
    }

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

    QProcess m_process;
    bool m_ready = false;
};
