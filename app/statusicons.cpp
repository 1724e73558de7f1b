/*
 * Turns the SVG resources into icons in two ways: icon() draws them into pixmaps and keeps the
 * result by name, and themePath() copies the files to the user's runtime folder. Both register the
 * resources before their first access, and both keep their first outcome for the life of the
 * process, a failure included.
 */
#include "app/statusicons.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <array>

// Resources of a static library are only linked in when referenced.
static void initResources()
{
    // The macro declares a function of its own, so it has to be expanded outside any namespace;
    // that is why this helper stands before StatusIcons.
    Q_INIT_RESOURCE(statusicons);
}

namespace StatusIcons {

namespace {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QIcon render(const QString &name)
{
    QIcon result;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return result;
    static constexpr std::array sizes{16, 22, 24, 32, 48, 64};
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The painter has to let go of the pixmap before the icon takes its copy.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace

// Starting or pausing a task switches the icon; drawn once, it is ready for the next switch.
QIcon icon(const QString &name)
{
    initResources();
    // Null icons are stored too, so a missing resource is looked for once. Nothing locks the
    // table: call this from the GUI thread only.
    static QHash<QString, QIcon> drawn;
    const auto known = drawn.constFind(name);
    if (known != drawn.cend())
        return *known;
    const QIcon result = render(name);
    drawn.insert(name, result);
    return result;
}

QString themePath()
{
    // The initialiser runs on the first call only; later calls return its result without touching
    // the disk, even when that result is empty.
    static const QString path = [] {
        initResources();
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            return QString();
        const QString base = runtime + QStringLiteral("/zeitfalter/icons");
        const QString themed = base + QStringLiteral("/hicolor/scalable/apps");
        if (!QDir().mkpath(themed))
            return QString();
        for (const QString &name : {running, idle}) {
            QFile source(resourcePath(name));
            if (!source.open(QIODevice::ReadOnly))
                return QString();
            const QByteArray svg = source.readAll();
            for (const QString &folder : {base, themed}) {
                QFile target(folder + u'/' + name + QStringLiteral(".svg"));
                // A short write counts as a failure, so that a truncated image is not offered to a
                // host.
                if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(svg) != svg.size())
                    return QString();
            }
        }
        return base;
    }();
    return path;
}

} // namespace StatusIcons
