// One running instance per user: the first owns a name on the session bus, a later one hands over to it.
#pragma once

#include <QObject>

class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
    Q_CLASSINFO("D-Bus Interface", "de.zeitfalter.Zeitfalter")

public:
    static constexpr const char *serviceName = "de.zeitfalter.Zeitfalter";
    static constexpr const char *objectPath = "/de/zeitfalter/Zeitfalter";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the name; false when another instance owns it already.
    bool claim();
    // Asks the instance that owns the name to toggle its panel; false when none answers.
    static bool askRunningToTogglePanel();

public Q_SLOTS:
    Q_SCRIPTABLE void TogglePanel();

Q_SIGNALS:
    void togglePanelRequested();

private:
    bool m_registered = false;
};
