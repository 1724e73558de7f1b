// The X server's own idle count, under a private Xvfb.
#include "platform/idletime.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>

class TestIdleTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void x11CountsFromTheLastInput();
    void defaultOrderPrefersTheCompositorOnWayland_data();
    void defaultOrderPrefersTheCompositorOnWayland();
};

void TestIdleTime::x11CountsFromTheLastInput()
{
    // The rest of this test drives and reads an X server, so it stops here under another platform
    // plugin.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QLoggingCategory::setFilterRules(QStringLiteral("zeitfalter.idle.debug=true"));
    // The D-Bus connection is a name nobody has opened, so it stays disconnected and X11 is the
    // one source that can answer.
    IdleTime idle({IdleTime::Source::X11}, QDBusConnection(QStringLiteral("none")));

    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("20")}),
             0);
    // An expected message that never arrives fails the test, so this proves which source answered.
    // It has to be registered before the call that logs, and the filter rule above has to be on by
    // then.
    QTest::ignoreMessage(QtDebugMsg, "idle time from X11 MIT-SCREEN-SAVER");
    QVERIFY(idle.seconds() < 1.0);
    QTest::qWait(1500);
    const double later = idle.seconds();
    // The wait is 1.5 s. The lower bound leaves 0.1 s of slack, the upper one allows for a slow
    // machine yet still catches milliseconds taken for seconds, which would read 1500.
    QVERIFY2(later >= 1.4 && later < 10, qPrintable(QString::number(later)));

    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")}), 0);
    QVERIFY(idle.seconds() < 1.0);
}

void TestIdleTime::defaultOrderPrefersTheCompositorOnWayland_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<IdleTime::Source>("first");

    QTest::newRow("X session") << QByteArray() << QByteArray("x11") << IdleTime::Source::X11;
    QTest::newRow("Wayland display") << QByteArray("wayland-0") << QByteArray() << IdleTime::Source::MutterIdleMonitor;
    QTest::newRow("Wayland session") << QByteArray() << QByteArray("wayland") << IdleTime::Source::MutterIdleMonitor;
}

void TestIdleTime::defaultOrderPrefersTheCompositorOnWayland()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(IdleTime::Source, first);

    // On Unix an empty value leaves the variable set but empty, so the "X session" row also checks
    // that an empty WAYLAND_DISPLAY does not count as a Wayland session.
    qputenv("WAYLAND_DISPLAY", waylandDisplay);
    qputenv("XDG_SESSION_TYPE", sessionType);
    const QList<IdleTime::Source> order = IdleTime::defaultOrder();
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.constFirst(), first);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
}

QTEST_MAIN(TestIdleTime)
#include "tst_idletime.moc"
