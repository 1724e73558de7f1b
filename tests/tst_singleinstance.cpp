/*
 * Checks how a launch hands over to an instance already on the session bus, and how that instance
 * answers calls from the desktop. The test program plays both parts: runSecondLaunch() starts the
 * same executable with --second-launch, main() then turns to secondLaunch(), and the exit code
 * carries the result back. The first instance lives in the test's own process, so each wait has to
 * keep the event loop turning or it could not answer. The bus name is held by one owner at a time;
 * a test has to leave it free for the next.
 */
#include "platform/gnomekeybinding.h"
#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

// A second launch, run before any application object exists, as the program does.
int secondLaunch()
{
    // Each result gets an exit code of its own, which is all the parent process sees: 0 for handed
    // over, 3 for nobody there, 4 for an owner that gave no proper answer.
    switch (SingleInstance::handOver()) {
    case SingleInstance::Handover::handedOver:
        return 0;
    case SingleInstance::Handover::noneRunning:
        return 3;
    case SingleInstance::Handover::failed:
        return 4;
    }
    return 5;
}

// Negative results stand for a launch that did not end in time (-1) or crashed (-2). They cannot
// be mistaken for an exit code, which is never negative here.
int runSecondLaunch()
{
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-launch")});
    // QProcess::waitForFinished() would block the event loop, and the first instance in this
    // process could not answer the launch it is waiting for. After a timeout the process is killed
    // as it leaves scope.
    if (!QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 10000))
        return -1;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
}

QDBusMessage callApplication(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(SingleInstance::serviceName),
                                                       QLatin1String(SingleInstance::objectPath),
                                                       QStringLiteral("org.freedesktop.Application"), method);
    call.setArguments(arguments);
    // The call is answered by this process's own loop.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
    // The wait is longer than the call's own limit of 5 seconds, so a call without an answer still
    // ends with its error reply. The empty message returned otherwise is not of the reply type, so
    // the callers' checks fail.
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 10000))
        return {};
    return pending.reply();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nobodyToHandOverTo();
    void secondLaunchTogglesTheFirst();
    void ownerThatDoesNotAnswer();
    void desktopActivationShows_data();
    void desktopActivationShows();
    void unknownActionChangesNothing();
    void shortcutCommandToggles();
};

void TestSingleInstance::nobodyToHandOverTo()
{
    // No instance has been claimed in this test, so the launch has to report that nobody is
    // running.
    QCOMPARE(runSecondLaunch(), 3);
}

void TestSingleInstance::secondLaunchTogglesTheFirst()
{
    SingleInstance first;
    QVERIFY(first.claim());
    QSignalSpy toggled(&first, &SingleInstance::togglePanelRequested);
    QSignalSpy shown(&first, &SingleInstance::showPanelRequested);

    // Two launches, to show that the instance goes on answering after the first one.
    for (int launch = 1; launch <= 2; ++launch) {
        QCOMPARE(runSecondLaunch(), 0);
        // Compared as soon as the launch has ended, without waiting: the request has to be out
        // before the caller gets its answer.
        QCOMPARE(toggled.count(), launch);
    }
    QCOMPARE(shown.count(), 0);
}

// The name is taken by something that is not Zeitfalter, or by one that hangs: the launch gives up.
void TestSingleInstance::ownerThatDoesNotAnswer()
{
    // A connection of its own takes the name and offers no object there, so the name has an owner
    // but the call gets no useful answer.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QVERIFY(other.registerService(QLatin1String(SingleInstance::serviceName)));
    QCOMPARE(runSecondLaunch(), 4);
    // The name and the connection have to be given back, or the next test could not claim the
    // name.
    QVERIFY(other.unregisterService(QLatin1String(SingleInstance::serviceName)));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void TestSingleInstance::desktopActivationShows_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("data");
    // The data a desktop sends along with an activation; the row without it shows that it may be
    // left empty.
    const QVariantMap startupId{{QStringLiteral("desktop-startup-id"), QStringLiteral("gnome-shell-12_TIME345")}};
    QTest::newRow("activate") << "Activate" << startupId;
    QTest::newRow("activate without data") << "Activate" << QVariantMap();
    QTest::newRow("open is activating") << "Open" << startupId;
    QTest::newRow("the notifications' action") << "ActivateAction" << startupId;
}

// The desktop asks to show, never to toggle: a click on a notification must not hide the open panel.
void TestSingleInstance::desktopActivationShows()
{
    QFETCH(QString, method);
    QFETCH(QVariantMap, data);
    SingleInstance first;
    QVERIFY(first.claim());
    QSignalSpy toggled(&first, &SingleInstance::togglePanelRequested);
    QSignalSpy shown(&first, &SingleInstance::showPanelRequested);

    // Each method has its own argument list: Open takes a list of files before the data,
    // ActivateAction the action's name and its parameters, Activate the data alone. The types have
    // to fit too, since the bus matches a call by its signature.
    const QVariantList arguments = method == "Open" ? QVariantList{QStringList(), data}
                                   : method == "ActivateAction"
                                       ? QVariantList{QStringLiteral("show-panel"), QVariantList(), data}
                                       : QVariantList{QVariant::fromValue(data)};
    const QDBusMessage reply = callApplication(method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(toggled.count(), 0);
}

void TestSingleInstance::unknownActionChangesNothing()
{
    SingleInstance first;
    QVERIFY(first.claim());
    QSignalSpy toggled(&first, &SingleInstance::togglePanelRequested);
    QSignalSpy shown(&first, &SingleInstance::showPanelRequested);
    // The warning is expected, not just tolerated: the test fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, "Zeitfalter kennt die Aktion „quit“ nicht.");
    const QDBusMessage reply =
        callApplication(QStringLiteral("ActivateAction"), {QStringLiteral("quit"), QVariantList(), QVariantMap()});
    // The caller still gets a normal reply and no error; the unknown action merely has no effect.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(shown.count() + toggled.count(), 0);
}

// The desktop's shortcut runs the bus call through a shell and toggles, as a second launch does.
void TestSingleInstance::shortcutCommandToggles()
{
    SingleInstance first;
    QVERIFY(first.claim());
    QSignalSpy toggled(&first, &SingleInstance::togglePanelRequested);
    QSignalSpy shown(&first, &SingleInstance::showPanelRequested);
    const QString command =
        GnomeKeybinding::commandLine(SingleInstance::actionCommand(QLatin1String(SingleInstance::togglePanelAction)));
    for (int press = 1; press <= 2; ++press) {
        QProcess shell;
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Run by a shell, so the quoting done by commandLine() is tested together with the call
        // itself.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(QTest::qWaitFor([&shell] { return shell.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(toggled.count(), press);
    }
    QCOMPARE(shown.count(), 0);
}

// Written out because the usual test macro would create the application object before looking at
// the arguments.
int main(int argc, char *argv[])
{
    // The second launch runs before any application object, as in the program.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--second-launch") == 0)
            return secondLaunch();
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
