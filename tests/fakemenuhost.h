// A tray host that draws an item's exported menu itself, on its own bus connection, behaving like one of the
// desktops' hosts: it keeps the layout it fetched, patches it from ItemsPropertiesUpdated, fetches it again on
// LayoutUpdated, and clicks items by the ids it holds. It notes the items it held when it opened the menu, by
// which a host that does not wait for the answer sizes it.
#pragma once

#include "platform/dbusmenutypes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>

class FakeMenuHost final : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        // xfce4-panel: AboutToShow without waiting for the answer, no "opened" or "closed" events; the menu is
        // drawn at once from the items it holds. Its GTK items keep the first shortcut they got.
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
    // The labels the host drew when it last opened the menu, before any answer to the opening.
    const QStringList &labelsAtOpening() const { return m_labelsAtOpening; }

    // The shortcut the host shows on the item with this label.
    DBusMenuShortcut shortcutOf(const QString &label) const { return m_shortcuts.value(idOf(label)); }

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
        for (const DBusMenuLayoutItem &item : m_layout.children)
            takeShortcut(item.id, item.properties);
    }

    void open()
    {
        if (m_kind == Kind::Xfce) {
            m_labelsAtOpening = labels();
            // A plain send: the call goes out flagged as wanting no reply.
            m_bus.send(create(QStringLiteral("AboutToShow"), {0}));
            return;
        }
        const QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
        if (reply.arguments().value(0).toBool())
            fetch();
        m_labelsAtOpening = labels();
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
                if (update.id == item.id) {
                    item.properties.insert(update.properties);
                    takeShortcut(item.id, update.properties);
                }
            }
            for (const DBusMenuItemKeys &keys : removed) {
                if (keys.id == item.id) {
                    for (const QString &key : keys.properties) {
                        item.properties.remove(key);
                        if (key == QLatin1String("shortcut") && m_kind != Kind::Xfce)
                            m_shortcuts.remove(item.id);
                    }
                }
            }
        }
    }

private:
    // The properties hold the shortcut as it came off the bus, readable once.
    void takeShortcut(int id, const QVariantMap &properties)
    {
        const QVariant value = properties.value(QStringLiteral("shortcut"));
        if (!value.isValid())
            return;
        const DBusMenuShortcut shortcut = value.canConvert<QDBusArgument>()
                                              ? qdbus_cast<DBusMenuShortcut>(value.value<QDBusArgument>())
                                              : value.value<DBusMenuShortcut>();
        if (m_kind == Kind::Xfce && !m_shortcuts.value(id).isEmpty())
            return;
        m_shortcuts.insert(id, shortcut);
    }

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
    QStringList m_labelsAtOpening;
    QHash<int, DBusMenuShortcut> m_shortcuts;
};
