// The real application with a task running for over an hour, against python3-dbusmock's notification
// daemon on a private session bus: one reminder, only a click on it opens the panel, and quitting withdraws it.
#include "applicationprocess.h"
#include "notificationdaemon.h"
#include "shellnotifications.h"
#include "store/appdatabase.h"
#include "store/daystore.h"
#include "store/settings.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <ctime>

using namespace std::chrono;

namespace {

// A zone in which it is about noon now, so the running task is not split at midnight during the test.
QByteArray noonZone()
{
    const int offset = 12 - QDateTime::currentDateTimeUtc().time().hour();
    if (offset == 0)
        return "Etc/GMT";
    return "Etc/GMT" + QByteArray(offset > 0 ? "-" : "+") + QByteArray::number(std::abs(offset));
}

} // namespace

class TestReminderEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneReminderAndItsClickOpensThePanel();
    void gnomeShellsClickCallsTheApplication();

private:
    QTemporaryDir m_data;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

void TestReminderEndToEnd::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    qputenv("TZ", noonZone());
    tzset();
    m_environment.insert(QStringLiteral("TZ"), QString::fromLatin1(noonZone()));
    m_environment.insert(QStringLiteral("ZEITFALTER_DATA_DIR"), m_data.path());
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zeitfalter.erinnerung.info=true"));

    const Instant now = systemNow();
    // The program's own settings file: it reads no other.
    Settings settings;
    DayStore store(std::make_unique<AppDatabase>(m_data.path()), settings, [now] { return now - 70min; });
    const auto task = store.addTask(
        Texte{std::nullopt, QStringLiteral("Nordwerk"), QStringLiteral("Website"), QStringLiteral("Relaunch")}, {});
    QVERIFY(task);
    store.start(task->id);
    store.writeHeartbeat(now); // alive, not left stale by an earlier run

    settings.setErinnerungStuendlich(true);
}

void TestReminderEndToEnd::oneReminderAndItsClickOpensThePanel()
{
    NotificationDaemon daemon;
    NotificationDaemon imposter(QString(), QStringLiteral("org.example.Imposter"));
    QVERIFY(daemon.isRunning());
    QVERIFY(imposter.isRunning());

    QProcess app;
    app.setProcessEnvironment(m_environment);
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(app.waitForStarted());

    // The first check runs 15 s after launch.
    QTRY_COMPARE_WITH_TIMEOUT(daemon.notifyCalls().size(), 1, 40000);
    const NotificationDaemon::NotifyCall call = daemon.notifyCalls().constFirst();
    QCOMPARE(call.summary, QStringLiteral("Noch im richtigen Projekt?"));
    QCOMPARE(call.body, QStringLiteral("Seit 1 Stunde läuft: Nordwerk · Website – Relaunch"));
    QCOMPARE(call.appIcon, QStringLiteral("de.zeitfalter.Zeitfalter"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("de.zeitfalter.Zeitfalter"));
    const uint id = 1; // the daemon template counts from 1
    QCOMPARE(visiblePanels(), 0);

    // Neither a click from another sender nor one on an id we never got: the toggle then shows the panel.
    QVERIFY(imposter.actionInvoked(id));
    QVERIFY(daemon.actionInvoked(id + 41));
    QCOMPARE(launchAgain(m_environment), 0);
    QTRY_COMPARE(visiblePanels(), 1);

    // A click while the panel is open leaves it open: the toggle then hides it.
    QVERIFY(daemon.actionInvoked(id));
    QCOMPARE(launchAgain(m_environment), 0);
    QTRY_COMPARE(visiblePanels(), 0);

    QVERIFY(daemon.actionInvoked(id));
    QTRY_COMPARE(visiblePanels(), 1);

    // Quitting withdraws the reminder still on screen: the next run's would pile up with it.
    QVERIFY(daemon.closeCalls().isEmpty());
    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(daemon.closeCalls(), QList<uint>{id});
    QCOMPARE(daemon.notifyCalls().size(), 1);
    const QString log = QString::fromUtf8(app.readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral("Erlaubnis angefragt: true ")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Mitteilung übergeben (1 h)")), qPrintable(log));
    // The reminder's lines alone: the clicks and the missing logind leave no note unless asked for.
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("zeitfalter.erinnerung: ")), qPrintable(log));
}

// GNOME Shell gets the reminder through its own interface; a click makes the shell call the application's
// action on its bus name, as a desktop would with any open window of ours: the panel shows and stays.
void TestReminderEndToEnd::gnomeShellsClickCallsTheApplication()
{
    NotificationDaemon daemon;
    QVERIFY(daemon.setServerName(QStringLiteral("gnome-shell")));
    ShellNotifications shell;
    QVERIFY(shell.isRunning());

    QProcess app;
    app.setProcessEnvironment(m_environment);
    app.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(app.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(shell.addCalls().size(), 1, 40000);
    const ShellNotifications::AddCall call = shell.addCalls().constFirst();
    QCOMPARE(call.application, QStringLiteral("de.zeitfalter.Zeitfalter"));
    QCOMPARE(call.notification.value(QStringLiteral("body")).toString(),
             QStringLiteral("Seit 1 Stunde läuft: Nordwerk · Website – Relaunch"));
    const QString action = call.notification.value(QStringLiteral("default-action")).toString();
    QVERIFY2(action.startsWith(QLatin1String("app.")), qPrintable(action));
    QVERIFY(daemon.notifyCalls().isEmpty());
    QCOMPARE(visiblePanels(), 0);

    // What the shell does on a click: the action, named without its "app." prefix, on the entry's bus name.
    const auto click = [&action] {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("de.zeitfalter.Zeitfalter"), QStringLiteral("/de/zeitfalter/Zeitfalter"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        const QVariantMap platformData{{QStringLiteral("desktop-startup-id"), QStringLiteral("_TIME0")}};
        message.setArguments({action.mid(4), QVariantList(), platformData});
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000).type();
    };
    QCOMPARE(click(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(visiblePanels(), 1);
    QCOMPARE(click(), QDBusMessage::ReplyMessage);
    QTest::qWait(300);
    QCOMPARE(visiblePanels(), 1);

    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(shell.removeCalls(), QStringList{QStringLiteral("de.zeitfalter.Zeitfalter stuendliche-erinnerung")});
}

QTEST_GUILESS_MAIN(TestReminderEndToEnd)
#include "tst_reminderendtoend.moc"
