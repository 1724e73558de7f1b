// A tray item for the Linux desktop: a StatusNotifierItem over D-Bus, with its menu exported as
// com.canonical.dbusmenu, and QSystemTrayIcon as a stand-in where no StatusNotifierWatcher runs.
#pragma once

#include "platform/statusnotifiertypes.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class StatusNotifierItemAdaptor;

class StatusNotifierItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)

public:
    // Where the item is shown at the moment.
    enum class Host
    {
        None,
        StatusNotifier,
        SystemTray
    };
    Q_ENUM(Host)

    // Exports the item on `bus` and registers it with the watcher as soon as one runs.
    explicit StatusNotifierItem(const QString &id, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    QString id() const { return m_id; }
    Host host() const { return m_host; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Hosts look the name up in the icon theme and `iconThemePath`; the icon's pixmaps serve those that
    // do not find it, and the stand-in tray icon.
    QString iconName() const { return m_iconName; }
    void setIcon(const QString &name, const QIcon &icon);
    QString iconThemePath() const { return m_iconThemePath; }
    void setIconThemePath(const QString &path);
    const StatusNotifierPixmaps &iconPixmaps() const { return m_iconPixmaps; }

    const StatusNotifierToolTip &toolTip() const { return m_toolTip; }
    void setToolTip(const QString &title, const QString &description);

    // The text AppIndicator hosts show beside the icon; `guide` is the longest text expected.
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }
    void setLabel(const QString &label, const QString &guide);

    // The menu hosts draw themselves (not owned). Hosts that leave drawing to us send activated or
    // contextMenuRequested instead.
    void setMenu(QMenu *menu);
    QString menuObjectPath() const;

Q_SIGNALS:
    // A click where the host lets the application react; `pos` is in screen coordinates (may be null).
    void activated(const QPoint &pos);
    void secondaryActivated(const QPoint &pos);
    void contextMenuRequested(const QPoint &pos);
    void hostChanged(StatusNotifierItem::Host host);

private Q_SLOTS:
    void checkHost();
    void itemUnregistered(const QString &item);

private:
    void watcherOwnerChanged(const QString &newOwner);
    void registerWithWatcher(quint64 generation);
    void useHost(Host host);
    bool isOurs(const QString &item) const;
    void updateTrayIcon();

    QString m_id;
    QDBusConnection m_bus;
    StatusNotifierItemAdaptor *m_adaptor = nullptr;
    QString m_serviceName;
    bool m_ownsServiceName = false;
    bool m_exported = false;
    Host m_host = Host::None;
    QString m_title;
    QString m_iconName;
    QIcon m_icon;
    QString m_iconThemePath;
    StatusNotifierPixmaps m_iconPixmaps;
    StatusNotifierToolTip m_toolTip;
    QString m_label;
    QString m_labelGuide;
    QPointer<QMenu> m_menu;
    DBusMenuExporter *m_menuExporter = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QTimer *m_registerAgain = nullptr;
    quint64 m_checkGeneration = 0;
};
