// Creates the settings window once, on the first show, and brings it to the front.
#pragma once

#include <memory>

class MainMenu;
class SettingsModel;
class SettingsScreen;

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
    std::unique_ptr<SettingsScreen> m_window;
};
