#include "platform/sessionshortcut.h"

#include <QStringList>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

SessionShortcut *installedShortcut = nullptr;

// Qt ends the process with exit() when its connection to the display breaks: no destructor runs then, this does.
void releaseAtExit()
{
    if (installedShortcut)
        installedShortcut->release();
}

// The GTK theme's own display connection may notice the break first, and GTK's handler ends the process with _exit(),
// past every atexit() handler: this one takes the binding away first, then ends the process as Xlib's own does.
int releaseOnBrokenDisplay(Display *display)
{
    releaseAtExit();
    std::fprintf(stderr, "Fatal IO error on X server %s: the X11 connection broke.\n",
                 display ? DisplayString(display) : "");
    _exit(1);
}

} // namespace

const QString SessionShortcut::noRouteNotice = QStringLiteral(
    "Der Hotkey kann in dieser Wayland-Sitzung nicht für alle Fenster belegt werden. Lege in den Tastatureinstellungen "
    "der "
    "Arbeitsumgebung ein eigenes Tastenkürzel für den Befehl „zeitfalter“ an: ein zweiter Start blendet die "
    "Liste ein und aus.");

SessionShortcut::SessionShortcut(QProcessEnvironment environment, QStringList command, GnomeKeybinding keybinding)
    : m_environment(std::move(environment)), m_command(std::move(command)), m_keybinding(std::move(keybinding))
{}

SessionShortcut::~SessionShortcut()
{
    release();
}

bool SessionShortcut::isWaylandSession(const QProcessEnvironment &environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

SessionShortcut::Route SessionShortcut::bind(quint32 macKeyCode, quint32 carbonModifiers, const QString &keyLabel)
{
    const bool gnome = m_environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                           .split(u':')
                           .contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    if (!isWaylandSession(m_environment)) {
        // A binding left by a run that could not remove it would toggle the panel a second time.
        if (gnome)
            m_keybinding.remove();
        m_route = Route::x11Grab;
        return m_route;
    }
    const QString accelerator = GnomeKeybinding::accelerator(macKeyCode, carbonModifiers, keyLabel);
    if (gnome && !accelerator.isEmpty() && m_keybinding.available() && m_keybinding.install(accelerator, m_command)) {
        m_installed = true;
        static const bool releasedAtExit = std::atexit(releaseAtExit) == 0;
        if (releasedAtExit)
            installedShortcut = this;
        // Installed after the GTK theme's display has set its own.
        XSetIOErrorHandler(releaseOnBrokenDisplay);
        m_route = Route::desktop;
        return m_route;
    }
    release();
    m_route = Route::none;
    return m_route;
}

void SessionShortcut::release()
{
    if (installedShortcut == this)
        installedShortcut = nullptr;
    if (!m_installed)
        return;
    m_installed = false;
    m_keybinding.remove();
}

QString SessionShortcut::notice() const
{
    return m_route == Route::none ? noRouteNotice : QString();
}
