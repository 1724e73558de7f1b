// Creates the settings window once, on the first show, and brings it to the front.
#pragma once

#include <memory>

class FittedScrollWindow;
class MainMenu;
class SettingsModel;

class SettingsWindowController final
{
public:
    SettingsWindowController(SettingsModel &model, const MainMenu &menu);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController &) = delete;
    SettingsWindowController &operator=(const SettingsWindowController &) = delete;

    // Closing the window only hides it; a later show brings it back where the user left it.
    void show();

private:
    void createWindow();

    SettingsModel &m_model;
    const MainMenu &m_menu;
    std::unique_ptr<FittedScrollWindow> m_window;
};
