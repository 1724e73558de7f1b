/*
 * Keeps one item in the desktop's tray through one of two hosts: a D-Bus item registered with the
 * watcher, or a QSystemTrayIcon. checkHost asks the watcher whether a host is there,
 * registerWithWatcher offers the item, and useHost switches between the two. The steps share a
 * generation count, so answers to an outdated check are dropped. Setters store a value and
 * announce it through the adaptor, whose properties read it back from the item; clicks from either
 * host leave through the same three signals.
 */
#include "platform/statusnotifieritem.h"

#include "platform/dbusmenuexporter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcTray, "zeitfalter.tray", QtWarningMsg)

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
// A host that dropped the item gets a moment before the item comes back.
constexpr int registerAgainDelayMs = 1000;

// Hosts give positions in the screen's device pixels, Qt places windows in device-independent ones; they differ
// under a scale factor. A screen's top left is the same in both.
QPoint fromDevicePixels(QPoint pos)
{
    // The first screen whose rectangle, scaled to device pixels, holds the point decides. With a
    // 1920x1080 screen at 0,0 and a ratio of 2 the rectangle is 3840x2160, and 3000,40 becomes
    // 1500,20.
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        if (QRect(geometry.topLeft(), geometry.size() * ratio).contains(pos))
            return geometry.topLeft() + (pos - geometry.topLeft()) / ratio;
    }
    // A point on none of the screens goes back unchanged.
    return pos;
}

// Qt shows a text plain unless Qt::mightBeRichText takes it for markup; such a text goes as markup that reads
// back as it stands: escaped, line breaks and runs of spaces kept, in a tag that marks it as markup.
QString plainForQt(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping has to come first; afterwards it would also escape the entities and break tags put
    // in by the next line.
    QString escaped = text.toHtmlEscaped();
    // Each pair of spaces becomes an ordinary and a non-breaking one, so no two ordinary spaces
    // stand side by side for the markup reader to collapse.
    escaped.replace(QLatin1String("  "), QLatin1String(" &nbsp;")).replace(u'\n', QLatin1String("<br>"));
    return QLatin1String("<span>") + escaped + QLatin1String("</span>");
}

} // namespace

// The item's face on the bus. Apart from the toolkit it keeps no state: item data is fetched at
// each property read, so after a signal such as NewIcon a host reads the current value.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item) : QDBusAbstractAdaptor(item), m_item(item)
    {
        // Nothing to relay: the item has no signals of these names, and its setters emit on the
        // adaptor directly.
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->id(); }
    QString title() const { return m_item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return m_item->iconThemePath(); }
    QString iconName() const { return m_item->iconName(); }
    StatusNotifierPixmaps iconPixmap() const { return m_item->iconPixmaps(); }
    // The overlay and attention properties share these empty answers; the status is constantly
    // Active, so a host has no cause to ask for attention.
    QString emptyName() const { return {}; }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    // The texts here are plain. Hosts show the title as text (Xfce's panel escapes it itself); GTK's read the
    // description as markup, Qt's as text unless it looks like markup to Qt.
    StatusNotifierToolTip toolTip() const
    {
        // Changes a copy, so the item keeps the plain text that setToolTip compares against. The
        // description needs a form for each toolkit: escaped text would show its entities in a Qt
        // host that takes it as plain.
        StatusNotifierToolTip toolTip = m_item->toolTip();
        toolTip.description =
            m_toolkit == TrayToolkit::Qt ? plainForQt(toolTip.description) : toolTip.description.toHtmlEscaped();
        return toolTip;
    }
    // A click opens the menu, as the status item does on every desktop.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(m_item->menuObjectPath()); }
    QString label() const { return m_item->label(); }
    QString labelGuide() const { return m_item->labelGuide(); }

public Q_SLOTS:
    // Replies go out first: what the item does next may open a menu that runs its own loop.
    void Activate(int x, int y) { queue(&StatusNotifierItem::activated, QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { queue(&StatusNotifierItem::secondaryActivated, QPoint(x, y)); }
    void ContextMenu(int x, int y) { queue(&StatusNotifierItem::contextMenuRequested, QPoint(x, y)); }
    void Scroll(int delta, const QString &orientation)
    {
        // Accepted without effect, so a host that sends wheel turns gets a reply and no error.
        Q_UNUSED(delta)
        Q_UNUSED(orientation)
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void XAyatanaNewLabel(const QString &label, const QString &guide);

private:
    // The shared way out for the three click methods. The position is settled now, while the
    // pointer is still near the click, and only the signal waits for the event loop. With the item
    // as context, a queued call is dropped if the item is destroyed first.
    void queue(void (StatusNotifierItem::*signal)(const QPoint &), QPoint pos)
    {
        // Wayland hosts send 0,0; the pointer is the better guess there.
        pos = pos.isNull() ? QCursor::pos() : fromDevicePixels(pos);
        QMetaObject::invokeMethod(
            m_item,
            [item = m_item, signal, pos] {
                Q_EMIT(item->*signal)
                (pos);
            },
            Qt::QueuedConnection);
    }

    StatusNotifierItem *m_item;
    // Read once, when the item is built.
    const TrayToolkit m_toolkit = trayToolkitFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
};

// The order matters: the types must be known to QtDBus before the adaptor's properties are served,
// and the name and object must be in place before checkHost, since a watcher may read the item as
// soon as it is registered. Without a bus or an export, checkHost chooses the tray icon before the
// constructor returns, too early for anyone to be connected to hostChanged; host() tells the
// result.
StatusNotifierItem::StatusNotifierItem(const QString &id, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_id(id), m_bus(std::move(bus))
{
    registerStatusNotifierTypes();
    m_adaptor = new StatusNotifierItemAdaptor(this);

    if (m_bus.isConnected()) {
        // Keeps the names of several items in one process apart: the second in process 4711 ends
        // in -4711-2.
        static std::atomic<int> counter{0};
        m_serviceName =
            QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        // If the name is refused, the connection's unique name stands in; it addresses the same
        // object, but is not ours to unregister.
        m_ownsServiceName = m_bus.registerService(m_serviceName);
        if (!m_ownsServiceName)
            m_serviceName = m_bus.baseService();
        m_exported = m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
        if (!m_exported)
            qCWarning(lcTray) << "cannot export the status item:" << m_bus.lastError().message();

        // An owner change covers a watcher that starts, exits or is replaced.
        m_watcher = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &newOwner) { watcherOwnerChanged(newOwner); });
        // Connecting through the well-known name makes the bus deliver only the watcher's own signals.
        m_bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
                      this, SLOT(checkHost()));
        // Arrival and departure both lead to a fresh query instead of a conclusion from the
        // signal: when one host leaves, another may remain.
        m_bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostUnregistered"),
                      this, SLOT(checkHost()));
        m_bus.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierItemUnregistered"),
                      this, SLOT(itemUnregistered(QString)));
        // Starting a running timer restarts it, so several removals in quick succession end in a
        // single check.
        m_registerAgain = new QTimer(this);
        m_registerAgain->setSingleShot(true);
        m_registerAgain->setInterval(registerAgainDelayMs);
        connect(m_registerAgain, &QTimer::timeout, this, &StatusNotifierItem::checkHost);
    }
    checkHost();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (m_trayIcon)
        m_trayIcon->hide();
    if (m_exported)
        m_bus.unregisterObject(itemPath);
    if (m_ownsServiceName)
        m_bus.unregisterService(m_serviceName);
}

void StatusNotifierItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT m_adaptor->NewTitle();
}

void StatusNotifierItem::setIcon(const QString &name, const QIcon &icon)
{
    m_iconName = name;
    // Rendering all sizes is skipped when the same icon comes again, as when only the name
    // changes. The empty list covers the first call.
    if (icon.cacheKey() != m_icon.cacheKey() || m_iconPixmaps.isEmpty())
        m_iconPixmaps = statusNotifierPixmaps(icon);
    m_icon = icon;
    Q_EMIT m_adaptor->NewIcon();
    updateTrayIcon();
}

void StatusNotifierItem::setIconThemePath(const QString &path)
{
    if (path == m_iconThemePath)
        return;
    m_iconThemePath = path;
    // The path changes where the icon name is looked up, so hosts have to load the icon again.
    Q_EMIT m_adaptor->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &description)
{
    if (title == m_toolTip.title && description == m_toolTip.description)
        return;
    // Only the texts are set; the tool tip's own icon name and pixmaps stay empty.
    m_toolTip.title = title;
    m_toolTip.description = description;
    Q_EMIT m_adaptor->NewToolTip();
    updateTrayIcon();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    Q_EMIT m_adaptor->XAyatanaNewLabel(m_label, m_labelGuide);
}

void StatusNotifierItem::setMenu(QMenu *menu)
{
    if (menu == m_menu)
        return;
    // Old and new exporter use the same object path, so the old one goes first. A null menu ends
    // here with no exporter.
    delete m_menuExporter;
    m_menuExporter = nullptr;
    m_menu = menu;
    if (m_menu && m_bus.isConnected())
        m_menuExporter = new DBusMenuExporter(m_menu, menuPath, m_bus, this);
}

QString StatusNotifierItem::menuObjectPath() const
{
    // The property must hold a valid object path, and D-Bus allows no empty one; this path tells
    // hosts that there is no menu to fetch.
    return m_menuExporter && m_menuExporter->isRegistered() ? m_menuExporter->objectPath()
                                                            : QStringLiteral("/NO_DBUSMENU");
}

void StatusNotifierItem::watcherOwnerChanged(const QString &newOwner)
{
    if (newOwner.isEmpty()) {
        // Outdates calls still in flight, so a late answer from the old watcher cannot switch the
        // item back to it.
        ++m_checkGeneration;
        useHost(Host::SystemTray);
    } else {
        // A new watcher knows nothing of us: register again.
        checkHost();
    }
}

// Watchers name an item by its service, or by its bus name followed by the object path.
bool StatusNotifierItem::isOurs(const QString &item) const
{
    // Either name may come back: a watcher can record the service we passed or the sender's unique
    // name. With the unique name :1.42, both ":1.42" and ":1.42/StatusNotifierItem" match.
    for (const QString &name : {m_serviceName, m_bus.baseService()}) {
        if (item == name || item == name + itemPath)
            return true;
    }
    return false;
}

void StatusNotifierItem::itemUnregistered(const QString &item)
{
    // The signal also reports the items of other programs.
    if (!isOurs(item))
        return;
    m_registerAgain->start();
}

void StatusNotifierItem::checkHost()
{
    // The newest check wins: if a host registers while check 3 waits, check 4 starts and the
    // answer to 3 is ignored.
    const quint64 generation = ++m_checkGeneration;
    if (!m_exported) {
        useHost(Host::SystemTray);
        return;
    }
    // Asynchronous throughout: the watcher may be slow, and must never stall the application.
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (generation != m_checkGeneration)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            const QString name = reply.error().name();
            // Only these two errors mean that no watcher runs.
            if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                useHost(Host::SystemTray);
                return;
            }
            // A watcher without the property may still show items: try it.
            registerWithWatcher(generation);
            return;
        }
        // A watcher without a host would accept the item, but nothing would draw it.
        if (!reply.value().variant().toBool()) {
            useHost(Host::SystemTray);
            return;
        }
        registerWithWatcher(generation);
    });
}

// Takes over the number of the check that led here instead of drawing a new one, so a later
// checkHost outdates both steps at once.
void StatusNotifierItem::registerWithWatcher(quint64 generation)
{
    QDBusMessage message = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherInterface,
                                                          QStringLiteral("RegisterStatusNotifierItem"));
    // The name alone is enough, since the protocol fixes the object path under which the item was
    // exported.
    message << m_serviceName;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (generation != m_checkGeneration)
            return;
        const QDBusPendingReply<> reply = *call;
        if (reply.isError()) {
            qCWarning(lcTray) << "the tray watcher refused the status item:" << reply.error().message();
            useHost(Host::SystemTray);
            return;
        }
        useHost(Host::StatusNotifier);
    });
}

void StatusNotifierItem::useHost(Host host)
{
    // Registering again with a new watcher ends here when the item was shown that way before, so
    // hostChanged reports real changes only.
    if (host == m_host)
        return;
    m_host = host;
    if (host == Host::SystemTray) {
        // Built on first need and then kept, hidden while a watcher's host shows the item, so its
        // connection is made once.
        if (!m_trayIcon) {
            m_trayIcon = new QSystemTrayIcon(this);
            connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                // Below the icon, so a menu opened there does not hide it.
                const QRect icon = m_trayIcon->geometry();
                // QRect's bottom is the last row inside: an icon at 100,0 of 24x24 has bottom 23
                // and gives 100,24. Without a known geometry the pointer's position serves.
                const QPoint pos = icon.isValid() ? QPoint(icon.left(), icon.bottom() + 1) : QCursor::pos();
                switch (reason) {
                case QSystemTrayIcon::Context:
                    Q_EMIT contextMenuRequested(pos);
                    break;
                case QSystemTrayIcon::MiddleClick:
                    Q_EMIT secondaryActivated(pos);
                    break;
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::DoubleClick:
                case QSystemTrayIcon::Unknown:
                    Q_EMIT activated(pos);
                    break;
                }
            });
        }
        // Setters pass the icon by while it does not exist, so what they stored is brought in
        // before it shows.
        updateTrayIcon();
        m_trayIcon->show();
    } else if (m_trayIcon) {
        m_trayIcon->hide();
    }
    Q_EMIT hostChanged(host);
}

void StatusNotifierItem::updateTrayIcon()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->setIcon(m_icon);
    QStringList lines;
    for (const QString &line : {m_toolTip.title, m_toolTip.description}) {
        // An empty part is left out, so a title without a description gets no trailing blank line.
        if (!line.isEmpty())
            lines.append(line);
    }
    // Joined before the check for markup: if either part looks like markup, Qt would read the
    // whole text that way, so the whole must be escaped.
    m_trayIcon->setToolTip(plainForQt(lines.join(u'\n')));
}

#include "statusnotifieritem.moc"
