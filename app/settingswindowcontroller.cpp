#include "app/settingswindowcontroller.h"

#include "app/mainmenu.h"
#include "app/settingsscreen.h"

#include <QGuiApplication>
#include <QScreen>

SettingsWindowController::SettingsWindowController(SettingsModel &model, const MainMenu &menu)
    : m_model(model), m_menu(menu)
{}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    if (!m_window)
        createWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::createWindow()
{
    m_window = std::make_unique<SettingsScreen>(m_model);
    m_window->setWindowTitle(QStringLiteral("Einstellungen"));
    // Titled and closable only; the fixed-size layout keeps it from being resized.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_menu.attachTo(m_window.get());
    m_window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}
