#include "app/appdelegate.h"
#include "app/settingsmodel.h"
#include "entries/entrieswindowcontroller.h"
#include "panel/floatingpanel.h"
#include "panel/panelcontroller.h"
#include "panel/panelmodel.h"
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString addRunningTask(DayStore &store, const QString &kunde)
{
    const auto task = store.addTask(Texte{std::nullopt, kunde, {}, QStringLiteral("Arbeit")}, {});
    if (!task)
        return {};
    store.start(task->id);
    return task->id;
}

// Read from the file, beside the program's own connection.
QString runningHeartbeat(const QTemporaryDir &folder)
{
    SQLite::Database db(folder.filePath(QStringLiteral("zeitfalter.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT heartbeat FROM timeEntry WHERE ende IS NULL");
    return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString()) : QString();
}

const QByteArray twoProjects = "bezeichnung;kunde;auftragsnr;x\r\n"
                               "Neubau Halle;M\xC3\xBCller GmbH;P12345678;x\r\n"
                               "Umbau;Schmidt;P00000002;y\r\n";

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
    void returnWhileOpenSwitchesInPlace();
    void panelOpensTheEntriesWindow();
    void controlCommaOnThePanelOpensTheSettings();
    void showPanelAtLaunch_data();
    void showPanelAtLaunch();
    void launchGoesOnInTheLoop();
    void secondLaunchHandsOverAndExits();
    void secondProcessOnTheSameFolderIsRefused();

private:
    std::unique_ptr<SettingsFile> m_preferences;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_alerts;
};

void TestAppDelegate::init()
{
    // The delegate reads the program's own settings file.
    m_preferences = std::make_unique<SettingsFile>(QFileInfo(Settings::defaultFile()).path());
    m_preferences->stored.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("ZEITFALTER_DATA_DIR", m_dir->path().toUtf8());
    m_alerts.clear();
}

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
    const QList<RecordingDesktop::HotKeyRequest> &hotKeys = desktop->hotKeys;
    AppDelegate delegate(std::move(desktop));
    QVERIFY(delegate.launch());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("zeitfalter.sqlite"))));
    QCOMPARE(delegate.store()->projects().size(), 2);
    QCOMPARE(delegate.settings()->folder(), m_dir->path());

    // The stored hot key is registered, and it toggles the panel.
    QCOMPARE(hotKeys.size(), 1);
    const HotKeyCombo combo = m_preferences->settings.hotKey();
    QCOMPARE(hotKeys[0].keyCode, combo.keyCode);
    QCOMPARE(hotKeys[0].carbonModifiers, combo.carbonModifiers);
    hotKeys[0].action();
    QVERIFY(delegate.panel()->panel()->isVisible());
    hotKeys[0].action();
    QVERIFY(!delegate.panel()->panel()->isVisible());
}

void TestAppDelegate::importStatus_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("status");
    QTest::newRow("loaded") << twoProjects << true << "2 Projekte geladen · Kunde, Auftragsnr., Projektname";
    QTest::newRow("missing keeps the stored ones")
        << QByteArray() << false << "Projekte.txt nicht gefunden – es bleibt beim letzten Stand (2 Projekte)";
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
        AppDelegate first;
        QVERIFY(first.launch());
    }
    QFile::remove(path);
    if (present)
        writeFile(path, file);
    AppDelegate delegate;
    delegate.setAlert([this](const QString &message, const QString &) { m_alerts << message; });
    QVERIFY(delegate.launch());
    QCOMPARE(delegate.settings()->importStatus(), status);
    QVERIFY(m_alerts.isEmpty());
}

void TestAppDelegate::unopenableDatabaseAlertsAndStops()
{
    // A data folder below a regular file cannot be made, also not by root.
    writeFile(m_dir->filePath(QStringLiteral("datei")), "x");
    qputenv("ZEITFALTER_DATA_DIR", m_dir->filePath(QStringLiteral("datei/Zeitfalter")).toUtf8());
    QString informative;
    AppDelegate delegate;
    delegate.setAlert([&](const QString &message, const QString &text) {
        m_alerts << message;
        informative = text;
    });
    QVERIFY(!delegate.launch());
    QCOMPARE(m_alerts, QStringList{QStringLiteral("Datenbank konnte nicht geöffnet werden")});
    QVERIFY2(informative.contains(QStringLiteral("datei/Zeitfalter")), qPrintable(informative));
    QCOMPARE(delegate.store(), nullptr);
    delegate.willTerminate(); // nothing to write, no crash
}

void TestAppDelegate::reimportWithMissingFileAlerts()
{
    writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), twoProjects);
    QString informative;
    AppDelegate delegate;
    delegate.setAlert([&](const QString &message, const QString &text) {
        m_alerts << message;
        informative = text;
    });
    QVERIFY(delegate.launch());
    QFile::remove(m_dir->filePath(QStringLiteral("Projekte.txt")));
    delegate.reimportProjects();
    QCOMPARE(m_alerts, QStringList{QStringLiteral("Projektliste nicht gefunden")});
    QCOMPARE(informative, QStringLiteral("Erwartet: ") + m_dir->filePath(QStringLiteral("Projekte.txt")) +
                              QStringLiteral(". Es bleibt beim letzten Stand (2 Projekte)."));
    QCOMPARE(delegate.store()->projects().size(), 2);
}

void TestAppDelegate::quitWritesTheHeartbeat()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    DayStore &store = *delegate.store();
    QVERIFY(!addRunningTask(store, QStringLiteral("Kunde")).isEmpty());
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
    {
        AppDelegate earlier;
        QVERIFY(earlier.launch());
        QVERIFY(!addRunningTask(*earlier.store(), QStringLiteral("Kunde")).isEmpty());
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.zeitfalter.Zeitfalter")),
        10000);
    QTest::qWait(1000); // the launch runs on the loop's first turn
    const Instant before = systemNow();
    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    AppDelegate after;
    QVERIFY(after.launch());
    QVERIFY(after.store()->runningRow()); // quitting does not stop the running task
    QVERIFY(runningHeartbeat(*m_dir) >= storedInstant(before));
}

void TestAppDelegate::togglePanelShowsTodayThenHides()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    DayStore &store = *delegate.store();
    QVERIFY(!addRunningTask(store, QStringLiteral("Erste")).isEmpty());
    QVERIFY(!addRunningTask(store, QStringLiteral("Zweite")).isEmpty());
    FloatingPanel *window = delegate.panel()->panel();
    PanelModel &model = *delegate.panelModel();
    const QString today = model.viewDay();

    delegate.togglePanel();
    QVERIFY(window->isVisible());
    QVERIFY(std::holds_alternative<PanelModel::ListMode>(model.mode()));
    QCOMPARE(model.selection(), 1); // the running task
    delegate.togglePanel();
    QVERIFY(!window->isVisible());

    // Hidden while it showed a past day and a typed search: shown again on today's plain list.
    model.shiftViewDay(-1);
    model.setQuery(QStringLiteral("abc"));
    delegate.togglePanel();
    QVERIFY(window->isVisible());
    QCOMPARE(model.viewDay(), today);
    QVERIFY(model.isTodayShown());
    QCOMPARE(model.query(), QString());
    QCOMPARE(model.selection(), 1);
}

void TestAppDelegate::panelOpensTheEntriesWindow()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    addRunningTask(*delegate.store(), QStringLiteral("Erste"));
    FloatingPanel *panel = delegate.panel()->panel();
    delegate.togglePanel();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QVERIFY(!delegate.entries()->window());

    // Ctrl+L in the panel: the panel goes, the entries window comes to the front with the search focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QWidget *entries = delegate.entries()->window();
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
    QCOMPARE(delegate.entries()->window(), entries);
}

void TestAppDelegate::controlCommaOnThePanelOpensTheSettings()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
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
    FloatingPanel *panel = delegate.panel()->panel();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(settingsWindows().size(), 1);
    QWidget *settings = settingsWindows().constFirst();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QCOMPARE(settings->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("folderPath"))->text(), m_dir->path());

    // The settings window answers the same commands.
    settings->close();
    delegate.showSettings();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!settings->isVisible());
}

void TestAppDelegate::returnWhileOpenSwitchesInPlace()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    DayStore &store = *delegate.store();
    addRunningTask(store, QStringLiteral("Erste"));
    const QString second = addRunningTask(store, QStringLiteral("Zweite"));
    store.stop();
    FloatingPanel *window = delegate.panel()->panel();

    const Away away{systemNow() - std::chrono::hours(1), systemNow(), second};
    delegate.handleReturn(away);
    QVERIFY(window->isVisible());
    QCOMPARE(delegate.panelModel()->mode(), PanelModel::Mode(PanelModel::AwayMode{away}));
    QCOMPARE(delegate.panelModel()->selection(), 1);

    // Already open: the welcome-back screen replaces the list where the panel stands.
    delegate.togglePanel();
    delegate.togglePanel();
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();
    delegate.handleReturn(away);
    QVERIFY(window->isVisible());
    QVERIFY(std::holds_alternative<PanelModel::AwayMode>(delegate.panelModel()->mode()));
    QCOMPARE(window->pos(), moved);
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
    if (staleEntry) {
        AppDelegate earlier;
        QVERIFY(earlier.launch());
        QVERIFY(!addRunningTask(*earlier.store(), QStringLiteral("Kunde")).isEmpty());
        earlier.store()->writeHeartbeat(systemNow() - std::chrono::hours(2));
    }
    qputenv("ZEITFALTER_SHOW_PANEL", QByteArray());
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    QCOMPARE(delegate.panel()->panel()->isVisible(), visible);
    const PanelModel::Mode &mode = delegate.panelModel()->mode();
    QVERIFY(staleEntry ? std::holds_alternative<PanelModel::AwayMode>(mode)
                       : std::holds_alternative<PanelModel::ListMode>(mode));
    QVERIFY(!delegate.store()->runningRow());
}

// The tray item comes first, without a task left stale by an earlier run; the launch then goes on by itself.
void TestAppDelegate::launchGoesOnInTheLoop()
{
    {
        AppDelegate earlier;
        QVERIFY(earlier.launch());
        QVERIFY(!addRunningTask(*earlier.store(), QStringLiteral("Kunde")).isEmpty());
        earlier.store()->writeHeartbeat(systemNow() - std::chrono::hours(2));
    }
    AppDelegate delegate;
    QVERIFY(delegate.launch());

    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    const QStringList items = bus.interface()->registeredServiceNames().value().filter(prefix);
    QCOMPARE(items.size(), 1);
    QDBusMessage get =
        QDBusMessage::createMethodCall(items[0], QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("XAyatanaLabel");
    const QDBusMessage label = bus.call(get);
    QCOMPARE(label.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(label.arguments().value(0).value<QDBusVariant>().variant().toString(), QString());

    QWidget *panel = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("floatingPanel"))
            panel = window;
    }
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible()); // the welcome-back screen
    QVERIFY(std::holds_alternative<PanelModel::AwayMode>(delegate.panelModel()->mode()));
}

void TestAppDelegate::secondLaunchHandsOverAndExits()
{
    const QString binary = qEnvironmentVariable("ZEITFALTER_BINARY");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(binary, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.zeitfalter.Zeitfalter")),
        10000);
    QProcess second;
    second.start(binary, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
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
    const auto lockedByFirst = [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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
        try {
            const QString uri = QUrl::fromLocalFile(path).toString() + QStringLiteral("?immutable=1");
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
    const QByteArray before = file.readAll();
    file.close();
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    QString informative;
    AppDelegate second;
    second.setAlert([&](const QString &message, const QString &text) {
        m_alerts << message;
        informative = text;
    });
    QVERIFY(!second.launch());
    QCOMPARE(m_alerts, QStringList{QStringLiteral("Datenbank konnte nicht geöffnet werden")});
    QVERIFY2(informative.contains(m_dir->path()) &&
                 informative.contains(QStringLiteral("anderen laufenden Zeitfalter")),
             qPrintable(informative));
    QCOMPARE(second.store(), nullptr);
    second.willTerminate();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), files);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
}

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
