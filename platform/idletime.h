// Seconds since the user's last keyboard or pointer input, from whichever desktop service can tell.
#pragma once

#include <QDBusConnection>
#include <QList>

#include <optional>

class IdleTime final
{
public:
    enum class Source
    {
        X11,
        MutterIdleMonitor,
        ScreenSaver
    };

    // Tried in order at every reading; the first that answers wins.
    explicit IdleTime(QList<Source> order = defaultOrder(),
                      const QDBusConnection &session = QDBusConnection::sessionBus());
    IdleTime(const IdleTime &) = delete;
    IdleTime &operator=(const IdleTime &) = delete;

    // X11 first on an X session; on Wayland (XWayland included) the compositor's own count comes
    // first, since XWayland sees no input that goes to native Wayland windows.
    static QList<Source> defaultOrder();

    // 0 when no source answers.
    double seconds();

private:
    std::optional<double> read(Source source);
    std::optional<double> readX11();
    std::optional<double> readDBus(const QString &service, const QString &path, const QString &interface,
                                   const QString &method);

    QList<Source> m_order;
    QDBusConnection m_session;
    // The source of the last reading that had one, so that a change of source is logged once.
    std::optional<Source> m_lastSource;
    bool m_reportedNone = false;
};

// The process-wide reading, with the default order on the session bus.
double systemIdleSeconds();
