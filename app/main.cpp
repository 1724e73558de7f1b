#include "app/appdelegate.h"
#include "platform/platformchoice.h"
#include "platform/singleinstance.h"
#include "platform/unixsignals.h"
#include "ui/accessibility.h"

#include <QApplication>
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
    choosePlatformPlugin();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zeitfalter"));
    QApplication::setDesktopFileName(QStringLiteral("de.zeitfalter.Zeitfalter"));
    QApplication::setQuitOnLastWindowClosed(false);
    installGermanTranslations(app);
    // Before any widget exists: an accessible interface is made once per widget, at its first event.
    installAccessibility();

    SingleInstance instance;
    if (!instance.claim())
        return SingleInstance::askRunningToTogglePanel() ? 0 : 1;

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::togglePanelRequested, &delegate, &AppDelegate::togglePanel);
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
