#include "platform/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> darkFromScheme(const QVariant &value)
{
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}

} // namespace

Appearance &Appearance::instance()
{
    static Appearance *appearance = new Appearance;
    return *appearance;
}

Appearance::Appearance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Subscribed before asking, so no change falls between the answer and the subscription.
        // The slot takes the whole message: a slot naming QDBusVariant is refused while that type's name is
        // not yet registered, which left every change unnoticed.
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    QStringLiteral("ssv"), this, SLOT(portalSettingChanged(QDBusMessage)));
        // Asked without waiting: a portal that still has to start must not hold up the launch.
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
        call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
            answer->deleteLater();
            const QDBusMessage reply = answer->reply();
            // A change signalled meanwhile holds the current scheme; the answer may predate it.
            if (m_portalFollowed || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return;
            m_portalDark = darkFromScheme(reply.arguments().constFirst());
            refresh();
        });
    }
    // A theme that changes the palette while the program runs.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    refresh();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void Appearance::portalSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != QLatin1String("org.freedesktop.appearance") ||
        arguments[1].toString() != QLatin1String("color-scheme"))
        return;
    m_portalFollowed = true;
    m_portalDark = darkFromScheme(arguments[2]);
    refresh();
}

bool Appearance::paletteIsDark() const
{
    if (!qGuiApp)
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

void Appearance::refresh()
{
    const bool dark = m_portalDark.value_or(paletteIsDark());
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}
