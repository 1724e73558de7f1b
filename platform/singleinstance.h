// One running instance per user: the first owns a name on the session bus, a later one hands over to it. The
// same name and object answer the desktop's activation (org.freedesktop.Application), which shows the panel.
#pragma once

#include <QObject>
#include <QStringList>

class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
    Q_CLASSINFO("D-Bus Interface", "de.zeitfalter.Zeitfalter")

public:
    static constexpr const char *serviceName = "de.zeitfalter.Zeitfalter";
    static constexpr const char *objectPath = "/de/zeitfalter/Zeitfalter";
    // Actions of org.freedesktop.Application: the desktop's shortcut toggles the panel, a click on one of our
    // notifications shows it.
    static constexpr const char *togglePanelAction = "toggle-panel";
    static constexpr const char *showPanelAction = "show-panel";

    enum class Handover
    {
        handedOver,  // the running instance toggles its panel
        noneRunning, // nobody owns the name: this process is the instance
        failed       // an owner did not answer
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Asks the instance that owns the name to toggle its panel, over a connection of its own: it needs no
    // application object, so a second launch ends before it builds any. Never starts a service.
    static Handover handOver();
    // The words of a bus call that activates `action`, as a desktop's shortcut runs it: gdbus comes with GLib,
    // which every GNOME has. When no instance runs, the bus starts one through the program's service file.
    static QStringList actionCommand(const QString &action);
    // Claims the name; false when another instance owns it already.
    bool claim();

    // The desktop activated the application: from its launcher, or by a click on one of its notifications.
    void activate();

public Q_SLOTS:
    Q_SCRIPTABLE void TogglePanel();

Q_SIGNALS:
    void togglePanelRequested();
    void showPanelRequested();

private:
    bool m_registered = false;
};
