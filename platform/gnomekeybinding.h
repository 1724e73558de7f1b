// The hot key as a custom keybinding of GNOME's media-keys settings: the route on Wayland sessions, where an
// X11 grab sees only the keys typed into X11 windows. The binding runs a command: a bus call that toggles the
// panel of the running program.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class GnomeKeybinding final
{
public:
    // Runs gsettings with the arguments; its output, or nothing when it failed.
    using Gsettings = std::function<std::optional<QString>(const QStringList &arguments)>;
    static std::optional<QString> runGsettings(const QStringList &arguments);

    static constexpr auto name = "Zeitfalter";
    static constexpr auto path = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/zeitfalter/";

    explicit GnomeKeybinding(Gsettings gsettings = runGsettings);

    // GNOME's accelerator text ("<Control><Shift>t"); empty for a key without a known name. A letter or digit
    // is named by the recorded label: GNOME finds keys by what the layout types, the key code is a position.
    static QString accelerator(quint32 macKeyCode, quint32 carbonModifiers, const QString &keyLabel = {});

    // Whether the desktop keeps custom keybindings here (the settings schema is installed).
    bool available() const;
    // The words as one command line that the desktop splits back into them as a shell would.
    static QString commandLine(const QStringList &words);

    // Writes name, command (the words) and binding and lists the binding; false when a write failed. Any other
    // binding named "Zeitfalter" that runs another command goes, as does an earlier command of our own binding.
    bool install(const QString &accelerator, const QStringList &command);
    // Takes our binding, and any other named "Zeitfalter", out of the list and resets their keys.
    void remove();

private:
    std::optional<QStringList> listed() const;
    bool setListed(const QStringList &paths);
    std::optional<std::pair<QString, QString>> nameAndCommand(const QString &bindingPath) const;
    bool isZeitfalterBinding(const QString &bindingPath) const;
    // Takes the listed bindings that are stale out of the list and resets their keys.
    void drop(const QStringList &paths, const std::function<bool(const QString &path)> &stale);

    Gsettings m_gsettings;
};
