/*
 * Builds the application's objects in a fixed order, joins them by signals and routes the
 * desktop's requests to them. launch() opens the database, shows the tray item and queues the rest
 * as steps, which run one per turn of the event loop. Handlers that need the later objects call
 * finishLaunch() first, which runs the remaining steps at once. Panel, windows and exports give
 * way to a dialog that still waits for an answer; an absence reported meanwhile is held in
 * m_heldReturn and offered once that dialog is answered.
 */
#include "app/appdelegate.h"

#include "app/exportcontroller.h"
#include "app/folderdialog.h"
#include "app/hourlyreminder.h"
#include "app/mainmenu.h"
#include "app/settingsmodel.h"
#include "app/settingswindowcontroller.h"
#include "app/statusitemcontroller.h"
#include "entries/entriesmodel.h"
#include "entries/entrieswindowcontroller.h"
#include "panel/panelcontroller.h"
#include "panel/panelmodel.h"
#include "platform/desktopnotifications.h"
#include "platform/lockwatcher.h"
#include "platform/sessionshortcut.h"
#include "platform/singleinstance.h"
#include "platform/sleepwatcher.h"
#include "platform/statusnotifieritem.h"
#include "platform/xdgautostart.h"
#include "store/appdatabase.h"
#include "store/daystore.h"
#include "store/projectimport.h"
#include "ui/arrowreplacement.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcessEnvironment>

// Members are initialised in the header's order: m_reminder takes *m_notifications and
// m_folderDialog comes from m_services, so both sources must stay declared above their users. The
// menu may call showSettings() before launch(); it does nothing while there is no settings window.
AppDelegate::AppDelegate(std::unique_ptr<DesktopServices> services, std::unique_ptr<Settings> settings, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_settings(std::move(settings)),
      m_mainMenu(std::make_unique<MainMenu>([this] { showSettings(); })), m_panel(std::make_unique<PanelController>()),
      m_notifications(std::make_unique<DesktopNotifications>()),
      m_reminder(std::make_unique<HourlyReminder>(*m_notifications, *m_settings)),
      m_folderDialog(m_services->folderDialog()),
      m_loginItem(std::make_unique<XdgAutostart>(QCoreApplication::applicationFilePath())),
      m_sessionShortcut(std::make_unique<SessionShortcut>(
          QProcessEnvironment::systemEnvironment(),
          SingleInstance::actionCommand(QLatin1String(SingleInstance::togglePanelAction))))
{
    m_mainMenu->attachTo(m_panel->panel());
    connect(&m_waitingDialog, &WaitingDialog::answered, this, &AppDelegate::offerHeldReturn);
}

// Defaulted here, where the full types are included: the header only forward-declares many classes
// its unique_ptr members own, and deleting them needs the complete type.
AppDelegate::~AppDelegate() = default;

// Asked anew for each import and export instead of being kept, so both follow a change of the
// setting.
QString AppDelegate::projectFolder() const
{
    return m_settings->projectFolder();
}

bool AppDelegate::launch()
{
    std::unique_ptr<AppDatabase> db;
    try {
        db = std::make_unique<AppDatabase>(std::nullopt);
    } catch (const std::exception &error) {
        m_services->alert(QStringLiteral("Datenbank konnte nicht geöffnet werden"), QString::fromUtf8(error.what()));
        // m_store stays null from here on; togglePanel(), openPanel() and willTerminate() test for
        // that.
        return false;
    }
    // Said before the panel is there to show it: which file the start went on in.
    const std::optional<QString> opened = db->takeNotice();
    // Imports while the database is still in hand; the store takes it over below. A missing or
    // unreadable list does not stop the launch: runImport() turns both into a result that the
    // first launch step shows.
    const Import import = runImport([&] { return ProjectCSVParser::importProjects(projectFolder(), *db); });
    // First what the tray item shows: the running task and today's lines. The history, read over every day,
    // follows from a worker thread while the tray, the panel and the hot key answer.
    m_store = std::make_unique<DayStore>(std::move(db), *m_settings, systemNow, monotonicNow, DayStore::Reading::today);
    m_absence = std::make_unique<AbsenceMonitor>(*m_store, *m_settings);
    // A task an earlier run left running is closed before the tray shows it; without a running task the check
    // can wait for the rest.
    const bool checkedAtOnce = m_store->runningRow().has_value();
    // Kept for the last step rather than handled here, because handleReturn() needs the panel
    // model, which does not exist yet.
    const std::optional<AbsenceMonitor::Away> stale = checkedAtOnce ? closeStaleEntry() : std::nullopt;
    setUpSettings();
    m_exporter = std::make_unique<ExportController>(*m_store, *m_settings, [this] { return projectFolder(); });
    setUpStatusItem();

    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, [this] { m_store->tick(); });
    m_ticker.start();
    // After setUpStatusItem(), so a notice that no shortcut route was found has an item to be set
    // on.
    rebindHotKey(m_settings->hotKey());

    // The order counts: the import status needs the projects the store has read, and the last step
    // may show a return in the panel the second one built. The steps capture values, not
    // references, as they normally run after launch() has returned.
    m_launchSteps = {
        [this, import] {
            m_store->readEverything();
            showImportStatus(import);
        },
        [this, opened] {
            setUpPanel();
            if (opened)
                m_panelModel->noteFileNotice(*opened);
        },
        [this, checkedAtOnce, stale] {
            setUpEntries();
            // Must come before watchAbsence() connects handleReturn() to the same signal, or a
            // stale absence would be handled twice: by the signal and by the call below.
            const std::optional<AbsenceMonitor::Away> away = checkedAtOnce ? stale : closeStaleEntry();
            watchAbsence();
            if (away)
                handleReturn(*away);
            setUpNotifications();
            installArrowReplacement();
            if (qEnvironmentVariableIsSet("ZEITFALTER_SHOW_PANEL"))
                togglePanel();
        },
    };
    resumeLaunchWithTheTray();
    return true;
}

void AppDelegate::resumeLaunchWithTheTray()
{
    // Once the tray item has its host, or after a second should the host not answer.
    m_resumeLaunch.setSingleShot(true);
    connect(&m_resumeLaunch, &QTimer::timeout, this, &AppDelegate::continueLaunch);
    StatusNotifierItem &item = m_statusItem->item();
    if (item.host() != StatusNotifierItem::Host::None) {
        m_resumeLaunch.start(0);
        return;
    }
    m_resumeLaunch.start(1000);
    connect(
        &item, &StatusNotifierItem::hostChanged, &m_resumeLaunch,
        [this] {
            // A timer that has already fired is inactive, so a host that turns up after the second
            // has passed does not start another chain of continueLaunch() calls.
            if (m_resumeLaunch.isActive())
                m_resumeLaunch.start(0);
        },
        Qt::SingleShotConnection);
}

// With three steps queued, the timer's call runs the first and two queued calls run the others. If
// finishLaunch() empties the queue in between, the call still pending finds no step and queues no
// further one.
void AppDelegate::continueLaunch()
{
    takeLaunchStep();
    // The loop answers the desktop in between: the tray's host asks for the item's properties.
    if (!m_launchSteps.empty())
        QMetaObject::invokeMethod(this, &AppDelegate::continueLaunch, Qt::QueuedConnection);
}

// Runs what is left within the caller's turn. With an empty queue, before launch() has filled it
// or after the last step, it does nothing.
void AppDelegate::finishLaunch()
{
    while (!m_launchSteps.empty())
        takeLaunchStep();
}

void AppDelegate::takeLaunchStep()
{
    if (m_launchSteps.empty())
        return;
    // Taken off the queue before it runs, because a step can lead back here: the last one may call
    // handleReturn() or togglePanel(), and both call finishLaunch(). Left in the queue, it would
    // be run again from inside itself.
    const std::function<void()> step = std::move(m_launchSteps.front());
    m_launchSteps.pop_front();
    step();
}

void AppDelegate::setUpSettings()
{
    m_settingsModel = std::make_unique<SettingsModel>(*m_settings, *m_folderDialog, *m_loginItem);
    // Done before projectFolderChanged is connected below, so a change made here does not start a
    // reimport in the middle of the launch.
    if (!qEnvironmentVariableIsEmpty("ZEITFALTER_DATA_DIR"))
        m_settingsModel->setFolder(projectFolder());
    connect(m_settings.get(), &Settings::projectFolderChanged, this, &AppDelegate::reimportProjects);
    connect(m_settings.get(), &Settings::taktMinutenChanged, this, [this] { m_store->reload(); });
    connect(m_settings.get(), &Settings::taskSortChanged, this, [this] { m_store->reload(); });
    // No hot key while a new one is recorded; the stored one when the recording ends.
    connect(m_settingsModel.get(), &SettingsModel::recordingChanged, this, [this] {
        rebindHotKey(m_settingsModel->recording() ? std::nullopt : std::optional(m_settings->hotKey()));
    });
    connect(m_settingsModel.get(), &SettingsModel::notificationPermissionRequested, this, [this] {
        // The answer may arrive after the settings model is gone; the QPointer is null then and
        // the answer is dropped.
        m_reminder->requestPermission([model = QPointer(m_settingsModel.get())](bool granted) {
            if (model)
                model->applyNotificationPermission(granted);
        });
    });
    m_settingsWindow = std::make_unique<SettingsWindowController>(*m_settingsModel, *m_mainMenu);
}

void AppDelegate::setUpStatusItem()
{
    m_statusItem = std::make_unique<StatusItemController>(*m_store, *m_settings, m_services->statusItem());
    StatusItemController *item = m_statusItem.get();
    connect(item, &StatusItemController::panelToggleRequested, this, &AppDelegate::togglePanel);
    connect(item, &StatusItemController::exportTodayRequested, this, [this] {
        // Only one dialog at a time: while one waits, the request brings it to the front and no
        // export starts.
        if (!raiseWaitingDialog())
            m_exporter->exportToday();
    });
    connect(item, &StatusItemController::exportRangeRequested, this, [this] {
        if (!raiseWaitingDialog())
            m_exporter->exportRange();
    });
    connect(item, &StatusItemController::entriesRequested, this, &AppDelegate::showEntries);
    connect(item, &StatusItemController::projectReimportRequested, this, &AppDelegate::reimportProjects);
    connect(item, &StatusItemController::settingsRequested, this, &AppDelegate::showSettings);
    connect(item, &StatusItemController::quitRequested, qApp, &QCoreApplication::quit);
}

void AppDelegate::setUpPanel()
{
    m_panelModel = std::make_unique<PanelModel>(*m_store, *m_settings);
    FloatingPanel *window = m_panel->panel();
    connect(m_panelModel.get(), &PanelModel::hideRequested, window, &QWidget::hide);
    connect(m_panelModel.get(), &PanelModel::entriesRequested, this, &AppDelegate::showEntries);
    m_panel->install(*m_panelModel, *m_store);
    // The sender gets its answer through `consumed`, so this connection has to stay a direct one.
    // In a queued call the pointer could outlive the variable it points to.
    connect(
        window, &FloatingPanel::keyDown, m_panelModel.get(),
        [model = m_panelModel.get()](const KeyPress &key, bool *consumed) { *consumed = model->handleKeyDown(key); });
}

void AppDelegate::setUpEntries()
{
    m_entriesModel = std::make_unique<EntriesModel>(*m_store, *m_settings);
    // The callback holds a plain pointer to the menu. That works because m_mainMenu is declared
    // before m_entries and is therefore destroyed after it.
    m_entries = std::make_unique<EntriesWindowController>(
        *m_entriesModel, *m_settings, [menu = m_mainMenu.get()](QWidget *window) { menu->attachTo(window); });
}

void AppDelegate::showEntries()
{
    finishLaunch();
    // m_entries is still null here when launch() has failed or not been called.
    if (!m_entries || raiseWaitingDialog())
        return;
    m_panel->panel()->hide();
    m_entries->show();
}

void AppDelegate::showPanel()
{
    m_panel->fit(true);
    m_panel->panel()->present();
}

// A dialog of ours that waits for an answer (an export's, the folder chooser, an alert) blocks input to every
// other window of ours: it comes to the front with the keyboard, rather than a window that could take no key.
bool AppDelegate::raiseWaitingDialog()
{
    return m_waitingDialog.bringToFront();
}

// Catches the absence through a short-lived connection: checkAtLaunch() emits within the call, so
// `stale` is filled when it returns. The lambda refers to a local variable, hence the disconnect
// before leaving. Empty when no entry was closed.
std::optional<AbsenceMonitor::Away> AppDelegate::closeStaleEntry()
{
    std::optional<AbsenceMonitor::Away> stale;
    const QMetaObject::Connection noted = connect(m_absence.get(), &AbsenceMonitor::returned, this,
                                                  [&stale](const AbsenceMonitor::Away &away) { stale = away; });
    m_absence->checkAtLaunch();
    disconnect(noted);
    return stale;
}

// Needs the panel model, as a return goes straight to handleReturn(). Qt calls slots in the order
// they were connected, so the reminder looks at the running row after check() may have stopped the
// task.
void AppDelegate::watchAbsence()
{
    connect(m_absence.get(), &AbsenceMonitor::returned, this, &AppDelegate::handleReturn);
    m_absenceTimer.setInterval(15000);
    connect(&m_absenceTimer, &QTimer::timeout, m_absence.get(), &AbsenceMonitor::check);
    connect(&m_absenceTimer, &QTimer::timeout, this, &AppDelegate::checkHourlyReminder); // after the absence check
    m_absenceTimer.start();
    // Wake and unlock decide the absence before they advance the clock; the monitor does both.
    m_sleepWatcher = m_services->sleepWatcher();
    m_lockWatcher = m_services->lockWatcher();
    m_absence->watch(*m_sleepWatcher, *m_lockWatcher);
}

// The response is queued, so the panel opens only after the emitting code has returned.
void AppDelegate::setUpNotifications()
{
    // Any answer to any of our notifications opens the hidden panel.
    connect(
        m_notifications.get(), &NotificationCenter::responded, this, [this] { openPanel(); }, Qt::QueuedConnection);
    if (m_settings->erinnerungStuendlich())
        m_reminder->requestPermission([](bool) {});
}

void AppDelegate::checkHourlyReminder()
{
    m_reminder->check(m_store->runningRow());
}

void AppDelegate::willTerminate()
{
    // Null when the database could not be opened.
    if (m_store)
        m_store->writeHeartbeat(systemNow());
    // A reminder left on screen would pile up with the next run's.
    m_notifications->withdrawAll();
}

// Hiding comes first and works even while a dialog waits. A panel about to open gives way to a
// waiting dialog, then to a held return, which would otherwise be passed over; only then is the
// ordinary view prepared, after a tick has brought the store up to date.
void AppDelegate::togglePanel()
{
    if (!m_store)
        return;
    finishLaunch();
    FloatingPanel *window = m_panel->panel();
    if (window->isVisible()) {
        window->hide();
        return;
    }
    if (raiseWaitingDialog())
        return;
    if (m_heldReturn) {
        offerHeldReturn();
        return;
    }
    m_store->tick();
    m_panelModel->prepareForShow();
    showPanel();
}

void AppDelegate::openPanel()
{
    // Checked here because togglePanel() would hide a panel that is already open.
    if (!m_store || m_panel->panel()->isVisible())
        return;
    togglePanel();
}

void AppDelegate::showSettings()
{
    finishLaunch();
    if (m_settingsWindow && !raiseWaitingDialog())
        m_settingsWindow->show();
}

// The away screen is set in the model first, so an open panel needs nothing more. A newer return
// replaces a held one. If a dialog waits, the return is held and its answer leads through
// offerHeldReturn() back here, where another waiting dialog can hold it again.
void AppDelegate::handleReturn(const AbsenceMonitor::Away &away)
{
    finishLaunch();
    m_store->tick();
    m_panelModel->showAway(away);
    m_heldReturn.reset();
    if (m_panel->panel()->isVisible())
        return;
    if (raiseWaitingDialog()) {
        m_heldReturn = away;
        m_waitingDialog.awaitAnswer();
        return;
    }
    showPanel();
}

void AppDelegate::offerHeldReturn()
{
    // A copy on purpose: handleReturn() takes a reference and resets m_heldReturn before it last
    // uses the argument.
    if (const std::optional<AbsenceMonitor::Away> away = m_heldReturn)
        handleReturn(*away);
}

// A count means loaded, even a count of 0; an empty optional means the file is missing. An
// exception gives the default Import, which is failed with 0.
AppDelegate::Import AppDelegate::runImport(const std::function<std::optional<qsizetype>()> &import)
{
    try {
        const std::optional<qsizetype> count = import();
        return count ? Import{ImportResult::loaded, *count} : Import{ImportResult::missing, 0};
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
        return {};
    }
}

// After a successful import the count is the import's own; otherwise it is the number of projects
// the store still holds.
void AppDelegate::showImportStatus(const Import &import)
{
    const QString published = QString::number(m_store->projects().size());
    switch (import.result) {
    case ImportResult::loaded:
        m_settingsModel->setImportStatus(QString::number(import.count) +
                                         QStringLiteral(" Projekte geladen · Kunde, Auftragsnr., Projektname"));
        break;
    case ImportResult::missing:
        m_settingsModel->setImportStatus(
            QStringLiteral("Projekte.txt nicht gefunden – es bleibt beim letzten Stand (") + published +
            QStringLiteral(" Projekte)"));
        break;
    case ImportResult::failed:
        m_settingsModel->setImportStatus(QStringLiteral("Projekte.txt konnte nicht gelesen werden (") + published +
                                         QStringLiteral(" Projekte)"));
        break;
    }
}

// While a dialog waits, nothing is imported. A missing file also raises an alert with the expected
// path, unlike at launch, where the status line alone tells it; a failed read shows in the status
// line only.
void AppDelegate::reimportProjects()
{
    finishLaunch();
    if (raiseWaitingDialog())
        return;
    const Import import = runImport([this] { return m_store->importProjects(projectFolder()); });
    showImportStatus(import);
    if (import.result != ImportResult::missing)
        return;
    const QString expected = QDir(projectFolder()).filePath(QString::fromLatin1(ProjectCSVParser::fileName));
    m_services->alert(QStringLiteral("Projektliste nicht gefunden"),
                      QStringLiteral("Erwartet: ") + expected + QStringLiteral(". Es bleibt beim letzten Stand (") +
                          QString::number(m_store->projects().size()) + QStringLiteral(" Projekte)."));
}

// Without a combination both the grab and the session's shortcut are given up. If the desktop
// takes the shortcut, no grab is made; with any other route the grab is made as well.
void AppDelegate::rebindHotKey(const std::optional<HotKeyCombo> &combo)
{
    // The old grab must go before the new one is made: both use the same X connection.
    m_hotKey.reset();
    if (!combo) {
        m_sessionShortcut->release();
        return;
    }
    const SessionShortcut::Route route = m_sessionShortcut->bind(combo->keyCode, combo->carbonModifiers, combo->key);
    if (route == SessionShortcut::Route::desktop)
        return;
    if (route == SessionShortcut::Route::none) {
        // Said once; the tool tip keeps it.
        const QString notice = m_sessionShortcut->notice();
        // Static, so rebinding, as after each recording, does not log the notice again; the tray
        // item is still given it every time.
        static bool logged = false;
        if (!std::exchange(logged, true))
            qWarning("Zeitfalter: %s", qUtf8Printable(notice));
        if (m_statusItem)
            m_statusItem->setNotice(notice);
    }
    // On a Wayland session without another route the grab still serves X11 windows.
    m_hotKey = m_services->hotKey(combo->keyCode, combo->carbonModifiers, [this] { togglePanel(); });
}
