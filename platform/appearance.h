// Light or dark appearance of the desktop, following the settings portal's colour scheme.
#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

class Appearance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Appearance)

public:
    static Appearance &instance();

    bool isDark() const { return m_dark; }
    // Tests and the command line may force one appearance.
    void setForced(std::optional<bool> dark);

Q_SIGNALS:
    void changed();

private:
    Appearance();
    void refresh();
    bool paletteIsDark() const;

    std::optional<bool> m_portalDark;
    std::optional<bool> m_forced;
    bool m_dark = false;

private Q_SLOTS:
    void portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};
