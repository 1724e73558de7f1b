// Starts the real application under Xvfb and drives it as a user would: hot key, typing, keys.
#include "applicationprocess.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 0);
}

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

// Starts the real program on its own data folder; the environment it got serves a second launch.
QProcessEnvironment startProgram(QProcess &app, const QString &dataFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEITFALTER_DATA_DIR"), dataFolder);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    return environment;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hotKeyAddAndStartATask();
    void hotKeyTogglesThePanel_data();
    void hotKeyTogglesThePanel();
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
    const QProcessEnvironment environment = startProgram(app, data.path());
    QVERIFY(app.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(taskCount(database), 0, 10000);
    QTest::qWait(500); // the hot key is grabbed at the end of the launch

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QTest::qWait(400);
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
    QGuiApplication::primaryScreen()->grabWindow(0).save(artefacts + QStringLiteral("/panel-running.png"));

    // A second launch hands over to the running one, which hides its panel, and exits.
    QCOMPARE(visiblePanels(), 1);
    QCOMPARE(launchAgain(environment), 0);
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
    if (windowManager) {
        openbox.start(QStringLiteral("openbox"), {});
        QVERIFY2(openbox.waitForStarted(), "openbox is needed (scripts/setup --tests)");
        QTest::qWait(500);
    }
    const auto stopOpenbox = qScopeGuard([&] {
        openbox.terminate();
        openbox.waitForFinished(5000);
    });

    QTemporaryDir data;
    QProcess app;
    const QProcessEnvironment environment = startProgram(app, data.path());
    QVERIFY(app.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(taskCount(data.filePath(QStringLiteral("zeitfalter.sqlite"))), 0, 10000);
    QTest::qWait(500); // the hot key is grabbed at the end of the launch
    const auto stopApp = qScopeGuard([&] {
        app.terminate();
        app.waitForFinished(10000);
    });

    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == secondLaunch) {
            QCOMPARE(launchAgain(environment), 0);
        } else {
            xdotool({QStringLiteral("key"), keys[i]});
        }
        QTest::qWait(500);
        QVERIFY2(visiblePanels() == shown[i], qPrintable(QStringLiteral("after key %1 (%2)").arg(i + 1).arg(keys[i])));
    }
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
