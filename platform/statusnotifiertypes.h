// The D-Bus structures of the StatusNotifierItem protocol: icon pixmaps and the tool tip; and the toolkit a
// desktop's tray host reads them with.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

class QIcon;
class QImage;

// One icon size as the protocol carries it: ARGB32 pixels in network byte order (signature "(iiay)").
struct StatusNotifierPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static StatusNotifierPixmap fromImage(const QImage &image);
    bool operator==(const StatusNotifierPixmap &other) const = default;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// Renders the icon at each of the sizes trays commonly ask for.
StatusNotifierPixmaps statusNotifierPixmaps(const QIcon &icon);

// Signature "(sa(iiay)ss)": icon name, icon pixmaps, title, description.
struct StatusNotifierToolTip
{
    QString iconName;
    StatusNotifierPixmaps iconPixmaps;
    QString title;
    QString description;

    bool operator==(const StatusNotifierToolTip &other) const = default;
};

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &toolTip);

// What the tray host of a desktop is built on (`currentDesktop` as in XDG_CURRENT_DESKTOP): Plasma's and
// LXQt's on Qt, the others on GTK. Key names and markup are read as the toolkit reads them.
enum class TrayToolkit
{
    Gtk,
    Qt
};
TrayToolkit trayToolkitFor(const QString &currentDesktop);

// Registers the types with QtDBus; safe to call more than once.
void registerStatusNotifierTypes();

Q_DECLARE_METATYPE(StatusNotifierPixmap)
Q_DECLARE_METATYPE(StatusNotifierToolTip)
