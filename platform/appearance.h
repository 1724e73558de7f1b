// Light or dark appearance of the desktop: the settings portal's colour scheme, else the lightness of the
// application palette; each change of either is followed.
#pragma once

#include <QDBusMessage>
#include <QObject>

#include <optional>

class Appearance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Appearance)

public:
    static Appearance &instance();

    bool isDark() const { return m_dark; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Appearance();
    void refresh();
    bool paletteIsDark() const;

    std::optional<bool> m_portalDark;
    bool m_portalFollowed = false;
    bool m_dark = false;

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage &message);
};
