// Publishes a QMenu as com.canonical.dbusmenu, so tray hosts that draw menus themselves can show it.
#pragma once

#include "platform/dbusmenutypes.h"
#include "platform/statusnotifiertypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

class DBusMenuAdaptor;
class QAction;
class QKeySequence;
class QMenu;
class QTimer;

// QDBusContext sits here because QtDBus hands an adaptor's call context to the adaptor's parent.
class DBusMenuExporter final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusMenuExporter)

public:
    // Exports `menu` (not owned) at `objectPath`. The menu's aboutToShow and aboutToHide fire when a host
    // opens and closes it; items the menu gains or changes reach the host on the next event-loop turn, and at
    // once when a host opens the menu. An action with an object name keeps its id when the menu is rebuilt
    // with a new action of the same name, so a host may click an id it got before the rebuild. Shortcuts name
    // their keys as the host of the session's desktop reads them.
    DBusMenuExporter(QMenu *menu, const QString &objectPath, QDBusConnection bus = QDBusConnection::sessionBus(),
                     QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    QString objectPath() const { return m_objectPath; }
    bool isRegistered() const { return m_registered; }
    uint revision() const { return m_revision; }

    // The protocol's calls; public for the adaptor.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList &names);
    DBusMenuItemList groupProperties(const QList<int> &ids, const QStringList &names);
    bool handleEvent(int id, const QString &eventId);
    bool aboutToShow(int id, bool *known = nullptr);
    // Names, with mnemonics and underscores converted, and key tokens as hosts expect them: a host built on GTK
    // reads a key by its X keysym name ("comma"), one built on Qt as Qt writes it (",").
    static QString label(const QString &actionText);
    static DBusMenuShortcut shortcut(const QKeySequence &sequence, TrayToolkit host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DBusMenuAdaptor;

    int idOf(QAction *action, int parentId);
    bool shortcutDiffers(int id, QAction *action) const;
    void renewId(QAction *action, int id);
    QAction *actionOf(int id) const;
    QMenu *menuOf(int id) const;
    QVariantMap properties(QAction *action, const QStringList &names) const;
    DBusMenuLayoutItem build(int id, QMenu *menu, int depth, const QStringList &names);
    void watch(QMenu *menu);
    void collectStructure(int id, QMenu *menu, QHash<int, QList<int>> &structure);
    bool structureSentDiffers();
    void scheduleFlush();
    bool flush();

    QPointer<QMenu> m_menu;
    QString m_objectPath;
    TrayToolkit m_host;
    QDBusConnection m_bus;
    DBusMenuAdaptor *m_adaptor = nullptr;
    QTimer *m_flushTimer = nullptr;
    bool m_registered = false;
    uint m_revision = 1;
    bool m_layoutDirty = false;
    int m_nextId = 1;
    QHash<QAction *, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    QHash<QString, int> m_namedIds; // "parent id/object name" to the id every action of that name gets
    QHash<int, QVariantMap> m_sent;
    QHash<int, QList<int>> m_sentChildren; // the children of each menu as the host last fetched them
    QSet<int> m_changed;
    QSet<QMenu *> m_watched;
    QSet<int> m_announced; // menus opened through AboutToShow whose "opened" event is still to come
};
