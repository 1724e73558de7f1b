// KWin's compositing switch as it shows on the session bus: org.kde.KWin owns /Compositor, whose "active"
// property and compositingToggled signal tell whether KWin composites. Served on a connection of its own, as
// another program would.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

class FakeKWinCompositing final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Compositing")
    Q_PROPERTY(bool active READ active)

public:
    bool active() const { return m_active; }
    bool m_active = true;
};

class FakeKWin
{
public:
    explicit FakeKWin(bool active = true)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-kwin")))
    {
        m_compositing.m_active = active;
        m_registered =
            m_bus.registerObject(QStringLiteral("/Compositor"), &m_compositing, QDBusConnection::ExportAllProperties) &&
            m_bus.registerService(QStringLiteral("org.kde.KWin"));
    }
    ~FakeKWin()
    {
        m_bus.unregisterService(QStringLiteral("org.kde.KWin"));
        m_bus.unregisterObject(QStringLiteral("/Compositor"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
    }

    bool registered() const { return m_registered; }

    // Switches compositing as Alt+Shift+F12 does.
    void toggle(bool active)
    {
        m_compositing.m_active = active;
        send(m_bus, active);
    }

    // The same signal sent by `bus`, whoever owns it.
    static void send(QDBusConnection bus, bool active)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/Compositor"), QStringLiteral("org.kde.kwin.Compositing"),
                                       QStringLiteral("compositingToggled"));
        signal << active;
        bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    FakeKWinCompositing m_compositing;
    bool m_registered = false;
};
