/*
 * Drives the application delegate through launch, project import, panel, tray menu, dialogs and
 * termination, and checks what ends up on screen, on the session bus and in the database file.
 * Tests mostly build the delegate inside the test process on a recording desktop, which keeps
 * alerts and hot key requests for inspection; where a signal or a second process matters, the real
 * binary is started instead. Each test function and data row works in a new temporary data folder,
 * passed on through an environment variable that has to be set before the delegate launches. State
 * from an earlier run is prepared with earlierRun() before the delegate is created, and results
 * are read back through a separate database connection.
 */
#include "app/appdelegate.h"
#include "app/settingsmodel.h"
#include "entries/entrieswindowcontroller.h"
#include "panel/floatingpanel.h"
#include "panel/panelcontroller.h"
#include "panel/panelmodel.h"
#include "programwindows.h"
#include "recordingdesktop.h"
#include "settingsfile.h"
#include "store/daystore.h"
#include "store/hotkeycombo.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// WriteOnly truncates, so a file already at the path is replaced as a whole. A failing QVERIFY
// returns from this helper only: the test is marked as failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Read from the file, beside the program's own connection.
QString runningHeartbeat(const QTemporaryDir &folder)
{
    // The read-only flag also keeps SQLite from creating a missing database: the constructor
    // throws then, so a test that calls this too early fails instead of seeing an empty file.
    SQLite::Database db(folder.filePath(QStringLiteral("zeitfalter.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    // An entry without an end is the running one. With no such row the result is an empty string,
    // which showPanelAtLaunch() uses to show that nothing runs, and which sorts before a real time
    // in the >= checks.
    SQLite::Statement query(db, "SELECT heartbeat FROM timeEntry WHERE ende IS NULL");
    return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
}

// The task whose entry is open, read from the file.
QString runningTask(const QTemporaryDir &folder)
{
    SQLite::Database db(folder.filePath(QStringLiteral("zeitfalter.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT taskId FROM timeEntry WHERE ende IS NULL");
    return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
}

// Runs `step` with the dialog of that title once it waits for an answer, from within its own loop.
void whenWaiting(const QString &title, std::function<void(QDialog *)> step)
{
    // A modal dialog blocks the code that opened it, so the test has to act from a timer that the
    // dialog's own event loop serves. It must therefore be set up before the dialog is opened.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, title, step = std::move(step)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Other modal windows are passed over and the timer keeps polling. This lets the step for
        // a following dialog be registered while the first one is still in front.
        if (!dialog || dialog->windowTitle() != title || !dialog->isVisible())
            return;
        // The lambda that is running belongs to this timer's connection, so the timer may not be
        // deleted on the spot. Stopping it before the step keeps the step from running a second
        // time if it spins the event loop itself.
        poll->deleteLater();
        poll->stop();
        step(dialog);
    });
    poll->start(20);
}

// One heading row and two projects, hence the "2 Projekte" in the expected texts. The umlaut is
// written as its two UTF-8 bytes, so the data does not depend on the encoding of the source.
const QByteArray twoProjects = "bezeichnung;kunde;auftragsnr;x\r\n"
                               "Neubau Halle;M\xC3\xBCller GmbH;P12345678;x\r\n"
                               "Umbau;Schmidt;P00000002;y\r\n";

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data supplies the rows for the slot of the same name, and init() and cleanup() surround each
// row, not just each function.
class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installAccessibility(); }
    void init();
    void cleanup();
    void launchImportsIntoTheDataFolder();
    void importStatus_data();
    void importStatus();
    void unopenableDatabaseAlertsAndStops();
    void reimportWithMissingFileAlerts();
    void quitWritesTheHeartbeat();
    void signalQuitsAndWritesTheHeartbeat_data();
    void signalQuitsAndWritesTheHeartbeat();
    void togglePanelShowsTodayThenHides();
    // With nothing at its path, the start goes on in the copy a run before kept, and the panel says so.
    void launchGoesOnInTheKeptCopy();
    void returnWhileOpenSwitchesInPlace();
    void returnWhileADialogWaits_data();
    void returnWhileADialogWaits();
    void panelOpensTheEntriesWindow();
    void statusMenuReachesItsActions_data();
    void statusMenuReachesItsActions();
    void controlCommaOnThePanelOpensTheSettings();
    void showPanelAtLaunch_data();
    void showPanelAtLaunch();
    void launchGoesOnInTheLoop();
    void secondLaunchHandsOverAndExits();
    void secondProcessOnTheSameFolderIsRefused();

private:
    // Gives the tests a view of the settings the delegate reads and writes, such as the hot key
    // that launchImportsIntoTheDataFolder() compares with the registered one.
    std::unique_ptr<SettingsFile> m_preferences;
    // Held by pointer so that each run can have a new folder. Resetting it deletes the folder with
    // all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAppDelegate::init()
{
    // The delegate reads the program's own settings file.
    m_preferences = std::make_unique<SettingsFile>(QFileInfo(Settings::defaultFile()).path());
    // Nothing stored by an earlier test may remain: panelOpensTheEntriesWindow() takes the
    // presence of a key as proof that closing the window has just written it.
    m_preferences->stored.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    // Child processes inherit this variable, so a binary started through QProcess works on the
    // same folder as the test.
    qputenv("ZEITFALTER_DATA_DIR", m_dir->path().toUtf8());
}

// Runs after a failed test too, so a check that returns early cannot leave its environment to the
// next test. The delegates are locals of the test functions and are already destroyed when the
// folder is removed here.
void TestAppDelegate::cleanup()
{
    qunsetenv("ZEITFALTER_DATA_DIR");
    qunsetenv("ZEITFALTER_SHOW_PANEL");
    m_dir.reset();
}

void TestAppDelegate::launchImportsIntoTheDataFolder()
{
    writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), twoProjects);
    auto desktop = std::make_unique<RecordingDesktop>();
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
    // where it is, so the reference stays good while the delegate holds the desktop. The tests
    // that watch alerts do the same.
    const QList<RecordingDesktop::HotKeyRequest> &hotKeys = desktop->hotKeys;
    AppDelegate delegate(std::move(desktop));
    QVERIFY(delegate.launch());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("zeitfalter.sqlite"))));
    delegate.showSettings();
    QCOMPARE(settingsText(QStringLiteral("importStatus")),
             QStringLiteral("2 Projekte geladen · Kunde, Auftragsnr., Projektname"));
    QCOMPARE(settingsText(QStringLiteral("folderPath")), m_dir->path());

    // The stored hot key is registered, and it toggles the panel.
    QCOMPARE(hotKeys.size(), 1);
    const HotKeyCombo combo = m_preferences->settings.hotKey();
    QCOMPARE(hotKeys[0].keyCode, combo.keyCode);
    QCOMPARE(hotKeys[0].carbonModifiers, combo.carbonModifiers);
    // Calling the recorded action stands for pressing the key. The same action is called twice, so
    // it has to show the panel first and hide it the second time.
    hotKeys[0].action();
    QVERIFY(panelWindow()->isVisible());
    hotKeys[0].action();
    QVERIFY(!panelWindow()->isVisible());
}

void TestAppDelegate::importStatus_data()
{
    // The file column is written only where present is true. Where it is false, the second launch
    // finds no project file at all.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("status");
    QTest::newRow("loaded") << twoProjects << true << "2 Projekte geladen · Kunde, Auftragsnr., Projektname";
    QTest::newRow("missing keeps the stored ones")
        << QByteArray() << false << "Projekte.txt nicht gefunden – es bleibt beim letzten Stand (2 Projekte)";
    // The byte 0xFF cannot occur in UTF-8. The count of 2 comes from the projects stored by the
    // first launch, not from this file.
    QTest::newRow("unreadable keeps the stored ones") << QByteArray("Bau;Kunde;P00000001;\xFF\r\n") << true
                                                      << "Projekte.txt konnte nicht gelesen werden (2 Projekte)";
}

void TestAppDelegate::importStatus()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(QString, status);
    const QString path = m_dir->filePath(QStringLiteral("Projekte.txt"));
    writeFile(path, twoProjects);
    {
        // The block destroys the first delegate before the second one launches on the same
        // database, since a folder still in use is refused, as
        // secondProcessOnTheSameFolderIsRefused() shows.
        AppDelegate first(std::make_unique<RecordingDesktop>());
        QVERIFY(first.launch());
    }
    QFile::remove(path);
    if (present)
        writeFile(path, file);
    auto services = std::make_unique<RecordingDesktop>();
    const QStringList &alerts = services->alerts;
    AppDelegate delegate(std::move(services));
    QVERIFY(delegate.launch());
    delegate.showSettings();
    QCOMPARE(settingsText(QStringLiteral("importStatus")), status);
    // At launch a missing or unreadable list is reported in the status text only. An explicit
    // re-import does raise an alert, see reimportWithMissingFileAlerts().
    QVERIFY(alerts.isEmpty());
}

void TestAppDelegate::unopenableDatabaseAlertsAndStops()
{
    // A data folder below a regular file cannot be made, also not by root.
    writeFile(m_dir->filePath(QStringLiteral("datei")), "x");
    // Replaces the folder set by init(). The path leads through the regular file "datei", so
    // creating the directory has to fail.
    qputenv("ZEITFALTER_DATA_DIR", m_dir->filePath(QStringLiteral("datei/Zeitfalter")).toUtf8());
    auto services = std::make_unique<RecordingDesktop>();
    const QStringList &alerts = services->alerts;
    AppDelegate delegate(std::move(services));
    QVERIFY(!delegate.launch());
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts[0].startsWith(QStringLiteral("Datenbank konnte nicht geöffnet werden: ")), qPrintable(alerts[0]));
    QVERIFY2(alerts[0].contains(QStringLiteral("datei/Zeitfalter")), qPrintable(alerts[0]));
    // Nothing else of the launch happened: no tray item, no panel content; the panel does not open.
    const QString item = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    // The hyphen after the process id matters for the filter: without it, process 123 would also
    // match an item of process 1234.
    QVERIFY(QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(item).isEmpty());
    delegate.togglePanel();
    QVERIFY(!panelWindow()->isVisible());
    delegate.willTerminate(); // nothing to write, no crash
}

void TestAppDelegate::reimportWithMissingFileAlerts()
{
    writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), twoProjects);
    auto services = std::make_unique<RecordingDesktop>();
    const QStringList &alerts = services->alerts;
    AppDelegate delegate(std::move(services));
    QVERIFY(delegate.launch());
    // Removed only after the launch has imported both projects, so the re-import has an earlier
    // state to fall back on and can name its count.
    QFile::remove(m_dir->filePath(QStringLiteral("Projekte.txt")));
    delegate.reimportProjects();
    QCOMPARE(alerts, QStringList{QStringLiteral("Projektliste nicht gefunden: Erwartet: ") +
                                 m_dir->filePath(QStringLiteral("Projekte.txt")) +
                                 QStringLiteral(". Es bleibt beim letzten Stand (2 Projekte).")});
    delegate.showSettings();
    QCOMPARE(settingsText(QStringLiteral("importStatus")),
             QStringLiteral("Projekte.txt nicht gefunden – es bleibt beim letzten Stand (2 Projekte)"));
}

void TestAppDelegate::quitWritesTheHeartbeat()
{
    QVERIFY(!earlierRun(m_dir->path(), {QStringLiteral("Kunde")}).isEmpty());
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    // Taken after the launch, so a heartbeat that dates from the launch or from the earlier run is
    // too old to pass. The comparison is between texts and relies on the stored form sorting in
    // order of time.
    const Instant before = systemNow();
    delegate.willTerminate();
    QVERIFY(runningHeartbeat(*m_dir) >= storedInstant(before));
}

void TestAppDelegate::signalQuitsAndWritesTheHeartbeat_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestAppDelegate::signalQuitsAndWritesTheHeartbeat()
{
    QFETCH(int, signalNumber);
    QVERIFY(!earlierRun(m_dir->path(), {QStringLiteral("Kunde")}).isEmpty());
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    // The real program is needed here, since a signal sent to the test's own process would end the
    // test.
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.zeitfalter.Zeitfalter")),
        10000);
    QTest::qWait(1000); // the launch runs on the loop's first turn
    const Instant before = systemNow();
    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QVERIFY(app.waitForFinished(10000));
    // A process ended by a signal's default action is reported as CrashExit. NormalExit together
    // with code 0 shows that the program caught the signal and left through its regular way out.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    // Quitting does not stop the running task, and a start afterwards finds it alive.
    QVERIFY(runningHeartbeat(*m_dir) >= storedInstant(before));
    AppDelegate after(std::make_unique<RecordingDesktop>());
    QVERIFY(after.launch());
    // Had the new launch closed the entry as stale, no open entry would be found, and the empty
    // text would fail this check.
    QVERIFY(runningHeartbeat(*m_dir) >= storedInstant(before));
}

void TestAppDelegate::togglePanelShowsTodayThenHides()
{
    QCOMPARE(earlierRun(m_dir->path(), {QStringLiteral("Erste"), QStringLiteral("Zweite")}).size(), 2);
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    FloatingPanel *window = panelWindow();

    delegate.togglePanel();
    QVERIFY(window->isVisible());
    // The QTRY macros keep the event loop turning until the condition holds or the time runs out,
    // which allows for content that arrives after the window is already visible.
    QTRY_COMPARE(panelScreen(), QStringLiteral("dayList"));
    QTRY_COMPARE(selectedRow(QStringLiteral("dayRow")), 1); // the running task
    const auto *caption = window->findChild<QLabel *>(QStringLiteral("viewCaption"));
    QCOMPARE(caption->text(), QStringLiteral("Heute"));
    delegate.togglePanel();
    QVERIFY(!window->isVisible());

    // Hidden while it showed a past day and a typed search: shown again on today's plain list.
    delegate.togglePanel();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("search"));
    // With the search still empty, the left arrow pages to the day before, and the caption changes
    // from "Heute" to "Tag".
    QTest::keyClick(search, Qt::Key_Left);
    QTRY_COMPARE(caption->text(), QStringLiteral("Tag"));
    QTest::keyClicks(search, QStringLiteral("abc"));
    delegate.togglePanel();
    QVERIFY(!window->isVisible());
    delegate.togglePanel();
    QVERIFY(window->isVisible());
    QTRY_COMPARE(caption->text(), QStringLiteral("Heute"));
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE(selectedRow(QStringLiteral("dayRow")), 1);
}

void TestAppDelegate::launchGoesOnInTheKeptCopy()
{
    QCOMPARE(earlierRun(m_dir->path(), {QStringLiteral("Erste")}).size(), 1);
    const QString path = m_dir->filePath(QStringLiteral("zeitfalter.sqlite"));
    const QString kept = QStringLiteral("zeitfalter-gerettet-2025-03-05-090000.sqlite");
    // Renaming leaves the folder with a kept copy but no database under the regular name, which is
    // the state this launch has to cope with.
    QVERIFY(QFile::rename(path, m_dir->filePath(kept)));
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    delegate.togglePanel();
    FloatingPanel *window = panelWindow();
    QVERIFY(window->isVisible());
    QTRY_COMPARE(selectedRow(QStringLiteral("dayRow")), 0); // the task the run before left running
    const auto *said = window->findChild<QLabel *>(QStringLiteral("writeError"));
    QTRY_VERIFY2(said->isVisible() &&
                     said->text().startsWith(QStringLiteral("Die Datenbank ist als „%1“ gesichert").arg(kept)),
                 qPrintable(said->text()));
    // The launch must carry on in the copy itself, without putting a new database at the regular
    // path.
    QVERIFY(!QFileInfo::exists(path));
}

void TestAppDelegate::panelOpensTheEntriesWindow()
{
    QVERIFY(!earlierRun(m_dir->path(), {QStringLiteral("Erste")}).isEmpty());
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    FloatingPanel *panel = panelWindow();
    delegate.togglePanel();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    // The entries window does not exist before it is first asked for, so finding it after the key
    // press shows that the shortcut created it.
    QVERIFY(!topLevelWindow(QStringLiteral("entriesWindow")));

    // Ctrl+L in the panel: the panel goes, the entries window comes to the front with the search focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QWidget *entries = topLevelWindow(QStringLiteral("entriesWindow"));
    QVERIFY(entries);
    QVERIFY(!panel->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(entries));
    QTRY_COMPARE(QApplication::focusWidget(), entries->findChild<QWidget *>(QStringLiteral("search")));

    // The application's window commands act here too: Ctrl+W closes it like its close button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!entries->isVisible());
    QVERIFY(m_preferences->stored.contains(QStringLiteral("Einträge")));
    delegate.showEntries();
    QVERIFY(QTest::qWaitForWindowActive(entries));
    // Closing only hides the window. Asking for it again brings back the same object instead of
    // building a second one.
    QCOMPARE(topLevelWindow(QStringLiteral("entriesWindow")), entries);
}

void TestAppDelegate::statusMenuReachesItsActions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    // The first column is the object name of the menu's action, the second that of the window it
    // should bring up. An empty window name marks the command whose effect is an alert.
    QTest::newRow("Liste öffnen") << "togglePanel"
                                  << "floatingPanel";
    QTest::newRow("Einträge …") << "showEntries"
                                << "entriesWindow";
    QTest::newRow("Einstellungen …") << "showSettings"
                                     << "settingsWindow";
    QTest::newRow("Projektliste neu einlesen") << "reimportProjects" << QString();
}

// Each command of the tray's menu does what the delegate's action of that name does.
void TestAppDelegate::statusMenuReachesItsActions()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    auto services = std::make_unique<RecordingDesktop>();
    const QStringList &alerts = services->alerts;
    AppDelegate delegate(std::move(services));
    QVERIFY(delegate.launch());
    QMenu *menu = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("statusHostMenu"))
            menu = qobject_cast<QMenu *>(widget);
    }
    QVERIFY(menu);
    QAction *action = menu->findChild<QAction *>(command);
    QVERIFY(action);
    // The window has to be absent or hidden beforehand, otherwise finding it visible afterwards
    // would say nothing about the action.
    QVERIFY(window.isEmpty() || !topLevelWindow(window) || !topLevelWindow(window)->isVisible());

    // Fires the action without opening the menu, so no popup has to be shown or clicked.
    action->trigger();
    if (window.isEmpty()) {
        // Without "Projekte.txt" in the data folder the re-import says so.
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().startsWith(QStringLiteral("Projektliste nicht gefunden: ")));
    } else {
        QVERIFY(topLevelWindow(window));
        QTRY_VERIFY(topLevelWindow(window)->isVisible());
    }
}

void TestAppDelegate::controlCommaOnThePanelOpensTheSettings()
{
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    // Collects all windows of that name instead of the first match, so that a settings window
    // created twice would show up as a count of 2.
    const auto settingsWindows = [] {
        QWidgetList found;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("settingsWindow"))
                found << window;
        }
        return found;
    };
    QVERIFY(settingsWindows().isEmpty());
    delegate.togglePanel();
    FloatingPanel *panel = panelWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(settingsWindows().size(), 1);
    QWidget *settings = settingsWindows().constFirst();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QCOMPARE(settings->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("folderPath"))->text(), m_dir->path());

    // The settings window answers the same commands.
    settings->close();
    // The pointer from before the close is used again below, so this also checks that
    // showSettings() reuses the hidden window.
    delegate.showSettings();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!settings->isVisible());
}

void TestAppDelegate::returnWhileOpenSwitchesInPlace()
{
    // Paused at the absence's start: the earlier run's task is closed as stale by the launch.
    const QStringList tasks = earlierRun(m_dir->path(), {QStringLiteral("Erste"), QStringLiteral("Zweite")},
                                         systemNow() - std::chrono::hours(2));
    QCOMPARE(tasks.size(), 2);
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    delegate.togglePanel();
    FloatingPanel *window = panelWindow();
    // Leaves the panel closed whatever it showed before, so that it can only be visible again
    // because handleReturn() opened it.
    window->hide();

    // An absence from one hour ago until now that paused the second task. Its index 1 is also the
    // row expected to be selected on the welcome-back screen.
    const Away away{systemNow() - std::chrono::hours(1), systemNow(), tasks[1]};
    delegate.handleReturn(away);
    QVERIFY(window->isVisible());
    QTRY_COMPARE(panelScreen(), QStringLiteral("welcomeBack"));
    QTRY_COMPARE(selectedRow(QStringLiteral("awayRow")), 1);

    // Already open: the welcome-back screen replaces the list where the panel stands.
    delegate.togglePanel();
    // The first toggle hides the panel and the second opens it again on the list, so the next
    // return really has a screen to replace.
    delegate.togglePanel();
    // Moved away from where it opened: if the return placed the panel anew, the position would
    // differ from the one noted here.
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();
    delegate.handleReturn(away);
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), moved);
    QTRY_COMPARE(panelScreen(), QStringLiteral("welcomeBack"));
}

void TestAppDelegate::returnWhileADialogWaits_data()
{
    QTest::addColumn<bool>("saveDialogFollows"); // the range dialog is answered with "Exportieren …"
    QTest::newRow("range dialog cancelled") << false;
    QTest::newRow("the save dialog follows the range dialog") << true;
}

// A return while "Zeitraum exportieren" waits: the dialog stays in front, the hot key keeps it there, and the
// welcome-back screen comes once the last dialog of the export is answered.
void TestAppDelegate::returnWhileADialogWaits()
{
    QFETCH(bool, saveDialogFollows);
    // The first task runs; the absence paused the second.
    const QStringList tasks = earlierRun(m_dir->path(), {QStringLiteral("Zweite"), QStringLiteral("Erste")});
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    QMenu *menu = qobject_cast<QMenu *>(topLevelWindow(QStringLiteral("statusHostMenu")));
    QVERIFY(menu);
    QAction *exportRange = menu->findChild<QAction *>(QStringLiteral("exportRange"));
    QVERIFY(exportRange);
    FloatingPanel *panel = panelWindow();
    QVERIFY(panel && !panel->isVisible());

    // What the panel showed at each step, read inside the dialogs' loops.
    QStringList seen;
    // Records one text for each step, such as "return=hidden", or the name of the screen if the
    // panel is visible. Comparing the whole list at the end also checks the order of the steps.
    const auto note = [&](const QString &step) {
        seen << step + u'=' + (panel->isVisible() ? panelScreen() : QStringLiteral("hidden"));
    };
    // Here tasks[0] is the one named "Zweite", which the absence paused, while tasks[1], "Erste",
    // is still running.
    const Away away{systemNow() - std::chrono::minutes(20), systemNow(), tasks[0]};
    whenWaiting(QStringLiteral("Zeitraum exportieren"), [&](QDialog *range) {
        delegate.handleReturn(away);
        note(QStringLiteral("return"));
        delegate.togglePanel(); // the hot key
        note(QStringLiteral("hot key"));
        if (!saveDialogFollows) {
            range->reject();
            return;
        }
        // Registered before the range dialog is accepted, because the save dialog then opens
        // inside the export and blocks it until it is answered.
        whenWaiting(QStringLiteral("CSV exportieren"), [&](QDialog *save) {
            note(QStringLiteral("save dialog"));
            save->reject();
        });
        range->accept();
    });
    // Returns only once the last dialog is answered. The lambdas above can therefore hold the
    // test's locals by reference.
    exportRange->trigger();
    note(QStringLiteral("answered"));

    QStringList expected{QStringLiteral("return=hidden"), QStringLiteral("hot key=hidden")};
    if (saveDialogFollows)
        expected << QStringLiteral("save dialog=hidden");
    expected << QStringLiteral("answered=hidden");
    QCOMPARE(seen, expected);
    // The note taken right after the export still reads "hidden": the panel opens on a later turn
    // of the event loop, so it has to be waited for.
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panelScreen(), QStringLiteral("welcomeBack"));
    QTRY_COMPARE(selectedRow(QStringLiteral("awayRow")), 0);
    // Return continues the task that the absence paused.
    QCOMPARE(runningTask(*m_dir), tasks[1]);
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!panel->isVisible());
    // The running task moves from tasks[1] to tasks[0] only with the key press. Showing the
    // welcome-back screen alone changed nothing, as the check before it proves.
    QCOMPARE(runningTask(*m_dir), tasks[0]);
}

void TestAppDelegate::showPanelAtLaunch_data()
{
    QTest::addColumn<bool>("staleEntry");
    QTest::addColumn<bool>("visible");
    QTest::newRow("empty value still shows the panel") << false << true;
    // The welcome-back screen opens first; the final toggle then finds the panel open and hides it.
    QTest::newRow("stale entry: welcome-back, then hidden") << true << false;
}

void TestAppDelegate::showPanelAtLaunch()
{
    QFETCH(bool, staleEntry);
    QFETCH(bool, visible);
    if (staleEntry)
        QVERIFY(!earlierRun(m_dir->path(), {QStringLiteral("Kunde")}, systemNow() - std::chrono::hours(2)).isEmpty());
    // The variable is set but empty, so the expected results depend on its presence and not on its
    // value.
    qputenv("ZEITFALTER_SHOW_PANEL", QByteArray());
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    QTRY_COMPARE(panelScreen(), staleEntry ? QStringLiteral("welcomeBack") : QStringLiteral("dayList"));
    QTRY_COMPARE(panelWindow()->isVisible(), visible);
    // Holds for both rows: the fresh folder never had an entry, and the one left two hours ago has
    // been closed by the launch.
    QCOMPARE(runningHeartbeat(*m_dir), QString()); // no task runs
}

// The tray item comes first, without a task left stale by an earlier run; the launch then goes on by itself.
void TestAppDelegate::launchGoesOnInTheLoop()
{
    QVERIFY(!earlierRun(m_dir->path(), {QStringLiteral("Kunde")}, systemNow() - std::chrono::hours(2)).isEmpty());
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());

    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    // Asked for without letting the event loop run since launch(), so the item must have been
    // registered by launch() itself.
    const QStringList items = bus.interface()->registeredServiceNames().value().filter(prefix);
    QCOMPARE(items.size(), 1);
    QDBusMessage get =
        QDBusMessage::createMethodCall(items[0], QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("XAyatanaLabel");
    const QDBusMessage label = bus.call(get);
    QCOMPARE(label.type(), QDBusMessage::ReplyMessage);
    // The Get method of the D-Bus properties interface wraps its value in a variant, which is
    // unwrapped here. An empty label means that the stale task is not shown as running.
    QCOMPARE(label.arguments().value(0).value<QDBusVariant>().variant().toString(), QString());

    QWidget *panel = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("floatingPanel"))
            panel = window;
    }
    QVERIFY(panel);
    // This wait is the first to turn the event loop, and so gives the rest of the launch its
    // chance to run.
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panelScreen(), QStringLiteral("welcomeBack"));
}

void TestAppDelegate::secondLaunchHandsOverAndExits()
{
    const QString binary = qEnvironmentVariable("ZEITFALTER_BINARY");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(binary, {});
    QVERIFY(first.waitForStarted());
    // The second start can hand over only to a program that already owns the bus name, so starting
    // it earlier would make it a race between two first launches.
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.zeitfalter.Zeitfalter")),
        10000);
    QProcess second;
    second.start(binary, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second process has ended with code 0 while the first is untouched. The first is then
    // ended with SIGTERM and has to leave normally as well.
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

// Two logins or a remote session: a second bus, the same data folder. Here the running program is the first
// process and this test the second.
void TestAppDelegate::secondProcessOnTheSameFolderIsRefused()
{
    const QString path = m_dir->filePath(QStringLiteral("zeitfalter.sqlite"));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(first.waitForStarted());
    // Tests for the lock by trying to take it without waiting. The flock() lock belongs to the
    // opened file, not to the path, so closing the descriptor also gives back a lock that the
    // attempt did obtain.
    const auto lockedByFirst = [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // The program may not have created the database yet. That counts as not locked, and the
        // caller tries again.
        if (fd < 0)
            return false;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    };
    QTRY_VERIFY_WITH_TIMEOUT(lockedByFirst(), 10000);
    // Its launch has written what it writes: the migrations are done and no journal is left. Read without
    // taking a lock: the program sets no busy timeout, so a read at the moment it commits would fail its launch.
    const auto settled = [&] {
        // Until the migrations table exists the query throws. This only means that the program is
        // not ready, so it is turned into another round of waiting.
        try {
            const QString uri = QUrl::fromLocalFile(path).toString() + QStringLiteral("?immutable=1");
            // OPEN_URI makes SQLite read the part after the question mark as a parameter. Without
            // it the whole text could be taken for a file name.
            SQLite::Database db(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            return db.execAndGet("SELECT COUNT(*) FROM schema_migrations").getInt() == 3 &&
                   !QFile::exists(path + QStringLiteral("-journal"));
        } catch (const std::exception &) {
            return false;
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes and the file list are taken once the first program has settled, so a later
    // difference would come from the refused launch.
    const QByteArray before = file.readAll();
    file.close();
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    auto services = std::make_unique<RecordingDesktop>();
    const QStringList &alerts = services->alerts;
    AppDelegate second(std::move(services));
    QVERIFY(!second.launch());
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts[0].startsWith(QStringLiteral("Datenbank konnte nicht geöffnet werden: ")) &&
                 alerts[0].contains(m_dir->path()) &&
                 alerts[0].contains(QStringLiteral("anderen laufenden Zeitfalter")),
             qPrintable(alerts[0]));
    // Ending the refused delegate must not write a heartbeat into the other program's database,
    // which the comparison of the bytes below would reveal.
    second.willTerminate();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), files);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
}

// Creates a QApplication, which the windows in these tests need, and runs the slots. The class is
// defined in a source file, so its generated moc code has to be included below it.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
