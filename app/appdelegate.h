// The application's spine: builds and wires every top-level object at launch and answers the desktop's events.
#pragma once

#include "app/absencemonitor.h"
#include "app/desktopservices.h"
#include "app/waitingdialog.h"
#include "store/hotkeycombo.h"
#include "store/settings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class DayStore;
class EntriesModel;
class EntriesWindowController;
class ExportController;
class FolderDialog;
class HourlyReminder;
class LockWatcher;
class MainMenu;
class NotificationCenter;
class PanelController;
class LoginItem;
class PanelModel;
class SessionShortcut;
class SettingsModel;
class SettingsWindowController;
class SleepWatcher;
class StatusItemController;

class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    // The preferences are read from and written to `settings`.
    explicit AppDelegate(std::unique_ptr<DesktopServices> services = systemDesktopServices(),
                         std::unique_ptr<Settings> settings = std::make_unique<Settings>(), QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; false when the database could not be opened (the alert has been shown). It shows the
    // tray item first and goes on in later turns of the loop once the item has its host. The panel, the windows,
    // a return and a new import finish it first.
    bool launch();
    // At quit: the running entry's heartbeat; our notifications still on screen are withdrawn.
    void willTerminate();

    void togglePanel();
    // Shows the panel unless it is open already: the answer to the desktop's activation and to notifications.
    void openPanel();
    // Hides the panel, then shows the entries window.
    void showEntries();
    void showSettings();
    void handleReturn(const AbsenceMonitor::Away &away);
    void reimportProjects();
    void rebindHotKey(const std::optional<HotKeyCombo> &combo);
    void checkHourlyReminder();

private:
    enum class ImportResult
    {
        loaded,
        missing,
        failed
    };
    struct Import
    {
        ImportResult result = ImportResult::failed;
        qsizetype count = 0;
    };

    // Where "Projekte.txt" is read from and exports are offered.
    QString projectFolder() const;
    void continueLaunch();
    void finishLaunch();
    void takeLaunchStep();
    void resumeLaunchWithTheTray();
    std::optional<AbsenceMonitor::Away> closeStaleEntry();

    // Runs an import of "Projekte.txt"; a failure is logged.
    static Import runImport(const std::function<std::optional<qsizetype>()> &import);
    void showImportStatus(const Import &import);
    void setUpSettings();
    void setUpStatusItem();
    void setUpPanel();
    void setUpEntries();
    void showPanel();
    // Brings the modal dialog that waits for an answer to the front; false when none waits.
    bool raiseWaitingDialog();
    // A return whose welcome-back screen a waiting dialog held back: shown once no dialog waits.
    void offerHeldReturn();
    void watchAbsence();
    void setUpNotifications();

    std::unique_ptr<DesktopServices> m_services;
    std::unique_ptr<Settings> m_settings;
    // What the launch has still to do, in order; one step per turn of the loop.
    std::deque<std::function<void()>> m_launchSteps;
    QTimer m_resumeLaunch;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<PanelController> m_panel;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<HourlyReminder> m_reminder;
    std::unique_ptr<DayStore> m_store;
    std::unique_ptr<FolderDialog> m_folderDialog;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<SettingsModel> m_settingsModel;
    std::unique_ptr<SettingsWindowController> m_settingsWindow;
    std::unique_ptr<ExportController> m_exporter;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<PanelModel> m_panelModel;
    std::unique_ptr<EntriesModel> m_entriesModel;
    std::unique_ptr<EntriesWindowController> m_entries;
    std::unique_ptr<HotKey> m_hotKey;
    std::unique_ptr<SessionShortcut> m_sessionShortcut;
    QTimer m_ticker;
    std::unique_ptr<AbsenceMonitor> m_absence;
    QTimer m_absenceTimer;
    std::unique_ptr<SleepWatcher> m_sleepWatcher;
    std::unique_ptr<LockWatcher> m_lockWatcher;
    WaitingDialog m_waitingDialog;
    std::optional<AbsenceMonitor::Away> m_heldReturn;
};
