#include "app/settingswindowcontroller.h"

#include "app/mainmenu.h"
#include "app/settingsscreen.h"
#include "app/fittedscrollwindow.h"
#include "ui/windowfit.h"

#include <QScreen>

SettingsWindowController::SettingsWindowController(SettingsModel &model, const MainMenu &menu)
    : m_model(model), m_menu(menu)
{}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    if (!m_window)
        createWindow();
    // The screen may have changed its size or scale since the window was last shown.
    m_window->fitToScreen();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::createWindow()
{
    // On a small screen, or a large scale, the sections scroll inside a window that fits the screen.
    m_window = std::make_unique<FittedScrollWindow>(new SettingsScreen(m_model));
    m_window->setObjectName(QStringLiteral("settingsWindow"));
    m_window->setWindowTitle(QStringLiteral("Einstellungen"));
    // Titled and closable only; the window keeps the size of its content.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_menu.attachTo(m_window.get());
    m_window->fitToScreen();
    if (const QScreen *screen = WindowFit::screenOf(*m_window))
        m_window->move(WindowFit::centred(*m_window, m_window->size(), screen->availableGeometry()));
}
