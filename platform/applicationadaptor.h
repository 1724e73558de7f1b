// org.freedesktop.Application on the single instance's object: how a desktop that starts applications over
// D-Bus (DBusActivatable) activates this one, from its launcher or from one of its notifications.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class SingleInstance;

class ApplicationAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationAdaptor)
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    // The application takes no files: opening is activating.
    void Open(const QStringList &uris, const QVariantMap &platformData);
    // Toggles or shows the panel; another action is logged and otherwise ignored. Anyone on the session bus may
    // call it, as anyone may start the program a second time, which toggles the panel too.
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

private:
    SingleInstance *m_instance;
};
