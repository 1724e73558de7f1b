#include "app/appdelegate.h"
#include "app/settingsmodel.h"
#include "fakefolderdialog.h"
#include "panel/floatingpanel.h"
#include "panel/panelcontroller.h"
#include "recordingdesktop.h"
#include "settingsfile.h"
#include "store/daystore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray oneProject = "bezeichnung;kunde;auftragsnr;x\r\n"
                              "Umbau;Schmidt;P00000002;y\r\n";
const QByteArray twoProjects = "bezeichnung;kunde;auftragsnr;x\r\n"
                               "Neubau Halle;M\xC3\xBCller GmbH;P12345678;x\r\n"
                               "Umbau;Schmidt;P00000002;y\r\n";

// Stands in for the settings window: it has the keyboard while a shortcut is recorded.
class SettingsWindow final : public QWidget
{
public:
    // Lone modifiers left out: the recording passes them on.
    QList<QKeyCombination> presses;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QList<int> modifiers{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta};
        if (!modifiers.contains(event->key()))
            presses << event->keyCombination();
    }
};

void xdotoolKey(const QString &chord)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}), 0);
}

} // namespace

class TestSettingsWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void changedFolderReimportsOnce_data();
    void changedFolderReimportsOnce();
    void recordedKeyMovesTheGrab_data();
    void recordedKeyMovesTheGrab();
    void reminderAsksTheNotificationServer_data();
    void reminderAsksTheNotificationServer();
    void orderAndIncrementReloadTheDay();

private:
    std::unique_ptr<SettingsFile> m_preferences;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_alerts;
};

void TestSettingsWiring::init()
{
    // The delegate reads the program's own settings file.
    m_preferences = std::make_unique<SettingsFile>(QFileInfo(Settings::defaultFile()).path());
    m_preferences->stored.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("ZEITFALTER_DATA_DIR", m_dir->path().toUtf8());
    m_alerts.clear();
}

void TestSettingsWiring::cleanup()
{
    qunsetenv("ZEITFALTER_DATA_DIR");
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zeitfalter"))
        .removeRecursively();
    m_dir.reset();
}

void TestSettingsWiring::changedFolderReimportsOnce_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("projects");
    QTest::newRow("chosen: read from the new folder") << false << true << 2;
    QTest::newRow("cancelled") << false << false << 0;
    QTest::newRow("chosen with a data folder: read from the data folder") << true << true << 1;
    QTest::newRow("cancelled with a data folder") << true << false << 1;
}

void TestSettingsWiring::changedFolderReimportsOnce()
{
    QFETCH(bool, override);
    QFETCH(bool, chosen);
    QFETCH(int, projects);
    QTemporaryDir chosenDir;
    writeFile(chosenDir.filePath(QStringLiteral("Projekte.txt")), twoProjects);
    if (override)
        writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), oneProject);
    else
        qunsetenv("ZEITFALTER_DATA_DIR");

    AppDelegate delegate;
    delegate.setAlert([this](const QString &message, const QString &) { m_alerts << message; });
    delegate.setFolderDialog(
        std::make_unique<FakeFolderDialog>(chosen ? std::optional(chosenDir.path()) : std::nullopt));
    QVERIFY(delegate.launch());
    SettingsModel &settings = *delegate.settings();
    QCOMPARE(settings.folder(), override ? m_dir->path() : m_preferences->settings.configuredProjectFolder());
    QSignalSpy imports(&settings, &SettingsModel::importStatusChanged);

    settings.chooseFolder();
    QCOMPARE(imports.count(), chosen ? 1 : 0);
    QCOMPARE(delegate.store()->projects().size(), projects);
    if (chosen)
        QCOMPARE(settings.importStatus(),
                 QString::number(projects) + QStringLiteral(" Projekte geladen · Kunde, Auftragsnr., Projektname"));
    QCOMPARE(m_preferences->stored.value(QStringLiteral("csvOrdner")),
             chosen ? QVariant(chosenDir.path()) : QVariant());
    QVERIFY(m_alerts.isEmpty());
}

// Under a real X server: the recorded key is grabbed, the old one reaches the focused window like any other key.
void TestSettingsWiring::recordedKeyMovesTheGrab_data()
{
    QTest::addColumn<QString>("chord");
    QTest::addColumn<HotKeyCombo>("combo");
    QTest::newRow("Ctrl+Alt+K") << QStringLiteral("ctrl+alt+k") << HotKeyCombo{40, 6144, QStringLiteral("K")};
    QTest::newRow("Ctrl+F5") << QStringLiteral("ctrl+F5") << HotKeyCombo{0x60, 4096, QStringLiteral("F5")};
    QTest::newRow("Super+F12") << QStringLiteral("super+F12") << HotKeyCombo{0x6F, 256, QStringLiteral("F12")};
    QTest::newRow("Ctrl+Alt+Home") << QStringLiteral("ctrl+alt+Home")
                                   << HotKeyCombo{0x73, 6144, QStringLiteral("Pos1")};
    QTest::newRow("Ctrl+KP_Add") << QStringLiteral("ctrl+KP_Add") << HotKeyCombo{69, 4096, QStringLiteral("+")};
    QTest::newRow("Ctrl+KP_Enter") << QStringLiteral("ctrl+KP_Enter") << HotKeyCombo{76, 4096, QStringLiteral("Enter")};
    // Num Lock is off on the test server: the key types no digit.
    QTest::newRow("Ctrl+KP_End") << QStringLiteral("ctrl+KP_End") << HotKeyCombo{0x53, 4096, QStringLiteral("1")};
}

void TestSettingsWiring::recordedKeyMovesTheGrab()
{
    QFETCH(QString, chord);
    QFETCH(HotKeyCombo, combo);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto services = std::make_unique<RecordingDesktop>();
    const RecordingDesktop &desktop = *services;
    AppDelegate delegate(std::move(services));
    QVERIFY(delegate.launch());
    SettingsModel &settings = *delegate.settings();
    FloatingPanel *panel = delegate.panel()->panel();
    SettingsWindow window;
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    settings.startRecording();
    QVERIFY(!desktop.holdsHotKey());
    xdotoolKey(chord);
    QTRY_VERIFY(!settings.recording());
    QCOMPARE(settings.hotKey(), combo);
    QCOMPARE(m_preferences->settings.hotKey(), combo);
    QVERIFY(window.presses.isEmpty()); // the recorded press reached no window
    QVERIFY(desktop.holdsHotKey());

    xdotoolKey(QStringLiteral("ctrl+shift+t"));
    QTRY_COMPARE(window.presses, QList{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T)});
    QVERIFY(!panel->isVisible());

    xdotoolKey(chord);
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(window.presses.size(), 1);
}

void TestSettingsWiring::reminderAsksTheNotificationServer_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::newRow("notification server present") << true << std::optional<QString>();
    QTest::newRow("no notification server")
        << false
        << std::optional<QString>(QStringLiteral(
               "Mitteilungen sind nicht verfügbar: Die Arbeitsumgebung bietet keinen Benachrichtigungsdienst."));
}

void TestSettingsWiring::reminderAsksTheNotificationServer()
{
    QFETCH(bool, server);
    QFETCH(std::optional<QString>, error);
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY(!bus->isServiceRegistered(name));
    QProcess mock;
    const auto stop = qScopeGuard([&] {
        mock.terminate();
        mock.waitForFinished(3000);
    });
    if (server) {
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("notification_daemon")});
        QVERIFY(mock.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(name), 10000);
    }
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    SettingsModel &settings = *delegate.settings();
    QSignalSpy answered(&settings, &SettingsModel::reminderChanged);
    settings.setReminder(true);
    QCOMPARE(settings.reminder(), false); // until the server has answered
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 10000);
    QCOMPARE(settings.reminder(), server);
    QCOMPARE(m_preferences->settings.erinnerungStuendlich(), server);
    QCOMPARE(settings.reminderError(), error);
}

// A new task order shows in the open tasks at once, a new billing increment in today's billed total.
void TestSettingsWiring::orderAndIncrementReloadTheDay()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    DayStore &store = *delegate.store();
    for (const QString &kunde : {QStringLiteral("Zeta"), QStringLiteral("Alpha")})
        QVERIFY(store.addTask(Texte{std::nullopt, kunde, QString(), QStringLiteral("Arbeit")}, std::nullopt));
    QCOMPARE(store.rows().constFirst().texte.kunde, QStringLiteral("Zeta"));
    SettingsModel &settings = *delegate.settings();
    settings.setSort(TaskSort::kunde);
    QCOMPARE(store.rows().constFirst().texte.kunde, QStringLiteral("Alpha"));

    store.start(store.rows().constFirst().taskId);
    QSignalSpy reloads(&store, &DayStore::rowsChanged);
    settings.setTakt(60);
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(store.todayBilledSeconds(), store.todaySeconds() > 0 ? 3600 : 0);
}

QTEST_MAIN(TestSettingsWiring)
#include "tst_settingswiring.moc"
