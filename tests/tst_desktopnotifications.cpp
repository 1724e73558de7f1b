// The notification service over D-Bus, against python3-dbusmock's notification daemon on a private bus.
#include "notificationdaemon.h"
#include "platform/desktopnotifications.h"
#include "shellnotifications.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

// Registers the enum with Qt's meta-type system, because gnomeShellGetsItsOwnInterface has a table
// column of this type and QFETCH reads it back by type. The macro has to stand outside every
// namespace, so it cannot move into the one below.
Q_DECLARE_METATYPE(ShellNotifications::Answer)

namespace {

using Error = std::optional<QString>;

// Identifier, title and body, in that order. The "&", "<" and ">" in the body matter: bodyMarkup
// uses them to tell escaped text from plain text, and the shell's own interface must receive them
// unchanged.
const NotificationCenter::Request reminder{QStringLiteral("stuendliche-erinnerung"),
                                           QStringLiteral("Noch im richtigen Projekt?"),
                                           QStringLiteral("Seit 1 Stunde läuft: Nordwerk · Bau & <Test>")};

// Adds the request and waits for the answer; the call itself must not wait.
Error add(DesktopNotifications &center, const NotificationCenter::Request &request = reminder)
{
    // Two levels: the outer optional is empty until the callback has run; the inner one is empty
    // on success and holds the error text on failure.
    std::optional<Error> answer;
    center.add(request, [&answer](const Error &error) { answer = error; });
    // Set already at this point means the callback ran inside center.add(). Returning a text makes
    // the caller's comparison with Error() fail.
    if (answer)
        return QStringLiteral("answered before the event loop ran");
    // Keeps the event loop running, in which the D-Bus replies arrive, for at most 30 seconds. A
    // server that stays silent thus fails the test with a text instead of hanging it.
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000))
        return QStringLiteral("no answer");
    return *answer;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name. Tests that need a server
// declare the mock before the center, so its name is on the bus before the center exists and the
// center is destroyed first. Each test starts with fresh mocks, which is why the ids below can be
// written as 1, 2 and 3.
class TestDesktopNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void notifyCall();
    void clickOnGnomeShellActivatesTheApplication_data();
    void clickOnGnomeShellActivatesTheApplication();
    void gnomeShellGetsItsOwnInterface_data();
    void gnomeShellGetsItsOwnInterface();
    void withdrawnAtQuit();
    void withdrawnFromGnomeShellAtQuit();
    void bodyMarkup_data();
    void bodyMarkup();
    void replacesOurNotificationStillOnScreen_data();
    void replacesOurNotificationStillOnScreen();
    void responses_data();
    void responses();
    void serverInformation();
    void noServer();
    void serverAnsweringWithErrors();
};

// Qt Test runs this once before the other tests. The name is global state:
// gnomeShellGetsItsOwnInterface changes it and has to put it back for the tests after it.
void TestDesktopNotifications::initTestCase()
{
    // As the program names itself; the notifications name the same desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.zeitfalter.Zeitfalter"));
}

// The mock keeps its own server name here, so the request takes the common interface with a
// default action, as for any server that is not GNOME Shell.
void TestDesktopNotifications::notifyCall()
{
    NotificationDaemon daemon;
    QVERIFY(daemon.isRunning());
    DesktopNotifications center;
    QCOMPARE(add(center), Error());
    const QList<NotificationDaemon::NotifyCall> calls = daemon.notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].appName, QStringLiteral("Zeitfalter"));
    // In the notification protocol 0 asks for a new notification; another value names the one to
    // replace.
    QCOMPARE(calls[0].replacesId, 0u);
    QCOMPARE(calls[0].summary, QStringLiteral("Noch im richtigen Projekt?"));
    // Actions travel as a flat list of key and label in turn, so one action makes two strings. The
    // label is compared in clickOnGnomeShellActivatesTheApplication.
    QVERIFY2(calls[0].actions.size() == 2 && calls[0].actions[0] == "default", qPrintable(calls[0].actions.join(',')));
    QCOMPARE(calls[0].hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // Tied to the application: its icon, and the entry by which the desktop finds and activates it.
    QCOMPARE(calls[0].appIcon, QStringLiteral("de.zeitfalter.Zeitfalter"));
    QCOMPARE(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("de.zeitfalter.Zeitfalter"));
}

void TestDesktopNotifications::clickOnGnomeShellActivatesTheApplication_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("actions");
    const QStringList defaultAction{QStringLiteral("default"), QStringLiteral("Liste öffnen")};
    QTest::newRow("GNOME Shell activates the application") << "gnome-shell" << QStringList();
    QTest::newRow("another server sends the click") << "xfce4-notifyd" << defaultAction;
    // The server name has to match as a whole: a test for the prefix "gnome-shell" would drop the
    // action here, and a click on this server would then do nothing.
    QTest::newRow("a name that only starts alike") << "gnome-shell-fork" << defaultAction;
}

// GNOME Shell passes a click on a notification with a default action on, and nothing more: its menu stays open
// and the keyboard with the window that had it. Without one it activates the application and closes the menu.
void TestDesktopNotifications::clickOnGnomeShellActivatesTheApplication()
{
    QFETCH(QString, server);
    QFETCH(QStringList, actions);
    NotificationDaemon daemon;
    // Set before the center is built, so whenever it asks for the server it hears this name.
    QVERIFY(daemon.setServerName(server));
    DesktopNotifications center;
    QCOMPARE(add(center), Error());
    const QList<NotificationDaemon::NotifyCall> calls = daemon.notifyCalls();
    // No ShellNotifications runs in this test, so even under the name gnome-shell the request has
    // to arrive as a Notify call.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].actions, actions);
    QCOMPARE(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("de.zeitfalter.Zeitfalter"));
}

// Three conditions lead to the shell's own interface: the server's name, the shell accepting the
// application, and a desktop file name. The first row meets them all, and each further row breaks
// one.
void TestDesktopNotifications::gnomeShellGetsItsOwnInterface_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<ShellNotifications::Answer>("answer");
    QTest::addColumn<QString>("desktopFile");
    QTest::addColumn<bool>("throughShell");
    const QString ours = QStringLiteral("de.zeitfalter.Zeitfalter");
    using Answer = ShellNotifications::Answer;
    QTest::newRow("GNOME Shell") << "gnome-shell" << Answer::accepts << ours << true;
    QTest::newRow("another server") << "xfce4-notifyd" << Answer::accepts << ours << false;
    QTest::newRow("GNOME Shell that finds no desktop entry") << "gnome-shell" << Answer::refuses << ours << false;
    QTest::newRow("no desktop entry named") << "gnome-shell" << Answer::accepts << QString() << false;
}

// A click on GNOME Shell's own notifications calls the application's action, which shows the panel whatever
// window of ours is open; a notification of the common interface would only raise that window.
void TestDesktopNotifications::gnomeShellGetsItsOwnInterface()
{
    QFETCH(QString, server);
    QFETCH(ShellNotifications::Answer, answer);
    QFETCH(QString, desktopFile);
    QFETCH(bool, throughShell);
    QGuiApplication::setDesktopFileName(desktopFile);
    // QCOMPARE and QVERIFY leave the function when they fail, so the name is restored by a guard
    // and not by a last line that might not be reached.
    const auto restore =
        qScopeGuard([] { QGuiApplication::setDesktopFileName(QStringLiteral("de.zeitfalter.Zeitfalter")); });
    NotificationDaemon daemon;
    QVERIFY(daemon.setServerName(server));
    ShellNotifications shell(answer);
    QVERIFY(shell.isRunning());
    DesktopNotifications center;
    QCOMPARE(add(center), Error());

    const QList<ShellNotifications::AddCall> added = shell.addCalls();
    // Exactly one of the two ways may be used, or the user would see the reminder twice or not at
    // all.
    QCOMPARE(daemon.notifyCalls().size(), throughShell ? 0 : 1);
    if (!throughShell) {
        // A refusal can only be learnt by asking, so that row shows one attempt at the shell
        // before the Notify call. In the other two rows the shell must not be asked.
        QCOMPARE(added.size(), answer == ShellNotifications::Answer::refuses ? 1 : 0);
        return;
    }
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0].application, desktopFile);
    // The request's identifier goes to the shell as it is; withdrawnFromGnomeShellAtQuit relies on
    // it to remove the notification again.
    QCOMPARE(added[0].identifier, QStringLiteral("stuendliche-erinnerung"));
    // Plain text: the shell shows the body as it is.
    const QVariantMap expected{{QStringLiteral("title"), reminder.title},
                               {QStringLiteral("body"), reminder.body},
                               {QStringLiteral("default-action"), QStringLiteral("app.show-panel")}};
    // Comparing the whole map also catches a key too many, not just a wrong value.
    QCOMPARE(added[0].notification, expected);
}

// Withdrawn before the program ends, so that restarts do not pile reminders up; the call waits for the server,
// since no loop runs at that point.
void TestDesktopNotifications::withdrawnAtQuit()
{
    NotificationDaemon daemon;
    DesktopNotifications center;
    QCOMPARE(add(center), Error());                                                                       // id 1
    QCOMPARE(add(center, {QStringLiteral("andere"), QStringLiteral("T"), QStringLiteral("B")}), Error()); // id 2
    QCOMPARE(add(center, {QStringLiteral("dritte"), QStringLiteral("T"), QStringLiteral("B")}), Error()); // id 3
    // The server reports 2 as gone, which leaves 1 and 3 to withdraw. Closing 2 again could hit a
    // notification that has since been given the same id.
    QVERIFY(daemon.notificationClosed(2));
    QCOMPARE(add(center), Error()); // orders the signal before the next step; replaces 1

    center.withdrawAll();
    QList<uint> closed = daemon.closeCalls();
    // The order in which the notifications are withdrawn is not part of the contract, so the ids
    // are sorted before the comparison.
    std::sort(closed.begin(), closed.end());
    QCOMPARE(closed, (QList<uint>{1, 3}));

    // The first withdrawal has emptied the list, so a second one sends nothing and the count stays
    // at 2.
    center.withdrawAll();
    QCOMPARE(daemon.closeCalls().size(), 2);
    QCOMPARE(add(center), Error());
    // The withdrawn id 1 must be forgotten as well: the same request now starts a new notification
    // instead of replacing a closed one.
    QCOMPARE(daemon.notifyCalls().constLast().replacesId, 0u);
}

// The shell identifies notifications by application and identifier instead of a number from the
// server, so withdrawal takes a different call from the one in withdrawnAtQuit.
void TestDesktopNotifications::withdrawnFromGnomeShellAtQuit()
{
    NotificationDaemon daemon;
    QVERIFY(daemon.setServerName(QStringLiteral("gnome-shell")));
    ShellNotifications shell;
    QVERIFY(shell.isRunning());
    DesktopNotifications center;
    QCOMPARE(add(center), Error());
    QCOMPARE(add(center, {QStringLiteral("andere"), QStringLiteral("T"), QStringLiteral("B")}), Error());
    QCOMPARE(add(center), Error()); // the same identifier replaces it in the shell

    center.withdrawAll();
    QStringList removed = shell.removeCalls();
    removed.sort();
    // Three requests with two identifiers give two removals. Each recorded call reads as the
    // application's name, a blank and the identifier.
    QCOMPARE(removed, (QStringList{QStringLiteral("de.zeitfalter.Zeitfalter andere"),
                                   QStringLiteral("de.zeitfalter.Zeitfalter stuendliche-erinnerung")}));
    // Nothing was shown through Notify, so there is no id to close on the common interface.
    QVERIFY(daemon.closeCalls().isEmpty());
    center.withdrawAll();
    QCOMPARE(shell.removeCalls().size(), 2);
}

// The rows differ in the capability body-markup. A server with it parses the body, so "<Test>" has
// to arrive as "&lt;Test&gt;"; one without it would show those entities literally.
void TestDesktopNotifications::bodyMarkup_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("markup escaped") << "body body-markup actions"
                                    << "Seit 1 Stunde läuft: Nordwerk · Bau &amp; &lt;Test&gt;";
    QTest::newRow("plain text as it is") << "body actions"
                                         << "Seit 1 Stunde läuft: Nordwerk · Bau & <Test>";
}

void TestDesktopNotifications::bodyMarkup()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, body);
    NotificationDaemon daemon(capabilities);
    DesktopNotifications center;
    QCOMPARE(add(center), Error());
    const QList<NotificationDaemon::NotifyCall> calls = daemon.notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].body, body);
}

void TestDesktopNotifications::replacesOurNotificationStillOnScreen_data()
{
    QTest::addColumn<QString>("closedBy");
    // Whether the third Notify call names the first notification (id 1) or asks for a new one (0).
    QTest::addColumn<bool>("replaces");
    QTest::newRow("still on screen") << "" << true;
    QTest::newRow("closed by the server") << "server" << false;
    QTest::newRow("closed by another sender: ignored") << "imposter" << true;
}

void TestDesktopNotifications::replacesOurNotificationStillOnScreen()
{
    QFETCH(QString, closedBy);
    QFETCH(bool, replaces);
    NotificationDaemon daemon;
    // A second mock under a bus name of its own. It can send the same signal with the same id, so
    // the sender is all that tells the two apart.
    NotificationDaemon imposter(QString(), QStringLiteral("org.example.Imposter"));
    QVERIFY(imposter.isRunning());
    DesktopNotifications center;
    QCOMPARE(add(center), Error());
    const uint first = 1; // the daemon template counts from 1
    if (closedBy == "server")
        QVERIFY(daemon.notificationClosed(first));
    else if (closedBy == "imposter")
        QVERIFY(imposter.notificationClosed(first));
    // Another request's notification is never replaced; it also orders the signal before the next call.
    QCOMPARE(add(center, {QStringLiteral("andere"), QStringLiteral("T"), QStringLiteral("B")}), Error());
    QCOMPARE(add(center), Error());
    const QList<NotificationDaemon::NotifyCall> calls = daemon.notifyCalls();
    // In order: the reminder, the other request, the reminder again. The last one shows whether
    // the center still holds id 1.
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[1].replacesId, 0u);
    QCOMPARE(calls[2].replacesId, replaces ? first : 0u);
}

// A response counts when the notification service sends it and its id is one the center still
// holds. The action's key makes no difference, as the row with "weiter" shows.
void TestDesktopNotifications::responses_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("responds");
    QTest::addColumn<QString>("closedBy"); // who said the notification closed before the action came
    QTest::newRow("click on ours") << "server" << 1u << "default" << true << "";
    QTest::newRow("any action on ours") << "server" << 1u << "weiter" << true << "";
    QTest::newRow("an id we never got") << "server" << 7u << "default" << false << "";
    QTest::newRow("another sender") << "imposter" << 1u << "default" << false << "";
    // After the server closed 1, an action with that id belongs to somebody else's notification
    // and must not open anything of ours.
    QTest::newRow("a reused id after close") << "server" << 1u << "default" << false << "server";
    QTest::newRow("closed by another sender: still ours") << "server" << 1u << "default" << true << "imposter";
}

void TestDesktopNotifications::responses()
{
    QFETCH(QString, sender);
    QFETCH(uint, id);
    QFETCH(QString, action);
    QFETCH(bool, responds);
    QFETCH(QString, closedBy);
    NotificationDaemon daemon;
    NotificationDaemon imposter(QString(), QStringLiteral("org.example.Imposter"));
    DesktopNotifications center;
    // The spy has to be connected before the signal is sent, since it records from then on.
    QSignalSpy responded(&center, &NotificationCenter::responded);
    QCOMPARE(add(center), Error());
    // The close goes out before the action, so the center has to drop the id, or keep it for the
    // imposter, by the time the action arrives.
    if (!closedBy.isEmpty())
        QVERIFY((closedBy == "server" ? daemon : imposter).notificationClosed(1));

    QVERIFY((sender == "server" ? daemon : imposter).actionInvoked(id, action));
    // The signal came before the answer to this call, so it has been handled by now.
    QCOMPARE(add(center), Error());
    QCOMPARE(responded.count(), responds ? 1 : 0);
}

void TestDesktopNotifications::serverInformation()
{
    NotificationDaemon daemon(QStringLiteral("body actions"));
    DesktopNotifications center;
    std::optional<NotificationCenter::ServerInfo> server;
    center.readServerInfo([&server](const NotificationCenter::ServerInfo &read) { server = read; });
    // The answer comes through the event loop, which QTRY_VERIFY keeps running until the callback
    // has filled the optional.
    QTRY_VERIFY(server);
    QCOMPARE(server->error, Error());
    QCOMPARE(server->name, QStringLiteral("mock-notify"));
    QCOMPARE(server->vendor, QStringLiteral("test vendor"));
    QCOMPARE(server->version, QStringLiteral("1.0"));
    QCOMPARE(server->capabilities, (QStringList{"body", "actions"}));

    std::optional<bool> granted;
    center.requestAuthorization([&granted](bool answer, const Error &) { granted = answer; });
    // There is no permission to ask for over D-Bus in this case: a server that answers counts as
    // granted.
    QTRY_COMPARE(granted, std::optional(true));
}

// No mock is started, so nobody owns the notification service's name on the bus. Each request
// still has to be answered, and with an error.
void TestDesktopNotifications::noServer()
{
    DesktopNotifications center;
    const Error error = add(center);
    QVERIFY(error);
    QVERIFY(!error->isEmpty());

    std::optional<std::pair<bool, Error>> permission;
    center.requestAuthorization([&permission](bool granted, const Error &error) { permission = {granted, error}; });
    // As in add(), the callback must not run inside the call, even when the failure is known
    // early.
    QVERIFY(!permission);
    QTRY_VERIFY(permission);
    QCOMPARE(permission->first, false);
    QVERIFY(permission->second);

    std::optional<NotificationCenter::ServerInfo> server;
    center.readServerInfo([&server](const NotificationCenter::ServerInfo &read) { server = read; });
    QTRY_VERIFY(server);
    QVERIFY(server->error);
}

void TestDesktopNotifications::serverAnsweringWithErrors()
{
    // Claims the real service name by passing it explicitly, so the center talks to this mock as
    // its server.
    NotificationDaemon broken(QString(), NotificationDaemon::service + QString());
    QVERIFY(broken.isRunning());
    // The template was not loaded for this name: give it methods that fail.
    QCOMPARE(broken
                 .mock(QStringLiteral("AddMethod"), {QString(), QStringLiteral("GetCapabilities"), QString(),
                                                     QStringLiteral("as"), QStringLiteral("ret = ['body']")})
                 .type(),
             QDBusMessage::ReplyMessage);
    // The input signature is that of Notify: name, replaced id, icon, summary, body, actions,
    // hints and timeout. It has to match the center's call, or the bus error would be a different
    // one from "Kaputt".
    QCOMPARE(broken
                 .mock(QStringLiteral("AddMethod"),
                       {QString(), QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
                        QStringLiteral("raise dbus.exceptions.DBusException('Kaputt', "
                                       "name='org.freedesktop.DBus.Error.Failed')")})
                 .type(),
             QDBusMessage::ReplyMessage);
    DesktopNotifications center;
    // The caller gets the server's message alone, without the D-Bus error name in front.
    QCOMPARE(add(center), Error(QStringLiteral("Kaputt")));
}

// Runs on a QCoreApplication, so no display is needed. QGuiApplication::setDesktopFileName is
// static and works without a QGuiApplication object.
QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
