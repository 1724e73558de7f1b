// A StatusNotifierWatcher for tests, on its own bus connection so the item talks to it over the bus.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>

// Answers registration calls and property reads at one object path, records what was registered,
// and emits the matching signals. Calls arrive in handleMessage, which writes its replies by hand
// and fills items and senders; tests read these lists and set hostRegistered and refuse to steer
// the answers. Call start before the item looks for the service; stop followed by start plays a
// watcher that went away and came back with empty lists. The same connection also serves as the
// test's client through call and property.
class FakeStatusNotifierWatcher final : public QDBusVirtualObject
{
public:
    static constexpr auto service = "org.kde.StatusNotifierWatcher";
    static constexpr auto path = "/StatusNotifierWatcher";
    static constexpr auto interface = "org.kde.StatusNotifierWatcher";

    // The connection name must be new to the process: connectToBus returns an existing connection
    // of that name instead of opening another.
    explicit FakeStatusNotifierWatcher(const QString &connectionName)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {}

    ~FakeStatusNotifierWatcher() override
    {
        stop();
        // The named connection stays open after m_bus is destroyed, so the path is released here.
        m_bus.unregisterObject(QString::fromLatin1(path));
    }

    bool start()
    {
        // The object goes up before the name, so a client that reacts to the name's appearance
        // already finds it.
        m_bus.registerVirtualObject(QString::fromLatin1(path), this);
        return m_bus.registerService(QString::fromLatin1(service));
    }

    void stop()
    {
        // Only the name and the lists go; the object stays at its path, and hostRegistered and
        // refuse keep their values.
        m_bus.unregisterService(QString::fromLatin1(service));
        items.clear();
        senders.clear();
    }

    // Sends the signal only. A test of a host that arrives late sets hostRegistered itself.
    void announceHost()
    {
        m_bus.send(QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                              QStringLiteral("StatusNotifierHostRegistered")));
    }

    // What a host does with an item it gave up on: forget it and say so under the given name.
    void drop(const QString &name)
    {
        // Items are stored as registered, so "org.example.Item/StatusNotifierItem" removes
        // "org.example.Item", with duplicates, while the signal below carries the full name.
        items.removeAll(name.section(u'/', 0, 0));
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                         QStringLiteral("StatusNotifierItemUnregistered"));
        signal << name;
        m_bus.send(signal);
    }

    QDBusConnection &bus() { return m_bus; }

    // Blocking calls that keep the event loop running, since the item answers from this thread.
    QDBusMessage call(QDBusMessage message) { return m_bus.call(message, QDBus::BlockWithGui, 5000); }

    QVariant property(const QString &service, const QString &path, const QString &interface, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << interface << name;
        const QDBusMessage reply = call(get);
        // An error reply, or no answer within call's 5000 ms, gives an invalid QVariant.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QStringList items;
    // Unique bus names of the callers, appended in step with items; drop leaves them in place, so
    // the indexes match only until then.
    QStringList senders;
    bool hostRegistered = true;
    bool refuse = false;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        if (message.interface() == QLatin1String(interface) && member == QLatin1String("RegisterStatusNotifierItem")) {
            // A refused registration leaves both lists unchanged and emits no signal.
            if (refuse) {
                connection.send(message.createErrorReply(QStringLiteral("org.kde.StatusNotifierWatcher.Error"),
                                                         QStringLiteral("refused")));
                return true;
            }
            const QString item = message.arguments().value(0).toString();
            items.append(item);
            senders.append(message.service());
            connection.send(message.createReply());
            QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                             QStringLiteral("StatusNotifierItemRegistered"));
            signal << item;
            connection.send(signal);
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            // Get passes the interface first and the property second; only the second is looked
            // at.
            const QString name = message.arguments().value(1).toString();
            QVariant value;
            if (name == QLatin1String("IsStatusNotifierHostRegistered"))
                value = hostRegistered;
            else if (name == QLatin1String("RegisteredStatusNotifierItems"))
                value = items;
            else if (name == QLatin1String("ProtocolVersion"))
                value = 0;
            // An unknown name leaves the value invalid, whereas a false, 0 or empty list is valid
            // and gets sent.
            if (!value.isValid()) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("no such property")));
                return true;
            }
            // Get's reply is declared as a variant, so the value is wrapped rather than sent as
            // its bare type.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        // False tells QtDBus that the message was not handled here, which includes GetAll and Set.
        return false;
    }

private:
    QDBusConnection m_bus;
};
