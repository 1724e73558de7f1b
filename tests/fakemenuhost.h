// A tray host that draws an item's exported menu itself, on its own bus connection, behaving like one of the
// desktops' hosts: it keeps the layout it fetched, patches it from ItemsPropertiesUpdated, fetches it again on
// LayoutUpdated, and clicks items by the ids it holds.
#pragma once

#include "platform/dbusmenutypes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

class FakeMenuHost final : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        // xfce4-panel: AboutToShow without waiting for the answer, no "opened" or "closed" events.
        Xfce,
        // Plasma and GNOME: AboutToShow, the layout again when the answer asks for it, then "opened".
        Plasma,
    };

    FakeMenuHost(Kind kind, const QString &connectionName, const QString &service)
        : m_kind(kind), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          m_service(service)
    {
        for (const char *name : {"LayoutUpdated", "ItemsPropertiesUpdated"}) {
            m_bus.connect(m_service, path(), interface(), QString::fromLatin1(name), this,
                          SLOT(menuSignal(QDBusMessage)));
        }
    }

    ~FakeMenuHost() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    const DBusMenuLayoutItem &layout() const { return m_layout; }
    int layoutFetches() const { return m_fetches; }

    // The labels the host would draw now, separators as "---".
    QStringList labels() const
    {
        QStringList result;
        for (const DBusMenuLayoutItem &item : m_layout.children) {
            result.append(item.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                              ? QStringLiteral("---")
                              : item.properties.value(QStringLiteral("label")).toString());
        }
        return result;
    }

    // The id the host holds for a label, 0 when it shows none.
    int idOf(const QString &label) const
    {
        for (const DBusMenuLayoutItem &item : m_layout.children) {
            if (item.properties.value(QStringLiteral("label")).toString() == label)
                return item.id;
        }
        return 0;
    }

    void fetch()
    {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return;
        reply.arguments().at(1).value<QDBusArgument>() >> m_layout;
        ++m_fetches;
    }

    void open()
    {
        if (m_kind == Kind::Xfce) {
            // A plain send: the call goes out flagged as wanting no reply.
            m_bus.send(create(QStringLiteral("AboutToShow"), {0}));
            return;
        }
        const QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
        if (reply.arguments().value(0).toBool())
            fetch();
        event(0, QStringLiteral("opened"));
    }

    void close()
    {
        if (m_kind == Kind::Plasma)
            event(0, QStringLiteral("closed"));
    }

    // A click on the item the host shows with this label; the type of the answer.
    QDBusMessage::MessageType click(const QString &label) { return event(idOf(label), QStringLiteral("clicked")); }

private Q_SLOTS:
    void menuSignal(const QDBusMessage &message)
    {
        if (message.member() == QLatin1String("LayoutUpdated")) {
            fetch();
            return;
        }
        const auto updated = qdbus_cast<DBusMenuItemList>(message.arguments().at(0).value<QDBusArgument>());
        const auto removed = qdbus_cast<DBusMenuItemKeysList>(message.arguments().at(1).value<QDBusArgument>());
        for (DBusMenuLayoutItem &item : m_layout.children) {
            for (const DBusMenuItem &update : updated) {
                if (update.id == item.id)
                    item.properties.insert(update.properties);
            }
            for (const DBusMenuItemKeys &keys : removed) {
                if (keys.id == item.id) {
                    for (const QString &key : keys.properties)
                        item.properties.remove(key);
                }
            }
        }
    }

private:
    static QString path() { return QStringLiteral("/MenuBar"); }
    static QString interface() { return QStringLiteral("com.canonical.dbusmenu"); }

    QDBusMessage create(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, path(), interface(), method);
        message.setArguments(arguments);
        return message;
    }

    // Blocking calls that keep the event loop running, since the item answers from this thread.
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        return m_bus.call(create(method, arguments), QDBus::BlockWithGui, 5000);
    }

    QDBusMessage::MessageType event(int id, const QString &eventId)
    {
        return call(QStringLiteral("Event"), {id, eventId, QVariant::fromValue(QDBusVariant(0)), 0u}).type();
    }

    Kind m_kind;
    QDBusConnection m_bus;
    QString m_service;
    DBusMenuLayoutItem m_layout;
    int m_fetches = 0;
};
