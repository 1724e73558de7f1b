// python3-dbusmock in a process of its own on the test's session bus: started with the given arguments,
// waited for until `name` is on the bus, driven through its Mock interface at `objectPath`.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

class DBusMockProcess
{
public:
    DBusMockProcess(const QString &name, const QString &objectPath, const QStringList &arguments)
        : m_name(name), m_objectPath(objectPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        m_process.waitForStarted();
        for (int i = 0; i < 200 && !isRunning(); ++i)
            QTest::qWait(50);
    }
    ~DBusMockProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    DBusMockProcess(const DBusMockProcess &) = delete;
    DBusMockProcess &operator=(const DBusMockProcess &) = delete;

    bool isRunning() const { return bus().interface()->isServiceRegistered(m_name); }

    QDBusMessage mock(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_name, m_objectPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return bus().call(call, QDBus::Block, 5000);
    }

    // The arguments of each call of `method`, in order.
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

    // An a{sv} argument with its values taken out of their variants.
    static QVariantMap unwrapped(const QVariant &argument)
    {
        QVariantMap map;
        const QVariantMap wrapped = qdbus_cast<QVariantMap>(argument);
        for (auto it = wrapped.cbegin(); it != wrapped.cend(); ++it)
            map.insert(it.key(), it->canConvert<QDBusVariant>() ? it->value<QDBusVariant>().variant() : *it);
        return map;
    }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

private:
    QString m_name;
    QString m_objectPath;
    QProcess m_process;
};
