// Starts the real application under Xvfb and drives it as a user would: hot key, typing, keys.
#include "applicationprocess.h"
#include "fakestatusnotifierwatcher.h"
#include "notificationdaemon.h"
#include "store/appdatabase.h"
#include "store/instant.h"
#include "windowmanager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace {

// "running" when the task with the order number has an open entry, "stopped" when only closed ones.
QString entryState(const QString &database, const QString &auftragsNr)
{
    try {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT COUNT(*), SUM(ende IS NULL) FROM timeEntry WHERE auftragsNr = ?");
        query.bind(1, auftragsNr.toStdString());
        if (!query.executeStep() || query.getColumn(0).getInt() == 0)
            return QStringLiteral("none");
        return query.getColumn(1).getInt() > 0 ? QStringLiteral("running") : QStringLiteral("stopped");
    } catch (const std::exception &) {
        return QStringLiteral("unreadable");
    }
}

// In a table of keys: start the program a second time.
const QString secondLaunch = QStringLiteral("second launch");

int taskCount(const QString &database)
{
    try {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT COUNT(*) FROM task").getInt();
    } catch (const std::exception &) {
        return -1;
    }
}

Instant localInstant(const QDate &day, int hour)
{
    return Instant(std::chrono::milliseconds(QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch()));
}

// Yesterday: Huber 9:00–10:00, Schmidt 10:00–10:30; the day before: Huber 9:00–9:45.
void writeHistory(const QString &folder)
{
    AppDatabase database(folder);
    database.write([](SQLite::Database &db) {
        SQLite::Statement task(db, "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, position, erledigt, "
                                   "angelegt) VALUES (?, NULL, ?, ?, ?, ?, 0, ?)");
        SQLite::Statement entry(db, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, auftragsNr, kunde, "
                                    "projekt, aufgabe) VALUES (?, ?, ?, ?, 0, NULL, ?, ?, ?)");
        const QDate today = QDate::currentDate();
        const struct
        {
            const char *id, *kunde, *projekt, *aufgabe;
            int daysBack, from, to;
        } lines[] = {{"H", "Huber KG", "Umbau", "Statik", 1, 9, 10},
                     {"S", "Schmidt", "Dach", "Angebot", 1, 10, 11},
                     {"H", "Huber KG", "Umbau", "Statik", 2, 9, 10}};
        int position = 0;
        for (const auto &line : lines) {
            if (line.daysBack == 1) {
                task.bind(1, line.id);
                task.bind(2, line.kunde);
                task.bind(3, line.projekt);
                task.bind(4, line.aufgabe);
                task.bind(5, ++position);
                task.bind(6, storedInstant(localInstant(today.addDays(-3), 8)).toStdString());
                task.exec();
                task.reset();
            }
            const QDate day = today.addDays(-line.daysBack);
            const Instant start = localInstant(day, line.from);
            const Instant end = line.id[0] == 'S'    ? start + std::chrono::minutes(30)
                                : line.daysBack == 2 ? start + std::chrono::minutes(45)
                                                     : localInstant(day, line.to);
            entry.bind(1, line.id);
            entry.bind(2, day.toString(Qt::ISODate).toStdString());
            entry.bind(3, storedInstant(start).toStdString());
            entry.bind(4, storedInstant(end).toStdString());
            entry.bind(5, line.kunde);
            entry.bind(6, line.projekt);
            entry.bind(7, line.aufgabe);
            entry.exec();
            entry.reset();
        }
    });
}

// The worked seconds of a task on the day `daysBack` days ago.
qint64 lineSeconds(const QString &database, const QString &taskId, int daysBack)
{
    try {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT start, ende FROM timeEntry WHERE taskId = ? AND datum = ?");
        query.bind(1, taskId.toStdString());
        query.bind(2, QDate::currentDate().addDays(-daysBack).toString(Qt::ISODate).toStdString());
        qint64 seconds = 0;
        const auto read = [](const std::string &text) {
            return QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        };
        while (query.executeStep())
            seconds += read(query.getColumn(0).getString()).secsTo(read(query.getColumn(1).getString()));
        return seconds;
    } catch (const std::exception &) {
        return -1;
    }
}

// The starts of a task's open entries, of those with a heartbeat when `beating`; nothing when unreadable.
std::optional<QStringList> openStarts(const QString &database, const QString &taskId, bool beating = false)
{
    try {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT start FROM timeEntry WHERE taskId = ? AND ende IS NULL AND "
                                    "(heartbeat IS NOT NULL OR NOT ?)");
        query.bind(1, taskId.toStdString());
        query.bind(2, beating);
        QStringList starts;
        while (query.executeStep())
            starts << QString::fromStdString(query.getColumn(0).getString());
        return starts;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The desktop's activation (org.freedesktop.Application.Activate) on the bus given; the answer comes before the
// program acts on it.
bool activate(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("de.zeitfalter.Zeitfalter"), QStringLiteral("/de/zeitfalter/Zeitfalter"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("test_TIME0")}};
    return bus.call(call, QDBus::Block, 20000).type() == QDBusMessage::ReplyMessage;
}

// A session bus of the tests' own configuration whose only service is the program, as an installed D-Bus
// service file names it: the bus starts it with the bus's environment.
class ActivatingBus
{
public:
    explicit ActivatingBus(const QProcessEnvironment &environment)
    {
        const QString services = m_folder.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/de.zeitfalter.Zeitfalter.service"));
        if (!service.open(QIODevice::WriteOnly))
            return;
        service.write("[D-BUS Service]\nName=de.zeitfalter.Zeitfalter\nExec=" +
                      qEnvironmentVariable("ZEITFALTER_BINARY").toUtf8() + '\n');
        service.close();
        QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n  <include>" +
                     qEnvironmentVariable("ZEITFALTER_TEST_BUS_CONFIG").toUtf8() + "</include>\n  <servicedir>" +
                     services.toUtf8() + "</servicedir>\n</busconfig>\n");
        config.close();
        m_daemon.setProcessEnvironment(environment);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return;
        m_bus = QDBusConnection::connectToBus(QString::fromUtf8(m_daemon.readLine().trimmed()), QStringLiteral("own"));
    }
    ~ActivatingBus()
    {
        // The program started by the bus ends with it.
        if (m_bus) {
            QDBusMessage pid = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
            pid << QStringLiteral("de.zeitfalter.Zeitfalter");
            const QDBusMessage reply = m_bus->call(pid, QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                const qint64 program = reply.arguments().value(0).toLongLong();
                ::kill(pid_t(program), SIGTERM);
                (void)QTest::qWaitFor([program] { return !QDir(QStringLiteral("/proc/%1").arg(program)).exists(); },
                                      10000);
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("own"));
        }
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    ActivatingBus(const ActivatingBus &) = delete;
    ActivatingBus &operator=(const ActivatingBus &) = delete;

    const std::optional<QDBusConnection> &bus() const { return m_bus; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    std::optional<QDBusConnection> m_bus;
};

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hotKeyAddAndStartATask();
    void hotKeyTogglesThePanel_data();
    void hotKeyTogglesThePanel();
    void hotKeyOverTheOtherWindows_data();
    void hotKeyOverTheOtherWindows();
    void entriesWindowCorrectsALine();
    void popupKeysOpenTheirWindows_data();
    void popupKeysOpenTheirWindows();
    void movedDatabaseKeepsTheRunningTask();
    void desktopActivationAndSecondLaunch();
    void busStartsTheProgramForTheDesktop();
    void normalUseWritesNoLog();
    void waylandAskedRunsOnX11();
};

void TestEndToEnd::hotKeyAddAndStartATask()
{
    QTemporaryDir data;
    QFile projects(data.filePath(QStringLiteral("Projekte.txt")));
    QVERIFY(projects.open(QIODevice::WriteOnly));
    projects.write("bezeichnung;kunde;auftragsnr;x\r\n"
                   "Neubau Halle;M\xC3\xBC"
                   "ller GmbH;P12345678;x\r\n"
                   "Umbau;Schmidt;P00000002;y\r\n");
    projects.close();
    const QString database = data.filePath(QStringLiteral("zeitfalter.sqlite"));

    QProcess app;
    const std::optional<QProcessEnvironment> environment = startLaunched(app, data.path());
    QVERIFY(environment);
    QCOMPARE(taskCount(database), 0);

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("P12345678")});
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // the project's add card
    QTest::qWait(400);

    const QString artefacts = QDir(QStringLiteral(ZEITFALTER_ARTEFACTS)).absolutePath();
    QDir().mkpath(artefacts);
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/panel-add.png"));

    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Entwurf")});
    QTest::qWait(200);
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // adds the task
    QTRY_COMPARE_WITH_TIMEOUT(taskCount(database), 1, 5000);
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("1")}); // starts it
    QTRY_COMPARE_WITH_TIMEOUT(entryState(database, QStringLiteral("P12345678")), QStringLiteral("running"), 5000);
    QTest::qWait(300); // the panel paints the running task after the write
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/panel-running.png"));

    // A second launch hands over to the running one, which hides its panel, and exits.
    QCOMPARE(visiblePanels(), 1);
    QCOMPARE(launchAgain(*environment), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visiblePanels(), 0, 5000);

    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(entryState(database, QStringLiteral("P12345678")), QStringLiteral("running"));
}

void TestEndToEnd::hotKeyTogglesThePanel_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("shown");
    const QString hotKey = QStringLiteral("ctrl+shift+t");
    const QString esc = QStringLiteral("Escape");
    const QStringList afterEsc{hotKey, hotKey, hotKey, esc, hotKey, hotKey};
    const QList<int> alternating{1, 0, 1, 0, 1, 0};
    QTest::newRow("no window manager") << false << afterEsc << alternating;
    QTest::newRow("openbox") << true << afterEsc << alternating;
    const QStringList afterEntries{hotKey, QStringLiteral("ctrl+l"), hotKey, hotKey};
    QTest::newRow("Ctrl+L, no window manager") << false << afterEntries << QList<int>{1, 0, 1, 0};
    QTest::newRow("Ctrl+L, openbox") << true << afterEntries << QList<int>{1, 0, 1, 0};
    const QStringList afterLaunch{hotKey, secondLaunch, hotKey, hotKey};
    QTest::newRow("second launch, no window manager") << false << afterLaunch << QList<int>{1, 0, 1, 0};
    QTest::newRow("second launch, openbox") << true << afterLaunch << QList<int>{1, 0, 1, 0};
}

// Real key presses of the grabbed combination: each press follows what the user sees, also right after the
// panel was hidden another way.
void TestEndToEnd::hotKeyTogglesThePanel()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, shown);

    QProcess openbox;
    bool started = false;
    const auto stopOpenbox = WindowManager::start(openbox, windowManager, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");

    const LaunchedProgram program;
    QVERIFY(program.environment);

    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == secondLaunch) {
            QCOMPARE(launchAgain(*program.environment), 0);
        } else {
            xdotool({QStringLiteral("key"), keys[i]});
        }
        QVERIFY2(panelSettles(shown[i]), qPrintable(QStringLiteral("after key %1 (%2)").arg(i + 1).arg(keys[i])));
    }
}

void TestEndToEnd::hotKeyOverTheOtherWindows_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QString>("opener"); // the panel's key that opens the other window
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("loaded");
    const QString entries = QStringLiteral("ctrl+l");
    const QString settings = QStringLiteral("ctrl+comma");
    QTest::newRow("entries window, no window manager") << false << entries << QStringLiteral("Einträge") << false;
    QTest::newRow("entries window, openbox") << true << entries << QStringLiteral("Einträge") << false;
    QTest::newRow("entries window, openbox, loaded") << true << entries << QStringLiteral("Einträge") << true;
    QTest::newRow("settings window, openbox") << true << settings << QStringLiteral("Einstellungen") << false;
    QTest::newRow("settings window, openbox, loaded") << true << settings << QStringLiteral("Einstellungen") << true;
}

// The hot key over the application's own windows, pressed again and again: each press shows or hides the panel
// as the user sees it, also when the machine is busy and the window managers' and our answers come late.
void TestEndToEnd::hotKeyOverTheOtherWindows()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, opener);
    QFETCH(QString, title);
    QFETCH(bool, loaded);

    QProcess openbox;
    bool started = false;
    const auto stopOpenbox = WindowManager::start(openbox, windowManager, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    // Busy loops on every core, bounded in time should the test end early.
    std::vector<std::unique_ptr<QProcess>> load;
    if (loaded) {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            load.push_back(std::make_unique<QProcess>());
            load.back()->start(QStringLiteral("timeout"),
                               {QStringLiteral("120"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("while :; do :; done")});
        }
    }
    const auto stopLoad = qScopeGuard([&] {
        // `timeout` passes SIGTERM on to its loop; killed outright, it would leave the loop running.
        for (auto &busy : load)
            busy->terminate();
        for (auto &busy : load)
            busy->waitForFinished(5000);
    });

    const LaunchedProgram program;
    QVERIFY(program.environment);
    const QString hotKey = QStringLiteral("ctrl+shift+t");
    xdotool({QStringLiteral("key"), hotKey});
    QVERIFY(panelSettles(1));
    xdotool({QStringLiteral("key"), opener});
    QVERIFY(panelSettles(0));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !visibleWindows({QStringLiteral("--name"), u'^' + title + u'$'}).isEmpty();
        },
        10000));

    for (int press = 1; press <= 12; ++press) {
        xdotool({QStringLiteral("key"), hotKey});
        QVERIFY2(panelSettles(press % 2), qPrintable(QStringLiteral("after press %1").arg(press)));
    }
}

void TestEndToEnd::entriesWindowCorrectsALine()
{
    QTemporaryDir data;
    writeHistory(data.path());
    const QString database = data.filePath(QStringLiteral("zeitfalter.sqlite"));
    QCOMPARE(lineSeconds(database, QStringLiteral("H"), 1), 3600);

    QProcess app;
    QVERIFY(startLaunched(app, data.path()));

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")}); // the panel goes, the entries window comes
    QVERIFY(panelSettles(0));
    QVERIFY(QTest::qWaitFor(
        [] {
            return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Einträge$")}).isEmpty();
        },
        10000));
    QTest::qWait(300);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("huber")});
    QTest::qWait(300);
    const QString artefacts = QDir(QStringLiteral(ZEITFALTER_ARTEFACTS)).absolutePath();
    QDir().mkpath(artefacts);
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/entries-list.png"));

    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // the edit card of the first line, yesterday's
    QTest::qWait(400);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}); // the time field has the focus
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("2:15")});
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/entries-edit.png"));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // saves
    QTRY_COMPARE_WITH_TIMEOUT(lineSeconds(database, QStringLiteral("H"), 1), 8100, 5000);
    QCOMPARE(lineSeconds(database, QStringLiteral("H"), 2), 2700);
    QCOMPARE(lineSeconds(database, QStringLiteral("S"), 1), 1800);
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/entries-saved.png"));

    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
}

// The data folder is removed while a task runs: a second program on the folder is refused and creates
// nothing, and once the folder is restored from a copy made before the start, the running task is written
// into the restored file.
void TestEndToEnd::popupKeysOpenTheirWindows_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("title"); // of the window the command opens
    QTest::newRow("Ctrl+E: today's export") << QStringLiteral("ctrl+e") << QStringLiteral("CSV exportieren");
    QTest::newRow("Ctrl+Shift+E: a range's export")
        << QStringLiteral("ctrl+shift+e") << QStringLiteral("Zeitraum exportieren");
    QTest::newRow("Ctrl+L: the entries") << QStringLiteral("ctrl+l") << QStringLiteral("Einträge");
}

// The menu we draw ourselves, opened from the tray as a click does: a command's shortcut typed while it is open
// closes it and opens what the command opens.
void TestEndToEnd::popupKeysOpenTheirWindows()
{
    QFETCH(QString, keys);
    QFETCH(QString, title);
    QProcess openbox;
    bool started = false;
    const auto stopOpenbox = WindowManager::start(openbox, true, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    FakeStatusNotifierWatcher tray(QStringLiteral("tray"));
    QVERIFY(tray.start());
    const LaunchedProgram program;
    QVERIFY(program.environment);
    QTRY_COMPARE_WITH_TIMEOUT(tray.items.size(), 1, 10000);

    QDBusMessage click = QDBusMessage::createMethodCall(
        tray.items.constFirst().section(u'/', 0, 0), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    click << 200 << 10;
    QCOMPARE(tray.call(click).type(), QDBusMessage::ReplyMessage);
    QVERIFY(QTest::qWaitFor([] { return visiblePanels() == 1; }, 10000)); // the menu, no panel
    const QString byTitle = u'^' + title + u'$';
    QVERIFY(visibleWindows({QStringLiteral("--name"), byTitle}).isEmpty());

    xdotool({QStringLiteral("key"), keys});
    QVERIFY(QTest::qWaitFor([&] { return !visibleWindows({QStringLiteral("--name"), byTitle}).isEmpty(); }, 10000));
    // The menu is gone: only the window the command opened is the program's.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows({QStringLiteral("--class"), QStringLiteral("zeitfalter")}),
                              visibleWindows({QStringLiteral("--name"), byTitle}), 5000);
}

void TestEndToEnd::movedDatabaseKeepsTheRunningTask()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("daten"));
    writeHistory(folder);
    const QString database = QDir(folder).filePath(QStringLiteral("zeitfalter.sqlite"));
    const QString copy = root.filePath(QStringLiteral("sicherung.sqlite"));
    QVERIFY(QFile::copy(database, copy));

    QProcess app;
    const std::optional<QProcessEnvironment> environment = startLaunched(app, folder);
    QVERIFY(environment);
    const auto stopApp = qScopeGuard([&] {
        app.terminate();
        app.waitForFinished(10000);
    });
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
    xdotool({QStringLiteral("key"), QStringLiteral("1")}); // starts Huber's task
    QTRY_COMPARE_WITH_TIMEOUT(openStarts(database, QStringLiteral("H")).value_or(QStringList()).size(), 1, 5000);
    const QString start = openStarts(database, QStringLiteral("H"))->constFirst();

    QVERIFY(QDir(folder).removeRecursively());
    // Another session's program, which no bus hands over to the running one, on the same folder.
    QProcessEnvironment otherSession = *environment;
    otherSession.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + root.filePath(QStringLiteral("kein-bus")));
    QProcess second;
    second.setProcessEnvironment(otherSession);
    second.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(second.waitForStarted());
    const auto stopSecond = qScopeGuard([&] {
        second.kill();
        second.waitForFinished(5000);
    });
    // Its alert "Datenbank konnte nicht geöffnet werden" is its only window.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !visibleWindows({QStringLiteral("--pid"), QString::number(second.processId())}).isEmpty();
        },
        20000));
    // The running program may have made the folder again for its rescued copy; the second one adds nothing there.
    QVERIFY(!QFileInfo::exists(database));

    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(copy, database));
    app.terminate(); // the running entry's heartbeat is written at quit
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(openStarts(database, QStringLiteral("H"), true), std::optional(QStringList{start}));
}

// A click on one of its notifications makes GNOME activate the application: that shows the panel and never hides
// it. A second launch (the desktop's keyboard shortcut) still toggles, and hands over before it builds any window:
// it needs no X server, and one that it would fail to connect to leaves it unharmed.
void TestEndToEnd::desktopActivationAndSecondLaunch()
{
    const LaunchedProgram program;
    QVERIFY(program.environment);
    QProcessEnvironment headless = *program.environment;
    headless.remove(QStringLiteral("DISPLAY"));
    headless.remove(QStringLiteral("WAYLAND_DISPLAY"));
    headless.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    const QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(activate(bus));
    QVERIFY(panelSettles(1));
    QVERIFY(activate(bus));
    QVERIFY(panelSettles(1));
    QCOMPARE(launchAgain(headless), 0);
    QVERIFY(panelSettles(0));
    QVERIFY(activate(bus));
    QVERIFY(panelSettles(1));
    QCOMPARE(launchAgain(headless), 0);
    QVERIFY(panelSettles(0));
    QCOMPARE(launchAgain(headless), 0);
    QVERIFY(panelSettles(1));
}

// Not running yet, the program is started by the bus for the desktop's activation, and shows its panel.
void TestEndToEnd::busStartsTheProgramForTheDesktop()
{
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEITFALTER_DATA_DIR"), data.path());
    const ActivatingBus activating(environment);
    QVERIFY(activating.bus() && activating.bus()->isConnected());

    QVERIFY(activate(*activating.bus()));
    QVERIFY(panelSettles(1));
    QVERIFY(activate(*activating.bus()));
    QVERIFY(panelSettles(1));
}

// With a tray and a notification server on its bus, as on a desktop, start, pause and a second launch leave
// nothing on standard error: what the program notes on the way is only for who asks for it.
void TestEndToEnd::normalUseWritesNoLog()
{
    FakeStatusNotifierWatcher tray(QStringLiteral("tray"));
    QVERIFY(tray.start());
    NotificationDaemon notifications;
    QVERIFY(notifications.isRunning());
    QTemporaryDir data;
    writeHistory(data.path());
    const QString database = data.filePath(QStringLiteral("zeitfalter.sqlite"));
    const auto running = [&database] {
        return openStarts(database, QStringLiteral("H")).value_or(QStringList()).size();
    };

    QProcess app;
    const std::optional<QProcessEnvironment> environment = startLaunched(app, data.path(), QProcess::SeparateChannels);
    const auto stopApp = qScopeGuard([&] {
        app.terminate();
        app.waitForFinished(10000);
    });
    QVERIFY(environment);
    QTRY_COMPARE_WITH_TIMEOUT(tray.items.size(), 1, 10000);

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
    xdotool({QStringLiteral("key"), QStringLiteral("1")}); // starts Huber's task
    QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 5000);
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("1")}); // pauses it
    QTRY_COMPARE_WITH_TIMEOUT(running(), 0, 5000);
    QCOMPARE(launchAgain(*environment), 0);
    QVERIFY(panelSettles(0));

    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    const QByteArray log = app.readAllStandardError();
    QVERIFY2(log.isEmpty(), log.constData());
}

// A Qt set to Wayland for all programs: where an X server answers, the program runs on it all the same, so its
// panel is an X window that the hot key shows.
void TestEndToEnd::waylandAskedRunsOnX11()
{
    QTemporaryDir data;
    QProcess app;
    const auto stopApp = qScopeGuard([&] {
        app.terminate();
        app.waitForFinished(10000);
    });
    QVERIFY(startLaunched(app, data.path(), QProcess::ForwardedChannels,
                          {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")}}));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
