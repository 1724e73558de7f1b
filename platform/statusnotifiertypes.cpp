/*
 * Turns icons and tool tips into the structures QtDBus sends to tray hosts, and tells which
 * toolkit reads them. An icon is rendered at several sizes, each packed into big-endian bytes. The
 * stream operators for a type must keep one field order, which is also the order in its signature.
 * registerStatusNotifierTypes has to run before values of these types travel over the bus.
 */
#include "platform/statusnotifiertypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QtEndian>

#include <array>
#include <mutex>

StatusNotifierPixmap StatusNotifierPixmap::fromImage(const QImage &image)
{
    // Fixes the layout at one 32-bit value per pixel, which the loop below relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    // Widened before multiplying, so the product is not computed in int; 48x48 pixels take 9216
    // bytes.
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto *out = reinterpret_cast<uchar *>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        // Pixel 0xFF102030 is written as FF 10 20 30 on any machine; rows follow each other
        // without padding.
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian(line[x], out);
    }
    return pixmap;
}

StatusNotifierPixmaps statusNotifierPixmaps(const QIcon &icon)
{
    static constexpr std::array sizes{16, 22, 24, 32, 48};
    StatusNotifierPixmaps pixmaps;
    if (icon.isNull())
        return pixmaps;
    for (const int size : sizes) {
        // The ratio of 1.0 keeps the application's scale factor out of the pixel size. An icon may
        // still give less than asked, so fromImage takes the size from the image.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (!image.isNull())
            pixmaps.append(StatusNotifierPixmap::fromImage(image));
    }
    return pixmaps;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.iconPixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.iconPixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

TrayToolkit trayToolkitFor(const QString &currentDesktop)
{
    // The variable can list several names: "ubuntu:GNOME" gives Gtk, "KDE" gives Qt, and an empty
    // value falls through to Gtk. Whole names are compared, in any case.
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0 ||
            desktop.compare(QLatin1String("LXQt"), Qt::CaseInsensitive) == 0)
            return TrayToolkit::Qt;
    }
    return TrayToolkit::Gtk;
}

void registerStatusNotifierTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
    });
}
