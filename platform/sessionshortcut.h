// The hot key on Wayland sessions: an X11 grab sees only what is typed into X11 windows there, so the
// combination goes to the desktop instead, as GNOME's custom keybinding running a command that toggles the
// panel. Where the desktop offers no way, the user is told once what to do.
#pragma once

#include "platform/gnomekeybinding.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class SessionShortcut final
{
public:
    enum class Route
    {
        x11Grab, // the X11 grab sees the session's keys
        desktop, // the desktop's keybinding runs the program
        none     // nothing sees the session's keys; see notice()
    };

    // `command`: the words of the command that toggles the panel.
    SessionShortcut(QProcessEnvironment environment, QStringList command,
                    GnomeKeybinding keybinding = GnomeKeybinding());
    ~SessionShortcut();
    SessionShortcut(const SessionShortcut &) = delete;
    SessionShortcut &operator=(const SessionShortcut &) = delete;

    static bool isWaylandSession(const QProcessEnvironment &environment);

    // Where presses of the combination come from; installs or updates the desktop's keybinding.
    Route bind(quint32 macKeyCode, quint32 carbonModifiers, const QString &keyLabel = {});
    // Removes the desktop's keybinding when it was installed.
    void release();

    // German words for the user when the route is none, else empty.
    QString notice() const;

    static const QString noRouteNotice;

private:
    QProcessEnvironment m_environment;
    QStringList m_command;
    GnomeKeybinding m_keybinding;
    bool m_installed = false;
    Route m_route = Route::x11Grab;
};
