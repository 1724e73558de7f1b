#include "app/appdelegate.h"
#include "platform/platformchoice.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"
#include "ui/accessibility.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace {

// Qt's own dialogs and buttons speak German like the rest of the application.
void installGermanTranslations(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

int main(int argc, char *argv[])
{
    // A second launch hands over before it builds anything: the desktop's shortcut runs it on every press.
    switch (SingleInstance::handOver()) {
    case SingleInstance::Handover::handedOver:
        return 0;
    case SingleInstance::Handover::failed:
        return 1;
    case SingleInstance::Handover::noneRunning:
        break;
    }

    choosePlatformPlugin();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zeitfalter"));
    QApplication::setDesktopFileName(QStringLiteral("de.zeitfalter.Zeitfalter"));
    // The installed icon, for window managers that take a window's icon from the window itself.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("de.zeitfalter.Zeitfalter")));
    QApplication::setQuitOnLastWindowClosed(false);
    installGermanTranslations(app);
    // Before any widget exists: an accessible interface is made once per widget, at its first event.
    installAccessibility();

    SingleInstance instance;
    // Started at the same moment as another one, which won the name.
    if (!instance.claim())
        return SingleInstance::handOver() == SingleInstance::Handover::handedOver ? 0 : 1;

    AppDelegate delegate;
    // Queued: the caller has its answer at once, and a call that came with the name waits for the launch.
    QObject::connect(&instance, &SingleInstance::togglePanelRequested, &delegate, &AppDelegate::togglePanel,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::showPanelRequested, &delegate, &AppDelegate::openPanel,
                     Qt::QueuedConnection);
    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);

    // Launch from the loop's first turn, so a failed start can alert and quit in order.
    QTimer::singleShot(0, &delegate, [&] {
        if (!delegate.launch())
            QCoreApplication::exit(1);
    });
    return app.exec();
}
