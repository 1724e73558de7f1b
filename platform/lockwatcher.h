// Screen lock and screensaver: logind's LockedHint of our session on the system bus, and
// ActiveChanged of the freedesktop and GNOME screensavers on the session bus.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <array>

class LockWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockWatcher)

public:
    explicit LockWatcher(QObject *parent = nullptr);
    LockWatcher(const QDBusConnection &system, const QDBusConnection &session, QObject *parent = nullptr);

Q_SIGNALS:
    // Each source reports its own changes; a second source's lock while one is in force repeats locked().
    void locked();
    void unlocked();

private Q_SLOTS:
    void onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                    const QStringList &invalidated);
    void onFreedesktopActiveChanged(bool active);
    void onGnomeActiveChanged(bool active);

private:
    enum Source
    {
        LockedHint,
        FreedesktopScreenSaver,
        GnomeScreenSaver,
        SourceCount
    };

    void findSession();
    void watchSession(const QString &path);
    void readLockedHint(bool initial);
    void setActive(Source source, bool active, bool announce = true);

    QDBusConnection m_system;
    QDBusConnection m_session;
    // Our logind session's object path once found, else empty.
    QString m_sessionPath;
    std::array<bool, SourceCount> m_active{};
};
