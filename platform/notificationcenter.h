// The desktop's notification service as the application uses it: D-Bus in the product, fakes in tests.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NotificationCenter : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCenter)

public:
    struct Request
    {
        // A later request with the same identifier replaces the notification still on screen.
        QString identifier;
        QString title;
        QString body; // plain text
    };

    // What the notification server says of itself (GetServerInformation, GetCapabilities).
    struct ServerInfo
    {
        QString name;
        QString vendor;
        QString version;
        QStringList capabilities;
        std::optional<QString> error; // no server, or it answered with an error
    };

    using QObject::QObject;

    // Granted when a notification server answers; the error's text otherwise.
    virtual void requestAuthorization(std::function<void(bool granted, const std::optional<QString> &error)> done) = 0;
    virtual void readServerInfo(std::function<void(const ServerInfo &server)> done) = 0;
    // Shows the request at once, with the default sound and a default action that reaches responded().
    virtual void add(const Request &request, std::function<void(const std::optional<QString> &error)> done) = 0;
    // Takes our notifications still on screen away, before the program ends; waits for the server.
    virtual void withdrawAll() = 0;

Q_SIGNALS:
    // The user answered one of our notifications, by clicking it or any of its actions.
    void responded();
};
