// python3-dbusmock on the test's session bus playing GNOME Shell's own notification interface,
// org.gtk.Notifications; reads back the calls it got. A refusing one answers as the shell does for an
// application whose desktop entry it cannot find.
#pragma once

#include "dbusmockprocess.h"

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
        : m_mock(service, objectPath, {service, objectPath, service})
    {
        const QString code = answer == Answer::accepts
                                 ? QString()
                                 : QStringLiteral("raise dbus.exceptions.DBusException('The app could not be found', "
                                                  "name='org.gtk.Notifications.InvalidApp')");
        m_ready = addMethod(QStringLiteral("AddNotification"), QStringLiteral("ssa{sv}"), code) &&
                  addMethod(QStringLiteral("RemoveNotification"), QStringLiteral("ss"), QString());
    }

    bool isRunning() const { return m_ready && m_mock.isRunning(); }

    QList<AddCall> addCalls() const
    {
        QList<AddCall> calls;
        for (const QVariantList &values : m_mock.methodCalls(QStringLiteral("AddNotification"))) {
            calls << AddCall{values.value(0).toString(), values.value(1).toString(),
                             DBusMockProcess::unwrapped(values.value(2))};
        }
        return calls;
    }

    // Application and identifier of each RemoveNotification call, joined by a blank.
    QStringList removeCalls() const
    {
        QStringList calls;
        for (const QVariantList &values : m_mock.methodCalls(QStringLiteral("RemoveNotification")))
            calls << values.value(0).toString() + u' ' + values.value(1).toString();
        return calls;
    }

private:
    bool addMethod(const QString &name, const QString &signature, const QString &code) const
    {
        return m_mock.mock(QStringLiteral("AddMethod"), {QString(), name, signature, QString(), code}).type() ==
               QDBusMessage::ReplyMessage;
    }

    DBusMockProcess m_mock;
    bool m_ready = false;
};
