// The appearance against a settings portal on the test's private bus (python3-dbusmock) that answers late,
// as one still starting at login does: nothing waits for it, and its answer is followed when it comes.
#include "platform/appearance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
// The test's limits are fractions of this: set-up may take 1500 / 5 = 300 ms, the wait for the
// answer 1500 * 4 = 6000 ms.
constexpr int answerDelayMs = 1500;

} // namespace

// The slots run in the order declared. lateAnswerIsFollowed() must stay the first to call
// Appearance::instance(), as it times the set-up of that shared object; changesAreFollowed() goes
// on with the state it leaves.
class TestAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lateAnswerIsFollowed();
    void changesAreFollowed_data();
    void changesAreFollowed();

private:
    QDBusMessage mock(const QString &method, const QVariantList &arguments);

    QProcess m_portal;
};

// Blocks for up to 5 seconds. A failed call comes back as an error message, so callers compare
// type() with ReplyMessage.
QDBusMessage TestAppearance::mock(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

void TestAppearance::initTestCase()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_portal.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), portalService, portalPath, settingsInterface});
    QVERIFY(m_portal.waitForStarted());
    // A started process has not yet claimed its bus name, and AddMethod needs the name's owner to
    // answer.
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService), 10000);
    // Prefers dark, the value wrapped twice as the portal sends it; the answer takes its time.
    const QString code = QStringLiteral("time.sleep(%1)\n"
                                        "ret = dbus.UInt32(1, variant_level=2) if args == ['org.freedesktop.appearance', "
                                        "'color-scheme'] else dbus.UInt32(0, variant_level=2)")
                             .arg(answerDelayMs / 1000.0);
    // This call returns at once: the code is kept by the mock and sleeps its 1.5 seconds when Read
    // is called.
    QCOMPARE(mock(QStringLiteral("AddMethod"), {settingsInterface, QStringLiteral("Read"), QStringLiteral("ss"),
                                                 QStringLiteral("v"), code})
                 .type(),
             QDBusMessage::ReplyMessage);
}

void TestAppearance::cleanupTestCase()
{
    m_portal.terminate();
    m_portal.waitForFinished(3000);
}

void TestAppearance::lateAnswerIsFollowed()
{
    // A light palette to begin with, so that dark at the end can come from the portal alone.
    QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightnessF() >= 0.5);
    QElapsedTimer clock;
    clock.start();
    Appearance &appearance = Appearance::instance();
    const qint64 setUpMs = clock.elapsed();
    QVERIFY2(setUpMs < answerDelayMs / 5, qPrintable(QString::number(setUpMs) + " ms"));
    QVERIFY(!appearance.isDark());

    // Connecting after the set-up misses nothing: at most about 300 ms have passed, and the answer
    // takes 1500.
    QSignalSpy changed(&appearance, &Appearance::changed);
    QVERIFY(changed.wait(answerDelayMs * 4));
    QVERIFY(appearance.isDark());
    // The clock started before the set-up, so a change earlier than the delay would not be the
    // portal's answer.
    QVERIFY(clock.elapsed() >= answerDelayMs);
}

// The previous test ends dark and the rows go light, dark, light. Each expects the opposite of the
// state before it, so an ignored signal fails; keep this when adding or reordering rows.
void TestAppearance::changesAreFollowed_data()
{
    QTest::addColumn<uint>("scheme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefer light") << 2u << false;
    QTest::newRow("prefer dark") << 1u << true;
    QTest::newRow("no preference: the light palette") << 0u << false;
}

void TestAppearance::changesAreFollowed()
{
    QFETCH(uint, scheme);
    QFETCH(bool, dark);
    Appearance &appearance = Appearance::instance();
    QCOMPARE(mock(QStringLiteral("EmitSignal"),
                  {settingsInterface, QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                   QVariantList{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                QVariant::fromValue(QDBusVariant(scheme))}})
                 .type(),
             QDBusMessage::ReplyMessage);
    // The mock's reply does not mean that the signal was handled here: that takes the event loop,
    // which this polling runs.
    QTRY_COMPARE(appearance.isDark(), dark);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
