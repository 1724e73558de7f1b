#include "platform/singleinstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// Run as a second launch: claim fails, the running instance is asked to toggle.
static int secondLaunch()
{
    SingleInstance instance;
    if (instance.claim())
        return 3;
    return SingleInstance::askRunningToTogglePanel() ? 0 : 4;
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nobodyToAsk();
    void secondLaunchTogglesTheFirst();
};

void TestSingleInstance::nobodyToAsk()
{
    QVERIFY(!SingleInstance::askRunningToTogglePanel());
}

void TestSingleInstance::secondLaunchTogglesTheFirst()
{
    SingleInstance first;
    QVERIFY(first.claim());
    QSignalSpy toggled(&first, &SingleInstance::togglePanelRequested);

    for (int launch = 1; launch <= 2; ++launch) {
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-launch")});
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(toggled.count(), launch);
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--second-launch")))
        return secondLaunch();
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
