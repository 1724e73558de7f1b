// The tray's two images, "ZeitfalterRunning" and "ZeitfalterIdle", drawn from the SVGs in the resources.
#pragma once

#include <QIcon>
#include <QString>

namespace StatusIcons {

inline const QString running = QStringLiteral("ZeitfalterRunning");
inline const QString idle = QStringLiteral("ZeitfalterIdle");

// Rendered at the usual tray sizes; a null icon when the resource is missing.
QIcon icon(const QString &name);

// A folder holding both SVGs, flat and as a "hicolor" theme, for hosts that look icons up by name;
// empty when it cannot be written.
QString themePath();

} // namespace StatusIcons
