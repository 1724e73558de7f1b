// org.freedesktop.Notifications on the session bus. Every call is asynchronous; ActionInvoked and
// NotificationClosed count only for ids our own Notify calls got, from the server that returned them.
// GNOME Shell gets its own interface, org.gtk.Notifications: a click there reaches the application's show-panel
// action (org.freedesktop.Application on the single instance), where the shell would otherwise only raise one of
// our windows; responded() is not emitted for it.
#pragma once

#include "platform/notificationcenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>

class DesktopNotifications final : public NotificationCenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    explicit DesktopNotifications(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

    void requestAuthorization(std::function<void(bool granted, const std::optional<QString> &error)> done) override;
    void readServerInfo(std::function<void(const ServerInfo &server)> done) override;
    void add(const Request &request, std::function<void(const std::optional<QString> &error)> done) override;
    void withdrawAll() override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    void call(const QString &method, const QVariantList &arguments, std::function<void(const QDBusMessage &)> done);
    void notify(const Request &request, const ServerInfo &server,
                std::function<void(const std::optional<QString> &)> done);
    void addToShell(const Request &request, const ServerInfo &server,
                    std::function<void(const std::optional<QString> &)> done);
    bool isOurs(uint id, const QDBusMessage &message) const;

    QDBusConnection m_bus;
    // Each id our Notify got, with the unique bus name of the server that gave it.
    QHash<uint, QString> m_ours;
    // Request identifier -> id of its notification still on screen.
    QHash<QString, uint> m_onScreen;
    // Request identifiers given to GNOME Shell's own interface.
    QSet<QString> m_shellOnScreen;
};
